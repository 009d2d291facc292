"""The tracing stand-in: torchvision models and a transformer layer traced into accepted aten
operators with tensor metadata, then read whole by the FX reader."""
import copy
import io
import re

import pytest
import torch
import torchvision

import torch_gm_rs
import velmora_torch_ext
from velmora_torch_ext.rewrites import passes


def models():
    torch.manual_seed(0)
    return {
        "resnet18": (torchvision.models.resnet18(), torch.randn(1, 3, 64, 64)),
        "mobilenet_v2": (torchvision.models.mobilenet_v2(), torch.randn(1, 3, 64, 64)),
        "transformer_encoder_layer": (torch.nn.TransformerEncoderLayer(32, 4, 64),
                                      torch.randn(5, 2, 32)),
    }


@pytest.mark.parametrize("name", list(models()))
def test_traced_models_are_accepted_and_read_whole(capfd, name):
    model, x = models()[name]
    model.eval()
    gm = velmora_torch_ext.trace_module(model, [x], {})
    assert isinstance(gm, torch.fx.GraphModule)
    with torch.no_grad():
        assert torch.allclose(gm(x), model(x), atol=1e-5)
    nodes = list(gm.graph.nodes)
    assert velmora_torch_ext.unaccepted_nodes(gm) == []
    assert all("tensor_meta" in node.meta for node in nodes)
    # Every constant the graph reads is a parameter or buffer, so its range is read and checked.
    tensors = set(gm._parameters) | set(gm._buffers)
    assert all(node.target in tensors for node in nodes if node.op == "get_attr")

    torch_gm_rs.test.print_torch_gm(gm)
    out = capfd.readouterr().out
    read = re.findall(r'"([^"]+)": Node \{ origin: Py\(0x', out)
    assert read == [node.name for node in nodes]
    assert "tensor_meta: None" not in out


def test_view_and_in_place_forms_are_rewritten():
    class Block(torch.nn.Module):
        def forward(self, x):
            y = torch.relu_(x * 2)              # in place on an intermediate: made functional
            z = y.t().reshape(-1)               # t and the reshape alias: copy forms
            a, b = z.split(3)                   # split.Tensor -> split_copy.Tensor
            return a + b, torch.transpose(y, 0, 1)

    gm = velmora_torch_ext.trace_module(Block(), [torch.randn(2, 3)], {})
    names = [node.target._name for node in gm.graph.nodes if hasattr(node.target, "_name")]
    assert "aten::t_copy" in names and "aten::view_copy" in names
    assert "aten::split_copy.Tensor" in names and "aten::transpose_copy.int" in names
    assert "aten::relu" in names and "aten::relu_" not in names
    assert velmora_torch_ext.unaccepted_nodes(gm) == []


def test_writes_through_views_are_traced_functionalized():
    def f(x):
        y = x * 2
        z = y.view(-1)      # z sees what relu_ writes into y
        torch.relu_(y)
        y[0].add_(1)        # a write into a view of y
        return z + 1

    gm = velmora_torch_ext.preprocess(f, [torch.randn(2, 2)])
    names = [node.target._name for node in gm.graph.nodes if hasattr(node.target, "_name")]
    assert "aten::select_scatter" in names
    assert not [name for name in names if name.partition(".")[0].endswith("_")]
    assert velmora_torch_ext.unaccepted_nodes(gm) == []
    x = torch.randn(2, 2)
    assert torch.equal(gm(x), f(x))


def test_writes_into_the_models_own_tensors_are_traced_functionalized_with_them_as_attributes():
    class Averaging(torch.nn.Module):
        def __init__(self):
            super().__init__()
            self.layer = torch.nn.Linear(4, 4)
            self.layer.register_buffer("average", torch.zeros(4))

        def forward(self, x):
            self.layer.average.mul_(0.9).add_(x.mean(0))
            return self.layer(x) * self.layer.average

    model, x = Averaging(), torch.randn(3, 4)
    gm = velmora_torch_ext.trace_module(model, [x], {})
    read = {node.target: getattr(gm, node.target) for node in gm.graph.nodes
            if node.op == "get_attr"}
    assert read.keys() == {"layer_weight", "layer_bias", "layer_average"}
    assert read["layer_weight"] is model.layer.weight
    assert read["layer_average"] is model.layer.average
    names = [node.target._name for node in gm.graph.nodes if hasattr(node.target, "_name")]
    assert names[-1] == "aten::copy_" and [n for n in names if n.partition(".")[0].endswith("_")] \
        == ["aten::copy_"]
    assert velmora_torch_ext.unaccepted_nodes(gm) == []
    # The graph keeps the write: a run of it does what a call of the model does.
    eager = copy.deepcopy(model)
    with torch.no_grad():
        torch.testing.assert_close(gm(x), eager(x))
    torch.testing.assert_close(model.layer.average, eager.layer.average)


