"""Writes torch_result_types.json: the element types PyTorch gives the outputs of aten operators
for operands of every element type, one row per call, each holding the operator in its aten JSON
form, its operands' element types and forms, and its outputs' element types. The aten type rule
(src/aten/result_types.h) must agree with every row (tests/aten/result_types_test.cc).

An operand's form is "dim" (a tensor with dimensions), "zero" (a 0-dimensional tensor) or
"wrapped" (a Python number, as the import passes a number argument); the tensors an operator
names in its attributes (Cat's tensors, ClampTensor's bounds) are listed under "tensors" and take
the indices after the inputs. Calls PyTorch refuses are no rows.
tests/python/test_aten_shape_table.py regenerates the table and fails when it differs.

Run with the interpreter that has torch: /usr/bin/python3 tests/aten/gen_torch_result_types.py
"""

import json
import os
import warnings

import torch

warnings.filterwarnings("ignore")

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "torch_result_types.json")
A = torch.ops.aten

KINDS = {torch.bool: "Bool", torch.uint8: "RawUint8", torch.int8: "RawInt8",
         torch.int16: "RawInt16", torch.int32: "RawInt32", torch.int64: "RawInt64",
         torch.bfloat16: "Bfloat16", torch.float16: "Float16", torch.float32: "Float32",
         torch.float64: "Float64"}
DTYPES = list(KINDS)
# The operand types of the forms beside "dim", fewer: the promotion they take part in is one.
FEW = [torch.bool, torch.uint8, torch.int32, torch.int64, torch.bfloat16, torch.float32,
       torch.float64]
SCALAR_TYPES = {torch.bool: "Bool", torch.uint8: "Uint8", torch.int8: "Int8",
                torch.int16: "Int16", torch.int32: "Int", torch.int64: "Int64",
                torch.bfloat16: "BFloat16", torch.float16: "Half", torch.float32: "Float",
                torch.float64: "Double"}
# A number of each kind, and its JSON form and the kind the import gives it as a wrapped tensor.
NUMBERS = [(True, {"Bool": {"value": True}}, "Bool"), (2, {"Int": {"value": 2}}, "RawInt64"),
           (1.5, {"Float": {"value": 1.5}}, "Float64")]
ONE = {"Int": {"value": 1}}


def options(dtype):
    return {"kind": SCALAR_TYPES[dtype], "device": "Cpu"}


def tensor(dtype, form="dim", sizes=(2, 3)):
    if form == "zero":
        return torch.ones((), dtype=dtype)
    return torch.ones(sizes, dtype=dtype)


def operand(dtype, form):
    return [KINDS[dtype], form]


def outputs_of(result):
    results = result if isinstance(result, (tuple, list)) else (result,)
    return [KINDS[r.dtype] for r in results]


def attempt(rows, aten, inputs, call, tensors=()):
    """Appends the row of `call`, unless PyTorch refuses it or computes a type the DFG lacks."""
    try:
        results = outputs_of(call())
    except (RuntimeError, TypeError, ValueError, IndexError, KeyError, NotImplementedError):
        return
    built = {"aten": aten, "inputs": list(inputs), "outputs": results}
    if tensors:
        built["tensors"] = list(tensors)
    rows.append(built)


# ---- One operand ----

# variant JSON: the call on one tensor x (of sizes [2, 3]).
UNARY = {
    "Abs": A.abs, "Acos": A.acos, "Acosh": A.acosh, "Asin": A.asin, "Asinh": A.asinh,
    "Atan": A.atan, "Atanh": A.atanh, "BitwiseNot": A.bitwise_not, "LogicalNot": A.logical_not,
    "Ceil": A.ceil, "Cos": A.cos, "Cosh": A.cosh, "Erf": A.erf, "Exp": A.exp, "Floor": A.floor,
    "Isnan": A.isnan, "Isinf": A.isinf, "Log": A.log, "Log2": A.log2,
    "Reciprocal": A.reciprocal, "Neg": A.neg, "Round": A.round, "Relu": A.relu,
    "Rsqrt": A.rsqrt, "Sigmoid": A.sigmoid, "Sign": A.sign, "Sin": A.sin, "Sinh": A.sinh,
    "Sqrt": A.sqrt, "Tan": A.tan, "Tanh": A.tanh, "Clone": A.clone,
    "LiftFreshCopy": A.lift_fresh_copy, "Alias": A.alias, "DetachCopy": A.detach_copy,
    "Max": A.max, "Min": A.min, "Any": A.any, "Nonzero": A.nonzero, "TCopy": A.t_copy,
}


