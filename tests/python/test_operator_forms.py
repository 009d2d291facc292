"""The argument forms of accepted operators, each compiled to the DFG and either run by the
reference executor against eager or refused by `compile` with its message: defaults PyTorch
fills in (a roll or a reduction without its dims), empty lists, strided outputs, and numbers a
stored graph cannot hold. A refused form is a row too, so a new acceptance shows as a failure."""

import math
import re

import pytest
import torch
import torch.nn.functional as F
from torch.fx.experimental.proxy_tensor import make_fx
from torch.fx.passes.shape_prop import ShapeProp

import native_compiler
from dfg_executor import read_dfg
from differential import (Lambda, assert_matches_eager, assert_outputs_close,
                          executed_outputs)
from velmora_torch_ext.rewrites.passes import rewrite_to_accepted_forms


class WithBuffer(torch.nn.Module):
    """A constant tensor the DFG carries as data."""

    def __init__(self, values, forward):
        super().__init__()
        self.register_buffer("constant", torch.tensor(values))
        self.body = forward

    def forward(self, x):
        return self.body(x, self.constant)


def arange(*sizes, dtype=torch.float32):
    return torch.arange(math.prod(sizes), dtype=dtype).reshape(sizes)


def case(name, forward, *inputs):
    return pytest.param(Lambda(forward), list(inputs), id=name)


def refused(name, forward, *inputs, message):
    return pytest.param(Lambda(forward), list(inputs), message, id=name)


