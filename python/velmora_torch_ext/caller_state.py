"""Tracing runs the caller's code for real: make_fx executes the model's forward on its own
parameters, buffers and tensor attributes and on the example inputs, and shape propagation
executes the traced graph, whose constants are those same tensors. Whatever either run writes there
(batch-norm statistics of a model in training mode, an input written in place, a buffer or a tensor
attribute assigned a new tensor) is put back when tracing ends, so the caller finds its objects as
it left them.

A dispatch mode sees every operator that runs and saves a tensor's memory just before the first
write into it, so a model that writes nothing costs no copy. Any memory that no operator of the
run allocated is saved so: besides the caller's tensors, a global or a tensor the model keeps in a
list is left as it was too. The tracer also leaves attributes on the tensors an in-place operator
writes (its proxy, which keeps the whole trace alive and makes the model fail ``copy.deepcopy``);
they go too."""

import torch
from torch.utils import _pytree as pytree
from torch.utils._python_dispatch import TorchDispatchMode

# Arguments that operators update in place although their schemas do not mark them written: the
# running statistics of the batch-norm kernels. They are written unless one of the flags is false.
_UNMARKED_WRITES = frozenset(["running_mean", "running_var"])
_UPDATE_FLAGS = frozenset(["training", "train", "use_input_stats"])
_MISSING = object()


class CallerStateGuard(TorchDispatchMode):
    """For a call ``model(*args, **kwargs)``, ``guard.run(function, *args)`` calls the function,
    saving the memory of the caller's tensors (the inputs, the model's parameters, buffers and
    tensor attributes) before anything writes into it, and then puts back the saved values, any
    changed sizes, strides or storage, the tensors' Python attributes, the modules' parameter and
    buffer tables and their tensor attributes, also when the function raises. Writes through views
    and ``.data`` aliases are caught too, since memory is matched by storage, and so are writes
    into any other memory the function did not make (a global tensor)."""

    def __init__(self, model, args, kwargs):
        super().__init__()
        modules = list(model.modules()) if isinstance(model, torch.nn.Module) else []
        self._tables = [(table, dict(table)) for module in modules
                        for table in (module._parameters, module._buffers)]
        # Only tensor attributes are put back: the tracer itself sets others meanwhile.
        self._module_attributes = [(vars(module), dict(vars(module))) for module in modules]
        tensors = pytree.tree_flatten((args, kwargs))[0]
        tensors += [t for _, saved in self._tables + self._module_attributes
                    for t in saved.values()]
        # A lazy module's uninitialized parameters have no values yet: the first run materializes
        # them, as any first call of the model would.
        unique = {id(t): t for t in tensors if isinstance(t, torch.Tensor)
                  and t.layout == torch.strided and not torch.nn.parameter.is_lazy(t)}
        self._layouts = [(t, t.storage(), t.storage_offset(), t.size(), t.stride())
                         for t in unique.values()]
        self._attributes = [(t.__dict__, dict(t.__dict__)) for t in unique.values()]
        self._saved = {}  # data pointer -> (the caller's storage, a copy made before the write)
        self._made = set()  # data pointers of the memory that operators of the run allocated

    def __torch_dispatch__(self, func, types, args=(), kwargs=None):
        kwargs = kwargs or {}
        written = _written_arguments(func)
        if written:
            for tensor in written(args, kwargs):
                self._save(tensor)
        result = func(*args, **kwargs)
        if _allocates(func):
            # Checked against the operands too: an operator may hand one back as its result.
            operands = {_memory(t) for t in _tensors_in(args + tuple(kwargs.values()))}
            self._made.update(_memory(t) for t in _tensors_in((result,))
                              if _memory(t) not in operands)
        return result

    def run(self, function, *args):
        try:
            with self:
                return function(*args)
        finally:
            self._restore()

    def _save(self, tensor):
        if not isinstance(tensor, torch.Tensor):
            return
        pointer = _memory(tensor)
        if pointer not in (None, 0) and pointer not in self._made and pointer not in self._saved:
            storage = tensor.storage()
            self._saved[pointer] = (storage, storage.clone())

    def _restore(self):
        # Latest first: a storage that moved when it grew (resize_) was saved again under its
        # new pointer, and its first copy, the caller's values, must be the one left.
        for storage, copy in reversed(self._saved.values()):
            if storage.size() != copy.size():
                storage.resize_(copy.size())
            storage.copy_(copy)
        self._saved.clear()
        self._made.clear()
        with torch.no_grad():
            for tensor, storage, offset, size, stride in self._layouts:
                if (tensor.storage().data_ptr() != storage.data_ptr()
                        or tensor.storage_offset() != offset or tensor.size() != size
                        or tensor.stride() != stride):
                    tensor.set_(storage, offset, size, stride)
        for table, saved in self._attributes + self._tables:
            if len(table) != len(saved) or any(
                    table.get(name, _MISSING) is not value for name, value in saved.items()):
                table.clear()
                table.update(saved)
        for attributes, saved in self._module_attributes:
            tensor_names = {name for table in (attributes, saved)
                            for name, value in table.items() if isinstance(value, torch.Tensor)}
            for name in tensor_names:
                if name not in saved:
                    del attributes[name]
                elif attributes.get(name, _MISSING) is not saved[name]:
                    attributes[name] = saved[name]


def _memory(tensor):
    """The data pointer of a strided tensor's storage, which identifies its memory; else None."""
    if tensor.layout != torch.strided:
        return None
    return tensor.data_ptr() - tensor.storage_offset() * tensor.element_size()


def _tensors_in(values):
    """The tensors among ``values`` and in their lists and tuples: where operators take and give
    tensors (flattening the whole tree would cost more than the rest of the mode)."""
    for value in values:
        if isinstance(value, torch.Tensor):
            yield value
        elif isinstance(value, (list, tuple)):
            yield from _tensors_in(value)


_ALLOCATING = {}  # operator -> whether its schema gives its results memory of their own


def _allocates(func):
    try:
        return _ALLOCATING[func]
    except KeyError:
        returns = func._schema.returns
        _ALLOCATING[func] = allocates = bool(returns) and all(
            r.alias_info is None for r in returns)
        return allocates


_WRITTEN = {}  # operator -> the function picking its written tensors out of a call, or None


def _written_arguments(func):
    try:
        return _WRITTEN[func]
    except KeyError:
        _WRITTEN[func] = picker = _writes_of(func._schema)
        return picker


def _writes_of(schema):
    arguments = list(enumerate(schema.arguments))
    marked = [(i, a.name) for i, a in arguments
              if a.alias_info is not None and a.alias_info.is_write]
    unmarked = [] if schema.name.endswith("_backward") else \
        [(i, a.name) for i, a in arguments if a.name in _UNMARKED_WRITES and a.alias_info is None]
    flags = [(i, a.name) for i, a in arguments if a.name in _UPDATE_FLAGS]
    if not marked and not unmarked:
        return None

    def value(args, kwargs, position, name):
        return args[position] if position < len(args) else kwargs.get(name)

    def pick(args, kwargs):
        picked = [value(args, kwargs, i, name) for i, name in marked]
        if unmarked and all(value(args, kwargs, i, name) is not False for i, name in flags):
            picked += [value(args, kwargs, i, name) for i, name in unmarked]
        for item in picked:  # a written list of tensors holds each of them
            yield from item if isinstance(item, (list, tuple)) else (item,)
    return pick
