"""Writes torch_shapes.json: output sizes that PyTorch computes for operators drawn with a fixed
seed, one row per operator, each holding the operator in its aten JSON form, the input sizes and
the output sizes. The C++ output-shape inference must agree with every row
(tests/aten/infer/torch_table_test.cc). The tensors that an operator names in its attributes
(Cat's tensors, IndexTensor's indices) are listed under "tensors" and take the indices after the
inputs. tests/python/test_aten_shape_table.py regenerates the
table and fails when it differs from the checked-in file.

Run with the interpreter that has torch: /usr/bin/python3 tests/aten/infer/gen_torch_shapes.py
"""

import json
import os
import random
import warnings

import torch
import torch.nn.functional as F

# The sizes of a beta operator are what the table records; its API notice says nothing of them.
warnings.filterwarnings("ignore", message=r"scatter_reduce\(\) is in beta")

SEED = 20240530
ROWS_PER_FAMILY = 40
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "torch_shapes.json")


def scalar_int(value):
    return {"Int": {"value": value}}


def row(aten, inputs, outputs, tensors=None):
    built = {"aten": aten, "inputs": [list(s) for s in inputs], "outputs": [list(o.shape) for o in outputs]}
    if tensors is not None:
        built["tensors"] = [list(s) for s in tensors]
    return built


def attempt(make):
    """The row `make` builds, or None when PyTorch refuses the drawn parameters."""
    try:
        return make()
    except (RuntimeError, IndexError, ValueError, TypeError):
        return None


def draw_rows(rng, family, count=ROWS_PER_FAMILY):
    rows = []
    while len(rows) < count:
        built = attempt(lambda: family(rng))
        if built is not None:
            rows.append(built)
    return rows


def spatial_list(rng, n, low, high):
    """One entry for every axis, or a single entry standing for all of them."""
    if rng.random() < 0.5:
        return [rng.randint(low, high)]
    return [rng.randint(low, high) for _ in range(n)]


def expand(values, n):
    return values * n if len(values) == 1 else values