MATCHING = [
    # PyTorch rolls the flattened tensor when no dims are given.
    case("roll without dims", lambda x: torch.roll(x, 1), arange(2, 3)),
    case("roll of integers without dims, backwards past an axis",
         lambda x: torch.roll(x, -5), arange(2, 3, 4, dtype=torch.int64)),
    case("roll with dims", lambda x: torch.roll(x, (1, -1), (0, 1)), arange(2, 3)),
    case("roll of a 0-d tensor", lambda x: torch.roll(x, 1), torch.randn(())),
    # An output with overlapping strides is no permutation of a dense tensor.
    case("as_strided with overlapping strides", lambda x: torch.as_strided(x, (2, 3), (1, 1)),
         arange(6)),
    case("as_strided overlapping in part", lambda x: torch.as_strided(x, (3, 2), (1, 2)),
         arange(6)),
    case("as_strided transposed with gaps", lambda x: torch.as_strided(x, (3, 2), (1, 6)),
         arange(12)),
    case("as_strided transposed densely", lambda x: torch.as_strided(x, (3, 2), (1, 3)),
         arange(6)),
    case("as_strided transposed, a size-1 axis of any stride",
         lambda x: torch.as_strided(x, (4, 1, 5), (1, 7, 4)), arange(20)),
    case("as_strided rotated densely", lambda x: torch.as_strided(x, (2, 3, 4), (3, 1, 6)),
         arange(24)),
    case("as_strided repeating rows", lambda x: torch.as_strided(x, (3, 4), (0, 1)), arange(4)),
    case("as_strided repeating columns", lambda x: torch.as_strided(x, (4, 3), (1, 0)), arange(4)),
    case("as_strided repeating a transposed block",
         lambda x: torch.as_strided(x, (3, 2, 4), (0, 1, 2)), arange(8)),
    # The DFG reads as_strided from its operand's own elements, densely from the first: where
    # eager reads the same memory, the read compiles.
    case("as_strided of a row slice, from its first element",
         lambda x: x[1:].as_strided((2, 3), (3, 1)), torch.randn(3, 3)),
    case("as_strided of a computed tensor", lambda x: (x * 2).as_strided((2, 2), (1, 2)),
         torch.randn(3, 2)),
    case("as_strided of a computed tensor from an offset",
         lambda x: (x * 2).as_strided((2, 2), (2, 1), 1), torch.randn(3, 2)),
    case("as_strided of a transposed view that nothing uses",
         lambda x: (x.t().as_strided((3, 3), (3, 1)), x * 2)[1], torch.randn(3, 3)),
    case("an expanded input returned", lambda x: x.expand(3, 4), torch.randn(1, 4)),
    # Without dims, or with an empty list, a reduction reduces every axis.
    case("amax without dim", lambda x: torch.amax(x), torch.randn(2, 3)),
    case("amin without dim of integers", lambda x: torch.amin(x), arange(2, 3, dtype=torch.int64)),
    case("amax of a 0-d tensor without dim", lambda x: torch.amax(x), torch.randn(())),
    case("amin over an empty dim list, kept", lambda x: torch.amin(x, dim=[], keepdim=True),
         torch.randn(2, 3)),
    case("sum over an empty dim list", lambda x: torch.sum(x, dim=[]), torch.randn(2, 3)),
    case("sum over an empty dim list, kept", lambda x: torch.sum(x, dim=[], keepdim=True),
         torch.randn(2, 3)),
    case("mean over an empty dim list", lambda x: torch.mean(x, dim=[]), torch.randn(2, 3, 4)),
    case("mean of a 0-d tensor over an empty dim list", lambda x: torch.mean(x, dim=[]),
         torch.randn(())),
    case("var over an empty dim list", lambda x: torch.var(x, dim=[]), torch.randn(2, 3)),
    case("var_mean over an empty dim list", lambda x: torch.var_mean(x, dim=[]),
         torch.randn(2, 3)),
    # An in-place restriding writes no data: it traces as its view's copy form, on a tensor of
    # the model's own or on an input, with later reads seeing the restrided tensor.
    case("t_ of a computed tensor", lambda x: (x * 2).t_(), torch.randn(2, 3)),
    case("t_ of an input, read again", lambda x: x.t_() * 2 + x, torch.randn(2, 3)),
    case("t_ of an input viewed before", lambda x: x[0].unsqueeze(1) + x.t_(), torch.randn(3, 3)),
    # squeeze without a dim drops every axis of one element.
    case("squeeze without a dim", lambda x: (x + 1).squeeze() * 2, torch.randn(2, 1, 3, 1)),
    case("squeeze_ without a dim of a computed tensor", lambda x: (x + 1).squeeze_(),
         torch.randn(1, 2, 1, 3)),
    case("squeeze_ without a dim of an input, then written",
         lambda x: x.squeeze_().add_(1) * 2, torch.randn(2, 1, 3)),
    # A trace writes an optional argument it does not use as None where the schema gives it no
    # default (the output size or the scale factors of an upsampling, cdist's compute_mode, a
    # reduction's dims); the tracer leaves such a None out, as the importers read it.
    case("interpolate nearest by a scale factor", lambda x: F.interpolate(x, scale_factor=2),
         torch.randn(1, 2, 3, 4)),
    case("interpolate nearest to a size", lambda x: F.interpolate(x, size=(5, 7)),
         torch.randn(1, 2, 3, 4)),
    case("interpolate bilinear to a size",
         lambda x: F.interpolate(x, size=(5, 7), mode="bilinear"), torch.randn(1, 2, 3, 4)),
    case("interpolate bilinear to a size, corners aligned",
         lambda x: F.interpolate(x, size=(5, 7), mode="bilinear", align_corners=True),
         torch.randn(1, 2, 3, 4)),
    # A scale factor that does not divide the output size places the samples by the factor.
    case("interpolate bilinear by a scale factor",
         lambda x: F.interpolate(x, scale_factor=1.5, mode="bilinear"), torch.randn(1, 2, 3, 4)),
    case("interpolate bilinear by a scale factor, corners aligned",
         lambda x: F.interpolate(x, scale_factor=1.5, mode="bilinear", align_corners=True),
         torch.randn(1, 2, 3, 4)),
    pytest.param(torch.nn.Upsample(scale_factor=2), [torch.randn(1, 2, 3, 4)], id="nn.Upsample"),
    pytest.param(torch.nn.Upsample(size=(4, 6), mode="bilinear"), [torch.randn(1, 2, 3, 4)],
                 id="nn.Upsample bilinear to a size"),
    case("cdist", lambda a, b: torch.cdist(a, b), torch.randn(3, 2), torch.randn(4, 2)),
    case("cdist of batches with p=1", lambda a, b: torch.cdist(a, b, p=1.0),
         torch.randn(2, 3, 2), torch.randn(2, 4, 2)),
    case("var over every axis (dim None)", lambda x: x.var(), torch.randn(2, 3)),
    case("mean over dim None, kept", lambda x: torch.mean(x, dim=None, keepdim=True),
         torch.randn(2, 3)),
    case("argmax over every axis, kept", lambda x: torch.argmax(x, keepdim=True),
         torch.randn(2, 3)),
    # PyTorch counts a negative permute axis from the end.
    case("permute with negative dims", lambda x: x.permute(-1, 0, 1), torch.randn(2, 3, 4)),
    case("permute from channels last with a negative axis", lambda x: x.permute(0, -1, 1, 2) * 2,
         torch.randn(1, 3, 4, 2)),
    case("permute_copy with negative dims, written through",
         lambda x: x.permute(0, -1, -2).add_(1), torch.randn(2, 3, 4)),
    # PyTorch leaves a one-dimensional empty operand out of a join of others.
    case("cat after a legacy empty tensor", lambda x: torch.cat([torch.empty(0), x * 2]),
         torch.randn(4, 1, 8)),
    case("cat around a legacy empty input", lambda m, x: torch.cat([x, m, x * 2], -1),
         torch.randn(0), torch.randn(4, 1, 8)),
    # zeros and ones, outside the accepted set, are the accepted full of their type.
    case("a sum written into zeros", lambda x: torch.zeros(3).add_(x), torch.randn(3)),
    case("ones of bool or'd", lambda x: torch.ones(3, dtype=torch.bool) | (x > 0),
         torch.randn(3)),
    case("zeros_like of another type", lambda x: torch.zeros_like(x, dtype=torch.int64) + 1,
         torch.randn(3)),
    case("ones_like", lambda x: torch.ones_like(x) * x, torch.randn(2, 3)),
    # Non-finite numbers in tensor data are stored as bytes.
    case("a float operand of infinity", lambda x: x * float("inf"), torch.randn(4)),
    pytest.param(WithBuffer([float("inf"), float("-inf"), 1.0], lambda x, c: x + c),
                 [torch.randn(3)], id="a parameter holding infinities"),
    pytest.param(WithBuffer([float("nan"), 0.0], lambda x, c: torch.isnan(x + c)),
                 [torch.randn(2)], id="a parameter holding a NaN"),
]


