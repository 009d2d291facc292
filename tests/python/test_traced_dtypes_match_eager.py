"""The traced graph computes in the element types eager computes in: in-place operators written
into a tensor of the model's own (whose out-of-place twins compute another type), bool scalars
and fills, and inference batch norm of narrow floats. Each model is checked twice against eager:
the traced GraphModule itself (exactly where it runs the same kernels as eager) and its DFG run by
the reference executor."""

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
    tolerances are given)."""
    actual = traced_outputs(model, inputs)
    with torch.no_grad():
        expected = model(*clones(inputs))
    torch.testing.assert_close(actual, expected, equal_nan=True,
                               **(tolerances or {"rtol": 0, "atol": 0}))


def written_fresh(operation):
    """`y = x.clone(); operation(y, *others); return y`: an in-place write into a tensor the
    model made, which the trace renames to the operator's out-of-place twin."""
    def forward(x, *others):
        y = x.clone()
        operation(y, *others)
        return y
    return Lambda(forward)


class ScaledInPlace(torch.nn.Module):
    """Multiplies a copy of its bfloat16 input in place by its own float32 parameter."""

    def __init__(self):
        super().__init__()
        self.scale = torch.nn.Parameter(values(F32, 4, seed=7))

    def forward(self, x):
        y = x.clone()
        y.mul_(self.scale)
        return y


# The twins of comparisons and logical operators compute bool, cumsum on integers int64, and
# arithmetic with a wider operand the wider type: the in-place form casts back to the written
# tensor's type (rounding a narrow float, wrapping a narrow integer).
IN_PLACE_FORMS = {
    "lt_tensor_float32": (torch.Tensor.lt_, [values(F32, 6), values(F32, 6, seed=1)]),
    "eq_scalar_float32": (lambda y: y.eq_(0.0), [of(F32, 0.0, 1.5, -0.0, 2.0)]),
    "ne_int32": (torch.Tensor.ne_, [values(I32, 6), of(I32, 0, 1, -2, 3, 4, 5)]),
    "le_bfloat16": (torch.Tensor.le_, [values(BF16, 6), values(BF16, 6, seed=1)]),
    "gt_float64_by_float32": (torch.Tensor.gt_, [values(F64, 6), values(F32, 6, seed=1)]),
    "ge_scalar_uint8": (lambda y: y.ge_(20), [values(U8, 6)]),
    "logical_and_float32": (torch.Tensor.logical_and_, [of(F32, 0.0, 1.5, 0.0, -2.0),
                                                        of(F32, 1.0, 2.0, 0.0, 0.0)]),
    "logical_or_int32": (torch.Tensor.logical_or_, [of(I32, 0, 3, 0, -1), of(I32, 0, 0, 7, 1)]),
    "logical_xor_bfloat16": (torch.Tensor.logical_xor_, [values(BF16, 4), of(BF16, 0, 1, 0, 1)]),
    "logical_not_uint8": (torch.Tensor.logical_not_, [of(U8, 0, 3, 0, 255)]),
    "cumsum_int32": (lambda y: y.cumsum_(0), [values(I32, 8)]),
    # The running sums pass 255: uint8 wraps them as eager does.
    "cumsum_uint8_wrapping": (lambda y: y.cumsum_(0), [of(U8, 200, 100, 7, 250)]),
    # 2.5 * 2.4921 is 6.2302 in float32, 6.2188 once rounded to bfloat16.
    "mul_bfloat16_by_float32": (torch.Tensor.mul_, [of(BF16, 2.5, 1.25, 3.0, 4.0),
                                                    of(F32, 2.4921, 1.1, 1.3, 1.7)]),
    "sub_bfloat16_by_float32": (torch.Tensor.sub_, [values(BF16, 6), values(F32, 6, seed=1)]),
    "div_bfloat16_by_float32": (torch.Tensor.div_, [values(BF16, 6), values(F32, 6, seed=1)]),
    "mul_float32_by_float64": (torch.Tensor.mul_, [values(F32, 6), values(F64, 6, seed=1)]),
    "mul_uint8_by_int32_wrapping": (torch.Tensor.mul_, [of(U8, 200, 3, 17, 255),
                                                        of(I32, 2, 100, 16, 255)]),
    "clamp_bfloat16_min_float32": (lambda y, low: y.clamp_(min=low),
                                   [values(BF16, 6), values(F32, 6, seed=1)]),
    "remainder_bfloat16_by_float32": (torch.Tensor.remainder_,
                                      [values(BF16, 6), values(F32, 6, seed=1).abs() + 0.5]),
    "bitwise_and_uint8_by_int32": (torch.Tensor.bitwise_and_, [of(U8, 200, 3, 17, 255),
                                                               of(I32, -1, 258, 16, 15)]),
    # add_ stays in place: the import adds in the promoted type and casts back.
    "add_bfloat16_by_float32": (torch.Tensor.add_, [of(BF16, 2.5, 1.25, 3.0, 4.0),
                                                    of(F32, 0.0117, 1.1, 1.3, 1.7)]),
    "add_with_alpha": (lambda y, z: y.add_(z, alpha=3), [values(F32, 6), values(F32, 6, seed=1)]),
    # An in-place operator writing the cast result of the one before it.
    "lt_then_mul_float32": (lambda y, z: y.lt_(z).mul_(3),
                            [values(F32, 6), values(F32, 6, seed=1)]),
}


@pytest.mark.parametrize("name", list(IN_PLACE_FORMS))
def test_in_place_form_keeps_written_type(name):
    operation, inputs = IN_PLACE_FORMS[name]
    model = written_fresh(operation)
    assert_traced_matches_eager(model, inputs)
    assert_matches_eager(model, inputs)


def test_in_place_form_with_parameter_operand_keeps_written_type():
    model, inputs = ScaledInPlace(), [values(BF16, 4)]
    assert_traced_matches_eager(model, inputs)
    assert_matches_eager(model, inputs)


# Written into an input, add_ stays in place as well.
INPUT_WRITES = {
    "add_bfloat16_by_float32": (torch.Tensor.add_, [of(BF16, 2.5, 1.25, 3.0, 4.0),
                                                    of(F32, 0.0117, 1.1, 1.3, 1.7)]),
    "add_with_alpha": (lambda x, z: x.add_(z, alpha=3), [values(F32, 6), values(F32, 6, seed=1)]),
}


@pytest.mark.parametrize("name", list(INPUT_WRITES))
def test_in_place_form_into_input_keeps_written_type(name):
    operation, inputs = INPUT_WRITES[name]
    model = Lambda(lambda x, z: operation(x, z))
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
