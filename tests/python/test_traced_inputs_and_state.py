"""The traced graph computes what the model computes however the caller calls it: inputs are
taken by position, never by identity (the same tensor passed twice, the model's own parameter
passed as an input); an instance's own forward is what is traced; PyTorch's fused attention
kernels stay out of the graph, a padding mask included; data-dependent control flow is refused
naming the model's line; and the one guard that puts the caller's objects back restores every
item even when one of them fails."""

import pytest
import torch

import native_compiler
from differential import Lambda, assert_matches_eager, clones, dfg_outputs, executed_outputs
from dfg_executor import read_dfg
from velmora_torch_ext.isolation.caller_state import CallerStateGuard


class Scaled(torch.nn.Module):
    """Reads its own parameter, which a caller may also pass as the input."""

    def __init__(self):
        super().__init__()
        self.weight = torch.nn.Parameter(torch.full((3,), 3.0))

    def forward(self, x):
        return x * 2 + self.weight * 5


def doubles_after_adding_one(a, b):
    a.add_(1)
    return a * 2


def same_tensor_twice(shape):
    x = torch.randn(shape)
    return [x, x]


def own_parameter(model):
    return [model.weight]


ALIASED_INPUTS = {
    # name: (model, the aliased example inputs made from it, the distinct inputs the DFG runs on)
    "the same tensor for two inputs": (
        lambda: Lambda(lambda a, b: a * 2 + b * 3), lambda model: same_tensor_twice((3,)),
        [torch.ones(3), torch.full((3,), 10.0)]),
    "self-attention's query as key and value": (
        lambda: torch.nn.MultiheadAttention(16, 2).eval(),
        lambda model: [torch.randn(3, 2, 16)] * 3,
        [torch.randn(3, 2, 16), torch.randn(3, 2, 16), torch.randn(3, 2, 16)]),
    "the model's own parameter as the input": (Scaled, own_parameter, [torch.ones(3)]),
    # Nothing reads the alias of the written input, so the write cannot tell them apart.
    "an input written while its alias is unread": (
        lambda: Lambda(doubles_after_adding_one), lambda model: same_tensor_twice((3,)),
        [torch.randn(3), torch.randn(3)]),
}


@pytest.mark.parametrize("name", list(ALIASED_INPUTS))
def test_aliased_inputs_are_traced_as_independent_inputs(name):
    make_model, make_inputs, distinct = ALIASED_INPUTS[name]
    model = make_model()
    aliased = make_inputs(model)
    gm = native_compiler.compile(model, aliased, target_ir="fx")
    assert [node.op for node in gm.graph.nodes].count("placeholder") == len(aliased)
    dfg = read_dfg(native_compiler.compile(model, aliased, target_ir="dfg").serialize())
    got = executed_outputs(gm, dfg, distinct)
    with torch.no_grad():
        expected = model(*clones(distinct))
    expected = list(expected) if isinstance(expected, tuple) else [expected]
    assert len(got) == len(expected)
    for position, (value, want) in enumerate(zip(got, expected)):
        torch.testing.assert_close(value, want, msg=lambda m: f"output {position}: {m}")


