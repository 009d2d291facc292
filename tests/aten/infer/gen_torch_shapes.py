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

import torch
import torch.nn.functional as F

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
    except (RuntimeError, IndexError, ValueError):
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


FAMILIES = [convolution, avg_pool, max_pool, adaptive_pool, mm, bmm, constant_pad, broadcast,
            view, expand_rows, permute, transpose, squeeze, slice_rows, cat, split, advanced_index, arange]


def build_rows():
    rng = random.Random(SEED)
    rows = []
    for family in FAMILIES:
        rows.extend(draw_rows(rng, family))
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
