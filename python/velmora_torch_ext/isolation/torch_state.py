"""The state of torch itself that a trace changes, recorded before it and put back after it.

make_fx, functionalize and the tracer's own modes change torch's thread's state as they go and
undo each change when their block ends. An interrupt can split such a pair: PyTorch's
``_pop_mode_temporarily`` pops a mode and pushes it back in two steps, so a KeyboardInterrupt
between them leaves the mode stack one short, after which every torch operation of the thread
fails ("trying to pop from empty mode stack"); one elsewhere leaves a tracer's mode on the stack,
make_fx's decomposition table in place (a process-wide variable), grad mode off, a functorch
layer open, or torch.fx's patches in place (``fx_patches``). So the whole of that state is
recorded when a trace starts and put back exactly when it ends, however it ends.

An interrupt can also leave such a pop suspended: raised as ``_pop_mode_temporarily``'s context
manager enters or exits, it leaves the generator waiting in its ``try``, and whenever that
generator is collected afterwards (with the traceback that holds it), its ``finally`` pushes the
mode back onto whatever stack the thread has then. Putting the state back first closes every such
generator the exception's frames hold."""

import contextlib

import torch
from torch.fx.experimental import proxy_tensor, symbolic_shapes
from torch.overrides import _TorchFunctionStackMode
from torch.overrides import _pop_mode_temporarily as _pop_function_mode_temporarily
from torch.utils._python_dispatch import _TorchDispatchStackMode
from torch.utils._python_dispatch import _pop_mode_temporarily as _pop_dispatch_mode_temporarily

from .signals import exception_chain

_C = torch._C
_functorch = torch._C._functorch


class TorchState:
    """Torch's mode stacks, make_fx's process-wide tables, grad mode, the autocast cache flag and
    the functorch layers of this thread, as they are now, and the places torch.fx's tracer
    patches (``fx_patches``, an ``FxPatches``)."""

    def __init__(self, fx_patches):
        self._fx_patches = fx_patches
        self._function_modes = [_C._get_function_stack_at(i)
                                for i in range(_C._len_torch_function_stack())]
        self._dispatch_modes = [_C._get_dispatch_stack_at(i)
                                for i in range(_C._len_torch_dispatch_stack())]
        self._decompositions = proxy_tensor.CURRENT_DECOMPOSITION_TABLE
        self._sym_mode = symbolic_shapes.SYM_FUNCTION_MODE
        self._grad_enabled = torch.is_grad_enabled()
        self._autocast_cache = torch.is_autocast_cache_enabled()
        self._functorch_level = _functorch_level()

    def restore(self, error=None):
        """Puts everything back as recorded, after closing the mode pops that ``error``, the
        exception ending the trace, left suspended."""
        _close_suspended_mode_pops(error)
        while _functorch_level() is not None and (
                self._functorch_level is None or _functorch_level() > self._functorch_level):
            _functorch._func_decrement_nesting()
        _put_back_stack(self._function_modes, _C._len_torch_function_stack,
                        _C._pop_torch_function_stack, _C._push_on_torch_function_stack,
                        _C._set_torch_function_mode, _TorchFunctionStackMode)
        _put_back_stack(self._dispatch_modes, _C._len_torch_dispatch_stack,
                        _C._pop_torch_dispatch_stack, _C._push_on_torch_dispatch_stack,
                        _C._set_torch_dispatch_mode, _TorchDispatchStackMode)
        self.restore_process_wide()
        torch.set_grad_enabled(self._grad_enabled)
        torch.set_autocast_cache_enabled(self._autocast_cache)

    def restore_process_wide(self):
        """Puts back only what the whole process shares: torch.fx's patches and make_fx's
        tables (in a child forked while another thread traced, whose own thread state is its
        own)."""
        self._fx_patches.restore()
        proxy_tensor.CURRENT_DECOMPOSITION_TABLE = self._decompositions
        symbolic_shapes.SYM_FUNCTION_MODE = self._sym_mode


# The code of the generators behind torch's two mode pops.
_MODE_POPS = (_pop_function_mode_temporarily.__wrapped__.__code__,
              _pop_dispatch_mode_temporarily.__wrapped__.__code__)


def _close_suspended_mode_pops(error):
    """Closes each mode pop that a frame of ``error``'s tracebacks holds suspended."""
    for error in exception_chain(error):
        frame = error.__traceback__
        while frame is not None:
            for value in frame.tb_frame.f_locals.values():
                # One interrupted while it was made holds no generator yet.
                generator = getattr(value, "gen", None) \
                    if isinstance(value, contextlib._GeneratorContextManager) else None
                if generator is not None and generator.gi_code in _MODE_POPS and \
                        generator.gi_frame is not None and not generator.gi_running:
                    generator.close()
            frame = frame.tb_next


def _functorch_level():
    return _functorch.current_level() if _functorch.are_transforms_active() else None


def _put_back_stack(modes, length, pop, push, set_mode, stack_mode):
    while length():
        pop()
    for mode in modes:
        push(mode)
    # Torch runs a non-empty stack through one dispatching mode, and none when it is empty; an
    # interrupt can leave that mode set over an empty stack, so it is set again either way.
    set_mode(stack_mode() if modes else None)
