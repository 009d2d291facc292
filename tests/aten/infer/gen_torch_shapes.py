"""Writes torch_shapes.json: output sizes that PyTorch computes for operators drawn with a fixed
seed, one row per operator, each holding the operator in its aten JSON form, the input sizes and
the output sizes. The C++ output-shape inference must agree with every row
(tests/aten/infer/torch_table_test.cc); tests/python/test_aten_shape_table.py regenerates the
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


def row(aten, inputs, outputs):
    return {"aten": aten, "inputs": [list(s) for s in inputs], "outputs": [list(o.shape) for o in outputs]}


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


FAMILIES = [convolution, avg_pool, max_pool, adaptive_pool, mm, bmm, constant_pad, broadcast]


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
