"""compile leaves the caller's objects as it found them: tracing runs the model's forward, and
shape propagation the traced graph, on the model's own parameters, buffers and tensor attributes
and on the example inputs, and whatever those runs write is put back, whether compile returns or
raises; so is a global tensor the forward writes, and any new data, dtype or requires_grad the
forward gives a tensor. A model that is no callable is refused by the tracer, naming what it got,
and so is a write the trace cannot keep, naming its line or the two tensors whose memory it
shares, and a forward that reads a tensor after giving it new data outside operators."""

import pytest
import torch
import torchvision

import native_compiler
from differential import Lambda, dfg_outputs

CLUSTERS = "Unexpected number of clusters"
NOT_CALLABLE = "the model must be a torch.nn.Module or a callable, got "
WRITE_OUTSIDE_MODEL = ("the model writes in place into a tensor that is neither an input nor a "
                       "parameter, buffer or tensor attribute of its modules")


class InputWriter(torch.nn.Module):
    def forward(self, x):
        x.add_(1)
        return x * 2


class InputRestrider(torch.nn.Module):
    def forward(self, x):
        x.t_()
        x.mul_(2)
        return x + 1


class BufferWriter(torch.nn.Module):
    """Counts its calls and keeps the last input's mean, in eval mode too."""

    def __init__(self):
        super().__init__()
        self.register_buffer("calls", torch.zeros(1))
        self.register_buffer("last_mean", torch.zeros(4))

    def forward(self, x):
        self.calls.add_(1)
        self.last_mean.copy_(x.mean(0))
        return x * self.calls - self.last_mean


class InputRowWriter(torch.nn.Module):
    def forward(self, x):
        x[0].add_(1)
        return x * 2


class RunningAverages(torch.nn.Module):
    """Running averages in a buffer and in a tensor attribute that is no buffer, updated in
    place in ways only a functionalized trace keeps, and the last mean in a tensor attribute
    assigned anew."""

    def __init__(self):
        super().__init__()
        self.register_buffer("average", torch.zeros(4))
        self.unregistered_average = torch.zeros(4)
        self.last_mean = torch.zeros(4)

    def forward(self, x):
        self.average.mul_(0.9).add_(x.mean(0))
        self.unregistered_average[1:].mul_(0.9).add_(x.mean(0)[1:])
        self.last_mean = x.mean(0)
        return x * self.average + self.unregistered_average - self.last_mean


class BufferReassigner(torch.nn.Module):
    """An average kept by assigning the buffer a new tensor."""

    def __init__(self):
        super().__init__()
        self.register_buffer("average", torch.zeros(4))

    def forward(self, x):
        self.average = self.average * 0.9 + x.mean(0) * 0.1
        return x - self.average


