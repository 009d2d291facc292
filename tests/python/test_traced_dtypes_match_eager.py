"""The traced graph computes in the element types eager computes in: in-place operators written
into a tensor the model made (whose out-of-place twins compute another type), into an input or
into a parameter, bool scalars and fills, inference batch norm of narrow floats, and joins whose
empty operands decide the type. Each model is checked twice against eager: the traced GraphModule
itself (exactly where it runs the same kernels as eager) and its DFG run by the reference
executor (the joins: the DFG only)."""

import copy

import pytest
import torch
import torch.nn.functional as F

import native_compiler
from differential import Lambda, assert_matches_eager, clones

BF16, F32, F64 = torch.bfloat16, torch.float32, torch.float64
I32, U8 = torch.int32, torch.uint8


def values(dtype, *sizes, seed=0):
    """Fixed values of a type: normal floats times 3, integers from -50 (0 for uint8) to 49."""
    generator = torch.Generator().manual_seed(seed)
    if dtype.is_floating_point:
        return (torch.randn(*sizes, generator=generator) * 3).to(dtype)
    low = 0 if dtype is U8 else -50
    return torch.randint(low, 50, sizes, generator=generator).to(dtype)


def of(dtype, *elements):
    return torch.tensor(elements, dtype=dtype)


def traced_outputs(model, inputs):
    gm = native_compiler.compile(model, clones(inputs), target_ir="fx")
    return gm(*clones(inputs))


def assert_traced_matches_eager(model, inputs, **tolerances):
    """The traced GraphModule's outputs equal eager's in type and value (exactly, unless
    tolerances are given). Eager runs on a copy of the model: the traced module writes what the
    model writes, into the model's own tensors it holds."""
    with torch.no_grad():
        expected = copy.deepcopy(model)(*clones(inputs))
    actual = traced_outputs(model, inputs)
    torch.testing.assert_close(actual, expected, equal_nan=True,
                               **(tolerances or {"rtol": 0, "atol": 0}))


class WritesInPlace(torch.nn.Module):
    """Writes ``operation(y, *others)`` in place and returns ``y``, where ``y`` is, by
    ``written_into``: a tensor the model made ("fresh", a copy of its first input, which the trace
    renames to the operator's out-of-place twin), its first input ("input") or a parameter of
    its own holding ``written``'s values ("parameter"). ``others`` are its inputs, or parameters
    of its own holding ``held_others``."""

    def __init__(self, written_into, operation, written=None, held_others=()):
        super().__init__()
        self.written_into, self.operation = written_into, operation
        if written is not None:
            self.written = torch.nn.Parameter(written.clone(), requires_grad=False)
        self.held = torch.nn.ParameterList(
            [torch.nn.Parameter(t.clone(), requires_grad=False) for t in held_others])

    def forward(self, *tensors):
        if self.written_into == "parameter":
            y, others = self.written, tensors
        else:
            y, others = tensors[0], tensors[1:]
        if self.written_into == "fresh":
            y = y.clone()
        self.operation(y, *(tuple(self.held) or others))
        return y


def in_place_model(written_into, operation, tensors, by="inputs"):
    """The model of a row and the inputs it takes: the row's tensors are the written tensor's
    values, then the operands', passed as inputs or held as parameters (``by``)."""
    first, others = tensors[0], list(tensors[1:])
    held_others = others if by == "parameters" else ()
    inputs = ([] if written_into == "parameter" else [first]) + \
        ([] if by == "parameters" else others)
    written = first if written_into == "parameter" else None
    return WritesInPlace(written_into, operation, written, held_others), inputs


def add_into(x, z):
    x.add_(z)


def add_assign(x, z):
    x += z


def add_twice_with_alphas(x, z):
    x.add_(z, alpha=2)
    x.add_(z, alpha=-3)


def ints(dtype, low, high, *sizes, seed=0):
    generator = torch.Generator().manual_seed(seed)
    return torch.randint(low, high, sizes, generator=generator).to(dtype)