def with_fields(name, **fields):
    return {name: fields}


ATTRIBUTED = [
    (with_fields("Gelu", approximate="none"), lambda x: A.gelu(x)),
    (with_fields("Hardtanh", min_val={"Float": {"value": -1.0}}, max_val={"Float": {"value": 1.0}}),
     lambda x: A.hardtanh(x, -1.0, 1.0)),
    (with_fields("LeakyRelu", negative_slope={"Float": {"value": 0.01}}),
     lambda x: A.leaky_relu(x, 0.01)),
    (with_fields("Softmax", dim=1, half_to_float=False), lambda x: A._softmax(x, 1, False)),
    (with_fields("LogSoftmax", dim=1, half_to_float=False),
     lambda x: A._log_softmax(x, 1, False)),
    (with_fields("Argmax", dim=None, keepdim=False), lambda x: A.argmax(x)),
    (with_fields("Argmin", dim=1, keepdim=True), lambda x: A.argmin(x, 1, True)),
    (with_fields("Amax", dim=[1], keepdim=False), lambda x: A.amax(x, [1])),
    (with_fields("Amin", dim=[0], keepdim=True), lambda x: A.amin(x, [0], True)),
    (with_fields("AnyDim", dim=1, keepdim=False), lambda x: A.any.dim(x, 1)),
    (with_fields("MaxDim", dim=1, keepdim=False), lambda x: A.max.dim(x, 1)),
    (with_fields("MinDim", dim=0, keepdim=True), lambda x: A.min.dim(x, 0, True)),
    (with_fields("Sort", dim=1, descending=False), lambda x: A.sort(x, 1)),
    (with_fields("Topk", k=1, dim=1, largest=True, sorted=True), lambda x: A.topk(x, 1, 1)),
    (with_fields("Mean", dtype=None), lambda x: A.mean(x)),
    (with_fields("Mean", dtype="Double"), lambda x: A.mean(x, dtype=torch.float64)),
    (with_fields("MeanDim", dim=[1], keepdim=False, dtype=None), lambda x: A.mean.dim(x, [1])),
    (with_fields("SumDimIntList", dim=[1], keepdim=False, dtype=None),
     lambda x: A.sum.dim_IntList(x, [1])),
    (with_fields("SumDimIntList", dim=[1], keepdim=False, dtype="Float"),
     lambda x: A.sum.dim_IntList(x, [1], dtype=torch.float32)),
    (with_fields("Prod", dtype=None), lambda x: A.prod(x)),
    (with_fields("ProdDimInt", dim=1, keepdim=False, dtype=None), lambda x: A.prod.dim_int(x, 1)),
    (with_fields("Cumsum", dim=1, dtype=None), lambda x: A.cumsum(x, 1)),
    (with_fields("Cumsum", dim=1, dtype="Int"), lambda x: A.cumsum(x, 1, dtype=torch.int32)),
    (with_fields("VarDim", dim=[1], unbiased=True, keepdim=False), lambda x: A.var.dim(x, [1])),
    (with_fields("VarCorrection", dim=[1], correction=None, keepdim=False),
     lambda x: A.var.correction(x, [1])),
    (with_fields("VarMeanCorrection", dim=[1], correction=None, keepdim=False),
     lambda x: A.var_mean.correction(x, [1])),
    (with_fields("FillScalar", value={"Float": {"value": 1.5}}), lambda x: A.fill.Scalar(x, 1.5)),
    (with_fields("ConstantPadNd", pad=[1, 1], value={"Float": {"value": 1.5}}),
     lambda x: A.constant_pad_nd(x, [1, 1], 1.5)),
    (with_fields("Flip", dims=[1]), lambda x: A.flip(x, [1])),
    (with_fields("Roll", shifts=[1], dims=[1]), lambda x: A.roll(x, [1], [1])),
    (with_fields("Repeat", repeats=[2, 1]), lambda x: A.repeat(x, [2, 1])),
    (with_fields("PermuteCopy", dims=[1, 0]), lambda x: A.permute_copy(x, [1, 0])),
    (with_fields("ViewCopy", size=[6]), lambda x: A.view_copy(x, [6])),
    (with_fields("ExpandCopy", size=[2, 2, 3], implicit=False),
     lambda x: A.expand_copy(x, [2, 2, 3])),
    (with_fields("UnsqueezeCopy", dim=0), lambda x: A.unsqueeze_copy(x, 0)),
    (with_fields("SelectCopyInt", dim=0, index=1), lambda x: A.select_copy.int(x, 0, 1)),
    (with_fields("SliceCopyTensor", dim=1, start=0, end=2, step=1),
     lambda x: A.slice_copy.Tensor(x, 1, 0, 2)),
    (with_fields("TransposeCopyInt", dim0=0, dim1=1), lambda x: A.transpose_copy.int(x, 0, 1)),
    (with_fields("SplitWithSizesCopy", split_sizes=[1, 2], dim=1),
     lambda x: A.split_with_sizes_copy(x, [1, 2], 1)),
    (with_fields("UnbindCopyInt", dim=0), lambda x: A.unbind_copy.int(x, 0)),
    (with_fields("NativeDropout", p=0.5, train=False), lambda x: A.native_dropout(x, 0.5, False)),
]


