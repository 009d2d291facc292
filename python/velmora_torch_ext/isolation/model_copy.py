"""The copy of a model's Python state that one run of its forward works on.

A trace runs the caller's forward for real, and a forward may change the Python state its
modules keep: a first-call flag, a step counter, a cache in a dict, a deque or an OrderedDict, a
numpy array, an iterator it advances, a hook or a submodule it adds. The caller must find that
state as it left it, and each run must trace the call the caller would make next, not the one
after it. Putting back what a run changed would have to read every object back, and would undo
what another thread wrote meanwhile; so each run works on a copy instead, and the caller's
objects are never written. Every module is a new object of its class holding copies of its
attributes, and whatever those hold is copied in turn, as ``copy.deepcopy`` would, except that

- tensors are not copied: the trace reads the model's own, whose memory, layout and Python
  attributes ``caller_state`` guards;
- a module reached anywhere is its copy, with the parameter and buffer tables holding the same
  tensors, and a weak reference refers to its referent's copy;
- a TorchScript module, whose state lives in its C++ object, and a lazy module not materialized
  yet, which its first run materializes as any first call would, are not copied;
- what threads meet at (a lock, an event, a queue) and an object that refuses copying (a file)
  are shared, as are objects nested deeper than ``_DEPTH``.

Objects are read the way Python's own machinery reads them: special methods are looked up on the
type and an object's fields through their descriptors, so a class whose ``__getattr__`` raises
for every name is copied like any other.

An attribute whose copy would take more than ``_EAGER_ITEMS`` items, or that holds what cannot be
copied at all, is copied only when the forward first reads it: the module's copy is then of a
subclass made for the run that copies such attributes on first read. An attribute the forward
never reads costs nothing, and a generator or another iterator whose state no copy can take, which
the forward would otherwise advance for the caller, is refused when read, naming the attribute (a
file is shared: what a forward writes there is its output)."""

import collections
import copyreg
import io
import queue
import sys
import threading
import types
import weakref

import torch

from ..messages import UNCOPYABLE_ATTRIBUTE, UNCOPYABLE_INPUT
from .fields import instance_dict, slot_values, type_attribute

_MISSING = object()
# Values that are their own copy: immutable, or torch's singletons.
_ATOMS = frozenset([int, float, bool, complex, str, bytes, type(None), range, slice,
                    type(Ellipsis), type(NotImplemented), torch.dtype, torch.device,
                    torch.layout, torch.memory_format, torch.Size, torch.finfo, torch.iinfo])
# Values shared rather than copied: code, classes and namespaces, the model's tensors, and what
# threads share to meet (a copy of an event would never be set).
_SHARED = (type, types.FunctionType, types.ModuleType, types.CodeType, property,
           staticmethod, classmethod, torch.Tensor, torch.Generator, torch.fx.Graph,
           torch._C.ScriptFunction, torch._C.ScriptModule, torch.jit.ScriptModule,
           type(threading.Lock()), type(threading.RLock()), threading.Condition,
           threading.Event, threading.Semaphore, threading.Barrier, threading.Thread,
           queue.Queue, queue.SimpleQueue)
# State that no copy can take.
_UNCOPYABLE = (types.GeneratorType, types.CoroutineType, types.AsyncGeneratorType)
# How deep containers are followed, and how many items an attribute's copy may take before it is
# left to its first read.
_DEPTH = 64
_EAGER_ITEMS = 10_000
# What an object copied by its own __deepcopy__ (a numpy array) counts as: an item per 4 KiB.
_ITEM_BYTES = 4096


class _OverBudget(Exception):
    """An attribute's copy would take more than its share of items."""


class _Uncopyable(Exception):
    """What cannot be copied, with the keys that lead to it from where the copy started."""

    def __init__(self, kind):
        super().__init__(kind)
        self.kind, self.keys = kind, []


