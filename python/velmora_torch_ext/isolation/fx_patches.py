"""The patches torch.fx's tracer lays over Python objects while it traces, taken off again when
an interrupt leaves them in place.

While make_fx traces, torch.fx's tracer replaces ``torch.nn.Module.__getattr__`` and
``__call__`` by wrappers that answer with the trace's proxies, and wraps ``math``'s functions
and those registered with ``torch.fx.wrap`` in the namespaces the traced code sees (the modules'
``forward`` globals); each goes back when the tracer's block ends. An interrupt can end the
block between a patch and the step that undoes it, after which every module of the process
answers attribute reads with a dead trace's proxies. So the places the tracer may patch are
noted before a trace, and a wrapper of the tracer's left in one of them afterwards gives way to
what was there."""

import math
import types

import torch
from torch.fx import _symbolic_trace
from torch.fx.experimental import proxy_tensor

from .model_state import modules_of

_MISSING = object()
# The attribute the tracer marks its wrappers with (private to its patcher class).
_WRAPPER_MARK = "_Patcher__fx_already_patched"
_MODULE_METHODS = ("__getattr__", "__call__")


class FxPatches:
    """The places the tracer may patch while tracing ``model``, with what they hold now."""

    def __init__(self, model):
        self._methods = [(cls, name, vars(cls).get(name, _MISSING))
                         for cls, name in [(torch.nn.Module, name) for name in _MODULE_METHODS]
                         + list(_symbolic_trace._wrapped_methods_to_patch)]
        namespaces = {id(vars(math)): vars(math), id(vars(proxy_tensor)): vars(proxy_tensor)}
        for module in modules_of(model):
            scope = getattr(getattr(module, "forward", None), "__globals__", None)
            if isinstance(scope, dict):
                namespaces.setdefault(id(scope), scope)
        for scope, _ in _symbolic_trace._wrapped_fns_to_patch:
            namespaces.setdefault(id(scope), scope)
        self._namespaces = [(scope, dict(scope)) for scope in namespaces.values()]
        self._tracing = _symbolic_trace._is_fx_tracing_flag

    def restore(self):
        """Takes off every wrapper of the tracer that was not where it is when noted."""
        for cls, name, value in self._methods:
            current = vars(cls).get(name)
            if _is_wrapper(current) and current is not value:
                if value is _MISSING:
                    delattr(cls, name)
                else:
                    setattr(cls, name, value)
        for scope, saved in self._namespaces:
            for name in [name for name, value in scope.items()
                         if _is_wrapper(value) and saved.get(name, _MISSING) is not value]:
                if name in saved:
                    scope[name] = saved[name]
                else:
                    del scope[name]  # a built-in the tracer shadowed
        _symbolic_trace._is_fx_tracing_flag = self._tracing


def _is_wrapper(value):
    return isinstance(value, types.FunctionType) and _WRAPPER_MARK in vars(value)