@pytest.mark.parametrize("model, inputs", MATCHING)
def test_form_matches_eager(model, inputs):
    assert_matches_eager(model, inputs)


def test_a_none_left_out_keeps_the_traced_graph_running():
    # The upsampling's output size has no default: the graph still calls the operator with it.
    model = Lambda(lambda x: F.interpolate(x, scale_factor=1.5, mode="bilinear"))
    x = torch.randn(1, 2, 3, 4)
    gm = native_compiler.compile(model, [x], target_ir="fx")
    (node,) = [n for n in gm.graph.nodes if n.op == "call_function"]
    assert node.args[1:] == ()
    assert node.kwargs == {"align_corners": False, "scale_factors": [1.5, 1.5]}
    assert torch.equal(gm(x), model(x))


def test_non_finite_constants_read_back():
    model = WithBuffer([float("inf"), float("nan")], lambda x, c: x * c)
    data = native_compiler.compile(model, [torch.randn(2)], target_ir="dfg").serialize()
    assert native_compiler.CompiledGraph.deserialize(data, "t").serialize() == data


def non_finite(node, target, attribute, value):
    return (f"cannot import node '{node}' ({target}): its attribute '{attribute}' is {value}, "
            "and a compiled graph stores attribute floats as JSON numbers, which have no NaN or "
            "infinity")


def strided_read(layout, fault):
    # Follows the node's name, its operator and the model's line.
    return (f") reads a tensor of {layout}{fault}: the compiled graph holds each tensor's "
            "elements alone, densely from its first, and as_strided reads those; apply it to a "
            "contiguous tensor of its own (x.clone(memory_format=torch.contiguous_format)), "
            "within its elements")


NOT_CONTIGUOUS = (", which is not contiguous (a transposed, expanded or gapped tensor), so its "
                  "memory holds its elements in another order or others between them")


def incompatible(type_name, argument):
    return f"incompatible argument type for {type_name}, input is {argument}"