# name: (written into, operation, the written tensor's values and the operands[, operands by])
# The twins of comparisons and logical operators compute bool, cumsum on integers int64, and
# arithmetic with a wider operand the wider type: the in-place form casts back to the written
# tensor's type (rounding a narrow float, wrapping a narrow integer). add_ stays in place: the
# import adds in the promoted type and casts back.
IN_PLACE_FORMS = {
    "lt_tensor_float32": ("fresh", torch.Tensor.lt_, [values(F32, 6), values(F32, 6, seed=1)]),
    "eq_scalar_float32": ("fresh", lambda y: y.eq_(0.0), [of(F32, 0.0, 1.5, -0.0, 2.0)]),
    "ne_int32": ("fresh", torch.Tensor.ne_, [values(I32, 6), of(I32, 0, 1, -2, 3, 4, 5)]),
    "le_bfloat16": ("fresh", torch.Tensor.le_, [values(BF16, 6), values(BF16, 6, seed=1)]),
    "gt_float64_by_float32": ("fresh", torch.Tensor.gt_, [values(F64, 6), values(F32, 6, seed=1)]),
    "ge_scalar_uint8": ("fresh", lambda y: y.ge_(20), [values(U8, 6)]),
    "logical_and_float32": ("fresh", torch.Tensor.logical_and_, [of(F32, 0.0, 1.5, 0.0, -2.0),
                                                                 of(F32, 1.0, 2.0, 0.0, 0.0)]),
    "logical_or_int32": ("fresh", torch.Tensor.logical_or_, [of(I32, 0, 3, 0, -1),
                                                             of(I32, 0, 0, 7, 1)]),
    "logical_xor_bfloat16": ("fresh", torch.Tensor.logical_xor_, [values(BF16, 4),
                                                                  of(BF16, 0, 1, 0, 1)]),
    "logical_not_uint8": ("fresh", torch.Tensor.logical_not_, [of(U8, 0, 3, 0, 255)]),
    "cumsum_int32": ("fresh", lambda y: y.cumsum_(0), [values(I32, 8)]),
    # The running sums pass 255: uint8 wraps them as eager does.
    "cumsum_uint8_wrapping": ("fresh", lambda y: y.cumsum_(0), [of(U8, 200, 100, 7, 250)]),
    # 2.5 * 2.4921 is 6.2302 in float32, 6.2188 once rounded to bfloat16.
    "mul_bfloat16_by_float32": ("fresh", torch.Tensor.mul_, [of(BF16, 2.5, 1.25, 3.0, 4.0),
                                                             of(F32, 2.4921, 1.1, 1.3, 1.7)]),
    "mul_bfloat16_by_float32_parameter": ("fresh", torch.Tensor.mul_,
                                          [values(BF16, 4), values(F32, 4, seed=7)],
                                          "parameters"),
    "sub_bfloat16_by_float32": ("fresh", torch.Tensor.sub_, [values(BF16, 6),
                                                             values(F32, 6, seed=1)]),
    "div_bfloat16_by_float32": ("fresh", torch.Tensor.div_, [values(BF16, 6),
                                                             values(F32, 6, seed=1)]),
    "mul_float32_by_float64": ("fresh", torch.Tensor.mul_, [values(F32, 6),
                                                            values(F64, 6, seed=1)]),
    "mul_uint8_by_int32_wrapping": ("fresh", torch.Tensor.mul_, [of(U8, 200, 3, 17, 255),
                                                                 of(I32, 2, 100, 16, 255)]),
    "clamp_bfloat16_min_float32": ("fresh", lambda y, low: y.clamp_(min=low),
                                   [values(BF16, 6), values(F32, 6, seed=1)]),
    "remainder_bfloat16_by_float32": ("fresh", torch.Tensor.remainder_,
                                      [values(BF16, 6), values(F32, 6, seed=1).abs() + 0.5]),
    "bitwise_and_uint8_by_int32": ("fresh", torch.Tensor.bitwise_and_,
                                   [of(U8, 200, 3, 17, 255), of(I32, -1, 258, 16, 15)]),
    # An in-place operator writing the cast result of the one before it.
    "lt_then_mul_float32": ("fresh", lambda y, z: y.lt_(z).mul_(3),
                            [values(F32, 6), values(F32, 6, seed=1)]),
    "add_bfloat16_by_float32": ("fresh", add_into, [of(BF16, 2.5, 1.25, 3.0, 4.0),
                                                    of(F32, 0.0117, 1.1, 1.3, 1.7)]),
    "add_with_alpha": ("fresh", lambda y, z: y.add_(z, alpha=3),
                       [values(F32, 6), values(F32, 6, seed=1)]),
    # The sums leave the written type: the promoted result wraps when cast back.
    "add_assign_uint8_by_int32": ("fresh", add_assign, [ints(U8, 0, 256, 6),
                                                        ints(I32, -1000, 1000, 6)]),
    "add_twice_with_alphas_float32": ("fresh", add_twice_with_alphas,
                                      [values(F32, 2, 3), values(F32, 2, 3, seed=1)]),
    "add_twice_with_alphas_int64": ("fresh", add_twice_with_alphas,
                                    [ints(torch.int64, -50, 50, 4), ints(torch.int64, -9, 9, 4)]),
    "add_bfloat16_by_float32_input": ("input", add_into, [of(BF16, 2.5, 1.25, 3.0, 4.0),
                                                          of(F32, 0.0117, 1.1, 1.3, 1.7)]),
    "add_with_alpha_input": ("input", lambda x, z: x.add_(z, alpha=3),
                             [values(F32, 6), values(F32, 6, seed=1)]),
    "add_bfloat16_by_float32_with_alpha_input": (
        "input", lambda x, z: x.add_(z, alpha=-0.5), [values(BF16, 2, 3), values(F32, 2, 3)]),
    "add_uint8_by_broadcast_int32_input": ("input", add_into, [ints(U8, 0, 256, 2, 3),
                                                               ints(I32, 0, 1000, 3)]),
    "add_int8_by_uint8_input": ("input", add_into, [ints(torch.int8, -128, 128, 6),
                                                    ints(U8, 0, 256, 6)]),
    "add_bfloat16_by_float32_parameter": ("parameter", add_into, [
        of(BF16, 2.5, 1.25, 3.0, 4.0), of(F32, 0.0117, 1.1, 1.3, 1.7)]),
    "mul_uint8_by_int32_parameter": ("parameter", torch.Tensor.mul_, [of(U8, 200, 3, 17, 255),
                                                                      of(I32, 2, 100, 16, 255)]),
    "lt_float32_parameter": ("parameter", torch.Tensor.lt_, [values(F32, 6),
                                                             values(F32, 6, seed=1)]),
}


