"""Models that return their inputs, views of them or their parameters, compiled to the DFG: the
graph checks whole and its outputs name the tensors the model returns, in the model's order."""
import json
import struct

import pytest
import torch

import native_compiler


class Returns(torch.nn.Module):
    def __init__(self, body, parameter=None):
        super().__init__()
        self.body = body
        if parameter is not None:
            self.w = torch.nn.Parameter(parameter)

    def forward(self, x):
        return self.body(self, x)


def copied_into_a_like(m, x):
    # The copy into a fresh tensor of the same layout leaves the input itself as the output.
    y = torch.full_like(x, 0.0)
    y.copy_(x)
    return y, x.relu()


def parameter_copied_into_a_like(m, x):
    y = torch.full_like(m.w, 0.0)
    y.copy_(m.w)
    return y, x + m.w


def transposed(rows, columns):
    return torch.randn(columns, rows).t()


def dfg_of(graph):
    """The DFG of a compiled graph: the JSON text after the container's 8-byte length."""
    data = graph.serialize()
    size = struct.unpack("<Q", data[:8])[0]
    return json.loads(data[8:8 + size])["Dfg"]


def node_of(dfg, tensor):
    """The FX node whose value the DFG tensor holds."""
    source = dfg["tensors"]["inner"][str(tensor)]["source"]
    (uid,) = source["Some"]["tensor_uids"]
    return uid["PyTorch"]["node"]


# The model, its input, the nodes of the DFG's outputs. Values a host cluster returns (the input
# itself, a parameter read as it is) are not outputs of the DFG.
CASES = {
    "transposed input": (lambda m, x: x.t(), torch.randn(4, 5), ["t"]),
    "sliced input": (lambda m, x: x[:, 1:], torch.randn(4, 5), ["slice_2"]),
    "input beside a computed value": (lambda m, x: (x, x + 1), torch.randn(4, 5), ["add"]),
    "parameter as it is": (lambda m, x: (m.w, x * 2), torch.randn(2), ["mul"]),
    "input copied into a like": (copied_into_a_like, torch.randn(4, 5), ["arg0_1", "relu"]),
    "transposed input copied into a like": (copied_into_a_like, transposed(4, 5),
                                            ["arg0_1", "relu"]),
    "sliced input copied into a like": (copied_into_a_like, torch.randn(4, 10)[:, ::2],
                                        ["copy_", "relu"]),
    "transposed parameter copied into a like": (parameter_copied_into_a_like, torch.randn(4, 5),
                                                ["w_1", "add"]),
}


@pytest.mark.parametrize("name", list(CASES))
def test_the_dfg_outputs_name_what_the_model_returns(name):
    torch.manual_seed(0)
    body, x, expected = CASES[name]
    model = Returns(body, parameter=transposed(4, 5) if "parameter" in name else None)
    dfg = dfg_of(native_compiler.compile(model, [x], target_ir="dfg"))
    assert [node_of(dfg, t) for t in dfg["inputs"]] == ["arg0_1"]
    assert [node_of(dfg, t) for t in dfg["outputs"]] == expected


def test_an_input_returned_as_it_is_is_the_output_tensor_itself():
    dfg = dfg_of(native_compiler.compile(Returns(copied_into_a_like), [transposed(4, 5)],
                                         target_ir="dfg"))
    assert dfg["outputs"][0] == dfg["inputs"][0]
    # Its data comes in laid out as the transposed view's storage.
    shape = dfg["tensors"]["inner"][str(dfg["inputs"][0])]["shape"]
    assert shape == {"UnlabeledShape": {"inner": {"sizes": [5, 4]}}}