REFUSED = [
    # No JSON number is NaN or infinite, so such an attribute cannot be stored.
    refused("clamp to infinity", lambda x: torch.clamp(x, max=float("inf")), torch.randn(2),
            message=non_finite("clamp", "aten::clamp", "max", "inf")),
    refused("hardtanh from minus infinity", lambda x: F.hardtanh(x, -float("inf"), 1.0),
            torch.randn(2), message=non_finite("hardtanh", "aten::hardtanh", "min_val", "-inf")),
    refused("compared with infinity", lambda x: x != float("inf"), torch.randn(2),
            message=non_finite("ne", "aten::ne.Scalar", "other", "inf")),
    refused("isfinite", lambda x: torch.isfinite(x), torch.randn(2),
            message=non_finite("ne", "aten::ne.Scalar", "other", "inf")),
    refused("isclose", lambda a, b: torch.isclose(a, b), torch.randn(2), torch.randn(2),
            message=non_finite("ne", "aten::ne.Scalar", "other", "inf")),
    refused("a mask filled with minus infinity",
            lambda x, m: torch.where(m, x, float("-inf")), torch.randn(2, 2),
            torch.tensor([[True, False], [False, True]]),
            message=non_finite("scalar_tensor", "aten::scalar_tensor", "s", "-inf")),
    refused("full of NaN", lambda x: x + torch.full((2,), float("nan")), torch.randn(2),
            message=non_finite("full", "aten::full", "fill_value", "NaN")),
    # An as_strided reading other memory than its operand's own elements, densely from the
    # first, reads other values in eager than in the DFG.
    refused("as_strided of a transposed view",
            lambda x: x.t().as_strided((3, 3), (3, 1)) * 1, torch.randn(3, 3),
            message=strided_read("sizes [3, 3] and strides [1, 3] at storage offset 0",
                                 NOT_CONTIGUOUS)),
    refused("as_strided of a gapped input", lambda x: x.as_strided((2, 2), (1, 2)) + 0,
            torch.randn(4, 4)[:, 1:3],
            message=strided_read("sizes [4, 2] and strides [4, 1] at storage offset 1",
                                 NOT_CONTIGUOUS)),
    refused("as_strided of a row slice past its elements",
            lambda x: x[:1].as_strided((2, 3), (3, 1)) * 1, torch.randn(3, 3),
            message=strided_read("sizes [1, 3] and strides [3, 1] at storage offset 0",
                                 " up to position 5 from its first element, past its 3 "
                                 "elements")),
    refused("as_strided of a row slice from the start of its memory",
            lambda x: x[1:].as_strided((2, 3), (3, 1), 0) * 1, torch.randn(3, 3),
            message=strided_read("sizes [2, 3] and strides [3, 1] at storage offset 3",
                                 " with storage_offset 0, counted from the start of the memory "
                                 "it views rather than from its first element")),
    refused("as_strided_ of a transposed clone",
            lambda x: x.t().clone().as_strided_((3, 3), (3, 1)) * 1, torch.randn(3, 3),
            message=strided_read("sizes [3, 3] and strides [1, 3] at storage offset 0",
                                 NOT_CONTIGUOUS)),
    # Forms the operators' argument conversions refuse.
    refused("view to no axes", lambda x: x.view([]), torch.randn(1, 1),
            message=incompatible("Vec<SymExpr>", "EmptyList")),
    refused("reshape to no axes", lambda x: x.reshape(()), torch.randn(1),
            message=incompatible("Vec<SymExpr>", "EmptyList")),
    refused("expand to no axes", lambda x: x.expand([]), torch.randn(()),
            message=incompatible("Vec<SymExpr>", "EmptyList")),
    refused("full with no axes", lambda x: x + torch.full([], 2.0), torch.randn(2),
            message=incompatible("Vec<SymExpr>", "EmptyList")),
    refused("a bool operand", lambda x: x * True, torch.randn(2),
            message="Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!"),
    # PyTorch fills offset2bag for float32 weights it reads through strides; the DFG reads them
    # densely, where its kernel leaves offset2bag empty.
    refused("embedding_bag's offset2bag of a transposed weight",
            lambda w, i, o: torch.ops.aten._embedding_bag(w, i, o)[1], torch.randn(3, 10).t(),
            torch.tensor([1, 2, 4, 5, 4, 3]), torch.tensor([0, 2, 4]),
            message="operator '_embedding_bag' is an embedding bag whose weight or per-sample "
                    "weights PyTorch read through strides (a transposed or gapped tensor), so its "
                    "kernel filled offset2bag, which the model reads"),
    # Forms the shape rules refuse.
    refused("sum of a 0-d tensor over dim 0", lambda x: torch.sum(x, 0), torch.randn(()),
            message="index 0 is out of range 0"),
    refused("amax of a 0-d tensor over dim 0", lambda x: torch.amax(x, 0), torch.randn(()),
            message="index 0 is out of range 0"),
]


