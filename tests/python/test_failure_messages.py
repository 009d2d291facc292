"""What a user reads when a call fails: one table of calls, each with the exception class and the
start of its message. Every message says what to change and stays short, however large the
arguments: a refusal names an argument by its type, never by its value, an OS error carries its
path, a broken container names the byte, and a model the DFG cannot take names its nodes."""
import collections
import os

import pytest
import torch
from torch.fx.experimental.proxy_tensor import make_fx
from torch.fx.passes.shape_prop import ShapeProp

import native_compiler
import torch_gm_rs
import velmora_torch_ext
from differential import Lambda
from test_inplace_import import in_place_addition_module

# Messages stay below this size whatever the arguments hold.
BOUND = 4096
BIG = b"\0" * 10_000_000


class AddRelu(torch.nn.Module):
    def forward(self, x):
        return torch.relu(x + 1)


class ErfinvAtTheEnd(torch.nn.Module):
    """The accelerated part's result is read by an operator outside the accepted set."""

    def forward(self, x):
        return torch.special.erfinv(torch.relu(x))


class ErfinvBetween(torch.nn.Module):
    def forward(self, x):
        return torch.relu(torch.special.erfinv(torch.sigmoid(x)))


class EightOnTheHost(torch.nn.Module):
    def forward(self, x):
        y = torch.relu(x)
        for _ in range(8):
            y = torch.special.erfinv(torch.sigmoid(y)) + 1
        return y


class EmptyViewAtTheEnd(torch.nn.Module):
    """An accepted operator at the end whose argument the import refuses."""

    def forward(self, x):
        return torch.relu(x).amax().view([])


class DictOutput(torch.nn.Module):
    def forward(self, x):
        return {"a": torch.relu(x), "b": x + 1}