def one_operand_rows(rows):
    for name, call in UNARY.items():
        for dtype in DTYPES:
            attempt(rows, name, [operand(dtype, "dim")], lambda: call(tensor(dtype)))
    for aten, call in ATTRIBUTED:
        for dtype in DTYPES:
            attempt(rows, aten, [operand(dtype, "dim")], lambda: call(tensor(dtype)))
    # The type the operator's attribute names.
    for dtype in DTYPES:
        for target in DTYPES:
            attempt(rows, with_fields("ToCopy", options=options(target), non_blocking=False),
                    [operand(dtype, "dim")], lambda: A._to_copy(tensor(dtype), dtype=target))
        attempt(rows, with_fields("FullLike", fill_value=ONE, options=options(dtype)),
                [operand(torch.float32, "dim")],
                lambda: A.full_like(tensor(torch.float32), 1, dtype=dtype))
        attempt(rows, with_fields("Full", size=[2], fill_value=ONE, options=options(dtype)), [],
                lambda: A.full([2], 1, dtype=dtype))
        attempt(rows, with_fields("ArangeStart", start={"Int": {"value": 0}},
                                  end={"Int": {"value": 4}}, options=options(dtype)), [],
                lambda: A.arange.start(0, 4, dtype=dtype))
        attempt(rows, with_fields("ScalarTensor", s=ONE, options=options(dtype)), [],
                lambda: A.scalar_tensor(1, dtype=dtype))
        index = torch.tensor([0, 2])
        attempt(rows, with_fields("IndexSelect", dim=1),
                [operand(dtype, "dim"), operand(torch.int64, "dim")],
                lambda: A.index_select(tensor(dtype), 1, index))
        attempt(rows, with_fields("Gather", dim=1, sparse_grad=False),
                [operand(dtype, "dim"), operand(torch.int64, "dim")],
                lambda: A.gather(tensor(dtype), 1, torch.zeros(2, 1, dtype=torch.int64)))


# ---- Two operands, and numbers ----

BINARY = {
    "AddTensor": A.add.Tensor, "SubTensor": A.sub.Tensor, "MulTensor": A.mul.Tensor,
    "DivTensor": A.div.Tensor, "Maximum": A.maximum, "Minimum": A.minimum,
    "BitwiseAndTensor": A.bitwise_and.Tensor, "BitwiseOrTensor": A.bitwise_or.Tensor,
    "BitwiseXorTensor": A.bitwise_xor.Tensor, "FmodTensor": A.fmod.Tensor,
    "RemainderTensor": A.remainder.Tensor, "PowTensorTensor": A.pow.Tensor_Tensor,
    "EqTensor": A.eq.Tensor, "NeTensor": A.ne.Tensor, "GeTensor": A.ge.Tensor,
    "GtTensor": A.gt.Tensor, "LeTensor": A.le.Tensor, "LtTensor": A.lt.Tensor,
    "LogicalAnd": A.logical_and, "LogicalOr": A.logical_or, "LogicalXor": A.logical_xor,
    "Copy": A.copy,
}
# The JSON forms of the binary variants with attributes; the others are their names.
BINARY_ATTRIBUTES = {
    "AddTensor": with_fields("AddTensor", alpha=ONE),
    "SubTensor": with_fields("SubTensor", alpha=ONE),
    "Copy": with_fields("Copy", non_blocking=False),
}
# The variants tried over every pair of types, with the second operand also 0-dimensional and
# a number; the others over the pairs of FEW.
WITH_ALL_FORMS = ["AddTensor", "MulTensor", "DivTensor", "Maximum", "BitwiseAndTensor",
                  "PowTensorTensor", "EqTensor", "Copy"]