@pytest.mark.parametrize("model, inputs, message", REFUSED)
def test_form_refused_by_compile(model, inputs, message):
    with pytest.raises(RuntimeError, match=re.escape(message)):
        native_compiler.compile(model, inputs, target_ir="dfg")


class ParameterView(torch.nn.Module):
    """A parameter over elements 2 to 7 of its storage, read from the storage's start."""

    def __init__(self):
        super().__init__()
        self.w = torch.nn.Parameter(torch.arange(8.0)[2:], requires_grad=False)

    def forward(self, x):
        return self.w.as_strided((2,), (1,), 1) + x[:2]


def as_it_is(forward, x):
    """The graph module of `forward(x)` as a user's own make_fx trace hands it over, compiled
    with both skip flags: the import sees the traced metadata, not the tracer's tensors."""
    gm = rewrite_to_accepted_forms(make_fx(forward)(x))
    ShapeProp(gm).propagate(x)
    return gm


def compile_as_it_is(gm, x):
    return native_compiler.compile(gm, [x], target_ir="dfg", skip_trace=True,
                                   skip_preprocess=True)


def offset_on_view(operand, view):
    return (f"cannot import node 'as_strided' (aten::as_strided): its storage_offset 0 counts "
            f"from the start of the memory its operand {operand} lies in, and {view} may start "
            "that operand past the memory's first element: the compiled graph holds each "
            "tensor's elements alone, densely from its first, and as_strided reads those; apply "
            "it to a contiguous tensor of its own (x.clone(memory_format=torch.contiguous_format))")


AS_IT_IS_REFUSED = [
    # The import sees the traced layout of the operand (t_copy keeps the transposed strides).
    pytest.param(lambda x: x.t().as_strided((3, 3), (3, 1)) * 1, torch.randn(3, 3),
                 "cannot import node 'as_strided' (aten::as_strided): its operand of sizes "
                 "[3, 3] and strides [1, 3] holds its element [0, 1] at position 3 from its "
                 "first, where it reads position 1 from the first: the compiled graph holds each "
                 "tensor's elements alone, densely from its first, and as_strided reads those",
                 id="as_strided of a transposed view"),
    # A storage offset counts from the start of the memory, which the metadata does not place.
    pytest.param(lambda x: (x * 1)[2:].as_strided((2,), (1,), 0) * 2, torch.arange(6.0),
                 offset_on_view("slice_1", "slice_1 (aten::slice.Tensor)"),
                 id="as_strided from an offset of a slice"),
    pytest.param(lambda x: (x.view(2, 3) * 1)[1].as_strided((2,), (1,), 0) * 2,
                 torch.arange(6.0), offset_on_view("select", "select (aten::select.int)"),
                 id="as_strided from an offset of a select"),
]


@pytest.mark.parametrize("forward, x, message", AS_IT_IS_REFUSED)
def test_graph_module_compiled_as_it_is_refused_by_the_import(forward, x, message):
    with pytest.raises(RuntimeError, match="^" + re.escape(message)):
        compile_as_it_is(as_it_is(forward, x), x)


# Operands that start their memory keep an as_strided from an offset.
AS_IT_IS_MATCHING = [
    pytest.param(lambda x: x.as_strided((2,), (1,), 2) * 2, torch.arange(6.0),
                 id="as_strided from an offset of an input"),
    pytest.param(lambda x: (x.view(2, 3) * 1)[0].as_strided((2,), (1,), 1) * 2,
                 torch.arange(6.0),
                 id="as_strided from an offset of a computed tensor's first row"),
    pytest.param(ParameterView(), torch.arange(6.0),
                 id="as_strided from an offset of a parameter viewing its storage"),
]


@pytest.mark.parametrize("forward, x", AS_IT_IS_MATCHING)
def test_graph_module_compiled_as_it_is_matches_eager(forward, x):
    gm = as_it_is(forward, x)
    dfg = read_dfg(compile_as_it_is(gm, x).serialize())
    assert_outputs_close(executed_outputs(gm, dfg, [x]), [forward(x)])
