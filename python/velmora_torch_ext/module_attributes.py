"""The Python attributes of a model's modules, put back as the caller left them.

A forward may change its module's own Python state: a first-call flag (an ActNorm's
``initialized``), a step counter, a cache of the tensors it computed (``self.cache[n] = ...``),
a hook it registers. Tracing runs the forward twice on the functionalized road, and each run must
trace the call the caller would make next, not the one after it; the caller, too, must find its
model as it was, holding no tensor the tracer made. So every attribute of every module is put
back after each run: the object it held, and the contents of the lists, dicts and sets (and the
attributes of the plain Python objects) reachable from it, which the forward may change in place.

The parameter and buffer tables are the caller-state guard's (a TorchScript module's are no
dicts). A lazy module whose parameters are not yet materialized gets only its tensor attributes
back: the first run materializes it, as any first call would, and that stays."""

import dataclasses
import types

import torch

_MISSING = object()

# How deep the contents of an attribute are followed, and how many containers are kept in all:
# beyond either, what a forward changes there stays changed.
_DEPTH = 8
_CONTAINERS = 100_000
_TABLES = frozenset(["_parameters", "_buffers"])
# Values that hold nothing to put back, skipped quickly in long lists.
_ATOMS = frozenset([int, float, bool, str, bytes, type(None)])
# Values whose own attributes are not the model's state.
_OPAQUE = (torch.Tensor, torch.nn.Module, type, types.FunctionType, types.BuiltinFunctionType,
           types.MethodType, types.ModuleType)


class ModuleAttributes:
    """The attributes of ``modules`` and what they hold, as they are now."""

    def __init__(self, modules):
        self._attributes = []  # (a module's attributes, the saved copy, whether all go back)
        self._contents = {}  # id of a container -> (the container, its saved contents)
        for module in modules:
            attributes = vars(module)
            lazy = (isinstance(module, torch.nn.modules.lazy.LazyModuleMixin)
                    and module.has_uninitialized_params())
            saved = {name: value for name, value in attributes.items() if name not in _TABLES}
            self._attributes.append((attributes, saved, not lazy))
            if not lazy:
                for value in saved.values():
                    self._keep_contents(value, 0)

    def restore(self):
        """Puts every attribute and every kept container back."""
        for attributes, saved, whole in self._attributes:
            _put_back_attributes(attributes, saved, whole)
        for container, contents in self._contents.values():
            _put_back_contents(container, contents)

    def _keep_contents(self, value, depth):
        if depth >= _DEPTH or len(self._contents) >= _CONTAINERS or id(value) in self._contents:
            return
        if isinstance(value, dict):
            contents = dict(value)
            children = contents.values()
        elif isinstance(value, (list, set)):
            contents = type(value).copy(value)
            children = contents
        elif isinstance(value, (tuple, frozenset)):
            contents, children = None, value  # fixed itself, but may hold what changes
        elif _is_plain_object(value):
            contents = dict(vars(value))
            children = contents.values()
        else:
            return
        if contents is not None:
            self._contents[id(value)] = (value, contents)
        for child in children:
            if type(child) not in _ATOMS:
                self._keep_contents(child, depth + 1)


def _is_plain_object(value):
    return (not isinstance(value, _OPAQUE) and hasattr(value, "__dict__")
            and isinstance(vars(value), dict)
            and (dataclasses.is_dataclass(value) or type(value).__module__ != "builtins"))


def _put_back_attributes(attributes, saved, whole):
    current = {name: value for name, value in attributes.items() if name not in _TABLES}
    for name in current.keys() - saved.keys():
        if whole or isinstance(current[name], torch.Tensor):
            del attributes[name]
    for name, value in saved.items():
        if current.get(name, _MISSING) is not value and (
                whole or isinstance(value, torch.Tensor)):
            attributes[name] = value


def _put_back_contents(container, contents):
    if isinstance(container, dict) or _is_plain_object(container):
        table = container if isinstance(container, dict) else vars(container)
        if table.keys() == contents.keys() and all(
                table[name] is value for name, value in contents.items()):
            return
        table.clear()
        table.update(contents)
    elif isinstance(container, list):
        if len(container) != len(contents) or any(
                a is not b for a, b in zip(container, contents)):
            container[:] = contents
    elif {id(item) for item in container} != {id(item) for item in contents}:
        container.clear()
        container.update(contents)