def convolution(rng):
    n = rng.randint(1, 3)
    transposed = rng.random() < 0.4
    groups = rng.choice([1, 1, 2, 4])
    in_channels = groups * rng.randint(1, 3)
    out_channels = groups * rng.randint(1, 3)
    kernel = [rng.randint(1, 4) for _ in range(n)]
    stride = spatial_list(rng, n, 1, 3)
    padding = spatial_list(rng, n, 0, 2)
    dilation = spatial_list(rng, n, 1, 2)
    spatial = [rng.randint(3, 12 if n < 3 else 7) for _ in range(n)]
    x = [rng.randint(1, 2), in_channels] + spatial
    if transposed:
        limit = min(min(stride), min(dilation)) - 1
        output_padding = spatial_list(rng, n, 0, limit) if rng.random() < 0.8 else []
        w = [in_channels, out_channels // groups] + kernel
        conv = {1: F.conv_transpose1d, 2: F.conv_transpose2d, 3: F.conv_transpose3d}[n]
        out = conv(torch.zeros(x), torch.zeros(w), None, expand(stride, n), expand(padding, n),
                   expand(output_padding, n) if output_padding else 0, groups, expand(dilation, n))
    else:
        output_padding = [0] * n
        w = [out_channels, in_channels // groups] + kernel
        conv = {1: F.conv1d, 2: F.conv2d, 3: F.conv3d}[n]
        out = conv(torch.zeros(x), torch.zeros(w), None, expand(stride, n), expand(padding, n),
                   expand(dilation, n), groups)
    aten = {"Convolution": {"bias": None, "stride": stride, "padding": padding, "dilation": dilation,
                            "transposed": transposed, "output_padding": output_padding, "groups": groups}}
    return row(aten, [x, w], [out])


def pool_input(rng, n):
    leading = [rng.randint(1, 3) for _ in range(rng.randint(1, 2))]
    return leading + [rng.randint(3, 12 if n < 3 else 7) for _ in range(n)]


def pool_window(rng, n):
    kernel = spatial_list(rng, n, 1, 4)
    # An empty stride is PyTorch's default, the kernel size.
    stride = [] if rng.random() < 0.2 else spatial_list(rng, n, 1, 3)
    padding = [rng.randint(0, k // 2) for k in kernel] if rng.random() < 0.7 else [0]
    return kernel, stride, padding, rng.random() < 0.5


def avg_pool(rng):
    n = rng.randint(1, 3)
    kernel, stride, padding, ceil_mode = pool_window(rng, n)
    x = pool_input(rng, n)
    pool = {1: F.avg_pool1d, 2: F.avg_pool2d, 3: F.avg_pool3d}[n]
    out = pool(torch.zeros(x), expand(kernel, n), expand(stride, n) if stride else None,
               expand(padding, n), ceil_mode)
    fields = {"kernel_size": kernel, "stride": stride, "padding": padding, "ceil_mode": ceil_mode,
              "count_include_pad": True}
    if n > 1:
        fields["divisor_override"] = None
    return row({f"AvgPool{n}d": fields}, [x], [out])


def max_pool(rng):
    n = rng.randint(2, 3)
    kernel, stride, padding, ceil_mode = pool_window(rng, n)
    dilation = spatial_list(rng, n, 1, 2)
    x = pool_input(rng, n)
    pool = {2: F.max_pool2d, 3: F.max_pool3d}[n]
    values, indices = pool(torch.zeros(x), expand(kernel, n), expand(stride, n) if stride else None,
                           expand(padding, n), expand(dilation, n), ceil_mode, return_indices=True)
    fields = {"kernel_size": kernel, "stride": stride, "padding": padding, "dilation": dilation,
              "ceil_mode": ceil_mode}
    return row({f"MaxPool{n}dWithIndices": fields}, [x], [values, indices])


def adaptive_pool(rng):
    n = rng.randint(1, 3)
    x = [rng.randint(1, 3) for _ in range(rng.randint(1, 2))] + [rng.randint(1, 9) for _ in range(n)]
    output_size = [rng.randint(1, 5)] if n == 1 or rng.random() < 0.4 else [rng.randint(1, 5) for _ in range(n)]
    pool = {1: F.adaptive_avg_pool1d, 2: F.adaptive_avg_pool2d, 3: F.adaptive_avg_pool3d}[n]
    out = pool(torch.zeros(x), output_size if n > 1 else output_size[0])
    return row({f"AdaptiveAvgPool{n}d": {"output_size": output_size}}, [x], [out])


def mm(rng):
    m, k, n = (rng.randint(1, 6) for _ in range(3))
    return row("Mm", [[m, k], [k, n]], [torch.mm(torch.zeros(m, k), torch.zeros(k, n))])


def bmm(rng):
    b, m, k, n = (rng.randint(1, 5) for _ in range(4))
    return row("Bmm", [[b, m, k], [b, k, n]], [torch.bmm(torch.zeros(b, m, k), torch.zeros(b, k, n))])


def constant_pad(rng):
    x = [rng.randint(1, 6) for _ in range(rng.randint(1, 4))]
    pad = [rng.randint(-2, 3) for _ in range(2 * rng.randint(0, len(x)))]
    out = F.pad(torch.zeros(x), pad, mode="constant", value=0.0)
    if 0 in out.shape:
        raise RuntimeError("empty output")
    return row({"ConstantPadNd": {"pad": pad, "value": scalar_int(0)}}, [x], [out])


def broadcast(rng):
    rank = rng.randint(0, 4)
    full = [rng.randint(1, 4) for _ in range(rank)]

    def operand():
        kept = full[rank - rng.randint(0, rank):]
        return [1 if rng.random() < 0.3 else s for s in kept]

    a, b = operand(), operand()
    out = torch.add(torch.zeros(a), torch.zeros(b))
    return row({"AddTensor": {"alpha": scalar_int(1)}}, [a, b], [out])


def random_sizes(rng, low_rank, high_rank, high=5):
    return [rng.randint(1, high) for _ in range(rng.randint(low_rank, high_rank))]


def view(rng):
    x = random_sizes(rng, 1, 4)
    count = 1
    for s in x:
        count *= s
    # A factorisation of the element count, one entry possibly left to -1.
    size, rest = [], count
    while rest > 1 and len(size) < 3:
        f = rng.choice([d for d in range(1, rest + 1) if rest % d == 0])
        size.append(f)
        rest //= f
    size.append(rest)
    rng.shuffle(size)
    if rng.random() < 0.6:
        size[rng.randrange(len(size))] = -1
    out = torch.zeros(x).view(size)
    return row({rng.choice(["View", "ViewCopy"]): {"size": size}}, [x], [out])


def expand_rows(rng):
    x = [rng.choice([1, rng.randint(1, 4)]) for _ in range(rng.randint(0, 3))]
    size = [rng.randint(1, 4) for _ in range(rng.randint(0, 2))]
    size += [-1 if rng.random() < 0.4 else (rng.randint(1, 4) if s == 1 else s) for s in x]
    out = torch.zeros(x).expand(size)
    return row({"Expand": {"size": size, "implicit": False}}, [x], [out])


def permute(rng):
    x = random_sizes(rng, 1, 4)
    dims = list(range(len(x)))
    rng.shuffle(dims)
    out = torch.zeros(x).permute(dims)
    return row({rng.choice(["Permute", "PermuteCopy"]): {"dims": dims}}, [x], [out])


def transpose(rng):
    x = random_sizes(rng, 1, 4)
    n = len(x)
    dim0, dim1 = rng.randint(-n, n - 1), rng.randint(-n, n - 1)
    out = torch.transpose(torch.zeros(x), dim0, dim1)
    return row({"TransposeCopyInt": {"dim0": dim0, "dim1": dim1}}, [x], [out])


def squeeze(rng):
    x = [rng.choice([1, rng.randint(1, 4)]) for _ in range(rng.randint(1, 4))]
    n = len(x)
    if rng.random() < 0.5:
        dim = rng.randint(-n, n - 1)
        out = torch.zeros(x).squeeze(dim)
        return row({rng.choice(["SqueezeDim", "SqueezeCopyDim"]): {"dim": dim}}, [x], [out])
    dim = rng.randint(-n - 1, n)
    out = torch.zeros(x).unsqueeze(dim)
    return row({rng.choice(["Unsqueeze", "UnsqueezeCopy"]): {"dim": dim}}, [x], [out])


def slice_rows(rng):
    x = random_sizes(rng, 1, 3, high=9)
    n = len(x)
    dim = rng.randint(-n, n - 1)
    length = x[dim]

    def bound():
        return None if rng.random() < 0.25 else rng.randint(-2 * length - 1, 2 * length + 1)

    start, end, step = bound(), bound(), rng.randint(1, 4)
    index = [slice(None)] * n
    index[dim] = slice(start, end, step)
    out = torch.zeros(x)[tuple(index)]
    return row({rng.choice(["SliceTensor", "SliceCopyTensor"]): {"dim": dim, "start": start, "end": end, "step": step}},
               [x], [out])


def cat(rng):
    base = random_sizes(rng, 1, 3)
    n = len(base)
    dim = rng.randint(-n, n - 1)
    tensors = []
    for _ in range(rng.randint(1, 4)):
        sizes = list(base)
        sizes[dim] = rng.randint(0, 4)
        tensors.append(sizes)
    out = torch.cat([torch.zeros(t) for t in tensors], dim)
    return row({"Cat": {"tensors": list(range(len(tensors))), "dim": dim}}, [], [out], tensors)


def split(rng):
    x = random_sizes(rng, 1, 3, high=9)
    n = len(x)
    dim = rng.randint(-n, n - 1)
    if rng.random() < 0.5:
        split_size = rng.randint(1, 5)
        outs = torch.split(torch.zeros(x), split_size, dim)
        return row({"SplitCopyTensor": {"split_size": split_size, "dim": dim}}, [x], outs)
    sizes, rest = [], x[dim]
    while rest > 0:
        piece = rng.randint(0, rest)
        sizes.append(piece)
        rest -= piece
    outs = torch.split(torch.zeros(x), sizes, dim)
    return row({rng.choice(["SplitWithSizes", "SplitWithSizesCopy"]): {"split_sizes": sizes, "dim": dim}}, [x], outs)


def advanced_index(rng):
    x = random_sizes(rng, 1, 4)
    entries = [rng.random() < 0.5 for _ in range(rng.randint(1, len(x)))]
    if not any(entries):
        entries[rng.randrange(len(entries))] = True
    shape = random_sizes(rng, 1, 2, high=3)
    tensors, indices, torch_index = [], [], []
    for axis, present in enumerate(entries):
        if present:
            # Index shapes broadcast: some keep a 1 or drop leading axes.
            own = [1 if rng.random() < 0.3 else s for s in shape[rng.randint(0, len(shape) - 1):]]
            indices.append(1 + len(tensors))
            tensors.append(own)
            torch_index.append(torch.zeros(own, dtype=torch.long))
        else:
            indices.append(None)
            torch_index.append(slice(None))
    out = torch.zeros(x)[tuple(torch_index)]
    return row({"IndexTensor": {"indices": indices}}, [x], [out], tensors)


def arange(rng):
    start = rng.randint(-20, 20)
    step = rng.choice([-1, 1]) * rng.randint(1, 7)
    end = start + step * rng.randint(0, 8) + rng.randint(-abs(step) + 1, abs(step) - 1)
    out = torch.arange(start, end, step)
    options = {"kind": "Int64", "device": "Cpu"}
    aten = {"ArangeStartStep": {"start": scalar_int(start), "end": scalar_int(end), "step": scalar_int(step),
                                "options": options}}
    return row(aten, [], [out])



# The variants below take ROWS_PER_VARIANT rows each: a family draws one of its variants. Where
# torch 1.13 lacks an overload, its equivalent draws the sizes (native_batch_norm for the three
# _native_batch_norm_legit forms, one squeeze per dim for squeeze.dims).
ROWS_PER_VARIANT = 8
ONE = scalar_int(1)
INT64 = {"kind": "Int64", "device": "Cpu"}


def t(sizes, dtype=torch.float32):
    return torch.zeros(sizes, dtype=dtype)


def draw_dim(rng, rank):
    """A dim of a tensor of `rank` axes, negative half of the time."""
    return rng.randint(-rank, rank - 1)


def same_sizes(rng):
    x = random_sizes(rng, 1, 4)
    n = len(x)
    name = rng.choice(["NativeDropout", "Cumsum", "DivScalar", "FillScalar", "Sign", "FmodScalar",
                       "RemainderScalar", "Flip", "Roll", "Sort"])
    if name == "NativeDropout":
        train = rng.choice([None, True, False])
        outs = torch.native_dropout(t(x), 0.5, train)
        return row({name: {"p": 0.5, "train": train}}, [x], outs)
    if name == "Cumsum":
        dim = draw_dim(rng, n)
        return row({name: {"dim": dim, "dtype": None}}, [x], [torch.cumsum(t(x), dim)])
    if name == "Flip":
        dims = rng.sample(range(-n, n), rng.randint(0, n))
        return row({name: {"dims": dims}}, [x], [torch.flip(t(x), dims)])
    if name == "Roll":
        dims = [draw_dim(rng, n) for _ in range(rng.randint(0, 2))]
        shifts = [rng.randint(-4, 4) for _ in range(max(len(dims), 1))]
        return row({name: {"shifts": shifts, "dims": dims}}, [x], [torch.roll(t(x), shifts, dims)])
    if name == "Sort":
        dim = draw_dim(rng, n)
        return row({name: {"dim": dim, "descending": rng.random() < 0.5}}, [x], torch.sort(t(x), dim))
    if name == "Sign":
        return row(name, [x], [torch.sign(t(x))])
    fields = {"FillScalar": "value"}.get(name, "other")
    aten_op = {"DivScalar": torch.ops.aten.div.Scalar, "FillScalar": torch.ops.aten.fill.Scalar,
               "FmodScalar": torch.ops.aten.fmod.Scalar, "RemainderScalar": torch.ops.aten.remainder.Scalar}[name]
    return row({name: {fields: scalar_int(2)}}, [x], [aten_op(t(x), 2)])


def scatter(rng):
    x = random_sizes(rng, 1, 3)
    n = len(x)
    dim = draw_dim(rng, n)
    index = [rng.randint(1, s) for s in x]
    index[dim] = rng.randint(1, 6)
    src = [s + rng.randint(0, 1) for s in index]
    name = rng.choice(["ScatterSrc", "ScatterValue", "ScatterAdd", "ScatterReduceTwo"])
    idx = t(index, torch.long)
    if name == "ScatterValue":
        return row({name: {"dim": dim, "value": scalar_int(1)}}, [x, index], [torch.scatter(t(x), dim, idx, 1)])
    if name == "ScatterReduceTwo":
        out = torch.scatter_reduce(t(x), dim, idx, t(src), "sum")
        return row({name: {"dim": dim, "reduce": "sum", "include_self": True}}, [x, index, src], [out])
    aten_op = torch.scatter if name == "ScatterSrc" else torch.scatter_add
    return row({name: {"dim": dim}}, [x, index, src], [aten_op(t(x), dim, idx, t(src))])


def pool_backward(rng):
    x = [rng.randint(1, 2), rng.randint(1, 3), rng.randint(4, 9), rng.randint(4, 9)]
    name = rng.choice(["AdaptiveAvgPool2dBackward", "AvgPool2dBackward", "MaxPool2dWithIndicesBackward"])
    if name == "AdaptiveAvgPool2dBackward":
        grad = x[:2] + [rng.randint(1, 4), rng.randint(1, 4)]
        out = torch.ops.aten._adaptive_avg_pool2d_backward(t(grad), t(x))
        return row(name, [grad, x], [out])
    kernel, stride = [rng.randint(1, 3)] * 2, [rng.randint(1, 2)] * 2
    values, indices = F.max_pool2d(t(x), kernel, stride, 0, 1, False, return_indices=True)
    grad = list(values.shape)
    if name == "AvgPool2dBackward":
        out = torch.ops.aten.avg_pool2d_backward(t(grad), t(x), kernel, stride, [0, 0], False, True, None)
        fields = {"kernel_size": kernel, "stride": stride, "padding": [0], "ceil_mode": False,
                  "count_include_pad": True, "divisor_override": None}
        return row({name: fields}, [grad, x], [out])
    out = torch.ops.aten.max_pool2d_with_indices_backward(t(grad), t(x), kernel, stride, [0, 0], [1, 1], False,
                                                           indices)
    fields = {"kernel_size": kernel, "stride": stride, "padding": [0], "dilation": [1], "ceil_mode": False}
    return row({name: fields}, [grad, x, grad], [out])


def broadcast_rest(rng):
    rank = rng.randint(0, 4)
    full = [rng.randint(1, 4) for _ in range(rank)]

    def operand():
        kept = full[rank - rng.randint(0, rank):]
        return [1 if rng.random() < 0.3 else s for s in kept]

    name = rng.choice(["FmodTensor", "RemainderTensor", "PowTensorTensor", "ClampTensor"])
    a, b = operand(), operand()
    if name == "ClampTensor":
        bounds = [operand() if rng.random() < 0.7 else None for _ in range(2)]
        tensors = [s for s in bounds if s is not None]
        refs, k = [], 1
        for s in bounds:
            refs.append(None if s is None else k)
            k += s is not None
        out = torch.clamp(t(a), *[None if s is None else t(s) for s in bounds]) if tensors else t(a)
        return row({name: {"min": refs[0], "max": refs[1]}}, [a], [out], tensors)
    aten_op = {"FmodTensor": torch.fmod, "RemainderTensor": torch.remainder, "PowTensorTensor": torch.pow}[name]
    return row(name, [a, b], [aten_op(t(a), t(b))])


def reduction_rest(rng):
    x = random_sizes(rng, 1, 4)
    n = len(x)
    keepdim = rng.random() < 0.5
    name = rng.choice(["Any", "Mean", "Prod", "AnyDim", "Argmax", "Argmin", "MaxDim", "MinDim",
                       "ProdDimInt", "VarDim", "VarCorrection"])
    dim = draw_dim(rng, n)
    if name in ("Any", "Mean", "Prod"):
        aten_op = {"Any": torch.any, "Mean": torch.mean, "Prod": torch.prod}[name]
        return row(name if name == "Any" else {name: {"dtype": None}}, [x], [aten_op(t(x))])
    if name in ("AnyDim", "MaxDim", "MinDim"):
        aten_op = {"AnyDim": torch.any, "MaxDim": torch.max, "MinDim": torch.min}[name]
        out = aten_op(t(x), dim, keepdim)
        return row({name: {"dim": dim, "keepdim": keepdim}}, [x], [out] if name == "AnyDim" else out)
    if name == "ProdDimInt":
        return row({name: {"dim": dim, "keepdim": keepdim, "dtype": None}}, [x], [torch.prod(t(x), dim, keepdim)])
    if name in ("Argmax", "Argmin"):
        optional_dim = None if rng.random() < 0.3 else dim
        out = (torch.argmax if name == "Argmax" else torch.argmin)(t(x), optional_dim, keepdim)
        return row({name: {"dim": optional_dim, "keepdim": keepdim}}, [x], [out])
    dims = None if rng.random() < 0.3 else rng.sample(range(-n, n), rng.randint(1, n))
    if dims is not None and len({d % n for d in dims}) < len(dims):
        raise RuntimeError("dim listed twice")
    if name == "VarDim":
        return row({name: {"dim": dims, "unbiased": True, "keepdim": keepdim}}, [x],
                   [torch.ops.aten.var.dim(t(x), dims, True, keepdim)])
    return row({name: {"dim": dims, "correction": None, "keepdim": keepdim}}, [x],
               [torch.ops.aten.var.correction(t(x), dims, correction=None, keepdim=keepdim)])


def affine_refs(rng, affine, first, sizes):
    """The weight and bias of a normalisation, with `affine` each given or not (drawing nothing
    otherwise): their indices, counted from `first`, and the sizes of those given (None when
    none is drawn, so the row lists no tensors)."""
    if not affine:
        return (None, None), None
    given = [rng.random() < 0.7, rng.random() < 0.7]
    refs, k = [], first
    for present in given:
        refs.append(k if present else None)
        k += present
    return tuple(refs), [sizes for present in given if present]


def given(refs, make):
    return [None if r is None else make() for r in refs]


def normalisation(rng, affine=False):
    name = rng.choice(["NativeLayerNorm", "NativeGroupNorm", "NativeBatchNormLegit",
                       "NativeBatchNormLegitNoTraining", "NativeBatchNormLegitNoStats"])
    if name == "NativeLayerNorm":
        x = random_sizes(rng, 1, 4)
        shape = x[len(x) - rng.randint(1, len(x)):]
        (weight, bias), tensors = affine_refs(rng, affine, 1, shape)
        outs = torch.native_layer_norm(t(x), shape, *given((weight, bias), lambda: t(shape)), 1e-5)
        fields = {"normalized_shape": shape, "weight": weight, "bias": bias, "eps": 1e-5}
        return row({name: fields}, [x], outs, tensors)
    if name == "NativeGroupNorm":
        group = rng.randint(1, 3)
        x = [rng.randint(1, 3), group * rng.randint(1, 3)] + random_sizes(rng, 0, 2)
        hxw = 1
        for s in x[2:]:
            hxw *= s
        (weight, bias), tensors = affine_refs(rng, affine, 1, [x[1]])
        outs = torch.ops.aten.native_group_norm(t(x), *given((weight, bias), lambda: t([x[1]])), x[0], x[1],
                                                hxw, group, 1e-5)
        fields = {"weight": weight, "bias": bias, "n": x[0], "c": x[1], "hxw": hxw, "group": group, "eps": 1e-5}
        return row({name: fields}, [x], outs, tensors)
    x = [rng.randint(2, 3), rng.randint(1, 4)] + random_sizes(rng, 0, 2)
    channels = [x[1]]
    training = {"NativeBatchNormLegit": rng.random() < 0.5, "NativeBatchNormLegitNoTraining": False,
                "NativeBatchNormLegitNoStats": True}[name]
    stats = name != "NativeBatchNormLegitNoStats"
    inputs = [x] + ([channels, channels] if stats else [])
    (weight, bias), tensors = affine_refs(rng, affine, len(inputs), channels)
    running = (torch.zeros(channels), torch.ones(channels)) if stats else (None, None)
    outs = torch.native_batch_norm(torch.ones(x), *given((weight, bias), lambda: torch.ones(channels)), *running,
                                   training, 0.1, 1e-5)
    fields = {"weight": weight, "bias": bias, "momentum": 0.1, "eps": 1e-5}
    if name != "NativeBatchNormLegitNoTraining":
        fields = {"weight": weight, "bias": bias, "training": training, "momentum": 0.1, "eps": 1e-5}
    return row({name: fields}, inputs, outs, tensors)


def products(rng):
    name = rng.choice(["Addmm", "Baddbmm", "CdistForward"])
    m, k, p = (rng.randint(1, 6) for _ in range(3))
    if name == "Addmm":
        self_sizes = rng.choice([[p], [1], [m, p], [m, 1], [1, p], []])
        out = torch.addmm(t(self_sizes), t([m, k]), t([k, p]))
        return row({name: {"beta": ONE, "alpha": ONE}}, [self_sizes, [m, k], [k, p]], [out])
    if name == "Baddbmm":
        b = rng.randint(1, 4)
        self_sizes = rng.choice([[p], [1, p], [m, p], [b, m, p], [b, 1, 1], [1]])
        out = torch.baddbmm(t(self_sizes), t([b, m, k]), t([b, k, p]))
        return row({name: {"beta": ONE, "alpha": ONE}}, [self_sizes, [b, m, k], [b, k, p]], [out])
    batch = random_sizes(rng, 0, 2, high=3)
    x1 = [1 if rng.random() < 0.3 else s for s in batch] + [m, k]
    x2 = [1 if rng.random() < 0.3 else s for s in batch[rng.randint(0, len(batch)):]] + [p, k]
    out = torch.ops.aten._cdist_forward(t(x1), t(x2), 2.0, None)
    return row({name: {"p": 2.0, "compute_mode": None}}, [x1, x2], [out])


def embeddings(rng):
    name = rng.choice(["Embedding", "EmbeddingDenseBackward", "EmbeddingBag", "EmbeddingBag"])
    rows_, width = rng.randint(2, 9), rng.randint(1, 5)
    indices = random_sizes(rng, 1, 3)
    if name == "Embedding":
        out = torch.embedding(t([rows_, width]), t(indices, torch.long))
        return row({name: {"padding_idx": -1, "scale_grad_by_freq": False, "sparse": False}},
                   [[rows_, width], indices], [out])
    if name == "EmbeddingDenseBackward":
        grad = indices + [width]
        out = torch.ops.aten.embedding_dense_backward(t(grad), t(indices, torch.long), rows_, -1, False)
        return row({name: {"num_weights": rows_, "padding_idx": -1, "scale_grad_by_freq": False}},
                   [grad, indices], [out])
    count, bags = rng.randint(1, 8), rng.randint(1, 4)
    mode = rng.randint(0, 2)
    include_last_offset = rng.random() < 0.5
    padding_idx = rng.choice([-1, -1, 0])
    # Offsets start at 0 and do not decrease; with include_last_offset the last one closes the
    # indices (the CPU kernel writes out of bounds otherwise).
    starts = [0] + sorted(rng.randint(0, count) for _ in range(bags - 1))
    offsets = torch.tensor(starts + ([count] if include_last_offset else []), dtype=torch.long)
    outs = torch.ops.aten._embedding_bag(t([rows_, width]), t([count], torch.long), offsets, False, mode,
                                          False, None, include_last_offset, padding_idx)
    fields = {"scale_grad_by_freq": False, "mode": mode, "sparse": False, "per_sample_weights": None,
              "include_last_offset": include_last_offset, "padding_idx": padding_idx}
    return row({name: fields}, [[rows_, width], [count], [len(offsets)]], outs)


def axis_indexing(rng):
    x = random_sizes(rng, 1, 4)
    n = len(x)
    dim = draw_dim(rng, n)
    name = rng.choice(["IndexSelect", "SelectInt", "SqueezeDims", "UnbindCopyInt", "Topk"])
    if name == "IndexSelect":
        index = rng.choice([[], [rng.randint(0, 6)]])
        out = torch.index_select(t(x), dim, t(index, torch.long))
        return row({name: {"dim": dim}}, [x, index], [out])
    if name == "SelectInt":
        index = rng.randint(-x[dim], x[dim] - 1)
        return row({name: {"dim": dim, "index": index}}, [x], [torch.select(t(x), dim, index)])
    if name == "SqueezeDims":
        x = [rng.choice([1, s]) for s in x]
        dims = rng.sample(range(-n, n), rng.randint(0, n))
        out = t(x)
        # One squeeze per dim, the largest axis first so the others keep their place.
        for axis in sorted({d % n for d in dims}, reverse=True):
            out = out.squeeze(axis)
        return row({name: {"dim": dims}}, [x], [out])
    if name == "UnbindCopyInt":
        return row({name: {"dim": dim}}, [x], torch.unbind(t(x), dim))
    k = rng.randint(0, x[dim])
    outs = torch.topk(t(x), k, dim)
    return row({name: {"k": k, "dim": dim, "largest": True, "sorted": True}}, [x], outs)


def layout(rng):
    name = rng.choice(["Repeat", "AsStrided", "EmptyStrided", "Randperm"])
    x = random_sizes(rng, 0, 3)
    if name == "Repeat":
        repeats = [rng.randint(0, 3) for _ in range(len(x) + rng.randint(0, 2))]
        return row({name: {"repeats": repeats}}, [x], [t(x).repeat(repeats)])
    size = random_sizes(rng, 0, 3)
    stride = [rng.randint(0, 3) for _ in size]
    if name == "AsStrided":
        base = [64]
        out = torch.as_strided(t(base), size, stride, 0)
        return row({name: {"size": size, "stride": stride, "storage_offset": None}}, [base], [out])
    if name == "EmptyStrided":
        out = torch.empty_strided(size, stride)
        return row({name: {"size": size, "stride": stride, "options": INT64}}, [], [out])
    count = rng.randint(0, 9)
    return row({name: {"n": count, "options": INT64}}, [], [torch.randperm(count)])


def resampling(rng):
    name = rng.choice(["PixelShuffle", "GridSampler2d", "Col2im", "UpsampleBilinear2dVec",
                       "UpsampleNearest2dVec"])
    if name == "PixelShuffle":
        r = rng.randint(1, 3)
        x = random_sizes(rng, 0, 2, high=2) + [r * r * rng.randint(1, 3), rng.randint(1, 4), rng.randint(1, 4)]
        return row({name: {"upscale_factor": r}}, [x], [F.pixel_shuffle(t(x), r)])
    if name == "GridSampler2d":
        x = random_sizes(rng, 4, 4)
        grid = [x[0], rng.randint(1, 5), rng.randint(1, 5), 2]
        out = torch.grid_sampler_2d(t(x), t(grid), 0, 0, False)
        return row({name: {"interpolation_mode": 0, "padding_mode": 0, "align_corners": False}}, [x, grid], [out])
    if name == "Col2im":
        output_size = [rng.randint(3, 9), rng.randint(3, 9)]
        kernel = [rng.randint(1, 3), rng.randint(1, 3)]
        dilation, padding, stride = ([rng.randint(lo, 2), rng.randint(lo, 2)] for lo in (1, 0, 1))
        blocks = 1
        for j in range(2):
            blocks *= (output_size[j] + 2 * padding[j] - dilation[j] * (kernel[j] - 1) - 1) // stride[j] + 1
        x = random_sizes(rng, 0, 1, high=2) + [rng.randint(1, 3) * kernel[0] * kernel[1], blocks]
        out = torch.ops.aten.col2im(t(x), output_size, kernel, dilation, padding, stride)
        fields = {"output_size": output_size, "kernel_size": kernel, "dilation": dilation, "padding": padding,
                  "stride": stride}
        return row({name: fields}, [x], [out])
    x = random_sizes(rng, 4, 4, high=7)
    if rng.random() < 0.5:
        output_size, scale_factors = [rng.randint(1, 12), rng.randint(1, 12)], None
    else:
        output_size, scale_factors = None, [rng.choice([0.5, 1.0, 1.5, 2.0, 2.3, 3.0]) for _ in range(2)]
    if name == "UpsampleBilinear2dVec":
        out = torch.ops.aten.upsample_bilinear2d.vec(t(x), output_size, False, scale_factors)
        fields = {"output_size": output_size, "align_corners": False, "scale_factors": scale_factors}
    else:
        out = torch.ops.aten.upsample_nearest2d.vec(t(x), output_size, scale_factors)
        fields = {"output_size": output_size, "scale_factors": scale_factors}
    return row({name: fields}, [x], [out])


def reflect_replicate(rng):
    name = rng.choice(["ReflectionPad1d", "ReflectionPad2d", "ReflectionPad3d", "ReplicationPad2d",
                       "ReplicationPad3d"])
    n = int(name[-2])
    x = random_sizes(rng, 1, 2, high=3) + [rng.randint(1, 6) for _ in range(n)]
    padding = [rng.randint(-1, 4) for _ in range(2 * n)]
    aten_op = getattr(torch.ops.aten, ("reflection" if name.startswith("Reflection") else "replication")
                      + f"_pad{n}d")
    out = aten_op(t(x), padding)
    # torch 1.13 lets reflection_pad3d empty an axis that every other pad refuses to empty.
    if 0 in out.shape:
        raise RuntimeError("empty output")
    return row({name: {"padding": padding}}, [x], [out])


def pool_gradient_windows(rng):
    """Pooling gradients over padded, dilated and ceiling-mode windows, with and without a batch."""
    spatial = [rng.randint(3, 9), rng.randint(3, 9)]
    x = ([rng.randint(1, 2)] if rng.random() < 0.7 else []) + [rng.randint(1, 3)] + spatial
    kernel = spatial_list(rng, 2, 1, 3)
    stride = [] if rng.random() < 0.3 else spatial_list(rng, 2, 1, 3)
    padding = spatial_list(rng, 2, 0, min(kernel) // 2)
    ceil_mode = rng.random() < 0.5
    if rng.random() < 0.5:
        divisor = rng.choice([None, 3])
        grad = list(torch.ops.aten.avg_pool2d(t(x), kernel, stride, padding, ceil_mode, True, divisor).shape)
        out = torch.ops.aten.avg_pool2d_backward(t(grad), t(x), kernel, stride, padding, ceil_mode, True, divisor)
        fields = {"kernel_size": kernel, "stride": stride, "padding": padding, "ceil_mode": ceil_mode,
                  "count_include_pad": True, "divisor_override": divisor}
        return row({"AvgPool2dBackward": fields}, [grad, x], [out])
    dilation = spatial_list(rng, 2, 1, 2)
    values, indices = torch.ops.aten.max_pool2d_with_indices(t(x), kernel, stride, padding, dilation, ceil_mode)
    grad = list(values.shape)
    out = torch.ops.aten.max_pool2d_with_indices_backward(t(grad), t(x), kernel, stride, padding, dilation,
                                                           ceil_mode, indices)
    fields = {"kernel_size": kernel, "stride": stride, "padding": padding, "dilation": dilation,
              "ceil_mode": ceil_mode}
    return row({"MaxPool2dWithIndicesBackward": fields}, [grad, x, grad], [out])


def affine_normalisation(rng):
    return normalisation(rng, affine=True)


def weighted_bags(rng):
    """Summing embedding bags that scale each row by its per-sample weight."""
    rows_, width = rng.randint(2, 9), rng.randint(1, 5)
    count, bags = rng.randint(1, 8), rng.randint(1, 4)
    include_last_offset = rng.random() < 0.5
    padding_idx = rng.choice([-1, -1, 0])
    starts = [0] + sorted(rng.randint(0, count) for _ in range(bags - 1))
    offsets = torch.tensor(starts + ([count] if include_last_offset else []), dtype=torch.long)
    outs = torch.ops.aten._embedding_bag(t([rows_, width]), t([count], torch.long), offsets, False, 0,
                                          False, t([count]), include_last_offset, padding_idx)
    fields = {"scale_grad_by_freq": False, "mode": 0, "sparse": False, "per_sample_weights": 3,
              "include_last_offset": include_last_offset, "padding_idx": padding_idx}
    return row({"EmbeddingBag": fields}, [[rows_, width], [count], [len(offsets)]], outs, [[count]])


def dim_list_reductions(rng):
    """The reductions over a list of dims, which may be absent (every axis), empty (every axis
    too, as PyTorch reads it) or given, over inputs of rank 0 to 4."""
    x = random_sizes(rng, 0, 4)
    n = len(x)
    keepdim = rng.random() < 0.5
    name = rng.choice(["Amax", "Amin", "MeanDim", "SumDimIntList", "VarDim", "VarCorrection",
                       "VarMeanCorrection"])
    form = rng.random()
    if form < 0.35 or n == 0:
        dims = []
    elif form < 0.55 and name not in ("Amax", "Amin"):
        dims = None
    else:
        dims = rng.sample(range(-n, n), rng.randint(1, n))
        if len({d % n for d in dims}) < len(dims):
            raise RuntimeError("dim listed twice")
    ops = torch.ops.aten
    if name in ("Amax", "Amin"):
        out = (torch.amax if name == "Amax" else torch.amin)(t(x), dims, keepdim)
        return row({name: {"dim": dims, "keepdim": keepdim}}, [x], [out])
    if name in ("MeanDim", "SumDimIntList"):
        aten_op = ops.mean.dim if name == "MeanDim" else ops.sum.dim_IntList
        return row({name: {"dim": dims, "keepdim": keepdim, "dtype": None}}, [x],
                   [aten_op(t(x), dims, keepdim)])
    if name == "VarDim":
        return row({name: {"dim": dims, "unbiased": True, "keepdim": keepdim}}, [x],
                   [ops.var.dim(t(x), dims, True, keepdim)])
    aten_op = ops.var.correction if name == "VarCorrection" else ops.var_mean.correction
    out = aten_op(t(x), dims, correction=None, keepdim=keepdim)
    return row({name: {"dim": dims, "correction": None, "keepdim": keepdim}}, [x],
               list(out) if name == "VarMeanCorrection" else [out])


# Families appended later draw after the others, so the rows before them stay as they were.
REST_FAMILIES = [(same_sizes, 10), (scatter, 4), (pool_backward, 3), (broadcast_rest, 4),
                 (reduction_rest, 11), (normalisation, 5), (products, 3), (embeddings, 4),
                 (axis_indexing, 5), (layout, 4), (resampling, 6), (reflect_replicate, 5),
                 (pool_gradient_windows, 2), (affine_normalisation, 5), (weighted_bags, 1),
                 (dim_list_reductions, 7)]

FAMILIES = [convolution, avg_pool, max_pool, adaptive_pool, mm, bmm, constant_pad, broadcast,
            view, expand_rows, permute, transpose, squeeze, slice_rows, cat, split, advanced_index, arange]


def build_rows():
    rng = random.Random(SEED)
    rows = []
    for family in FAMILIES:
        rows.extend(draw_rows(rng, family))
    for family, variants in REST_FAMILIES:
        rows.extend(draw_rows(rng, family, variants * ROWS_PER_VARIANT))
    return rows


def render(rows):
    """One row a line, keys in a fixed order, so a change shows as a line diff."""
    lines = ",\n".join("  " + json.dumps(r, separators=(",", ":")) for r in rows)
    return f'{{"torch":"{torch.__version__}","seed":{SEED},"rows":[\n{lines}\n]}}\n'


def main():
    with open(TABLE, "w") as f:
        f.write(render(build_rows()))


if __name__ == "__main__":
    main()