SCALAR_ATTRIBUTE = {
    "AddScalar": (lambda n: with_fields("AddScalar", other=n, alpha=ONE), A.add.Scalar),
    "SubScalar": (lambda n: with_fields("SubScalar", other=n, alpha=ONE), A.sub.Scalar),
    "MulScalar": (lambda n: with_fields("MulScalar", other=n), A.mul.Scalar),
    "DivScalar": (lambda n: with_fields("DivScalar", other=n), A.div.Scalar),
    "FmodScalar": (lambda n: with_fields("FmodScalar", other=n), A.fmod.Scalar),
    "RemainderScalar": (lambda n: with_fields("RemainderScalar", other=n), A.remainder.Scalar),
    "BitwiseAndScalar": (lambda n: with_fields("BitwiseAndScalar", other=n),
                         A.bitwise_and.Scalar),
    "BitwiseOrScalar": (lambda n: with_fields("BitwiseOrScalar", other=n), A.bitwise_or.Scalar),
    "BitwiseXorScalar": (lambda n: with_fields("BitwiseXorScalar", other=n),
                         A.bitwise_xor.Scalar),
    "PowTensorScalar": (lambda n: with_fields("PowTensorScalar", exponent=n),
                        A.pow.Tensor_Scalar),
    "EqScalar": (lambda n: with_fields("EqScalar", other=n), A.eq.Scalar),
    "LtScalar": (lambda n: with_fields("LtScalar", other=n), A.lt.Scalar),
    "ClampMin": (lambda n: with_fields("Clamp", min=n, max=None), A.clamp),
    "ClampMax": (lambda n: with_fields("Clamp", min=None, max=n),
                 lambda x, v: A.clamp(x, None, v)),
}


def two_operand_rows(rows):
    for name, call in BINARY.items():
        aten = BINARY_ATTRIBUTES.get(name, name)
        types = DTYPES if name in WITH_ALL_FORMS else FEW
        pairs = [(a, b, "dim", "dim") for a in types for b in types]
        if name in WITH_ALL_FORMS:
            pairs += [(a, b, "dim", "zero") for a in FEW for b in FEW]
            pairs += [(a, b, "zero", "dim") for a in FEW for b in FEW]
        for a, b, form_a, form_b in pairs:
            attempt(rows, aten, [operand(a, form_a), operand(b, form_b)],
                    lambda: call(tensor(a, form_a), tensor(b, form_b)))
        if name in WITH_ALL_FORMS:
            for a in DTYPES:
                for number, _, kind in NUMBERS:
                    attempt(rows, aten, [operand(a, "dim"), [kind, "wrapped"]],
                            lambda: call(tensor(a), number))
    for make, call in SCALAR_ATTRIBUTE.values():
        for a in DTYPES:
            for number, json_form, _ in NUMBERS:
                attempt(rows, make(json_form), [operand(a, "dim")], lambda: call(tensor(a), number))
    # The selection: the condition takes no part in the promotion.
    for a in DTYPES:
        for b in DTYPES:
            attempt(rows, "WhereSelf",
                    [operand(torch.bool, "dim"), operand(a, "dim"), operand(b, "dim")],
                    lambda: A.where.self(tensor(torch.bool), tensor(a), tensor(b)))
        for b in FEW:
            attempt(rows, "WhereSelf",
                    [operand(torch.bool, "dim"), operand(a, "dim"), operand(b, "zero")],
                    lambda: A.where.self(tensor(torch.bool), tensor(a), tensor(b, "zero")))


def attribute_tensor_rows(rows):
    # Cat's tensors: two and three operands, the empty one of PyTorch's legacy form among them.
    for a in DTYPES:
        for b in DTYPES:
            attempt(rows, with_fields("Cat", tensors=[0, 1], dim=0), [],
                    lambda: A.cat([tensor(a), tensor(b)]),
                    [operand(a, "dim"), operand(b, "dim")])
            attempt(rows, with_fields("Cat", tensors=[0, 1], dim=0), [],
                    lambda: A.cat([torch.empty(0, dtype=a), tensor(b)]),
                    [operand(a, "dim"), operand(b, "dim")])
    for a in FEW:
        for b in FEW:
            for c in FEW:
                attempt(rows, with_fields("Cat", tensors=[0, 1, 2], dim=0), [],
                        lambda: A.cat([tensor(a), tensor(b), tensor(c)]),
                        [operand(a, "dim"), operand(b, "dim"), operand(c, "dim")])
    # ClampTensor's bounds promote with self.
    for a in DTYPES:
        for b in DTYPES:
            attempt(rows, with_fields("ClampTensor", min=1, max=None), [operand(a, "dim")],
                    lambda: A.clamp.Tensor(tensor(a), tensor(b)), [operand(b, "dim")])


# ---- Products, windows, normalisations, movements ----