OUTSIDE = torch.ones(4)


class Held(torch.nn.Module):
    """Reads a submodule's parameters, a buffer, a tensor attribute and a global; writing a row of
    its buffer sends the trace the functionalized way."""

    def __init__(self, writes):
        super().__init__()
        self.writes = writes
        self.layer = torch.nn.Linear(4, 4)
        self.register_buffer("scale", torch.full((4,), 2.0))
        self.offset = torch.full((4,), 0.5)

    def forward(self, x):
        if self.writes:
            self.scale[0].add_(1)
        return self.layer(x) * self.scale + self.offset + OUTSIDE


def test_both_roads_name_the_constants_after_the_models_tensors():
    for writes in (False, True):
        model = Held(writes)
        gm = velmora_torch_ext.trace_module(model, [torch.randn(2, 4)], {})
        read = {node.name: getattr(gm, node.target) for node in gm.graph.nodes
                if node.op == "get_attr"}
        # The global is no tensor of the model: it keeps the tracer's name.
        (outside,) = [name for name, value in read.items() if value is OUTSIDE]
        assert outside.startswith("_tensor_constant")
        expected = {"layer_weight": model.layer.weight, "layer_bias": model.layer.bias,
                    "scale": model.scale, "offset": model.offset}
        assert {name: id(value) for name, value in read.items() if name != outside} \
            == {name: id(tensor) for name, tensor in expected.items()}, f"writes={writes}"


def resized_then_written(x):
    y = x.clone()
    y.resize_(2, 3)
    y[0] = 1
    return y


def resized(x):
    y = x.clone()
    y.resize_([2, 3])
    return y


def into_out(reduction, dtype):
    def run(x):
        out = torch.empty(0, dtype=dtype)
        reduction(x, 0, out=out)
        return out * 1
    return run


FRACTIONS = torch.tensor([[0.5, 2.5, 1.5], [0.6, 2.7, 1.6]])

IN_PLACE_CALLS = {
    # name: (function, input, the operators outside the accepted set its graph holds)
    "polygamma_, whose twin takes its arguments in another order": (
        lambda x: x.clone().polygamma_(1), torch.rand(3) + 0.5, ["aten::polygamma"]),
    "polygamma into a tensor given as out": (
        lambda x: torch.polygamma(1, x, out=torch.empty(3)), torch.rand(3) + 0.5,
        ["aten::polygamma"]),
    "resize_ to as many elements": (
        lambda x: x.clone().resize_(25, 5), torch.rand(5, 5, 5), []),
    "resize_ to fewer elements in channels-last order": (
        lambda x: x.clone().resize_((1, 2, 2, 1), memory_format=torch.channels_last),
        torch.rand(3, 2), []),
    "resize_ of a tensor written afterwards": (
        resized_then_written, torch.rand(3, 2),
        ["aten::as_strided_copy", "aten::as_strided_scatter", "aten::as_strided_copy"]),
    "resize_ in a TorchScript function": (torch.jit.script(resized), torch.rand(3, 2), []),
    # Eager casts the operand to the out tensor's type first: [1, 5, 3] would be the sum cast.
    "sum into an int64 out": (into_out(torch.sum, torch.int64), FRACTIONS, []),
    "cumsum into an int64 out": (into_out(torch.cumsum, torch.int64), FRACTIONS, []),
    "prod into an int64 out": (into_out(torch.prod, torch.int64), FRACTIONS, []),
    "sum into a float64 out of a float32 operand": (into_out(torch.sum, torch.float64),
                                                    FRACTIONS, []),
}


@pytest.mark.parametrize("name", list(IN_PLACE_CALLS))
def test_in_place_calls_functionalization_mistakes_trace_as_eager_computes(name):
    function, x, unaccepted = IN_PLACE_CALLS[name]
    gm = velmora_torch_ext.preprocess(function, [x])
    assert [op for _, op in velmora_torch_ext.unaccepted_nodes(gm)] == unaccepted
    got, expected = gm(x.clone()), function(x.clone())
    assert got.dtype == expected.dtype and torch.equal(got, expected)
    assert got.stride() == expected.stride()


def test_an_in_place_operator_keeps_its_twin_only_where_the_twin_takes_its_arguments(monkeypatch):
    # pow_.Scalar(Tensor self, Scalar exponent) is named like pow.Scalar(Scalar self, Tensor
    # exponent), which the importers might accept one day; its twin is pow.Tensor_Scalar.
    monkeypatch.setattr(passes, "ACCEPTED_OPS", passes.ACCEPTED_OPS | {"aten::pow.Scalar"})
    x = torch.rand(3)
    gm = velmora_torch_ext.preprocess(lambda x: x.clone().pow_(2), [x])
    assert torch.ops.aten.pow.Scalar not in {node.target for node in gm.graph.nodes}
    assert torch.equal(gm(x), x ** 2)


