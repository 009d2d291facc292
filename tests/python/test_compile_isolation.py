"""A compile touches nothing the caller holds, on either road the trace takes (a plain trace, or
the functionalized one a write through a view sends it): the Python state a forward changes is
changed in a copy, so the DFG computes the caller's next call and the caller finds its objects as
it left them; what no copy can take is refused by name; the inputs are traced or refused, never
fixed; an input the forward writes is never written for the caller; the process state a
forward changes is put back; tensors a forward leaves outside the model are plain; and an
attribute the forward never reads is never copied."""

import collections
import copy
import csv
import dataclasses
import functools
import io
import itertools
import random
import re
import threading
import weakref

import numpy
import pytest
import torch

import native_compiler
from differential import Lambda, dfg_outputs
from velmora_torch_ext.isolation.model_copy import ModelCopy


class ThroughAView(torch.nn.Module):
    """``inner`` after a write through a view, which sends the trace the functionalized way."""

    def __init__(self, inner):
        super().__init__()
        self.inner = inner
        self.register_buffer("scratch", torch.zeros(2, 2))

    def forward(self, *args, **kwargs):
        self.scratch[0].add_(1)
        return self.inner(*args, **kwargs)


ROADS = {"plain": lambda model: model, "functionalized": ThroughAView}


class KeepsAHistory(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.history = collections.deque([1.0], maxlen=3)

    def forward(self, x):
        self.history.append(self.history[-1] + 1)
        return x * self.history[-1]


@dataclasses.dataclass(slots=True)
class Counter:
    calls: int = 0


class CountsInASlottedObject(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.counter = Counter()

    def forward(self, x):
        self.counter.calls += 1
        return x * self.counter.calls


class ScalesByAnArray(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.scale = numpy.ones(1)

    def forward(self, x):
        self.scale *= 2
        return x * float(self.scale[0])


class RotatesAnOrderedDict(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.order = collections.OrderedDict(a=1.0, b=2.0, c=3.0)

    def forward(self, x):
        self.order.move_to_end(next(iter(self.order)))
        return x * next(iter(self.order.values()))


class StepsAnIterator(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.steps = iter([1.0, 2.0, 3.0])

    def forward(self, x):
        return x * next(self.steps)


class StepsACount(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.count = itertools.count(1)

    def forward(self, x):
        return x * next(self.count)


class Owner:
    def __init__(self):
        self.calls = 0


class CountsThroughAWeakReference(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.owner = Owner()
        self.counter = weakref.ref(self.owner)

    def forward(self, x):
        self.counter().calls += 1
        return x * self.counter().calls


class Settings:
    """Answers every unknown name with a KeyError, as a dict-backed settings object might."""

    __slots__ = ("calls",)

    def __init__(self):
        self.calls = 0

    def __getattr__(self, name):
        raise KeyError(name)


class CountsInSettings(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.settings = Settings()

    def forward(self, x):
        self.settings.calls += 1
        return x * self.settings.calls


# name: (the model, what of its Python state the caller can read)
STATE = {
    "a deque": (KeepsAHistory, lambda model: list(model.history)),
    "a dataclass with slots": (CountsInASlottedObject, lambda model: model.counter.calls),
    "a numpy array": (ScalesByAnArray, lambda model: model.scale.tolist()),
    "an OrderedDict's order": (RotatesAnOrderedDict, lambda model: list(model.order)),
    "an iterator": (StepsAnIterator, lambda model: list(copy.deepcopy(model.steps))),
    "itertools.count": (StepsACount, lambda model: repr(model.count)),
    "an object reached by a weak reference": (CountsThroughAWeakReference,
                                              lambda model: model.owner.calls),
    "an object whose __getattr__ raises KeyError": (CountsInSettings,
                                                    lambda model: model.settings.calls),
}


@pytest.mark.parametrize("road", list(ROADS))
@pytest.mark.parametrize("name", list(STATE))
def test_state_a_forward_changes_is_the_callers_after_two_compiles(name, road):
    make, state = STATE[name]
    model, fresh, x = make(), make(), torch.tensor([1.0, 2.0])
    before = state(model)
    (got,) = dfg_outputs(ROADS[road](model), [x])  # two compiles, fx and dfg
    assert state(model) == before
    with torch.no_grad():
        first_call = fresh(x)
        torch.testing.assert_close(got, first_call)
        torch.testing.assert_close(model(x), first_call)


def scaled_by_its_attribute(x):
    x.seen["calls"] += 1
    return x * x.scale


@pytest.mark.parametrize("road", list(ROADS))
def test_a_tensor_inputs_python_attributes_reach_the_forward_as_copies(road):
    x = torch.tensor([1.0, 2.0])
    x.scale, x.seen = 3.0, {"calls": 0}
    gm = native_compiler.compile(ROADS[road](Lambda(scaled_by_its_attribute)), [x],
                                 target_ir="fx")
    assert x.seen == {"calls": 0}
    assert torch.equal(gm(torch.tensor([1.0, 2.0])), torch.tensor([3.0, 6.0]))


def items(first, second):
    return first + second


@dataclasses.dataclass(slots=True)
class SlottedPair:
    first: torch.Tensor
    second: torch.Tensor


def a_stream():
    yield 1.0
    yield 2.0


class ReadsAStream(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.stream = a_stream()

    def forward(self, x):
        return x * next(self.stream)


class ReadsRows(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.rows = csv.reader(io.StringIO("1\n2\n"))

    def forward(self, x):
        return x * float(next(self.rows)[0])


class DrawsFromItsGenerator(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.generator = torch.Generator().manual_seed(0)

    def forward(self, x):
        return x + torch.rand(x.shape, generator=self.generator)


class BuildsOnItsFirstCall(torch.nn.Module):
    def forward(self, x):
        if not hasattr(self, "fc"):
            self.fc = torch.nn.Linear(2, 2)
        return self.fc(x)


def unchanged_stream(model):
    assert next(model.inner.stream if hasattr(model, "inner") else model.stream) == 1.0


X = torch.tensor([1.0, 2.0])
# Stands for the text a row does not check (a module's path, a line).
ANY = "\0"
# name: (the model, its inputs, the exception, its message's start, a check afterwards)
REFUSED = {
    "a deque input": (lambda: Lambda(lambda pair: pair[0] + pair[1]),
                      [collections.deque([X, X])], TypeError,
                      "input 0 is a collections.deque holding tensors", None),
    "an input object with slots": (lambda: Lambda(lambda pair: pair.first + pair.second),
                                   [SlottedPair(X, X)], TypeError,
                                   "input 0 is a test_compile_isolation.SlottedPair holding "
                                   "tensors", None),
    "a generator the forward reads": (
        ReadsAStream, [X], RuntimeError,
        f"the forward reads {ANY}stream, which is or holds a generator: tracing runs the "
        "forward on a copy of the model's Python state, and no copy can take the state of a "
        "generator, so the trace would advance the caller's; keep its values in a list, or make "
        "it inside forward", unchanged_stream),
    "an iterator no copy takes": (
        ReadsRows, [X], RuntimeError,
        f"the forward reads {ANY}rows, which is or holds an iterator of type reader: tracing "
        "runs the forward on a copy", None),
    "a generator input": (
        lambda: Lambda(lambda x, stream: x * next(stream)), [X, a_stream()], RuntimeError,
        "input 1 is or holds a generator, whose state no copy can take: the trace would advance "
        "the caller's; pass its values as a list", None),
    "a torch.Generator of the model's": (
        DrawsFromItsGenerator, [X], RuntimeError,
        f"the model draws random numbers from a torch.Generator of its own, at {ANY} in "
        "forward: the trace cannot take a generator as an argument; leave out generator= to "
        "draw from torch's default generator, or pass the random tensor as an input", None),
    "a torch.Generator input": (lambda: Lambda(lambda x, g: x + torch.rand(2, generator=g)),
                                [X, torch.Generator()], RuntimeError,
                                "the model draws random numbers from a torch.Generator of its "
                                f"own, at {ANY}", None),
    "a submodule built on the first call": (
        BuildsOnItsFirstCall, [X], RuntimeError,
        f"the forward builds {ANY}fc (Linear), a module with parameters or buffers, while it is "
        "traced: their initial values would be computed from random numbers inside the graph, "
        "and a compile never keeps what the forward adds to the model; build it in __init__, or "
        "call the model once before compiling", None),
}


def starts_with(message, start):
    """Whether ``message`` starts with ``start``, where ANY stands for any text."""
    return re.match(".*?".join(map(re.escape, start.split(ANY))), message, re.S) is not None


@pytest.mark.parametrize("road", list(ROADS))
@pytest.mark.parametrize("name", list(REFUSED))
def test_what_a_trace_cannot_take_is_refused_in_the_models_words(name, road):
    make, inputs, exception, start, check = REFUSED[name]
    model = ROADS[road](make())
    with pytest.raises(exception) as raised:
        native_compiler.compile(model, inputs, target_ir="dfg")
    assert starts_with(str(raised.value), start), str(raised.value)
    if check is not None:
        check(model)


class ChangesTheProcess(torch.nn.Module):
    def forward(self, x):
        torch.set_default_dtype(torch.float64)
        torch.manual_seed(5)
        return x * torch.rand(1) + random.random() + numpy.random.rand()


def process_state():
    return (torch.get_default_dtype(), torch.initial_seed(), torch.get_rng_state(),
            random.getstate(), numpy.random.get_state()[1].tolist())


@pytest.mark.parametrize("road", list(ROADS))
def test_the_process_state_a_forward_changes_is_put_back(road):
    torch.manual_seed(1)
    before = process_state()
    native_compiler.compile(ROADS[road](ChangesTheProcess()), [X], target_ir="fx")
    after = process_state()
    assert after[:2] == before[:2] and torch.equal(after[2], before[2])
    assert after[3:] == before[3:]


class DoublesItsInput(torch.nn.Module):
    """Doubles its input in place, then waits while the test's thread reads and writes it."""

    def __init__(self, running, go):
        super().__init__()
        self.running, self.go = running, go

    def forward(self, x):
        x.mul_(2)
        self.running.set()
        assert self.go.wait(60)
        return x + 1


@pytest.mark.parametrize("road", list(ROADS))
def test_an_input_the_forward_writes_is_never_written_for_the_caller(road):
    """Another thread meanwhile reads the caller's values and keeps its own write, and a graph
    it then builds on the input still runs backward after the compile (autograd checks that
    nothing wrote the input since)."""
    x, weight = torch.ones(3), torch.ones(3, requires_grad=True)
    running, go = threading.Event(), threading.Event()
    traced, failures = [], []

    def compile_it():
        try:
            traced.append(native_compiler.compile(ROADS[road](DoublesItsInput(running, go)), [x],
                                                  target_ir="fx"))
        except Exception as failure:  # reported in the test's own thread
            failures.append(failure)

    thread = threading.Thread(target=compile_it)
    thread.start()
    try:
        assert running.wait(60)
        seen, version = x.tolist(), x._version
        x[2] = 5.0
        loss = (weight * x).sum()
    finally:
        go.set()
        thread.join(60)
    assert not thread.is_alive() and not failures
    assert seen == [1.0, 1.0, 1.0] and version == 0
    assert x.tolist() == [1.0, 1.0, 5.0]
    loss.backward()
    assert torch.equal(weight.grad, x)
    assert torch.equal(traced[0](torch.ones(3)), torch.full((3,), 3.0))


@functools.lru_cache
def positions(count):
    return torch.arange(count) * 1.0


class AddsCachedPositions(torch.nn.Module):
    def forward(self, x):
        return x + positions(x.shape[0])


ACTIVATIONS = {}


def with_a_stashing_hook():
    model = Lambda(lambda x: x.relu() * 2)
    model.register_forward_hook(lambda module, inputs, output: ACTIVATIONS.update(out=output))
    return model


# name: (the model, the tensor it kept outside itself)
KEPT_OUTSIDE = {
    "a table an lru_cache keeps": (AddsCachedPositions, lambda: positions(2)),
    "an activation a hook puts in a module-level dict": (with_a_stashing_hook,
                                                         lambda: ACTIVATIONS["out"]),
}


@pytest.mark.parametrize("road", list(ROADS))
@pytest.mark.parametrize("name", list(KEPT_OUTSIDE))
def test_tensors_a_forward_keeps_outside_the_model_are_plain(name, road):
    make, kept = KEPT_OUTSIDE[name]
    positions.cache_clear()
    ACTIVATIONS.clear()
    native_compiler.compile(ROADS[road](make()), [X], target_ir="dfg")
    tensor = kept()
    assert not torch._is_functional_tensor(tensor)
    assert torch.equal(copy.deepcopy(tensor), tensor)


class Tally:
    """Counts how often it is copied."""

    copies = 0

    def __reduce_ex__(self, protocol):
        Tally.copies += 1
        return Tally, ()


class HoldsALongList(torch.nn.Module):
    def __init__(self, reads):
        super().__init__()
        self.reads = reads
        self.tallies = [Tally() for _ in range(20_000)]

    def forward(self, x):
        return x * (len(self.tallies) if self.reads else 1)


@pytest.mark.parametrize("reads, copies", [(False, 0), (True, 20_000)],
                         ids=["never read", "read"])
def test_a_long_attribute_is_copied_only_when_the_forward_reads_it(reads, copies):
    model = HoldsALongList(reads)
    Tally.copies = 0
    native_compiler.compile(model, [X], target_ir="fx")
    assert Tally.copies == copies
    assert len(model.tallies) == 20_000 and type(model) is HoldsALongList


STASHED = []
KEPT_IN_A_TUPLE = (
    "the forward keeps 1 tensor(s) it made while traced outside the model (in tuple): they are "
    "the functionalized trace's wrappers, which PyTorch can neither copy nor compute with outside "
    "the trace; keep such tensors as attributes of the model's modules, or make them outside "
    "forward")


def test_a_functional_wrapper_kept_where_it_cannot_be_replaced_is_named():
    STASHED.clear()
    model = Lambda(lambda x: x.relu() * 2)
    model.register_forward_hook(lambda module, inputs, output: STASHED.append((output,)))
    with pytest.warns(UserWarning) as warned:
        native_compiler.compile(ThroughAView(model), [X], target_ir="fx")
    assert [str(warning.message) for warning in warned] == [KEPT_IN_A_TUPLE]


class Shapes(torch.nn.Module):
    """State whose shape a copy must keep: two names for one list, a list holding itself, a
    method bound to the module, an event threads meet at."""

    def __init__(self):
        super().__init__()
        self.first = self.second = [1]
        self.cycle = []
        self.cycle.append(self.cycle)
        self.callback = self.extra_repr
        self.event = threading.Event()


def test_a_copy_keeps_aliases_cycles_and_bound_methods_and_shares_what_threads_meet_at():
    model = Shapes()
    copy_of = ModelCopy(model).model
    assert copy_of.first is copy_of.second and copy_of.first is not model.first
    assert copy_of.cycle[0] is copy_of.cycle and copy_of.cycle is not model.cycle
    assert copy_of.callback.__self__ is copy_of
    assert copy_of.event is model.event
