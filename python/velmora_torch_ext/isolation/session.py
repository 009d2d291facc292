"""One trace session: everything a trace touches outside the model, owned for the trace's length.

A trace runs the caller's model for real, with PyTorch's tracing machinery around it, and that
machinery keeps state of the process: make_fx's decomposition table is a process-wide variable,
torch's mode stacks and grad mode are the thread's, the random generators are the process's.
A session is entered once per trace and owns all of it:

- traces are serialised by one process-wide lock, since two at once would share make_fx's table
  (waiting for it ends with Ctrl-C, in any thread); a process forked meanwhile starts with no
  trace running and the state the tracing thread changed put back;
- torch's state is recorded on entry and put back exactly on every exit (``torch_state``);
- every run of the caller's forward works on a copy of the model's Python state and of the
  inputs' (``model_copy``), so the caller's objects are never written, and what another thread
  writes into them meanwhile stays;
- the caller's tensors and the process state a forward may change are put back after every run
  (``caller_state``), and tensors a run made and left outside the model are left plain
  (``traced_calls``);
- the inputs are taken as tensor objects of their own (``inputs``), in memory of their own once
  a run would write them (``caller_state``);
- in the main thread, signals whose handlers are Python code reach those handlers only while the
  caller's code runs or the trace waits, and are held back while state is recorded or put back
  (``signals``): a handler's exception is raised as itself once everything is back.

So however a trace ends, it leaves torch, the model and the process as it found them."""

import os
import threading

import torch
from torch.fx.experimental import proxy_tensor
from torch.utils import _pytree as pytree

from ..messages import BUILT_IN_FORWARD, NESTED_TRACE
from .caller_state import CallerStateGuard
from .fx_patches import FxPatches
from .inputs import input_names, lent_memory, own_copy, traced_inputs
from .traced_calls import TracedCalls
from .model_copy import ModelCopy
from .model_state import held_slots, held_tensors, put_back, swap_in
from .signals import HeldSignals, exception_chain
from .torch_state import TorchState

_LOCK = threading.Lock()
_owner = None  # the thread whose trace holds the lock
_active = None  # the session holding it
# How long a wait for the lock goes before it looks for an interrupt again.
_LOCK_POLL_SECONDS = 0.05