class ParameterDataWriter(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.weight = torch.nn.Parameter(torch.ones(4))

    def forward(self, x):
        self.weight.data.mul_(3)
        return x * self.weight


class InputGrower(torch.nn.Module):
    """Writes its input, grows it (its storage moves) and writes it again."""

    def forward(self, x):
        x.add_(1)
        x.resize_(1000)
        x[:4].mul_(10)
        return x[:4] * 2


class BufferRowWriter(torch.nn.Module):
    """Keeps a row of its buffer as a tensor attribute and writes through it."""

    def __init__(self):
        super().__init__()
        self.register_buffer("table", torch.ones(3, 4))
        self.row = self.table[0]

    def forward(self, x):
        self.row.mul_(0.9).add_(x.mean(0))
        return x * self.table[0]


class TableWriter(torch.nn.Module):
    """Writes its buffer and reads a row of it kept as a tensor attribute."""

    def __init__(self, write):
        super().__init__()
        self.register_buffer("table", torch.zeros(3, 3))
        self.row = self.table[1]
        self.write = write

    def forward(self, x):
        self.write(self.table, x)
        return x + self.row


class TiedWriter(torch.nn.Module):
    """Two parameters over one storage; writes the first, reads the second."""

    def __init__(self):
        super().__init__()
        storage = torch.zeros(3)
        self.first = torch.nn.Parameter(storage)
        self.second = torch.nn.Parameter(storage[:])

    def forward(self, x):
        self.first.add_(1)
        return x + self.second


class OwnParameterWriter(torch.nn.Module):
    """Writes its input, which a caller may pass as the model's own parameter."""

    def __init__(self):
        super().__init__()
        self.weight = torch.nn.Parameter(torch.ones(4))

    def forward(self, x):
        x.add_(1)
        return x * self.weight


class CountingBuffer(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.register_buffer("calls", torch.zeros(4))

    def forward(self, x):
        self.calls.add_(1)
        return x * 2


class DataReplacer(torch.nn.Module):
    """Gives its buffer new data of another dtype and reads it, or fails afterwards."""

    def __init__(self, then):
        super().__init__()
        self.register_buffer("b", torch.ones(4))
        self.then = then

    def forward(self, x):
        self.b.data = self.b.data.double()
        return self.then(self, x)


def fail_in_forward(model, x):
    raise ValueError("the forward's own failure")


class GradSwitch(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.weight = torch.nn.Parameter(torch.full((4,), 2.0))

    def forward(self, x):
        self.weight.requires_grad_(False)
        return x * self.weight


def aliased_pair():
    x = torch.randn(2, 4)
    return [x, x]


def with_own_parameter(model):
    return model, [model.weight]


def with_own_buffer(model):
    return model, [model.calls]


def small_dfg():
    return native_compiler.compile(InputWriter(), [torch.randn(2, 4)], target_ir="dfg")


def train_mode_resnet18():
    torch.manual_seed(0)
    return torchvision.models.resnet18(), [torch.randn(2, 3, 32, 32)]


def train_mode_batch_norm_graph_module():
    model = torch.fx.symbolic_trace(torch.nn.Sequential(torch.nn.BatchNorm1d(4)))
    return model, [torch.randn(3, 4)]


CASES = {
    # name: (model and inputs, compile's keywords, expected exception and message start or None)
    "train_mode_resnet18": (train_mode_resnet18, {"target_ir": "dfg"}, (RuntimeError, CLUSTERS)),
    "train_mode_batch_norm_preprocessed": (train_mode_batch_norm_graph_module,
                                           {"target_ir": "dfg", "skip_trace": True},
                                           (RuntimeError, CLUSTERS)),
    "input_written_fx": (lambda: (InputWriter(), [torch.randn(2, 4)]), {"target_ir": "fx"}, None),
    "input_written_dfg": (lambda: (InputWriter(), [torch.randn(2, 4)]), {"target_ir": "dfg"},
                          None),
    "input_restrided_fx": (lambda: (InputRestrider(), [torch.randn(2, 4)]), {"target_ir": "fx"},
                           None),
    "input_row_written": (lambda: (InputRowWriter(), [torch.randn(2, 4)]), {"target_ir": "dfg"},
                          None),
    "running_averages_updated": (lambda: (RunningAverages().eval(), [torch.randn(3, 4)]),
                                 {"target_ir": "dfg"}, None),
    "buffer_written_in_eval_mode": (lambda: (BufferWriter().eval(), [torch.randn(3, 4)]),
                                    {"target_ir": "dfg"}, None),
    "buffer_reassigned": (lambda: (BufferReassigner().eval(), [torch.randn(3, 4)]),
                          {"target_ir": "dfg"}, None),
    "parameter_written_through_data": (lambda: (ParameterDataWriter(), [torch.randn(3, 4)]),
                                       {"target_ir": "dfg"}, None),
    "input_grown_by_resize": (lambda: (InputGrower(), [torch.arange(4.0)]), {"target_ir": "fx"},
                              None),
    # The functionalized trace would take the row and its buffer as two tensors and lose the
    # write for the buffer's readers.
    "buffer_row_written": (lambda: (BufferRowWriter(), [torch.randn(2, 4)]), {"target_ir": "dfg"},
                           (RuntimeError, "the model writes in place into row, whose memory "
                                          "table shares")),
    # A write into memory another traced tensor shares, which the graph reads, is refused on
    # either road: kept in place (add_, copy_) or functionalized (a write through a view).
    "table_added_to_while_a_row_is_read": (
        lambda: (TableWriter(lambda table, x: table.add_(1)), [torch.randn(3)]),
        {"target_ir": "dfg"},
        (RuntimeError, "the model writes in place into table, whose memory row shares")),
    "table_copied_into_while_a_row_is_read": (
        lambda: (TableWriter(lambda table, x: table.copy_(x.expand(3, 3) + 1)), [torch.randn(3)]),
        {"target_ir": "dfg"},
        (RuntimeError, "the model writes in place into table, whose memory row shares")),
    "tied_parameters_written": (lambda: (TiedWriter(), [torch.randn(3)]), {"target_ir": "dfg"},
                                (RuntimeError, "the model writes in place into first, whose "
                                               "memory second shares")),
    "aliased_inputs_written": (
        lambda: (Lambda(lambda a, b: a.add_(1) + b), aliased_pair()), {"target_ir": "dfg"},
        (RuntimeError, "the model writes in place into input 0, whose memory input 1 shares")),
    "aliased_inputs_written_through_a_view": (
        lambda: (Lambda(lambda a, b: a[0].add_(1).sum() + b), aliased_pair()),
        {"target_ir": "dfg"},
        (RuntimeError, "the model writes in place into input 0, whose memory input 1 shares")),
    "own_parameter_passed_and_written": (
        lambda: with_own_parameter(OwnParameterWriter()), {"target_ir": "dfg"},
        (RuntimeError, "the model writes in place into input 0, whose memory weight shares")),
    "own_buffer_passed_and_written_by_the_model": (
        lambda: with_own_buffer(CountingBuffer()), {"target_ir": "dfg"},
        (RuntimeError, "the model writes in place into calls, whose memory input 0 shares")),
    "data_replaced_unread": (lambda: (DataReplacer(lambda model, x: x * 2), [torch.randn(4)]),
                             {"target_ir": "dfg"}, None),
    "data_replaced_then_read": (
        lambda: (DataReplacer(lambda model, x: x * model.b), [torch.randn(4)]),
        {"target_ir": "dfg"}, (RuntimeError, "the model gives b new data outside operators")),
    "data_replaced_then_failing": (lambda: (DataReplacer(fail_in_forward), [torch.randn(4)]),
                                   {"target_ir": "fx"},
                                   (ValueError, "the forward's own failure")),
    "requires_grad_switched_off": (lambda: (GradSwitch(), [torch.randn(4)]),
                                   {"target_ir": "dfg"}, None),
    "scripted_buffer_writer": (lambda: (torch.jit.script(BufferWriter().eval()),
                                        [torch.randn(3, 4)]), {"target_ir": "dfg"}, None),
    "reused_capsule": (lambda: (small_dfg().encapsulate(), [torch.randn(2, 4)]),
                       {"target_ir": "dfg"}, (TypeError, NOT_CALLABLE + "PyCapsule")),
    "compiled_graph": (lambda: (small_dfg(), [torch.randn(2, 4)]), {"target_ir": "edf"},
                       (TypeError, NOT_CALLABLE + "native_compiler.CompiledGraph")),
    "module_class": (lambda: (InputWriter, [torch.randn(2, 4)]), {"target_ir": "fx"},
                     (TypeError, NOT_CALLABLE + "the class test_compile_leaves_caller_objects."
                      "InputWriter rather than an instance of it")),
}


def tensors_of(model, inputs):
    named = dict(model.state_dict(keep_vars=True)) if isinstance(model, torch.nn.Module) else {}
    if isinstance(model, torch.nn.Module):
        named.update((f"{prefix}.{name}", value) for prefix, module in model.named_modules()
                     for name, value in vars(module).items() if isinstance(value, torch.Tensor))
    named.update((f"input {i}", x) for i, x in enumerate(inputs))
    return named


def snapshot(model, inputs):
    """Each tensor, its values, layout, dtype, whether it requires grad, and Python attributes."""
    return {name: (t, t.detach().clone(), t.size(), t.stride(), t.storage_offset(), t.dtype,
                   t.requires_grad, set(vars(t))) for name, t in tensors_of(model, inputs).items()}


@pytest.mark.parametrize("name", list(CASES))
def test_compile_leaves_the_model_and_inputs_as_they_were(name):
    make, keywords, expected = CASES[name]
    model, inputs = make()
    before = snapshot(model, inputs)
    if expected is None:
        native_compiler.compile(model, inputs, **keywords)
    else:
        exception, start = expected
        with pytest.raises(Exception) as raised:
            native_compiler.compile(model, inputs, **keywords)
        assert type(raised.value) is exception
        assert str(raised.value).startswith(start), str(raised.value)
    after = snapshot(model, inputs)
    assert after.keys() == before.keys()
    for tensor_name, (tensor, values, *layout) in before.items():
        now_tensor, now_values, *now_layout = after[tensor_name]
        assert now_tensor is tensor, tensor_name
        assert now_layout == layout, tensor_name
        assert torch.equal(now_values, values), tensor_name


def test_a_train_mode_model_still_traces_as_it_is():
    model = torch.nn.Sequential(torch.nn.Conv2d(3, 4, 3), torch.nn.BatchNorm2d(4))
    gm = native_compiler.compile(model, [torch.randn(2, 3, 6, 6)], target_ir="fx")
    # The training batch norm is traced; only its side effects are undone.
    assert any(node.target is torch.ops.aten.native_batch_norm.default and node.args[5] is True
               for node in gm.graph.nodes)
    assert int(model[1].num_batches_tracked) == 0
    assert torch.equal(model[1].running_mean, torch.zeros(4))
    assert model.training


@pytest.mark.filterwarnings("ignore:Lazy modules are a new feature")
def test_a_lazy_module_is_materialized_by_the_trace_as_by_a_first_call():
    model = torch.nn.Sequential(torch.nn.LazyLinear(3))
    gm = native_compiler.compile(model, [torch.randn(2, 4)], target_ir="fx")
    assert type(model[0]) is torch.nn.Linear and model[0].weight.shape == (3, 4)
    assert torch.equal(gm(torch.ones(2, 4)), model(torch.ones(2, 4)))


def test_a_buffer_writing_model_compiles_from_the_buffers_it_was_given():
    model, (x,) = BufferWriter().eval(), [torch.randn(3, 4)]
    expected = BufferWriter().eval()(x)  # a fresh copy: its first call
    # Two compiles (fx and dfg) run the forward and the graph several times between them.
    (got,) = dfg_outputs(model, [x])
    torch.testing.assert_close(got, expected)


RUNNING_TOTAL = torch.zeros(4)  # a user's global


class GlobalWriter(torch.nn.Module):
    def forward(self, x):
        RUNNING_TOTAL.mul_(0.9).add_(x.mean(0))
        return x * RUNNING_TOTAL


class ListKeeper(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.totals = [torch.zeros(4)]

    def forward(self, x):
        self.totals[0].mul_(0.9).add_(x.mean(0))
        return x * self.totals[0]


@pytest.mark.parametrize("model, written", [(GlobalWriter(), lambda model: RUNNING_TOTAL),
                                            (ListKeeper(), lambda model: model.totals[0])])
def test_a_write_into_a_tensor_the_model_holds_elsewhere_is_refused_naming_its_line(model,
                                                                                    written):
    before = written(model).clone()
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(model, [torch.randn(3, 4)], target_ir="dfg")
    line = type(model).forward.__code__.co_firstlineno + 1
    assert str(raised.value).startswith(WRITE_OUTSIDE_MODEL), str(raised.value)
    assert f"at {__file__}:{line} in forward: " in str(raised.value)
    assert "register_buffer" in str(raised.value)
    assert torch.equal(written(model), before)


class GlobalViewWriter(torch.nn.Module):
    """Writes a global through a view with a number: no tensor of the functionalized trace takes
    part, so the write would stay in place there."""

    def forward(self, x):
        RUNNING_TOTAL.view(2, 2).add_(1)
        return x * RUNNING_TOTAL


def test_a_write_through_a_view_of_a_global_is_refused_naming_the_node():
    before = RUNNING_TOTAL.clone()
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(GlobalViewWriter(), [torch.randn(3, 4)], target_ir="dfg")
    assert str(raised.value).startswith(WRITE_OUTSIDE_MODEL), str(raised.value)
    assert ", in node add_ (aten::add_.Tensor): " in str(raised.value)
    assert torch.equal(RUNNING_TOTAL, before)