class ModelCopy:
    """A copy, for one run, of ``model`` and of whatever Python objects the run's forward is
    given; ``model`` is the copy to call (a model that is no module is itself).
    ``known_tensors`` are tensors a class's own ``__deepcopy__`` must not copy either."""

    def __init__(self, model, known_tensors=()):
        self._memo = {id(tensor): tensor for tensor in known_tensors}
        self._keep = [model]  # every original whose id the memo holds stays alive
        self._journal = []  # ids added to the memo, in order, to take back an aborted copy
        self._budget = None  # items the current eager copy may still take
        self._deferred = {}  # id of a module's copy -> {attribute: the caller's value}
        self._originals = {}  # id of a module's copy -> the caller's module
        self._subclasses = {}  # a module class -> its subclass that copies on first read
        self.model = self._copy(model, 0) if isinstance(model, torch.nn.Module) else model

    def copy(self, value, name):
        """A copy of ``value``, an input's Python object called ``name`` in a refusal."""
        try:
            return self._copy(value, 0)
        except _Uncopyable as error:
            raise RuntimeError(UNCOPYABLE_INPUT.format(
                name=name + _keys_text(error.keys), kind=error.kind)) from None

    def added_modules(self):
        """``(qualified name, module)`` of the modules in the copy's tree that the run made
        rather than copied (a submodule the forward built)."""
        if not isinstance(self.model, torch.nn.Module):
            return []
        originals = {id(module) for module in self._keep[0].modules()}
        return [(name, module) for name, module in self.model.named_modules()
                if id(module) not in self._originals and id(module) not in originals]

    def _remember(self, original, copy):
        self._memo[id(original)] = copy
        self._keep.append(original)
        self._journal.append(id(original))

    def _spend(self, items):
        if self._budget is not None:
            self._budget -= items
            if self._budget < 0:
                raise _OverBudget

    def _copy(self, value, depth):
        kind = type(value)
        if kind in _ATOMS or isinstance(value, _SHARED):
            return value
        copied = self._memo.get(id(value), _MISSING)
        if copied is not _MISSING:
            return copied
        if depth > _DEPTH:
            return value
        copier = _COPIERS.get(kind)
        if copier is not None:
            return copier(self, value, depth + 1)
        if isinstance(value, _UNCOPYABLE):
            raise _Uncopyable(_kind_name(kind))
        if isinstance(value, torch.nn.Module):
            return self._copy_module(value, depth + 1)
        return self._copy_object(value, depth + 1)

    def _items(self, values, depth):
        """Copies of ``values`` (a sized iterable), in order; a failure names the item's
        position."""
        self._spend(len(values))
        if _ATOMS.issuperset(map(type, values)):
            return list(values)
        copies = []
        for position, value in enumerate(values):
            try:
                copies.append(self._copy(value, depth))
            except _Uncopyable as error:
                error.keys.insert(0, position)
                raise
        return copies

    def _fill_mapping(self, original, copy, depth):
        self._spend(len(original))
        for key, value in original.items():
            try:
                copy[self._copy(key, depth)] = self._copy(value, depth)
            except _Uncopyable as error:
                error.keys.insert(0, key)
                raise
        return copy

    def _copy_list(self, value, depth):
        copy = []
        self._remember(value, copy)
        copy.extend(self._items(value, depth))
        return copy

    def _copy_tuple(self, value, depth):
        items = self._items(value, depth)
        if all(item is original for item, original in zip(items, value)):
            return value
        copied = self._memo.get(id(value), _MISSING)  # a cycle through a mutable item
        return copied if copied is not _MISSING else tuple(items)

    def _copy_dict(self, value, depth):
        copy = type(value)()
        self._remember(value, copy)
        return self._fill_mapping(value, copy, depth)

    def _copy_defaultdict(self, value, depth):
        copy = collections.defaultdict(value.default_factory)
        self._remember(value, copy)
        return self._fill_mapping(value, copy, depth)

    def _copy_set(self, value, depth):
        copy = type(value)(self._items(value, depth))
        self._remember(value, copy)
        return copy

    def _copy_deque(self, value, depth):
        copy = collections.deque(maxlen=value.maxlen)
        self._remember(value, copy)
        copy.extend(self._items(value, depth))
        return copy

    def _copy_bytearray(self, value, depth):
        self._spend(len(value) // 64)
        copy = bytearray(value)
        self._remember(value, copy)
        return copy

    def _copy_method(self, value, depth):
        owner = self._copy(value.__self__, depth)
        return value if owner is value.__self__ else types.MethodType(value.__func__, owner)

    def _copy_builtin_method(self, value, depth):
        owner = getattr(value, "__self__", None)
        if owner is None or isinstance(owner, types.ModuleType):
            return value  # a function, not a method bound to state
        copied = self._copy(owner, depth)
        return value if copied is owner else getattr(copied, value.__name__)

    def _copy_weak_reference(self, value, depth):
        # A reference to the referent's copy, which the copy's memo keeps alive for the run.
        referent = value()
        copied = referent if referent is None else self._copy(referent, depth)
        return value if copied is referent else weakref.ref(copied)

    def _copy_module(self, module, depth):
        if isinstance(module, torch.nn.modules.lazy.LazyModuleMixin) and \
                module.has_uninitialized_params():
            self._remember(module, module)
            return module
        try:
            copy = object.__new__(type(module))
        except TypeError:
            self._remember(module, module)
            return module
        self._remember(module, copy)
        self._keep.append(copy)  # its id stays its own, even if an aborted copy drops it
        self._originals[id(copy)] = module
        attributes, deferred = {}, {}
        for name, value in instance_dict(module).items():
            if name in ("_parameters", "_buffers"):
                attributes[name] = type(value)(value)
            elif name == "_modules":
                attributes[name] = type(value)(
                    (child_name, None if child is None else self._copy(child, depth))
                    for child_name, child in value.items())
            else:
                copied = self._eager_copy(value, depth)
                if copied is _MISSING:
                    deferred[name] = value
                else:
                    attributes[name] = copied
        if deferred:
            subclass = self._subclass_copying_on_read(type(module))
            if subclass is None:
                attributes.update((name, self._copy_whole(value, depth))
                                  for name, value in deferred.items())
            else:
                object.__setattr__(copy, "__class__", subclass)
                self._deferred[id(copy)] = deferred
        instance_dict(copy).update(attributes)
        self._copy_slots(module, copy, depth)
        return copy

    def _eager_copy(self, value, depth):
        """A copy of an attribute's value, or ``_MISSING`` where its copy is left to its first
        read: it would take too many items, or cannot be made."""
        mark, outer, self._budget = len(self._journal), self._budget, _EAGER_ITEMS
        try:
            return self._copy(value, depth)
        except (_OverBudget, _Uncopyable):
            self._forget_since(mark)
            return _MISSING
        finally:
            self._budget = outer

    def _copy_whole(self, value, depth):
        """A copy without a bound on its items; what cannot be copied is shared."""
        try:
            return self._copy(value, depth)
        except _Uncopyable:
            return value

    def _forget_since(self, mark):
        for key in self._journal[mark:]:
            self._memo.pop(key, None)
        del self._journal[mark:]

    def _subclass_copying_on_read(self, cls):
        """``cls`` with its attributes left to their first read copied then, made for this copy;
        None for a class whose subclassing could run the caller's code (a metaclass of its own,
        an ``__init_subclass__``)."""
        if cls in self._subclasses:
            return self._subclasses[cls]
        subclass = None
        if type(cls) is type and not any("__init_subclass__" in vars(base)
                                         for base in cls.__mro__[:-1]):
            subclass = _copying_on_read(cls, self)
        self._subclasses[cls] = subclass
        return subclass

    def copy_on_read(self, module, name):
        """The copy of ``module``'s attribute ``name`` left to its first read, made now and kept
        in the module's copy; ``_MISSING`` where there is none."""
        deferred = self._deferred.get(id(module))
        if deferred is None or name not in deferred:
            return _MISSING
        value = deferred.pop(name)
        try:
            copied = self._copy(value, 0)
        except _Uncopyable as error:
            deferred[name] = value
            raise RuntimeError(UNCOPYABLE_ATTRIBUTE.format(
                name=self._qualified(module, name) + _keys_text(error.keys),
                kind=error.kind)) from None
        instance_dict(module)[name] = copied
        return copied

    def forget_deferred(self, module, name):
        """Forgets ``module``'s attribute ``name`` left to its first read; whether there was
        one."""
        deferred = self._deferred.get(id(module))
        return deferred is not None and deferred.pop(name, _MISSING) is not _MISSING

    def _qualified(self, module, name):
        original = self._originals.get(id(module))
        if isinstance(self._keep[0], torch.nn.Module):
            for prefix, candidate in self._keep[0].named_modules():
                if candidate is original:
                    return f"{prefix}.{name}" if prefix else name
        return name

    def _copy_slots(self, original, copy, depth):
        for descriptor, value in slot_values(original):
            descriptor.__set__(copy, self._copy(value, depth))

    def _copy_object(self, value, depth):
        """An object of any other class, copied by its own ``__deepcopy__``, by its reduction,
        or field by field; shared where the copy fails."""
        cls = type(value)
        mark = len(self._journal)
        try:
            deep_copy = type_attribute(cls, "__deepcopy__")
            if deep_copy is not None:
                self._spend(1 + sys.getsizeof(value) // _ITEM_BYTES)
                copy = deep_copy(value, self._memo)
                self._remember(value, copy)
                return copy
            if _is_plain(cls):
                return self._copy_fields(value, cls, depth)
            reductor = copyreg.dispatch_table.get(cls)
            reduced = reductor(value) if reductor is not None else \
                type_attribute(cls, "__reduce_ex__")(value, 4)
            if isinstance(reduced, str):
                return value  # a global, copied by name
            return self._rebuilt(value, reduced, depth)
        except (_OverBudget, _Uncopyable):
            raise
        except Exception:  # an object that refuses copying is shared, but for an iterator
            self._forget_since(mark)
            if type_attribute(cls, "__next__") is not None and not isinstance(value, io.IOBase):
                raise _Uncopyable(f"an iterator of type {cls.__qualname__}") from None
            self._remember(value, value)
            return value

    def _copy_fields(self, value, cls, depth):
        self._spend(1)
        copy = object.__new__(cls) if cls.__new__ is object.__new__ else cls.__new__(cls)
        self._remember(value, copy)
        fields = instance_dict(value)
        if fields is not None:
            instance_dict(copy).update(self._fill_mapping(fields, {}, depth))
        self._copy_slots(value, copy, depth)
        return copy

    def _rebuilt(self, value, reduced, depth):
        """``value`` rebuilt from its reduction ``(callable, args, state, list items, dict
        items, state setter)``, each part copied."""
        self._spend(1)
        build, arguments, state, list_items, dict_items, set_state = \
            (tuple(reduced) + (None,) * 6)[:6]
        copy = build(*self._items(list(arguments or ()), depth))
        self._remember(value, copy)
        if state is not None:
            state = self._copy(state, depth)
            if set_state is not None:
                set_state(copy, state)
            elif type_attribute(type(copy), "__setstate__") is not None:
                type(copy).__setstate__(copy, state)
            else:
                fields, slots = state if isinstance(state, tuple) and len(state) == 2 \
                    else (state, None)
                if fields:
                    instance_dict(copy).update(fields)
                for name, field in (slots or {}).items():
                    setattr(copy, name, field)
        if list_items is not None:
            for item in list_items:
                copy.append(self._copy(item, depth))
        if dict_items is not None:
            for key, item in dict_items:
                copy[self._copy(key, depth)] = self._copy(item, depth)
        return copy


_COPIERS = {
    list: ModelCopy._copy_list,
    tuple: ModelCopy._copy_tuple,
    dict: ModelCopy._copy_dict,
    collections.OrderedDict: ModelCopy._copy_dict,
    collections.defaultdict: ModelCopy._copy_defaultdict,
    set: ModelCopy._copy_set,
    frozenset: ModelCopy._copy_set,
    collections.deque: ModelCopy._copy_deque,
    bytearray: ModelCopy._copy_bytearray,
    types.MethodType: ModelCopy._copy_method,
    types.BuiltinMethodType: ModelCopy._copy_builtin_method,
    weakref.ref: ModelCopy._copy_weak_reference,
}


def _copying_on_read(cls, model_copy):
    """A subclass of ``cls`` whose instances copy an attribute ``model_copy`` left to its first
    read when it is read, and forget it when it is assigned or deleted first."""

    def __getattr__(self, name):
        copied = model_copy.copy_on_read(self, name)
        if copied is not _MISSING:
            return copied
        return super(subclass, self).__getattr__(name)

    def __setattr__(self, name, value):
        model_copy.forget_deferred(self, name)
        super(subclass, self).__setattr__(name, value)

    def __delattr__(self, name):
        if not model_copy.forget_deferred(self, name):
            super(subclass, self).__delattr__(name)

    subclass = type(cls.__name__, (cls,), {
        "__getattr__": __getattr__, "__setattr__": __setattr__, "__delattr__": __delattr__,
        "__module__": cls.__module__, "__qualname__": cls.__qualname__, "__slots__": ()})
    return subclass


def _is_plain(cls):
    """Whether objects of ``cls`` are copied field by field: the class defines no way of its own
    to reduce, rebuild or copy them."""
    return (copyreg.dispatch_table.get(cls) is None
            and type_attribute(cls, "__reduce_ex__") is object.__reduce_ex__
            and type_attribute(cls, "__reduce__") is object.__reduce__
            and type_attribute(cls, "__getstate__") in (None, object.__getstate__)
            and type_attribute(cls, "__setstate__") is None
            and not issubclass(cls, (list, dict, set, tuple)))


def _kind_name(kind):
    return {types.GeneratorType: "a generator", types.CoroutineType: "a coroutine",
            types.AsyncGeneratorType: "an asynchronous generator"}.get(kind, kind.__name__)


def _keys_text(keys):
    return "".join(f"[{key!r}]" for key in keys)