class TraceSession:
    """The session of a trace of ``model(*args, **kwargs)``, whose runs make the calls of
    ``calls`` as the calls they map to (``traced_calls``). Inside it: ``inputs`` are the
    traced inputs (the tensors among the arguments, each an object of its own), ``given`` the
    caller's tensors they stand for, ``names`` their names, ``held`` the model's tensors as
    ``(name, tensor)``; ``run`` runs the caller's code, and ``call_model`` calls the run's copy of
    the model on traced tensors."""

    def __init__(self, model, args, kwargs, calls):
        self.model, self._args, self._kwargs, self._calls = model, args, kwargs, calls
        self._torch = self._guard = self._copy = None
        self._swapped = []
        self.model_of_last_run = model

    def __enter__(self):
        global _owner, _active
        if _owner == threading.get_ident():
            raise RuntimeError(NESTED_TRACE)
        self._signals = HeldSignals()
        try:
            self._acquire()
        except BaseException:
            self._signals.release()
            raise
        _owner, _active = threading.get_ident(), self
        try:
            self._fx_patches = FxPatches(self.model)
            self._torch = TorchState(self._fx_patches)
            self._take_inputs()
        except BaseException:
            self._end()
            raise
        return self

    def __exit__(self, kind, error, traceback):
        self._end(error)
        cause = self.raised_by_signal(error)
        if cause is not None and cause is not error:
            # The exception cut torch's own cleanup short, which then failed in its turn
            # ("trying to pop from empty mode stack"): the exception is what happened.
            raise cause.with_traceback(cause.__traceback__)

    def raised_by_signal(self, error):
        """The exception of ``error``'s chain that a signal handler or the interrupt watch raised
        into the trace, or a KeyboardInterrupt, if any."""
        raised = self._signals.raised
        return next((e for e in exception_chain(error) if isinstance(e, KeyboardInterrupt)
                     or any(e is r for r in raised)), None)

    def run(self, function, *args):
        """``function(*args)``, a run of the caller's code: signals let through, the caller's
        tensors and the process state put back afterwards, the tensors the run made and left
        outside the model left plain."""
        self._copy, self._swapped = None, []
        made = TracedCalls(self._calls)
        try:
            result = self._guard.run(self._signals.allowing, made.within, function, *args,
                                     torch_state=TorchState(self._fx_patches))
        except BaseException:
            self._put_back_swaps()
            made.leave_plain(escaped=False)
            self._forget_copy()
            raise
        self._put_back_swaps()
        made.leave_plain(escaped=True)
        copy = self._forget_copy()
        if copy is not None:
            _refuse_added_modules(copy)
        return result

    def call_model(self, tensors):
        """The run's copy of the model called on the arguments with ``tensors`` in the places of
        the input tensors, which get copies of the Python attributes of the caller's; the
        arguments' other objects are copies too."""
        copy = self._run_copy()
        filled = list(self._leaves)
        for position in self._object_positions:
            filled[position] = copy.copy(filled[position], self._leaf_names[position])
        for position, tensor, given in zip(self._tensor_positions, tensors, self.given):
            self.give_attributes(given, tensor)
            filled[position] = tensor
        args, kwargs = pytree.tree_unflatten(filled, self._spec)
        return copy.model(*args, **kwargs)

    def swap_in(self, originals, replacements):
        """Has the run's copy of the model hold ``replacements`` wherever it holds ``originals``,
        for this run. A module the copy shares with the caller (a TorchScript module) gets its
        own tensors back when the run ends."""
        self._swapped += swap_in(self._run_copy().model, originals, replacements)

    def give_attributes(self, original, tensor):
        """Gives ``tensor``, which stands for ``original`` in the run, copies of the Python
        attributes the caller had set on ``original`` when the trace began."""
        attributes = self._attributes.get(id(original))
        if tensor is not original and attributes:
            vars(tensor).update(self._run_copy().copy(attributes, "a tensor's attributes"))

    def _put_back_swaps(self):
        swapped, self._swapped = self._swapped, []
        put_back(swapped)

    def _forget_copy(self):
        copy, self._copy = self._copy, None
        if copy is not None:
            self.model_of_last_run = copy.model
        return copy

    def _run_copy(self):
        if self._copy is None:
            self._copy = ModelCopy(self.model, self.given + [t for _, t in self.held])
        return self._copy

    def _acquire(self):
        """Takes the trace lock, waiting with signals let through and the interrupt watch
        asked."""
        while not _LOCK.acquire(timeout=_LOCK_POLL_SECONDS):
            self._signals.allowing(self._signals.check)

    def _take_inputs(self):
        leaves, self._spec = pytree.tree_flatten((self._args, self._kwargs))
        self._leaves = leaves
        self._tensor_positions = [i for i, leaf in enumerate(leaves)
                                  if isinstance(leaf, torch.Tensor)]
        self._object_positions = [i for i, leaf in enumerate(leaves)
                                  if not isinstance(leaf, torch.Tensor)]
        self._leaf_names = _leaf_labels(self._args, self._kwargs, leaves)
        self.given = [leaves[i] for i in self._tensor_positions]
        self.names = input_names(self._args, self._kwargs)
        self.held = held_tensors(self.model)
        self.inputs = traced_inputs(self.given, self.held)
        self._attributes = {id(t): dict(vars(t)) for t in self.given + [t for _, t in self.held]
                            if vars(t)}
        self._guard = self._new_guard()

    def own_input(self, position):
        """Gives the input at ``position`` memory of its own, for the runs from now on (a run was
        about to write the caller's)."""
        self.inputs[position] = own_copy(self.given[position])
        self._guard = self._new_guard()

    def _new_guard(self):
        check = self._signals.check if threading.current_thread() is not \
            threading.main_thread() else None
        return CallerStateGuard(self._args, self._kwargs, self.held,
                                list(zip(self.names, self.inputs)) + self.held, check,
                                lent_memory(self.inputs, self.given))

    def _end(self, error=None):
        global _owner, _active
        try:
            if self._torch is not None:
                self._torch.restore(error)
            # make_fx leaves its proxy on the tensors it saw written: the caller's tensors get
            # their own attributes back from the guard, but a lazy module's parameters were
            # made in the run.
            for _, _, tensor in held_slots(self.model):
                vars(tensor).pop(proxy_tensor.proxy_slot, None)
        finally:
            _owner = _active = None
            _LOCK.release()
            self._signals.release()

    def abandon(self):
        """Puts back what a trace of another thread changed in the whole process, in a child
        forked while it ran: that thread does not run there."""
        if self._torch is not None:
            self._torch.restore_process_wide()
        if self._guard is not None:
            self._guard.put_back()
        self._signals.give_back_handlers()


def _refuse_added_modules(copy):
    """Refuses a run whose forward added a module holding parameters or buffers to the model:
    their initial values were computed in the run, and the caller's model never gets it."""
    for name, module in copy.added_modules():
        if any(True for _ in module.parameters()) or any(True for _ in module.buffers()):
            raise RuntimeError(BUILT_IN_FORWARD.format(name=name,
                                                       type=type(module).__name__))


def _leaf_labels(args, kwargs, leaves):
    """For each flattened leaf, the input it belongs to ("input 0", "input 'mask'")."""
    labels = []
    for label, value in [(f"input {i}", v) for i, v in enumerate(args)] + \
            [(f"input {key!r}", v) for key, v in kwargs.items()]:
        labels += [label] * len(pytree.tree_flatten(value)[0])
    return labels if len(labels) == len(leaves) else ["an input"] * len(leaves)


def _after_fork_in_child():
    """A child forked while another thread traced starts with no trace running."""
    global _LOCK, _owner, _active
    if _owner is None or _owner == threading.get_ident():
        return  # no trace, or the forking thread's own, which goes on in the child
    if _active is not None:
        _active.abandon()
    _LOCK, _owner, _active = threading.Lock(), None, None


os.register_at_fork(after_in_child=_after_fork_in_child)
