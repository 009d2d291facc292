"""A compile is a function of the model and its inputs alone, and leaves the process as it found
it: an input the model also reads from elsewhere, an input it cannot take apart, a forward that
changes its own Python state or draws random numbers, a tensor the forward keeps, and a Ctrl-C at
the moment torch's own cleanup is split in two."""

import contextlib
import copy
import dataclasses
import gc
import inspect
import sys

import pytest
import torch
import torchvision.ops  # noqa: F401 (registers functions torch.fx's tracer wraps)
from torch import overrides
from torch.fx import _symbolic_trace
from torch.utils import _python_dispatch

import native_compiler
from differential import Lambda, clones, executed_outputs
from dfg_executor import read_dfg
from velmora_torch_ext.isolation.inputs import traced_inputs

GLOBAL = torch.tensor([1.0, 2.0, 3.0])


class KeepsInAList(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.kept = [GLOBAL]

    def forward(self, a):
        return a * 2 + self.kept[0]


class KeepsInADict(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.kept = {"k": GLOBAL}

    def forward(self, a):
        return a * 2 + self.kept["k"]


# name: the model, which also reads GLOBAL from outside its tables while GLOBAL is its input
ALSO_READ_ELSEWHERE = {
    "a global": lambda: Lambda(lambda a: a * 2 + GLOBAL),
    "a tensor kept in a list": KeepsInAList,
    "a tensor kept in a dict": KeepsInADict,
}


@pytest.mark.parametrize("name", list(ALSO_READ_ELSEWHERE))
def test_an_input_also_read_from_elsewhere_is_read_there_as_it_is(name):
    model = ALSO_READ_ELSEWHERE[name]()
    gm = native_compiler.compile(model, [GLOBAL], target_ir="fx")
    dfg = read_dfg(native_compiler.compile(model, [GLOBAL], target_ir="dfg").serialize())
    (got,) = executed_outputs(gm, dfg, [torch.ones(3)])
    torch.testing.assert_close(got, 2 + GLOBAL)


@dataclasses.dataclass
class Batch:
    x: torch.Tensor
    y: torch.Tensor


class Record(dict):
    pass


def adds_fields(batch):
    return batch.x + batch.y


def adds_items(record):
    return record["x"] + record["y"]


# name: (function, inputs, keyword inputs, the input's name and type in the refusal)
UNOPENED = {
    "a dataclass": (adds_fields, [Batch(torch.ones(2), torch.ones(2))], {},
                    "input 0 is a test_trace_session.Batch holding tensors"),
    "a dict subclass": (adds_items, [Record(x=torch.ones(2), y=torch.ones(2))], {},
                        "input 0 is a test_trace_session.Record holding tensors"),
    "a dataclass within a list": (lambda batches: adds_fields(batches[0]),
                                  [[Batch(torch.ones(2), torch.ones(2))]], {},
                                  "input 0[0] is a test_trace_session.Batch holding tensors"),
    "a keyword dataclass": (lambda *, batch: adds_fields(batch), [],
                            {"batch": Batch(torch.ones(2), torch.ones(2))},
                            "input 'batch' is a test_trace_session.Batch holding tensors"),
}


@pytest.mark.parametrize("name", list(UNOPENED))
def test_an_input_the_tracer_cannot_take_apart_is_refused_by_its_position(name):
    forward, inputs, keywords, start = UNOPENED[name]
    with pytest.raises(TypeError) as raised:
        native_compiler.compile(Lambda(forward), inputs, input_kwargs=keywords, target_ir="fx")
    assert str(raised.value).startswith(start), raised.value
    assert "pass the tensors themselves" in str(raised.value)


class ActNorm(torch.nn.Module):
    """Sets its scale from the first batch it sees, as data-dependent initialisation does."""

    def __init__(self):
        super().__init__()
        self.scale = torch.nn.Parameter(torch.ones(3))
        self.initialized = False

    def forward(self, x):
        if not self.initialized:
            self.scale.copy_(1 / x.abs().amax(0))
            self.initialized = True
        return x * self.scale


class CountsSteps(torch.nn.Module):
    """Scales by a step count it keeps as a Python number."""

    def __init__(self):
        super().__init__()
        self.steps = 0
        self.history = []

    def forward(self, x):
        self.steps += 1
        self.history.append(self.steps)
        return x * self.steps


class CachesTensors(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.cache = {}

    def forward(self, x):
        return x + self.cache.setdefault(x.shape[0], torch.arange(x.shape[0]) * 1.0)


def python_state(model):
    return [(vars(module).get("initialized"), vars(module).get("steps"),
             list(vars(module).get("history", [])), dict(vars(module).get("cache", {})))
            for module in model.modules()]


# name: (model, input)
STATEFUL = {
    "a first-call initialisation": (ActNorm, torch.tensor([[1.0, 2.0, 4.0], [1.0, 1.0, 2.0]])),
    "a step counter": (CountsSteps, torch.ones(2, 3)),
    "a cache of computed tensors": (CachesTensors, torch.ones(3)),
}


@pytest.mark.parametrize("name", list(STATEFUL))
def test_a_forward_changing_its_python_state_is_traced_as_its_next_call(name):
    make, x = STATEFUL[name]
    model, eager_model = make(), make()
    before = python_state(model)
    with torch.no_grad():
        gm = native_compiler.compile(model, [x.clone()], target_ir="fx")
        dfg = read_dfg(native_compiler.compile(model, [x.clone()], target_ir="dfg").serialize())
        (got,) = executed_outputs(gm, dfg, [x])
        expected = eager_model(x.clone())
    torch.testing.assert_close(got, expected)
    assert python_state(model) == before
    # What the run made and kept is gone with its state: the model copies.
    copy.deepcopy(model)
    with torch.no_grad():
        torch.testing.assert_close(model(x.clone()), expected)


class DrawsNoise(torch.nn.Module):
    def forward(self, x):
        return x + torch.rand(x.shape)


@pytest.mark.parametrize("make", [
    lambda: torch.nn.Sequential(torch.nn.Linear(3, 3), torch.nn.Dropout()).train(),
    DrawsNoise,
], ids=["dropout in training", "torch.rand"])
def test_the_callers_random_generator_is_left_where_it_was(make):
    model = make()
    state = torch.get_rng_state()
    native_compiler.compile(model, [torch.ones(2, 3)], target_ir="fx")
    assert torch.equal(torch.get_rng_state(), state)


def test_an_aliased_input_is_copied_by_the_bytes_it_spans_only():
    whole = torch.arange(64.0).reshape(8, 8)
    rows = [whole[2:4], whole[3:5], whole[6]]
    first, overlapping, apart = traced_inputs(rows, [])
    assert first is not rows[0] and first.data_ptr() == rows[0].data_ptr()
    assert apart.data_ptr() == rows[2].data_ptr()  # shares no byte with the others
    assert overlapping.data_ptr() != rows[1].data_ptr()
    assert overlapping.storage().nbytes() == rows[1].numel() * rows[1].element_size()
    assert torch.equal(overlapping, rows[1]) and overlapping.stride() == rows[1].stride()


def line_of(function, text):
    """The line of ``function``'s source whose text is ``text``."""
    lines, first = inspect.getsourcelines(function)
    return first + next(i for i, line in enumerate(lines) if line.strip() == text)


def pop_mode_temporarily(module):
    return module._pop_mode_temporarily.__wrapped__


MODE_POPS = {pop_mode_temporarily(module).__code__ for module in (_python_dispatch, overrides)}


def between_pop_and_push(module):
    """In torch's temporary mode pop: after the pop, before the ``try`` that pushes it back."""
    function = pop_mode_temporarily(module)
    return lambda frame: (frame.f_code is function.__code__
                          and frame.f_lineno == line_of(function, "try:"))


def as_a_mode_pop_exits(frame):
    """As the context manager of a temporary mode pop starts its exit: the generator stays
    suspended in its ``try``, to push the mode back whenever it is collected."""
    manager = frame.f_locals.get("self")
    return (frame.f_code is contextlib._GeneratorContextManager.__exit__.__code__
            and manager is not None and manager.gen.gi_code in MODE_POPS)


def between_two_unpatches(frame):
    """In torch.fx's tracer as it takes its patches off, before the first."""
    undo = _symbolic_trace._Patcher.__exit__
    return (frame.f_code is undo.__code__
            and frame.f_lineno == line_of(undo, "self.patches_made.pop().revert()"))


def interrupting_once(where):
    """A tracer function raising KeyboardInterrupt at the first line event ``where`` accepts."""
    raised = []

    def in_frame(frame, event, arg):
        if event == "line" and not raised and where(frame):
            raised.append(True)
            raise KeyboardInterrupt
        return in_frame

    def tracer(frame, event, arg):
        return None if raised else in_frame
    return tracer, raised


# name: where an interrupt comes at the worst moment for torch's own cleanup
INTERRUPTS = {
    "between a dispatch mode's pop and push": between_pop_and_push(_python_dispatch),
    "between a function mode's pop and push": between_pop_and_push(overrides),
    "as a mode pop's context manager exits": as_a_mode_pop_exits,
    "while torch.fx takes its patches off": between_two_unpatches,
}


@pytest.mark.parametrize("name", list(INTERRUPTS))
def test_an_interrupt_splitting_torchs_cleanup_leaves_torch_working(name):
    model = Lambda(lambda a: torch.relu(a) * 2)
    tracer, raised = interrupting_once(INTERRUPTS[name])
    stacks = (torch._C._len_torch_function_stack(), torch._C._len_torch_dispatch_stack())
    methods = (torch.nn.Module.__getattr__, torch.nn.Module.__call__)
    leaves = [scope.get(name) for scope, name in _symbolic_trace._wrapped_fns_to_patch]
    sys.settrace(tracer)
    try:
        with pytest.raises(KeyboardInterrupt) as interrupted:
            native_compiler.compile(model, [torch.ones(3)], target_ir="dfg")
    finally:
        sys.settrace(None)
    assert raised
    del interrupted  # the traceback held what an interrupt leaves suspended
    gc.collect()
    assert (torch._C._len_torch_function_stack(), torch._C._len_torch_dispatch_stack()) == stacks
    assert (torch.nn.Module.__getattr__, torch.nn.Module.__call__) == methods
    assert [scope.get(name) for scope, name in _symbolic_trace._wrapped_fns_to_patch] == leaves
    assert torch.equal(torch.ones(2).add(1), torch.full((2,), 2.0))
    native_compiler.compile(model, clones([torch.ones(3)]), target_ir="dfg")


class CompilesWhileTraced(torch.nn.Module):
    def forward(self, x):
        native_compiler.compile(Lambda(torch.relu), [torch.ones(2)], target_ir="fx")
        return x * 2


def test_a_compile_from_a_forward_being_traced_is_refused():
    with pytest.raises(RuntimeError) as raised:
        native_compiler.compile(CompilesWhileTraced(), [torch.ones(3)], target_ir="fx")
    assert str(raised.value).startswith("a model is being traced in this thread already")
    # The lock was given back: the next compile in this thread runs.
    native_compiler.compile(Lambda(torch.relu), [torch.ones(2)], target_ir="fx")