class ReturnsBuffer(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.register_buffer("table", torch.ones(2, 3))

    def forward(self, x):
        return self.table


class HalfWeight(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.w = torch.nn.Parameter(torch.ones(2, 3, dtype=torch.float16), requires_grad=False)

    def forward(self, x):
        return x + self.w


class Scale(torch.nn.Module):
    def forward(self, x):
        return x * 2


class TimesFalse(torch.nn.Module):
    def forward(self, x):
        return torch.relu(x) * False


class CatOfEmpties(torch.nn.Module):
    def forward(self, x):
        return torch.relu(torch.cat([x[:0], x[:0]]))


class ComplexResult(torch.nn.Module):
    def forward(self, x):
        return torch.relu(x).to(torch.complex128)


class TrainingDropoutInside(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.inner = torch.nn.Sequential(collections.OrderedDict(
            [("linear", torch.nn.Linear(3, 3)), ("drop", torch.nn.Dropout())]))

    def forward(self, x):
        return self.inner(x)

    def train_dropout(self):
        self.inner.drop.train()
        return self


class OnGpu(torch.Tensor):
    """A tensor that says it is on a GPU, without one: it holds no memory and runs nothing."""

    @staticmethod
    def __new__(cls, size):
        return torch.Tensor._make_wrapper_subclass(cls, size, device="cuda")

    @classmethod
    def __torch_dispatch__(cls, func, types, args=(), kwargs=None):
        raise RuntimeError("no GPU on this machine")


def linear_holding(kind, name, tensor):
    """A linear layer in a Sequential holding ``tensor`` too, unread, as a buffer or attribute."""
    model = torch.nn.Sequential(torch.nn.Linear(3, 3))
    if kind == "buffer":
        model[0].register_buffer(name, tensor)
    else:
        setattr(model[0], name, tensor)
    return model


def batch_norm_statistics_on_meta():
    model = torch.nn.Sequential(torch.nn.Linear(3, 3), torch.nn.BatchNorm1d(3)).eval()
    model[1].running_var = torch.ones(3, device="meta")
    return model


class ResizesARow(torch.nn.Module):
    def forward(self, x):
        return x.clone()[:1].resize_(2, 3)


RESIZED_AT = f"{__file__}:{ResizesARow.forward.__code__.co_firstlineno + 1} in forward"


class PolygammaOfAClone(torch.nn.Module):
    def forward(self, x):
        return x.clone().polygamma_(1)


class ResizesACloneAndWritesARow(torch.nn.Module):
    def forward(self, x):
        y = x.clone()
        y.resize_([3, 2])
        y[0] = 1
        return y * 2


class ReturnsANumber(torch.nn.Module):
    def forward(self, x):
        return x * 2, 3


def x():
    return torch.randn(2, 3)


def module_with_a_long_list():
    """A graph module one of whose nodes takes a list of 100,000 numbers and a string."""
    graph = torch.fx.Graph()
    node = graph.call_function(torch.ops.aten.view.default,
                               (graph.placeholder("x"), [1] * 100_000 + ["s"]))
    graph.output(node)
    return torch.fx.GraphModule(torch.nn.Module(), graph)


class ViewRelu(torch.nn.Module):
    def forward(self, x):
        return torch.relu(x.view(3, 2))


def traced_view_with_size(size):
    """The traced ViewRelu with its view's size list replaced, for an import as it is: the
    importer and the verification see the list, PyTorch never runs it."""
    gm = velmora_torch_ext.trace_module(ViewRelu(), [x()], {})
    view = next(n for n in gm.graph.nodes if n.target == torch.ops.aten.view.default)
    view.args = (view.args[0], size)
    return gm


def import_as_it_is(gm):
    return native_compiler.compile(gm, [x()], target_ir="dfg", skip_trace=True,
                                   skip_preprocess=True)


class HighRankAddTrue(torch.nn.Module):
    """A tensor of rank 3,001 whose addition of True no importer takes."""

    def forward(self, x):
        return x.view([1] * 3000 + [6]) + True


@pytest.fixture(scope="module")
def container():
    return native_compiler.compile(AddRelu(), [x()], target_ir="dfg").serialize()


@pytest.fixture(scope="module")
def non_utf8(container):
    """The container with the third byte of its JSON text ('D' of "Dfg") replaced by 0xff."""
    assert container[8:11] == b'{"D'
    return container[:10] + b"\xff" + container[11:]


NON_UTF8 = "invalid JSON text: invalid UTF-8 byte 0xff at line 1, column 3 (byte 2 of the text)"
ENDED = "io error: unexpected end of file"


def compile_dfg(model):
    return native_compiler.compile(model, [x()], target_ir="dfg")


def host_refusal(refusal, *lines):
    return refusal + "\n\nCaused by:\n" + "".join(f"    {line}\n" for line in lines)


class Caused:
    """A refusal's text before its context and the start of its first context line, for
    refusals whose context goes on to quote the model's nodes."""

    def __init__(self, first, context):
        self.first, self.context = first, context

    def start(self):
        """The start of the message this checks."""
        return f"{self.first}\n\nCaused by:\n    {self.context}"

    def check(self, message):
        first, caused_by, causes = message.partition("\n\nCaused by:\n")
        assert caused_by, "no context line"
        assert first == self.first
        assert causes.startswith("    " + self.context)


def compile_sample(model, sample):
    return native_compiler.compile(model, [sample], target_ir="dfg")


def symbolic_traced_as_it_is():
    return native_compiler.compile(torch.fx.symbolic_trace(AddRelu()), [x()], target_ir="dfg",
                                   skip_trace=True, skip_preprocess=True)


class ReadsATransposeAsStrided(torch.nn.Module):
    def forward(self, x):
        return x.t().as_strided((3, 3), (3, 1)) * 1


AS_STRIDED_AT = (f"{__file__}:{ReadsATransposeAsStrided.forward.__code__.co_firstlineno + 1} "
                 "in forward")


class CompilesInItsForward(torch.nn.Module):
    def forward(self, x):
        native_compiler.compile(Scale(), [x], target_ir="dfg")
        return x * 2


def adds_into_a_viewed_tensor(x):
    y = x * 1
    viewed = y.view(6)
    y.add_(1)
    return viewed * 2


def adds_through_a_view(x):
    y = x * 1
    y.view(6).add_(1)
    return y * 2


def written_through_a_view(forward=adds_into_a_viewed_tensor):
    """A user's own trace that keeps an in-place write into a tensor a view shares, or into
    the view itself."""
    gm = make_fx(forward)(x())
    ShapeProp(gm).propagate(x())
    return import_as_it_is(gm)


class GrowsItsDict:
    """A dim that adds an entry to the keyword arguments it is read from."""

    def __init__(self):
        self.kwargs = None

    def __index__(self):
        dict.__setitem__(self.kwargs, "extra", 1)
        return 0


class SumsOverADim(torch.nn.Module):
    def forward(self, x):
        return torch.sum(x, dim=0)


def kwargs_grown_while_read():
    gm = torch.fx.symbolic_trace(SumsOverADim())
    (node,) = [n for n in gm.graph.nodes if n.op == "call_function"]
    grows = GrowsItsDict()
    node.kwargs = {"dim": [grows]}
    grows.kwargs = node.kwargs
    return import_as_it_is(gm)


def integers_added_in_place():
    written, other = torch.zeros(2, 3, dtype=torch.int32), torch.zeros(2, 3)
    return native_compiler.compile(in_place_addition_module(written, other), [written, other],
                                   target_ir="dfg", skip_trace=True, skip_preprocess=True)


def file_at(path, data=b"", link_to=None):
    """`path`, made a link to `link_to` or a file holding `data`."""
    if link_to is None:
        path.write_bytes(data)
    else:
        path.symlink_to(link_to)
    return str(path)


def without_the_compiler(directory, call):
    """`call` with the search path holding `directory` alone, where no compiler is."""
    path = os.environ["PATH"]
    os.environ["PATH"] = str(directory)
    try:
        return call()
    finally:
        os.environ["PATH"] = path


def clusters(accelerated, unaccelerated):
    return (f"Unexpected number of clusters: {accelerated} accelerated and {unaccelerated} "
            "unaccelerated (1 and 2 expected, respectively)")


NOTHING_COMPUTED = Caused(
    clusters(0, 1),
    "no node of the model computes on its inputs (its outputs are its inputs or constants)")
NO_METADATA = "all static graph named node should have tensor_meta"
BATCH_NORM_IN_TRAINING = ("the model is in training mode, which computes native_batch_norm "
                          "(aten::native_batch_norm): an inference compile wants model.eval()")


# id: (call of the fixtures' values, exception class, message start or Caused)
CASES = {
    "deserialize without the tag":
        (lambda c, b, t: native_compiler.CompiledGraph.deserialize(c), TypeError,
         "deserialize() missing required argument 'tag'"),
    "deserialize of bytes without the tag":
        (lambda c, b, t: native_compiler.CompiledGraph.deserialize(BIG), TypeError,
         "deserialize() missing required argument 'tag'"),
    "deserialize with a misspelt keyword":
        (lambda c, b, t: native_compiler.CompiledGraph.deserialize(c, tga="t"), TypeError,
         "deserialize() got an unexpected keyword argument 'tga'"),
    "deserialize with an unknown keyword":
        (lambda c, b, t: native_compiler.CompiledGraph.deserialize(c, "t", **{"k" * 10**6: 1}),
         TypeError, "deserialize() got an unexpected keyword argument '" + "k" * 64 + "...'"),
    "deserialize of a tensor":
        (lambda c, b, t: native_compiler.CompiledGraph.deserialize(torch.zeros(10**6), "t"),
         TypeError, "argument 'bytes' must be bytes, not Tensor"),
    "deserialize of a non-UTF-8 container":
        (lambda c, b, t: native_compiler.CompiledGraph.deserialize(b, "t"), RuntimeError,
         "fail to deserialize: " + NON_UTF8 + "\n"),
    "check_velmora_ir of a non-UTF-8 container":
        (lambda c, b, t: native_compiler.check_velmora_ir(b, "dfg"), ValueError, NON_UTF8),
    # Bytes cut off in the tensor data after the text, and too short for the text's length.
    "deserialize of a container cut off":
        (lambda c, b, t: native_compiler.CompiledGraph.deserialize(c[:-3], "t"), RuntimeError,
         "fail to deserialize: " + ENDED + "\n"),
    "check_velmora_ir of bytes shorter than a length":
        (lambda c, b, t: native_compiler.check_velmora_ir(b"abc", "dfg"), ValueError, ENDED),
    "compile of a non-UTF-8 container":
        (lambda c, b, t: native_compiler.compile(b, [], target_ir="edf"), ValueError, NON_UTF8),
    "a method given an argument":
        (lambda c, b, t: compile_dfg(AddRelu()).is_edf(BIG), TypeError,
         "is_edf() takes no arguments (1 given)"),
    "a method called on another object":
        (lambda c, b, t: native_compiler.CompiledGraph.serialize(BIG), TypeError,
         "descriptor 'serialize' for 'native_compiler.CompiledGraph' objects doesn't apply to a "
         "'bytes' object"),
    "a module function given an argument":
        (lambda c, b, t: native_compiler.full_version(BIG), TypeError,
         "full_version() takes no arguments (1 given)"),
    "an unknown target_ir of any length":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="Q" * 10**6),
         ValueError, "invalid target_ir: " + "q" * 64 + "... (1000000 bytes)"),
    "a target_ir of another type":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir=3), TypeError,
         "argument 'target_ir' must be str, not int"),
    "a target_ir holding a NUL":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="a\0b"),
         ValueError, "invalid target_ir: a\0b"),
    "a target_ir UTF-8 cannot encode":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="\ud800"),
         ValueError, "argument 'target_ir' is not encodable as UTF-8: 'utf-8' codec can't encode "
                     "character '\\ud800' in position 0"),
    "the FX printer given two graph modules":
        (lambda c, b, t: torch_gm_rs.test.print_torch_gm(BIG, BIG), TypeError,
         "print_torch_gm() takes at most 1 positional arguments (2 given)"),
    "the FX printer given a list it cannot read":
        (lambda c, b, t: torch_gm_rs.test.print_torch_gm(module_with_a_long_list()), TypeError,
         "PyList, but none of EmptyList, NodeList, OptionalNodeList, NoneList, VecBool, VecInt, "
         "VecFloat, VecSymExpr: [1, 1, 1"),
    "a native callable called on another object":
        (lambda c, b, t: torch_gm_rs.test.CustomFn.__call__(BIG), TypeError,
         "descriptor '__call__' for 'CustomFn' objects doesn't apply to a "
         "'bytes' object"),
    "an importer's refusal of a list of 100,000 numbers":
        (lambda c, b, t: import_as_it_is(traced_view_with_size([1.0] * 100_000)), RuntimeError,
         "Not importable, view\naten_err: incompatible argument type for Vec<SymExpr>, input is "
         "VecFloat([" + ", ".join(["1.0"] * 16) + ", ... (100000 items)])\n"
         "model_compression_err: Not importable, view (aten::view)\n"
         "model_rewriter_err: Not importable, view (aten::view) \n"),
    "a node holding a tensor of rank 3,001":
        (lambda c, b, t: compile_dfg(HighRankAddTrue()), RuntimeError,
         "Not importable, add\naten_err: Failed to transform torch_gm_rs::Argument Bool(true) to "
         "TensorIndex!\nmodel_compression_err: Not importable, add (aten::add.Tensor)\n"
         "model_rewriter_err: Not importable, add (aten::add.Tensor) \n"),
    "the verification of an operator with a list of 100,001 sizes":
        (lambda c, b, t: import_as_it_is(traced_view_with_size([1] * 100_000 + [6])),
         RuntimeError,
         "operator 'view' at index 0 failed to pass the validity check\n\nCaused by:\n"
         "    0: verification of operator failed:\n       Aten\n       View\n        - size: ["
         + ", ".join(["1"] * 16)),
    "a tracer option of a long name":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="dfg",
                                                 **{"o" * 10**6: 1}),
         TypeError, "velmora_torch_ext stand-in takes no options, got: " + "o" * 64 + "..."),
    "100,000 tracer options":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="dfg",
                                                 **{f"o{i:06}": 1 for i in range(100_000)}),
         TypeError, "velmora_torch_ext stand-in takes no options, got: o000000, o000001, o000002, "
                    "o000003, o000004, o000005, o000006, o000007 and 99992 more"),
    "a dump path without a tag":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="dfg",
                                                 dump_path=str(t)),
         RuntimeError, "both dump_prefix and dump_path must be set together."),
    "a dump tag naming a file outside the dump folder":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="dfg",
                                                 dump_tag="../t", dump_path=str(t)),
         ValueError, "dump_tag '../t' names a file outside dump_path: the tag is the dump files' "
                     "name without '/'; choose the folder with dump_path"),
    "a dfg dump onto a directory":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="dfg",
                                                 dump_tag="held", dump_path=str(t)),
         RuntimeError, "fail to dump out a dfg into {t}/held.dfg: Is a directory"),
    "a dump directory under a file":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="dfg", dump_tag="t",
                                                 dump_path=str(t / "file" / "dump")),
         NotADirectoryError, "[Errno 20] Not a directory: '{t}/file/dump'"),
    "a configuration dump onto a directory":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="dfg",
                                                 config={"a": 1}, dump_tag="held",
                                                 dump_path=str(t / "dump")),
         RuntimeError, "fail to write a config file: Is a directory: '{t}/dump/held.config.yaml'"),
    "a graphviz dump onto a directory":
        (lambda c, b, t: native_compiler.compile(AddRelu(), [x()], target_ir="dfg",
                                                 dump_tag="taken", dump_path=str(t)),
         RuntimeError, "fail to write a dot graph file: Is a directory (os error 21): "
                       "'{t}/taken.dfg.dot'"),
    "a missing compile_from_path file":
        (lambda c, b, t: native_compiler.compile_from_path(str(t / "missing.dfg")),
         FileNotFoundError, "[Errno 2] No such file or directory: '{t}/missing.dfg'"),
    "a compile_from_path link to a device":
        (lambda c, b, t: native_compiler.compile_from_path(file_at(t / "null.dfg",
                                                                   link_to="/dev/null")),
         OSError, "[Errno 22] not a regular file: '{t}/null.dfg'"),
    "a compile_from_path file of another format":
        (lambda c, b, t: native_compiler.compile_from_path(file_at(t / "m.onnx")), ValueError,
         "Only DFG and LIR are supported as the source format Some(Onnx)"),
    "a compile_from_path file holding no container":
        (lambda c, b, t: native_compiler.compile_from_path(file_at(t / "m.dfg", b"a model")),
         ValueError, "model file '{t}/m.dfg' holds no IR container: io error: unexpected end of "
                     "file"),
    "a check of an unknown IR level":
        (lambda c, b, t: native_compiler.check_velmora_ir(c, "onnx"), ValueError,
         "check_velmora_ir takes one of the IR levels dfg, ldfg, cdfg, gir, lir and edf (in any "
         "case), not 'onnx'"),
    "a compile_from_path file to its own level":
        (lambda c, b, t: native_compiler.compile_from_path(file_at(t / "m.dfg", c),
                                                           target_ir="dfg"),
         RuntimeError, "fail to compile: not yet implemented: Not supported target ir: dfg"),
    "no compiler on the search path":
        (lambda c, b, t: without_the_compiler(t, lambda: native_compiler.compile(AddRelu(),
                                                                                 [x()])),
         RuntimeError, "fail to compile: velmora-compiler not found"),
    "a trace from inside a traced forward":
        (lambda c, b, t: compile_dfg(CompilesInItsForward()), RuntimeError,
         "a model is being traced in this thread already: a compile or trace called while a "
         "model's forward is traced cannot be traced itself"),
    "an infinite attribute":
        (lambda c, b, t: compile_dfg(Lambda(lambda x: torch.clamp(x, max=float("inf")))),
         RuntimeError,
         "cannot import node 'clamp' (aten::clamp): its attribute 'max' is inf, and a compiled "
         "graph stores attribute floats as JSON numbers, which have no NaN or infinity"),
    "as_strided of a transposed view":
        (lambda c, b, t: native_compiler.compile(ReadsATransposeAsStrided(), [torch.randn(3, 3)],
                                                 target_ir="dfg"),
         RuntimeError,
         f"node as_strided (aten::as_strided, at {AS_STRIDED_AT}) reads a tensor of sizes [3, 3] "
         "and strides [1, 3] at storage offset 0, which is not contiguous"),
    "a write through a view, imported as it is":
        (lambda c, b, t: written_through_a_view(), RuntimeError,
         "node add_ writes in place into mul, whose memory the view view shares: views are "
         "copies in the DFG, so a write through a view cannot be imported"),
    "a write into a view, imported as it is":
        (lambda c, b, t: written_through_a_view(adds_through_a_view), RuntimeError,
         "node add_ writes in place into view, a view of the memory that mul made: views are "
         "copies in the DFG, so a write through a view cannot be imported"),
    "keyword arguments that grow while they are read":
        (lambda c, b, t: kwargs_grown_while_read(), RuntimeError,
         "node.kwargs changed while it was read: dictionary changed size during iteration"),
    "a floating result added in place into integers":
        (lambda c, b, t: integers_added_in_place(), RuntimeError,
         "cannot import node 'add__tensor' (aten::add_.Tensor): it computes Float32 and writes "
         "the result in place into a tensor of RawInt32, a cast PyTorch does not make"),
    "an unaccepted operator at the end":
        (lambda c, b, t: compile_dfg(ErfinvAtTheEnd()), RuntimeError,
         host_refusal("all binding index should be less than 1",
                      "DFG outputs that the model does not return: relu (aten::relu)",
                      "1 node stays on the host side: erfinv (aten::erfinv)")),
    "a tensor made by an unaccepted operator":
        (lambda c, b, t: native_compiler.compile(Lambda(lambda x: torch.eye(3) + x),
                                                 [torch.ones(3, 3)], target_ir="dfg"),
         RuntimeError,
         host_refusal("all binding index should be less than 2",
                      "made by operators outside the supported set and computed on by the "
                      "accelerated part, which takes only the model's inputs: eye (aten::eye); "
                      "make them with supported operators (torch.full, torch.arange) or pass "
                      "them as inputs",
                      "1 node stays on the host side: eye (aten::eye)")),
    "an unaccepted operator between accepted ones":
        (lambda c, b, t: compile_dfg(ErfinvBetween()), RuntimeError,
         host_refusal(clusters(2, 3),
                      "1 node stays on the host side: erfinv (aten::erfinv)")),
    "eight unaccepted operators":
        (lambda c, b, t: compile_dfg(EightOnTheHost()), RuntimeError,
         host_refusal(clusters(9, 10),
                      "8 nodes stay on the host side: erfinv (aten::erfinv), "
                      "erfinv_1 (aten::erfinv), erfinv_2 (aten::erfinv), "
                      "erfinv_3 (aten::erfinv), erfinv_4 (aten::erfinv) and 3 more")),
    "an accepted operator at the end whose argument is refused":
        (lambda c, b, t: compile_dfg(EmptyViewAtTheEnd()), RuntimeError,
         "Not importable, view\naten_err: incompatible argument type for Vec<SymExpr>, input is "
         "EmptyList\nmodel_compression_err: Not importable, view (aten::view)\n"
         "model_rewriter_err: Not importable, view (aten::view) \n"),
    "a dict output":
        (lambda c, b, t: compile_dfg(DictOutput()), RuntimeError,
         host_refusal(clusters(1, 1),
                      "the model returns a value of type dict: only a tensor, or a tuple or list "
                      "of tensors, binds to the DFG's outputs")),
    "a model that returns its input":
        (lambda c, b, t: compile_dfg(torch.nn.Identity()), RuntimeError, NOTHING_COMPUTED),
    "dropout in eval mode":
        (lambda c, b, t: compile_dfg(torch.nn.Dropout().eval()), RuntimeError, NOTHING_COMPUTED),
    "a model that returns a buffer":
        (lambda c, b, t: compile_dfg(ReturnsBuffer()), RuntimeError, NOTHING_COMPUTED),
    "a graph module without the tracer's metadata":
        (lambda c, b, t: symbolic_traced_as_it_is(), RuntimeError,
         Caused(NO_METADATA, "node x has no tensor metadata: the graph needs the tracer's "
                             "tensor metadata")),
    "a complex32 sample":
        (lambda c, b, t: compile_sample(Scale(), torch.ones(2, 3, dtype=torch.complex32)),
         RuntimeError,
         Caused(NO_METADATA, "the tensor metadata of node arg0_1 cannot be read: failed to "
                             "extract field TensorMeta.dtype: Unknown type of tensor, "
                             "torch.complex32")),
    "a parameter on the meta device":
        (lambda c, b, t: compile_dfg(torch.nn.Linear(3, 2, device="meta")), ValueError,
         "parameter `weight` is on the meta device, without host memory to read: parameters, "
         "buffers and inputs must be CPU tensors"),
    "a buffer of a submodule on the meta device":
        (lambda c, b, t: compile_dfg(batch_norm_statistics_on_meta()), ValueError,
         "buffer `1.running_var` is on the meta device, without host memory to read: "),
    "a buffer on a GPU":
        (lambda c, b, t: compile_dfg(linear_holding("buffer", "table", OnGpu((2,)))), ValueError,
         "buffer `0.table` is on the cuda device, without host memory to read: "),
    "an input on the meta device":
        (lambda c, b, t: compile_sample(Scale(), torch.empty(2, 3, device="meta")), ValueError,
         "input 0 is on the meta device, without host memory to read: parameters, buffers and "
         "inputs must be CPU tensors"),
    "a sparse tensor attribute":
        (lambda c, b, t: compile_dfg(linear_holding("attribute", "mask",
                                                    torch.eye(3).to_sparse())), ValueError,
         "tensor attribute `0.mask` has the sparse_coo layout, without strided memory to read: "
         "parameters, buffers and inputs must be strided CPU tensors"),
    "a sparse input":
        (lambda c, b, t: compile_sample(Scale(), torch.eye(3).to_sparse()), ValueError,
         "input 0 has the sparse_coo layout, without strided memory to read: parameters, "
         "buffers and inputs must be strided CPU tensors"),
    "resize_ of a row beyond its elements":
        (lambda c, b, t: compile_dfg(ResizesARow()), RuntimeError,
         f"the model resizes a tensor of sizes [1, 3] in place to sizes [2, 3] (resize_, at "
         f"{RESIZED_AT}), reading memory outside the tensor's elements or in another order than "
         "theirs: the compiled graph holds each tensor's elements alone"),
    "polygamma_ in a TorchScript model":
        (lambda c, b, t: compile_dfg(torch.jit.script(PolygammaOfAClone())), RuntimeError,
         "node polygamma_ calls aten::polygamma_, an in-place operator that PyTorch cannot "
         "trace functionally, as this model's writes need"),
    "resize_ in a TorchScript model whose writes need functionalizing":
        (lambda c, b, t: compile_dfg(torch.jit.script(ResizesACloneAndWritesARow())),
         RuntimeError,
         "the model resizes a tensor of sizes [2, 3] in place to sizes [3, 2] (resize_) in a call "
         "that passes no Python (a TorchScript model, torch.ops), and its writes need a "
         "functionalized trace, which lays such a resize_ out with wrong strides"),
    "a float16 parameter":
        (lambda c, b, t: compile_dfg(HalfWeight()), RuntimeError,
         Caused("Unimplemented to import for torch.dtype, Float16",
                "node w (a parameter, buffer or constant of the model) holds a Float16 tensor of "
                "sizes [2, 3]: ")),
    "a complex64 sample":
        (lambda c, b, t: compile_sample(Scale(), torch.ones(2, 3, dtype=torch.complex64)),
         RuntimeError,
         Caused("Unimplemented to import for torch.dtype, Complex64",
                "node arg0_1 (input 0 of the model) holds a Complex64 tensor of sizes [2, 3]: ")),
    "a complex128 result":
        (lambda c, b, t: compile_dfg(ComplexResult()), RuntimeError,
         Caused("Unimplemented to import for torch.dtype, Complex128",
                "node _to_copy (aten::_to_copy) holds a Complex128 tensor of sizes [2, 3]: ")),
    "a bool operand":
        (lambda c, b, t: compile_dfg(TimesFalse()), RuntimeError,
         Caused("Not importable, mul\naten_err: Failed to transform torch_gm_rs::Argument "
                "Bool(false) to TensorIndex!\nmodel_compression_err: Not importable, mul "
                "(aten::mul.Tensor)\nmodel_rewriter_err: Not importable, mul (aten::mul.Tensor) \n",
                "argument 1 of mul (aten::mul.Tensor) is the bool False, and a bool scalar "
                "operand is not accepted")),
    "a cat of empty tensors only":
        (lambda c, b, t: compile_dfg(CatOfEmpties()), RuntimeError,
         Caused("Unexpected: all tensors are empty",
                "the model's node cat (aten::cat) joins only empty tensors")),
    "batch norm in training mode":
        (lambda c, b, t: compile_dfg(torch.nn.Sequential(torch.nn.BatchNorm1d(3))), RuntimeError,
         Caused(clusters(1, 1), BATCH_NORM_IN_TRAINING)),
    # The bindings refuse before the cluster check: the same line names the cause.
    "linear and batch norm in training mode":
        (lambda c, b, t: compile_dfg(torch.nn.Sequential(torch.nn.Linear(3, 3),
                                                         torch.nn.BatchNorm1d(3))),
         RuntimeError,
         host_refusal("all binding index should be less than 1",
                      BATCH_NORM_IN_TRAINING,
                      "DFG outputs that the model does not return: addmm (aten::addmm)",
                      "1 node stays on the host side: native_batch_norm (aten::native_batch_norm)")),
    "convolution and batch norm in training mode":
        (lambda c, b, t: native_compiler.compile(
            torch.nn.Sequential(torch.nn.Conv2d(3, 4, 3), torch.nn.BatchNorm2d(4)),
            [torch.randn(2, 3, 6, 6)], target_ir="dfg"),
         RuntimeError,
         host_refusal("all binding index should be less than 1",
                      BATCH_NORM_IN_TRAINING,
                      "DFG outputs that the model does not return: convolution "
                      "(aten::convolution)",
                      "1 node stays on the host side: native_batch_norm (aten::native_batch_norm)")),
    "dropout in training mode below an evaluated model":
        (lambda c, b, t: compile_dfg(TrainingDropoutInside().eval().train_dropout()),
         RuntimeError,
         Caused(clusters(2, 3),
                "the model's submodule `inner.drop` is in training mode, which computes "
                "bernoulli_ (aten::bernoulli_.float): an inference compile wants model.eval()")),
    "an LSTM's nested tuple output":
        (lambda c, b, t: native_compiler.compile(torch.nn.LSTM(3, 4), [torch.randn(5, 1, 3)],
                                                 target_ir="dfg"),
         RuntimeError,
         "output 1 of the model is a nested tuple, (view_2, view_1): a nested tuple output does "
         "not bind to the DFG's outputs; return its tensors in one flat tuple"),
    "a number among the outputs":
        (lambda c, b, t: compile_dfg(ReturnsANumber()), RuntimeError,
         "output 1 of the model is 3, a value of type int: only a tensor, or a tuple or list of "
         "tensors, binds to the DFG's outputs"),
}


