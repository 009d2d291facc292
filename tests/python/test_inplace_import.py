"""An in-place addition kept in place that writes a result PyTorch would not write that way is
refused naming the node. What the additions PyTorch does make compute is checked against eager in
the in-place table of test_traced_dtypes_match_eager."""

import pytest
import torch
from torch.fx.passes.shape_prop import _extract_tensor_metadata

import native_compiler

aten = torch.ops.aten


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