def image(dtype):
    return torch.ones(1, 2, 4, 4, dtype=dtype)


def window_rows(rows):
    for dtype in DTYPES:
        x = operand(dtype, "dim")
        attempt(rows, "Mm", [x, x], lambda: A.mm(torch.ones(2, 2, dtype=dtype),
                                                 torch.ones(2, 2, dtype=dtype)))
        attempt(rows, "Bmm", [x, x], lambda: A.bmm(torch.ones(1, 2, 2, dtype=dtype),
                                                   torch.ones(1, 2, 2, dtype=dtype)))
        attempt(rows, with_fields("Addmm", beta=ONE, alpha=ONE), [x, x, x],
                lambda: A.addmm(torch.ones(2, dtype=dtype), torch.ones(2, 2, dtype=dtype),
                                torch.ones(2, 2, dtype=dtype)))
        attempt(rows, with_fields("Convolution", bias=None, stride=[1], padding=[0],
                                  dilation=[1], transposed=False, output_padding=[0], groups=1),
                [x, x], lambda: A.convolution(image(dtype), torch.ones(3, 2, 1, 1, dtype=dtype),
                                              None, [1], [0], [1], False, [0], 1))
        attempt(rows, with_fields("AvgPool2d", kernel_size=[2], stride=[2], padding=[0],
                                  ceil_mode=False, count_include_pad=True, divisor_override=None),
                [x], lambda: A.avg_pool2d(image(dtype), [2], [2]))
        attempt(rows, with_fields("MaxPool2dWithIndices", kernel_size=[2], stride=[2],
                                  padding=[0], dilation=[1], ceil_mode=False),
                [x], lambda: A.max_pool2d_with_indices(image(dtype), [2], [2]))
        attempt(rows, with_fields("AdaptiveAvgPool2d", output_size=[1, 1]), [x],
                lambda: A._adaptive_avg_pool2d(image(dtype), [1, 1]))
        attempt(rows, with_fields("UpsampleNearest2dVec", output_size=None,
                                  scale_factors=[2.0, 2.0]),
                [x], lambda: A.upsample_nearest2d.vec(image(dtype), None, [2.0, 2.0]))
        attempt(rows, with_fields("NativeLayerNorm", normalized_shape=[4], weight=None,
                                  bias=None, eps=1e-5),
                [x], lambda: A.native_layer_norm(image(dtype), [4], None, None, 1e-5))
        attempt(rows, with_fields("NativeGroupNorm", weight=None, bias=None, n=1, c=2, hxw=16,
                                  group=2, eps=1e-5),
                [x], lambda: A.native_group_norm(image(dtype), None, None, 1, 2, 16, 2, 1e-5))
        attempt(rows, with_fields("Embedding", padding_idx=-1, scale_grad_by_freq=False,
                                  sparse=False),
                [x, operand(torch.int64, "dim")],
                lambda: A.embedding(tensor(dtype), torch.tensor([0, 1])))
        attempt(rows, with_fields("PixelShuffle", upscale_factor=2), [x],
                lambda: A.pixel_shuffle(torch.ones(1, 4, 2, 2, dtype=dtype), 2))
        attempt(rows, with_fields("ReflectionPad2d", padding=[1, 1, 1, 1]), [x],
                lambda: A.reflection_pad2d(image(dtype), [1, 1, 1, 1]))
        attempt(rows, with_fields("ScatterValue", dim=1, value={"Float": {"value": 1.5}}),
                [x, operand(torch.int64, "dim")],
                lambda: A.scatter.value(tensor(dtype), 1, torch.zeros(2, 1, dtype=torch.int64),
                                        1.5))
        attempt(rows, with_fields("SliceScatter", dim=1, start=0, end=1, step=1),
                [x, operand(torch.float32, "dim")],
                lambda: A.slice_scatter(tensor(dtype), torch.ones(2, 1), 1, 0, 1))
        attempt(rows, with_fields("IndexTensor", indices=[1]), [x],
                lambda: A.index.Tensor(tensor(dtype), [torch.tensor([1])]),
                [operand(torch.int64, "dim")])


def build_rows():
    rows = []
    one_operand_rows(rows)
    two_operand_rows(rows)
    attribute_tensor_rows(rows)
    window_rows(rows)
    return rows


def render(rows):
    lines = ",\n".join("  " + json.dumps(r, separators=(",", ":")) for r in rows)
    return f'{{"torch":{json.dumps(torch.__version__)},"rows":[\n{lines}\n]}}\n'


if __name__ == "__main__":
    with open(TABLE, "w") as f:
        f.write(render(build_rows()))