@pytest.mark.parametrize("call, exception, start", CASES.values(), ids=CASES.keys())
def test_failure_messages(call, exception, start, container, non_utf8, tmp_path):
    (tmp_path / "file").write_text("")
    (tmp_path / "taken.dfg.dot").mkdir()
    (tmp_path / "held.dfg").mkdir()
    (tmp_path / "dump" / "held.config.yaml").mkdir(parents=True)
    with pytest.raises(exception) as raised:
        call(container, non_utf8, tmp_path)
    message = str(raised.value)
    if isinstance(start, Caused):
        start.check(message)
    else:
        assert message.startswith(start.replace("{t}", str(tmp_path)))
    assert len(message) < BOUND


def test_os_errors_name_their_file(tmp_path):
    missing = str(tmp_path / "missing.lir")
    with pytest.raises(FileNotFoundError) as raised:
        native_compiler.compile_from_path(missing)
    assert raised.value.filename == missing
    blocked = tmp_path / "file"
    blocked.write_text("")
    with pytest.raises(NotADirectoryError) as raised:
        native_compiler.compile(AddRelu(), [x()], target_ir="dfg", dump_tag="t",
                                dump_path=os.path.join(blocked, "d"))
    assert raised.value.filename == os.path.join(blocked, "d")


def test_every_single_byte_corruption_of_the_text_says_something(container):
    size = int.from_bytes(container[:8], "little")
    for at in range(8, 8 + size):
        broken = container[:at] + b"\xff" + container[at + 1:]
        with pytest.raises(RuntimeError) as raised:
            native_compiler.CompiledGraph.deserialize(broken, "t")
        assert f"(byte {at - 8} of the text)" in str(raised.value)