@pytest.mark.parametrize("name", list(IN_PLACE_FORMS))
def test_in_place_form_keeps_written_type(name):
    model, inputs = in_place_model(*IN_PLACE_FORMS[name])
    assert_traced_matches_eager(model, inputs)
    assert_matches_eager(model, inputs)


MASK = of(torch.bool, True, False, True, False)
INTS = of(I32, 10, 0, 20, 30)

# A bool operand or fill given as a Python number keeps the bool type; an int one promotes as
# eager promotes it (a zero-dimensional tensor keeps its type against a number).
BOOL_SCALAR_FORMS = {
    "and_true": (lambda m: m & True, [MASK]),
    "true_and": (lambda m: True & m, [MASK]),
    "and_false": (lambda m: m & False, [MASK]),
    "or_true": (lambda m: m | True, [MASK]),
    "xor_false": (lambda m: m ^ False, [MASK]),
    "or_true_in_place": (lambda m: m.clone().bitwise_or_(True), [MASK]),
    "bool_or_int": (lambda m: m | 1, [MASK]),
    "int32_xor_int": (lambda i: i ^ 6, [INTS]),
    "zero_dim_int32_or_int": (lambda i: i[0] | 1, [INTS]),
    "full_of_true": (lambda m: torch.full((4,), True) & m, [MASK]),
    "full_of_false": (lambda m: torch.full((2, 2), False) | m.view(2, 2), [MASK]),
    "where_on_and_true": (lambda m, y: torch.where(m & True, y, 0.0), [MASK, INTS.float()]),
}

# Boolean masks select elements: the DFG refuses a mask index, so only the traced module runs.
BOOL_MASK_FORMS = {
    "mask_and_true": (lambda m, y: y[~(m & True)], [MASK, INTS]),
    "mask_full_of_true": (lambda y: y[torch.full((4,), True)], [INTS]),
}


@pytest.mark.parametrize("name", list(BOOL_SCALAR_FORMS))
def test_bool_scalar_keeps_bool(name):
    forward, inputs = BOOL_SCALAR_FORMS[name]
    assert_traced_matches_eager(Lambda(forward), inputs)
    assert_matches_eager(Lambda(forward), inputs)


@pytest.mark.parametrize("name", list(BOOL_MASK_FORMS))
def test_bool_scalar_mask_selects_as_eager(name):
    forward, inputs = BOOL_MASK_FORMS[name]
    assert_traced_matches_eager(Lambda(forward), inputs)


def moved_statistics(norm, seed=0):
    generator = torch.Generator().manual_seed(seed)
    with torch.no_grad():
        channels = norm.running_mean.shape[0]
        norm.running_mean.copy_(torch.randn(channels, generator=generator) * 2)
        norm.running_var.copy_(torch.rand(channels, generator=generator) * 3 + 0.1)
        if norm.weight is not None:
            norm.weight.copy_(torch.randn(channels, generator=generator))
            norm.bias.copy_(torch.randn(channels, generator=generator))
    return norm.eval()


def functional_batch_norm(dtype):
    generator = torch.Generator().manual_seed(1)
    mean, weight, bias = (torch.randn(16, generator=generator).to(dtype) for _ in range(3))
    var = (torch.rand(16, generator=generator) + 0.5).to(dtype)
    return Lambda(lambda x: F.batch_norm(x, mean, var, weight, bias, False, 0.1, 1e-5))