class SelfAttention(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.attention = torch.nn.MultiheadAttention(16, 2, batch_first=True)

    def forward(self, x, padding=None):
        return self.attention(x, x, x, key_padding_mask=padding)[0]


def test_an_instance_forward_is_traced_and_left_in_place():
    model = SelfAttention().eval()

    def rectified(query, key, value, **options):
        return torch.relu(query), None

    model.attention.forward = rectified
    x = torch.randn(2, 3, 16)
    (got,) = dfg_outputs(model, [x])
    torch.testing.assert_close(got, torch.relu(x))
    assert vars(model.attention)["forward"] is rectified


def encoder(**options):
    layer = torch.nn.TransformerEncoderLayer(16, 2, 32, batch_first=True)
    return torch.nn.TransformerEncoder(layer, 2, **options)


PADDING = torch.tensor([[False, False, True], [False, False, False]])
FUSED = ("aten::_native_multi_head_attention", "aten::_transformer_encoder_layer_fwd",
         "aten::_nested_tensor_from_mask", "aten::to_padded_tensor")
MASKED = {
    # name: (model, positional inputs, keyword inputs)
    "an encoder packing the padded batch": (encoder, [torch.randn(2, 3, 16)],
                                            {"src_key_padding_mask": PADDING}),
    "an encoder keeping it padded": (lambda: encoder(enable_nested_tensor=False),
                                     [torch.randn(2, 3, 16)], {"src_key_padding_mask": PADDING}),
    "self-attention": (SelfAttention, [torch.randn(2, 3, 16), PADDING], {}),
}


@pytest.mark.filterwarnings("ignore:The PyTorch API of nested tensors")
@pytest.mark.parametrize("name", list(MASKED))
def test_a_padding_mask_keeps_attention_on_its_composite_path(name):
    make, inputs, keywords = MASKED[name]
    torch.manual_seed(0)
    model = make().eval()
    gm = native_compiler.compile(model, inputs, target_ir="fx", input_kwargs=keywords)
    names = {getattr(node.target, "_name", None) for node in gm.graph.nodes}
    assert not names & set(FUSED)
    with torch.no_grad():
        got, expected = gm(*inputs, *keywords.values()), model(*inputs, **keywords)
    # Eager's packed batch leaves the padded positions zero; elsewhere the two paths agree.
    kept = ~PADDING
    torch.testing.assert_close(got[kept], expected[kept])
    # What the model's mask leads to is named, not a fused kernel.
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(model, inputs, target_ir="dfg", input_kwargs=keywords)
    assert "masked_fill (aten::masked_fill.Scalar)" in str(raised.value)
    assert not any(kernel in str(raised.value) for kernel in FUSED + ("NestedTensor",))


class BranchesOnItsInput(torch.nn.Module):
    def forward(self, x):
        if x.sum() > 0:
            return x * 2
        return x


VALUE_OF_TRACED_TENSOR = ("It appears that you're trying to get value out of a tracing tensor - "
                          "erroring out!")
BRANCH_LINE = f"at {__file__}:{BranchesOnItsInput.forward.__code__.co_firstlineno + 1} in forward"
AUTOGRAD_FUNCTION = ("functorch functions (vmap, grad, vjp, etc.) currently do not support the "
                     "use of autograd.Function")

# name: (model, the start of PyTorch's refusal, the place the stand-in adds)
REFUSED_INSIDE_TORCH = {
    "data-dependent control flow": (BranchesOnItsInput, VALUE_OF_TRACED_TENSOR,
                                    f" ({BRANCH_LINE})"),
    "data-dependent control flow in a submodule": (
        lambda: torch.nn.Sequential(torch.nn.ReLU(), BranchesOnItsInput()),
        VALUE_OF_TRACED_TENSOR, f" (in module `1` (BranchesOnItsInput), {BRANCH_LINE})"),
    "an autograd.Function of PyTorch's own module": (
        lambda: torch.nn.Sequential(torch.nn.Conv2d(3, 3, 1), torch.nn.CrossMapLRN2d(3)),
        AUTOGRAD_FUNCTION, " (in module `1` (CrossMapLRN2d))"),
}


@pytest.mark.parametrize("name", list(REFUSED_INSIDE_TORCH))
def test_a_refusal_inside_torch_names_the_submodule_and_the_models_line(name):
    make, start, place = REFUSED_INSIDE_TORCH[name]
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(make().eval(), [torch.ones(1, 3, 4, 4)], target_ir="fx")
    message = str(raised.value)
    assert message.startswith(start) and message.endswith(place), message


class DataReplacer(torch.nn.Module):
    """Gives its buffer new data of another dtype, as a first call would, and computes with the
    new data itself."""

    def __init__(self):
        super().__init__()
        self.register_buffer("b", torch.arange(3.0))

    def forward(self, x):
        new = self.b.data.double() + 1
        self.b.data = new
        return x * 2 + new


class CountedAffine(torch.nn.Module):
    """An affine map that counts its calls in a buffer."""

    def __init__(self):
        super().__init__()
        self.linear = torch.nn.Linear(4, 3)
        self.register_buffer("calls", torch.zeros(1))

    def forward(self, x):
        self.calls.add_(1)
        return torch.relu(self.linear(x)) * self.calls


class HalvesWriter(torch.nn.Module):
    """Two parameters over disjoint halves of one storage; scales the first, reads the second."""

    def __init__(self):
        super().__init__()
        storage = torch.arange(6.0)
        self.first = torch.nn.Parameter(storage[:3])
        self.second = torch.nn.Parameter(storage[3:])

    def forward(self, x):
        self.first.mul_(2)
        return x * self.first + self.second


class ResizesItsBuffer(torch.nn.Module):
    """Resizes its buffer in place to as many elements, then reads it."""

    def __init__(self):
        super().__init__()
        self.register_buffer("table", torch.arange(6.0))

    def forward(self, x):
        self.table.resize_(2, 3)
        return x + self.table


def restrides_its_input(x):
    x.as_strided_((2, 2), (1, 2))
    return x * 2


def transposes_its_input_and_writes(x):
    x.transpose_(0, 2)
    x.mul_(3)
    return x + 1


def unsqueezes_its_input_and_writes(x):
    x.unsqueeze_(1)
    x[0].sub_(2)
    return x * 1


class TransposesItsBufferAndWrites(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.register_buffer("table", torch.arange(6.0).reshape(2, 3))

    def forward(self, x):
        self.table.t_()
        self.table.add_(1)
        return x + self.table


STATEFUL = {
    "a buffer resized in place": (ResizesItsBuffer, [torch.randn(2, 3)]),
    "an input restrided in place by as_strided_": (lambda: Lambda(restrides_its_input),
                                                   [torch.randn(2, 3)]),
    "an input transposed in place, then written": (
        lambda: Lambda(transposes_its_input_and_writes), [torch.randn(2, 3, 4)]),
    "an input unsqueezed in place, then written through a view": (
        lambda: Lambda(unsqueezes_its_input_and_writes), [torch.randn(2, 3)]),
    "a buffer transposed in place, then written": (TransposesItsBufferAndWrites,
                                                   [torch.randn(3, 2)]),
    "a buffer given data of another dtype": (DataReplacer, [torch.randn(3)]),
    "disjoint halves of one storage, one written": (HalvesWriter, [torch.randn(3)]),
    "a scripted model": (lambda: torch.jit.script(CountedAffine().eval()), [torch.randn(2, 4)]),
    "a traced TorchScript model": (
        lambda: torch.jit.trace(torch.nn.Sequential(torch.nn.Linear(4, 3), torch.nn.ReLU()),
                                torch.randn(2, 4)), [torch.randn(2, 4)]),
}


@pytest.mark.parametrize("name", list(STATEFUL))
def test_models_changing_or_scripting_their_state_match_eager(name):
    make, inputs = STATEFUL[name]
    torch.manual_seed(0)
    assert_matches_eager(make(), inputs)


@pytest.mark.parametrize("forward, shape", [(transposes_its_input_and_writes, (2, 3, 4)),
                                            (unsqueezes_its_input_and_writes, (2, 3))])
def test_an_input_restrided_in_place_gets_eagers_bytes_in_its_own_layout(forward, shape):
    x = torch.randn(shape)
    written_by_eager, written_by_trace = x.clone(), x.clone()
    forward(written_by_eager)
    traced = native_compiler.compile(Lambda(forward), [x.clone()], target_ir="fx")
    traced(written_by_trace)
    assert written_by_trace.shape == x.shape
    assert torch.equal(written_by_trace.reshape(-1),
                       torch.as_strided(written_by_eager, (x.numel(),), (1,)))


class TakesNoData(torch.Tensor):
    """A tensor whose data cannot be assigned, so putting back its layout fails."""

    @property
    def data(self):
        return super().data

    @data.setter
    def data(self, value):
        raise RuntimeError("this tensor takes no new data")


def transposes_stubborn_then(finish):
    def run(stubborn, calls):
        stubborn.t_()  # only assigning its data puts this back
        calls.add_(1)
        calls.note = "set by the run"
        finish()
    return run


def raise_own_error():
    raise ValueError("the function's own failure")


@pytest.mark.parametrize("finish, expected, start", [
    (lambda: None, RuntimeError,
     "tracing could not put back 1 of the caller's objects as it found them (all others are "
     "back): RuntimeError: this tensor takes no new data"),
    (raise_own_error, ValueError, "the function's own failure"),
])
def test_every_item_is_put_back_when_one_fails_and_one_error_raised(finish, expected, start):
    stubborn = torch.Tensor._make_subclass(TakesNoData, torch.ones(2, 3))
    calls = torch.zeros(1)
    guard = CallerStateGuard((), {}, [("stubborn", stubborn), ("calls", calls)])
    with pytest.raises(Exception) as raised:
        guard.run(transposes_stubborn_then(finish), stubborn, calls)
    assert type(raised.value) is expected and str(raised.value).startswith(start)
    if expected is ValueError:
        assert "this tensor takes no new data" in "\n".join(raised.value.__notes__)
    assert torch.equal(calls, torch.zeros(1)) and not hasattr(calls, "note")
