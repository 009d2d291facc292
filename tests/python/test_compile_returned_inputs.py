"""Models that return their inputs, views of them or their parameters, compiled to the DFG: the
graph checks whole and its outputs name the tensors the model returns, in the model's order. A
model that writes into an input it does not return is compiled with a warning naming the input."""
import json
import re
import struct
import warnings

import pytest
import torch
from torch.fx.experimental.proxy_tensor import make_fx
from torch.fx.passes.shape_prop import ShapeProp

import native_compiler
from differential import Lambda, clones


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


# Writes into an input. The DFG has no way to write an input back: a write whose value the model
# does not return computes nothing there, and compile warns, naming the input.
def added_into(x, cache):
    cache.add_(x)
    return x * 2


def row_assigned(x, cache):
    cache[0] = x.sum(0)
    return x * 2


def copied_into(x, cache):
    cache.copy_(x * 3)
    return x * 2


def with_a_view_written(write):
    """`write` in a forward that also writes through a view of its own, which only the
    functionalized trace keeps."""
    def forward(x, cache):
        y = x * 1
        y[0].add_(1)
        return write(x, cache), y
    return forward


def returned(write):
    def forward(x, cache):
        return write(x, cache), cache
    return forward


def written_twice_each(x, cache):
    cache.add_(x)
    cache.add_(x)
    x.add_(1)
    return cache * 1


def traced_as_it_is(forward):
    """A user's own make_fx trace of `forward`, compiled with both skip flags."""
    def compile_it(inputs):
        gm = make_fx(forward)(*clones(inputs))
        ShapeProp(gm).propagate(*clones(inputs))
        return native_compiler.compile(gm, inputs, target_ir="dfg", skip_trace=True,
                                       skip_preprocess=True)
    return compile_it


def traced(forward):
    return lambda inputs: native_compiler.compile(Lambda(forward), inputs, target_ir="dfg")


def unreturned_write(position, name):
    return (f"the model writes into input {position} (`{name}`) in place, and the compiled graph "
            "does not write it back: running it leaves that input as it was; return the written "
            "tensor from the model (as one more output) to keep what the write computes")


CACHE = unreturned_write(1, "arg1_1")
# id: (compile of the inputs, the warnings, in order)
WRITES = {
    "cache.add_(x)": (traced(added_into), [CACHE]),
    "cache[0] = x.sum(0)": (traced(row_assigned), [CACHE]),
    "cache.copy_(x * 3)": (traced(copied_into), [CACHE]),
    "cache.add_(x), functionalized": (traced(with_a_view_written(added_into)), [CACHE]),
    "cache[0] = x.sum(0), functionalized": (traced(with_a_view_written(row_assigned)), [CACHE]),
    "cache.copy_(x * 3), functionalized": (traced(with_a_view_written(copied_into)), [CACHE]),
    "cache.add_(x) traced by the user": (traced_as_it_is(added_into),
                                         [unreturned_write(1, "cache_1")]),
    "cache.copy_(x * 3) traced by the user": (traced_as_it_is(copied_into),
                                              [unreturned_write(1, "cache_1")]),
    # Once per input and call, in input order, however often the model writes it.
    "two inputs, one written twice": (traced(written_twice_each),
                                      [unreturned_write(0, "arg0_1"), CACHE]),
    # A written input the model returns is an output of the DFG: nothing to warn of.
    "cache.add_(x), returned": (traced(returned(added_into)), []),
    "cache[0] = x.sum(0), returned": (traced(returned(row_assigned)), []),
    "cache.copy_(x * 3), returned": (traced(returned(copied_into)), []),
}


@pytest.mark.parametrize("name", list(WRITES))
def test_a_write_into_an_input_that_is_not_returned_warns(name):
    compile_inputs, expected = WRITES[name]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        compile_inputs([torch.randn(2, 3), torch.zeros(2, 3)])
    assert [(w.category, str(w.message)) for w in caught] == [(UserWarning, m) for m in expected]


def test_the_warning_made_an_error_by_the_caller_ends_the_compile_as_that_error():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning, match=re.escape(CACHE)):
            traced(added_into)([torch.randn(2, 3), torch.zeros(2, 3)])