# Narrow floats are normalized in float32 and rounded once, as eager normalizes them; bfloat16
# tolerances, since the float32 steps may round otherwise than PyTorch's kernel.
NARROW_BATCH_NORMS = {
    "functional_bfloat16": (functional_batch_norm(BF16), [values(BF16, 2, 16, 8, 8)]),
    "module_bfloat16": (moved_statistics(torch.nn.BatchNorm2d(16)).bfloat16(),
                        [values(BF16, 2, 16, 8, 8)]),
    # As autocast leaves it: float32 statistics and parameters, a bfloat16 input and output.
    "module_float32_input_bfloat16": (moved_statistics(torch.nn.BatchNorm2d(16)),
                                      [values(BF16, 2, 16, 8, 8)]),
    "module_1d_bfloat16": (moved_statistics(torch.nn.BatchNorm1d(8)).bfloat16(),
                           [values(BF16, 64, 8)]),
}


@pytest.mark.parametrize("name", list(NARROW_BATCH_NORMS))
def test_narrow_float_batch_norm_matches_eager(name):
    model, inputs = NARROW_BATCH_NORMS[name]
    assert_traced_matches_eager(model, inputs, rtol=1.6e-2, atol=1e-5)
    assert_matches_eager(model, inputs)


def test_float16_batch_norm_rounds_once():
    # Eager has no float16 batch norm on the CPU (and the import refuses float16): the traced
    # module is compared with float32 batch norm rounded to float16 once.
    norm = moved_statistics(torch.nn.BatchNorm2d(16))
    x = values(torch.float16, 2, 16, 8, 8)
    actual = traced_outputs(norm.half(), [x])
    with torch.no_grad():
        expected = norm.float()(x.float()).half()
    torch.testing.assert_close(actual, expected)


CAT_DTYPES = [torch.bool, U8, torch.int8, torch.int16, I32, torch.int64, BF16, F32, F64]
# Where the empty operand lies and how it is given: the forward makes it, or takes it as input 0.
CAT_PLACEMENTS = {
    "made first": lambda e, x: (lambda x: torch.cat([torch.empty(0, dtype=e), x]), [x]),
    "input last": lambda e, x: (lambda empty, x: torch.cat([x, empty]), [torch.empty(0, dtype=e), x]),
    "made last": lambda e, x: (lambda x: torch.cat([x, torch.empty(0, dtype=e)]), [x]),
    "input first": lambda e, x: (lambda empty, x: torch.cat([empty, x]),
                                 [torch.empty(0, dtype=e), x]),
}


def name_of(dtype):
    return str(dtype).split(".")[1]


def cat_rows():
    """One row per pair of types (empty operand's, kept operand's) whose promotion is not the
    kept operand's type, the placements taken in turn; then empty operands of shape [0, 3]
    among three operands and beside one, which the preprocessing drops."""
    rows = {}
    pairs = [(e, x) for e in CAT_DTYPES for x in CAT_DTYPES if torch.promote_types(e, x) != x]
    for i, (e, x) in enumerate(pairs):
        placement = list(CAT_PLACEMENTS)[i % len(CAT_PLACEMENTS)]
        rows[f"{name_of(e)} empty {placement}, {name_of(x)}"] = \
            CAT_PLACEMENTS[placement](e, values(x, 2, 3))
    for e, x in [(F32, torch.int64), (F64, F32), (I32, U8), (BF16, torch.bool)]:
        rows[f"{name_of(e)} [0, 3] among three, {name_of(x)}"] = (
            lambda a, b, e=e: torch.cat([a, torch.empty(0, 3, dtype=e), b]),
            [values(x, 2, 3), values(x, 1, 3, seed=1)])
        rows[f"{name_of(e)} [0, 3] beside one, {name_of(x)}"] = (
            lambda a, e=e: torch.cat([torch.empty(0, 3, dtype=e), a]), [values(x, 2, 3)])
    rows["same types, made first"] = CAT_PLACEMENTS["made first"](F32, values(F32, 2, 3))
    rows["mixed kept operands"] = (lambda a, b: torch.cat([a, b]),
                                   [values(torch.int64, 2, 3), values(F32, 1, 3)])
    return rows


CAT_ROWS = cat_rows()


@pytest.mark.parametrize("name", list(CAT_ROWS))
def test_cat_keeps_the_type_pytorch_gives(name):
    forward, inputs = CAT_ROWS[name]
    assert_matches_eager(Lambda(forward), inputs)
