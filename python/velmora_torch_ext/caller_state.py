"""Tracing runs the caller's code for real: make_fx executes the model's forward on its own
parameters and buffers and on the example inputs, and shape propagation executes the traced graph,
whose constants are those same tensors. Whatever either run writes there (batch-norm statistics of
a model in training mode, an input written in place, a buffer assigned a new tensor) is put back
when tracing ends, so the caller finds its objects as it left them.

A dispatch mode sees every operator that runs and saves a tensor's memory just before the first
write into it, so a model that writes nothing costs no copy. The tracer also leaves attributes on
the tensors an in-place operator writes (its proxy, which keeps the whole trace alive and makes the
model fail ``copy.deepcopy``); they go too."""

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
    saving the memory of the caller's tensors (the inputs, the model's parameters and buffers)
    before anything writes into it, and then puts back the saved values, any changed sizes,
    strides or storage, the tensors' Python attributes and the modules' parameter and buffer
    tables, also when the function raises. Writes through views and ``.data`` aliases are caught
    too, since memory is matched by storage."""

    def __init__(self, model, args, kwargs):
        super().__init__()
        modules = list(model.modules()) if isinstance(model, torch.nn.Module) else []
        self._tables = [(table, dict(table)) for module in modules
                        for table in (module._parameters, module._buffers)]
        tensors = pytree.tree_flatten((args, kwargs))[0]
        tensors += [t for _, saved in self._tables for t in saved.values()]
        # A lazy module's uninitialized parameters have no values yet: the first run materializes
        # them, as any first call of the model would.
        unique = {id(t): t for t in tensors if isinstance(t, torch.Tensor)
                  and t.layout == torch.strided and not torch.nn.parameter.is_lazy(t)}
        self._layouts = [(t, t.storage(), t.storage_offset(), t.size(), t.stride())
                         for t in unique.values()]
        self._attributes = [(t.__dict__, dict(t.__dict__)) for t in unique.values()]
        self._storages = {storage.data_ptr(): storage for _, storage, *_ in self._layouts
                          if storage.data_ptr() != 0}
        self._saved = {}  # data pointer -> (the caller's storage, a copy made before the write)

    def __torch_dispatch__(self, func, types, args=(), kwargs=None):
        kwargs = kwargs or {}
        written = _written_arguments(func)
        if written:
            for tensor in written(args, kwargs):
                self._save(tensor)
        return func(*args, **kwargs)

    def run(self, function, *args):
        try:
            with self:
                return function(*args)
        finally:
            self._restore()

    def _save(self, tensor):
        if not isinstance(tensor, torch.Tensor) or tensor.layout != torch.strided:
            return
        pointer = tensor.storage().data_ptr()
        storage = self._storages.get(pointer)
        if storage is not None and pointer not in self._saved:
            self._saved[pointer] = (storage, storage.clone())

    def _restore(self):
        for storage, copy in self._saved.values():
            if storage.size() != copy.size():
                storage.resize_(copy.size())
            storage.copy_(copy)
        self._saved.clear()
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