def test_keyword_inputs_and_fixed_leaves():
    class Scaled(torch.nn.Module):
        def forward(self, x, *, bias, times):
            return x * times + bias

    x, bias = torch.randn(3), torch.randn(3)
    gm = velmora_torch_ext.trace_module(Scaled(), [x], {"bias": bias, "times": 3})
    assert [n.op for n in gm.graph.nodes].count("placeholder") == 2
    assert torch.allclose(gm(x, bias), x * 3 + bias)


def test_preprocess_retraces_a_graph_module_and_refuses_options():
    gm = torch.fx.symbolic_trace(torch.nn.Sequential(torch.nn.Linear(4, 2), torch.nn.ReLU()))
    traced = velmora_torch_ext.preprocess(gm, [torch.randn(3, 4)])
    assert velmora_torch_ext.unaccepted_nodes(traced) == []
    with pytest.raises(TypeError, match="takes no options, got: dynamic"):
        velmora_torch_ext.preprocess(gm, [torch.randn(3, 4)], dynamic=True)


def test_activations_outside_the_set_are_decomposed():
    class Activations(torch.nn.Module):
        def forward(self, x):
            y = torch.nn.functional.silu(x) + torch.nn.functional.hardsigmoid(x)
            z = x * 3
            torch.nn.functional.silu(z, inplace=True)
            w = x - 1
            torch.nn.functional.hardswish(w, inplace=True)
            return y + torch.nn.functional.hardswish(x) + z + w

    x = torch.randn(2, 8) * 4
    gm = velmora_torch_ext.trace_module(Activations(), [x], {})
    assert velmora_torch_ext.unaccepted_nodes(gm) == []
    assert torch.allclose(gm(x), Activations()(x), atol=1e-6)


@pytest.mark.parametrize("module, inputs", [
    (torch.nn.MultiheadAttention(16, 2), [torch.randn(3, 2, 16)] * 3),
    (torch.nn.TransformerEncoderLayer(16, 2, 32), [torch.randn(3, 2, 16)]),
    (torch.nn.TransformerEncoderLayer(16, 2, 32, batch_first=True), [torch.randn(2, 3, 16)]),
])
def test_attention_modules_keep_their_unfused_path(module, inputs):
    module.eval()
    gm = velmora_torch_ext.trace_module(module, inputs, {})
    names = {node.target._name for node in gm.graph.nodes if hasattr(node.target, "_name")}
    assert velmora_torch_ext.unaccepted_nodes(gm) == []
    assert "aten::_softmax" in names
    with torch.no_grad():
        expected, got = module(*inputs), gm(*inputs)
    first = (lambda out: out[0]) if isinstance(expected, tuple) else (lambda out: out)
    assert torch.allclose(first(got), first(expected), atol=1e-5)
    assert "forward" not in vars(module)  # the module is left as it was


@pytest.mark.parametrize("forward", [
    lambda x: x.add_(1),
    lambda x: x.transpose_(0, 1),
    lambda x: x[:, 1:].mul_(3),
])
def test_tracing_leaves_the_inputs_as_they_were(forward):
    class WritesItsInput(torch.nn.Module):
        def forward(self, x):
            return forward(x)

    x = torch.randn(3, 4)[:, ::2].t()
    before = (x.clone(), x.shape, x.stride(), x.storage_offset())
    gm = velmora_torch_ext.trace_module(WritesItsInput(), [x], {})
    assert torch.equal(x, before[0]) and (x.shape, x.stride(), x.storage_offset()) == before[1:]
    (placeholder,) = [node for node in gm.graph.nodes if node.op == "placeholder"]
    meta = placeholder.meta["tensor_meta"]
    assert (meta.shape, meta.stride) == before[1:3]


@pytest.mark.parametrize("function, inputs", [
    (lambda x: torch.nn.functional.interpolate(x, scale_factor=2.0), [torch.randn(1, 1, 4, 4)]),
    (torch.cdist, [torch.randn(3, 2), torch.randn(4, 2)]),
], ids=["interpolate", "cdist"])
def test_a_graph_calling_an_operator_without_its_nones_saves_and_loads(function, inputs):
    gm = velmora_torch_ext.preprocess(function, inputs)
    assert any(type(node.target).__name__ == "OpOverload" and node.target.__module__.startswith(
        "velmora_torch_ext") for node in gm.graph.nodes)
    saved = io.BytesIO()
    torch.save(gm, saved)
    saved.seek(0)
    assert torch.equal(torch.load(saved)(*inputs), function(*inputs))
