"""In-place additions kept in place compute what PyTorch computes: in the type the operands
promote to, cast back to the type of the tensor they write, with their alpha; a write PyTorch
would not make is refused naming the node. Each model runs compiled through the reference
executor against eager."""

import pytest
import torch
from torch.fx.passes.shape_prop import _extract_tensor_metadata

import native_compiler
from differential import Lambda, assert_matches_eager

aten = torch.ops.aten


def add_into_copy(x, z):
    y = x.clone()
    y.add_(z)
    return y


def add_into_input(x, z):
    x.add_(z)
    return x


def add_assign_into_copy(x, z):
    y = x.clone()
    y += z
    return y


def add_twice_with_alpha_into_copy(x, z):
    y = x.clone()
    y.add_(z, alpha=2)
    y.add_(z, alpha=-3)
    return y * 1


def add_with_alpha_into_input(x, z):
    x.add_(z, alpha=-0.5)
    return x


def values(dtype, low, high, *sizes):
    return torch.randint(low, high, sizes).to(dtype)


@pytest.mark.parametrize("forward, inputs", [
    (add_into_copy, (torch.randn(6).bfloat16(), torch.randn(6))),
    (add_into_input, (torch.randn(2, 3).bfloat16(), torch.randn(2, 3))),
    # The sums leave the written type: the promoted result wraps when cast back.
    (add_assign_into_copy, (values(torch.uint8, 0, 256, 6), values(torch.int32, -1000, 1000, 6))),
    (add_into_input, (values(torch.uint8, 0, 256, 2, 3), values(torch.int32, 0, 1000, 3))),
    (add_into_input, (values(torch.int8, -128, 128, 6), values(torch.uint8, 0, 256, 6))),
    (add_twice_with_alpha_into_copy, (torch.randn(2, 3), torch.randn(2, 3))),
    (add_twice_with_alpha_into_copy, (values(torch.int64, -50, 50, 4), values(torch.int64, -9, 9, 4))),
    (add_with_alpha_into_input, (torch.randn(2, 3).bfloat16(), torch.randn(2, 3))),
], ids=["bf16 copy += f32", "bf16 input += f32", "u8 copy += i32", "u8 input += broadcast i32",
        "i8 input += u8", "f32 with alphas", "i64 with alphas", "bf16 input += f32 with alpha"])
def test_in_place_addition_matches_eager(forward, inputs):
    assert_matches_eager(Lambda(forward), inputs)


def in_place_addition_module(written, other):
    """x.add_(z) as a traced graph would hold it, for tensors eager would not write that way."""
    graph = torch.fx.Graph()
    x, z = graph.placeholder("x"), graph.placeholder("z")
    x.meta["tensor_meta"] = _extract_tensor_metadata(written)
    z.meta["tensor_meta"] = _extract_tensor_metadata(other)
    add = graph.call_function(aten.add_.Tensor, (x, z))
    add.meta["tensor_meta"] = _extract_tensor_metadata(written)
    graph.output(add)
    return torch.fx.GraphModule(torch.nn.Module(), graph)


def test_a_floating_result_written_in_place_into_an_integer_tensor_is_refused():
    written, other = torch.zeros(2, 3, dtype=torch.int32), torch.zeros(2, 3)
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(in_place_addition_module(written, other), [written, other],
                                target_ir="dfg", skip_trace=True, skip_preprocess=True)
    assert ("cannot import node 'add__tensor' (aten::add_.Tensor): it computes Float32 and writes "
            "the result in place into a tensor of RawInt32, a cast PyTorch does not make"
            ) in str(raised.value)
