"""One trace session: everything a trace touches outside the model, owned for the trace's length.

A trace runs the caller's model for real, with PyTorch's tracing machinery around it, and that
machinery keeps state of the process: make_fx's decomposition table is a process-wide variable,
torch's mode stacks and grad mode are the thread's, the CPU random generator is the process's.
A session is entered once per trace and owns all of it:

- traces are serialised by one process-wide lock, since two at once would share make_fx's
  table (waiting for it releases the interpreter lock, and Ctrl-C ends the wait);
- torch's state is recorded on entry and put back exactly on every exit (``torch_state``);
- the caller's objects, the modules' Python attributes and the random generator are put back
  after every run of the caller's code (``caller_state``), so each run starts from the state the
  caller left and the caller finds it so;
- the inputs are taken as tensor objects of their own (``inputs``);
- in the main thread, Ctrl-C ends the trace only where it runs the caller's code or waits, and
  is held back while state is recorded or put back (``interrupts``): a KeyboardInterrupt is
  raised as itself once everything is back.

So however a trace ends, it leaves torch, the model and the process as it found them."""

import threading

import torch
from torch.fx.experimental import proxy_tensor
from torch.utils import _pytree as pytree

from .caller_state import CallerStateGuard
from .fx_patches import FxPatches
from .inputs import input_names, traced_inputs
from .interrupts import HeldInterrupts, exception_chain
from .messages import NESTED_TRACE
from .model_state import held_slots, held_tensors
from .shared_memory import OutsideTensors
from .torch_state import TorchState

_LOCK = threading.Lock()
_owner = None  # the thread whose trace holds the lock


class TraceSession:
    """The session of a trace of ``model(*args, **kwargs)``. Inside it: ``inputs`` are the
    traced inputs (the tensors among the arguments, each an object of its own), ``names`` their
    names, ``held`` the model's tensors as ``(name, tensor)``, ``outside`` what the trace takes
    from outside by name and memory; ``run`` runs the caller's code."""

    def __init__(self, model, args, kwargs):
        self.model, self._args, self._kwargs = model, args, kwargs

    def __enter__(self):
        global _owner
        if _owner == threading.get_ident():
            raise RuntimeError(NESTED_TRACE)
        self._interrupts = HeldInterrupts()
        try:
            self._interrupts.allowing(_LOCK.acquire)
        except BaseException:
            self._interrupts.release()
            raise
        _owner = threading.get_ident()
        self._torch = None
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
        interrupt = next((e for e in exception_chain(error) if isinstance(e, KeyboardInterrupt)),
                         None)
        if interrupt is not None and interrupt is not error:
            # The interrupt cut torch's own cleanup short, which then failed in its turn
            # ("trying to pop from empty mode stack"): the interrupt is what happened.
            raise interrupt.with_traceback(interrupt.__traceback__)

    def run(self, function, *args):
        """``function(*args)``, a run of the caller's code: Ctrl-C let through, and the caller's
        objects put back afterwards."""
        return self._guard.run(self._interrupts.allowing, function, *args,
                               torch_state=TorchState(self._fx_patches))

    def _take_inputs(self):
        leaves = pytree.tree_flatten((self._args, self._kwargs))[0]
        given = [leaf for leaf in leaves if isinstance(leaf, torch.Tensor)]
        self.names = input_names(self._args, self._kwargs)
        self.held = held_tensors(self.model)
        self.outside = OutsideTensors(self.names, given, self.held)
        self.inputs = traced_inputs(given, self.held)
        self._guard = CallerStateGuard(self.model, self._args, self._kwargs,
                                       list(zip(self.names, self.inputs)) + self.held)

    def _end(self, error=None):
        global _owner
        try:
            if self._torch is not None:
                self._torch.restore(error)
            # make_fx leaves its proxy on the tensors it saw written: the caller's tensors get
            # their own attributes back from the guard, but a lazy module's parameters were
            # made in the run.
            for _, _, tensor in held_slots(self.model):
                vars(tensor).pop(proxy_tensor.proxy_slot, None)
        finally:
            _owner = None
            _LOCK.release()
            self._interrupts.release()
