"""The one guard that leaves the caller's tensors, and the process state a forward may change,
as tracing found them.

Tracing runs the caller's code for real: make_fx executes the model's forward on a copy of its
modules (``model_copy``) that holds the model's own parameters, buffers and tensor attributes,
and on the example inputs, and shape propagation executes the traced graph, whose constants are
those same tensors. Whatever either run writes into the memory of those tensors (batch-norm
statistics of a model in training mode, an input written in place, a buffer updated), any new
data, dtype or ``requires_grad`` it gives them, and the Python attributes it sets on them, are
put back when the run ends, so the caller finds its tensors as it left them, and so does the
next run. So are torch's default dtype, its CPU random generator with its seed, and the global
generators of Python's ``random`` and of numpy (``process_state``).

A dispatch mode sees every operator that runs and saves a tensor's memory just before the first
write into it, so a model that writes nothing costs no copy. Any memory that no operator of the
run allocated is saved so: besides the caller's tensors, a global or a tensor the model keeps in a
list is left as it was too. An input whose memory the caller lent the trace is never written:
the first write into it ends the run with ``InputWritten`` before anything is written, and the
trace starts again with that input in memory of its own (``inputs.own_copy``), so another thread
reading or writing the caller's tensor meanwhile neither sees the forward's writes nor loses its
own, and the tensor's version counter, which autograd checks, stays as it was.

Every saved item is put back even when putting back another fails; the failures are raised
together afterwards, unless the run itself raised, whose exception is then the one raised."""

import torch
from torch.utils import _pytree as pytree
from torch.utils._python_dispatch import TorchDispatchMode

from ..memory import has_memory, layout, storage_start
from ..messages import DATA_REPLACED, RESTORE_FAILED
from .process_state import ProcessState

# Arguments that operators update in place although their schemas do not mark them written: the
# running statistics of the batch-norm kernels. They are written unless one of the flags is false.
_UNMARKED_WRITES = frozenset(["running_mean", "running_var"])
_UPDATE_FLAGS = frozenset(["training", "train", "use_input_stats"])
# A failed restore names at most this many of its failures.
_SHOWN_FAILURES = 3


class InputWritten(BaseException):
    """A run was about to write into the memory of the input at ``position``, which the caller
    lent the trace. Not an Exception: nothing in torch or the model's code may take it for a
    failure of theirs."""

    def __init__(self, position):
        super().__init__(position)
        self.position = position


class CallerStateGuard(TorchDispatchMode):
    """For a call ``model(*args, **kwargs)``, ``guard.run(function, *args)`` calls the function,
    saving the memory of the caller's tensors (the inputs and ``held``, the ``(name, tensor)``
    pairs of the model's parameters, buffers and tensor attributes) before anything writes into
    it, and then puts back the saved values, each tensor's storage, sizes, strides, dtype,
    ``requires_grad`` and Python attributes, and the process state, also when the function
    raises. Writes through views and ``.data`` aliases are caught too, since memory is matched by
    storage, and so are writes into any other memory the function did not make (a global tensor).

    ``watched`` names the tensors the model's code is given, ``(name, tensor)``: an operator that
    reads one of them after it was given new data outside operators (``t.data = ...``, which no
    trace records) makes the run fail once everything is put back. ``interrupt_check``, called
    before every operator, raises to end the run. ``lent`` maps the storage start of each traced
    input whose memory is the caller's to the input's position: a write into one raises
    ``InputWritten``."""

    def __init__(self, args, kwargs, held, watched=(), interrupt_check=None, lent=None):
        super().__init__()
        self._lent = lent or {}
        self._process_state = ProcessState()
        tensors = pytree.tree_flatten((args, kwargs))[0]
        tensors += [t for _, t in held] + [t for _, t in watched]
        # A lazy module's uninitialized parameters have no values yet: the first run materializes
        # them, as any first call of the model would.
        unique = {id(t): t for t in tensors if has_memory(t)}
        # An alias keeps each tensor's storage, offset, sizes, strides and dtype.
        self._metadata = [(t, t.detach(), t.requires_grad) for t in unique.values()]
        self._attributes = [(t.__dict__, dict(t.__dict__)) for t in unique.values()]
        self._watched = {id(t): (name, t) for name, t in watched if has_memory(t)}
        self._interrupt_check = interrupt_check
        self._layouts = {}  # id -> the layout a watched tensor had after its last operator
        self._data_replaced = []  # names of watched tensors read after new data outside operators
        self._saved = {}  # data pointer -> (the caller's storage, a copy made before the write)
        self._made = set()  # data pointers of the memory that operators of the run allocated

    def __torch_dispatch__(self, func, types, args=(), kwargs=None):
        if self._interrupt_check is not None:
            self._interrupt_check()
        kwargs = kwargs or {}
        operands = list(_tensors_in(args + tuple(kwargs.values())))
        if self._watched:
            self._note_replaced_data(operands)
        written = _written_arguments(func)
        written = list(written(args, kwargs)) if written else []
        for tensor in written:
            self._save(tensor)
        result = func(*args, **kwargs)
        for tensor in written:
            if isinstance(tensor, torch.Tensor) and id(tensor) in self._watched:
                self._layouts[id(tensor)] = layout(tensor)
        if _allocates(func):
            # Checked against the operands too: an operator may hand one back as its result.
            given = {storage_start(t) for t in operands}
            self._made.update(storage_start(t) for t in _tensors_in((result,))
                              if storage_start(t) not in given)
        return result

    def run(self, function, *args, torch_state=None):
        """``function(*args)``, with the caller's objects put back afterwards. ``torch_state``, a
        ``TorchState`` recorded before the run, is put back first: a run cut short by an
        interrupt may leave torch's mode stacks in a state where no operator runs, nor the
        copies that put the caller's tensors back."""
        # As the run starts: a storage that a former run grew may have moved when put back.
        self._layouts = {key: layout(t) for key, (_, t) in self._watched.items()}
        self._data_replaced = []
        try:
            with self:
                result = function(*args)
        except BaseException as error:
            if torch_state is not None:
                torch_state.restore(error)
            failures = self.put_back()
            if failures:
                error.add_note(_failure_text(failures))
            raise
        if torch_state is not None:
            torch_state.restore()
        failures = self.put_back()
        if failures:
            raise RuntimeError(_failure_text(failures)) from failures[0]
        if self._data_replaced:
            name = self._data_replaced[0]
            raise RuntimeError(DATA_REPLACED.format(name=name))
        return result

    def _note_replaced_data(self, operands):
        for tensor in operands:
            entry = self._watched.get(id(tensor))
            if entry is None or entry[1] is not tensor:
                continue
            now = layout(tensor)
            if now != self._layouts[id(tensor)]:
                self._layouts[id(tensor)] = now
                if entry[0] not in self._data_replaced:
                    self._data_replaced.append(entry[0])

    def _save(self, tensor):
        if not isinstance(tensor, torch.Tensor):
            return
        pointer = storage_start(tensor)
        if pointer in self._lent:
            raise InputWritten(self._lent[pointer])
        if pointer not in (None, 0) and pointer not in self._made and pointer not in self._saved:
            storage = tensor.storage()
            self._saved[pointer] = (storage, storage.clone())

    def put_back(self):
        """Puts back every saved item; the exceptions of the steps that failed."""
        failures = []

        def attempt(step, *args):
            try:
                step(*args)
            except Exception as failure:  # collected: the other steps still run
                failures.append(failure)

        # Latest first: a storage that moved when it grew (resize_) was saved again under its
        # new pointer, and its first copy, the caller's values, must be the one left.
        for storage, copy in reversed(self._saved.values()):
            attempt(_put_back_storage, storage, copy)
        self._saved.clear()
        self._made.clear()
        for tensor, alias, requires_grad in self._metadata:
            attempt(_put_back_metadata, tensor, alias, requires_grad)
        for table, saved in self._attributes:
            attempt(_put_back_table, table, saved)
        attempt(self._process_state.restore)
        return failures


def _put_back_storage(storage, copy):
    if storage.size() != copy.size():
        storage.resize_(copy.size())
    storage.copy_(copy)


def _put_back_metadata(tensor, alias, requires_grad):
    if layout(tensor) != layout(alias):
        # Assigning the data takes the alias's storage, offset, sizes, strides and dtype, where
        # set_ could not go back to another dtype.
        tensor.data = alias
    if tensor.requires_grad != requires_grad:
        tensor.requires_grad_(requires_grad)


def _put_back_table(table, saved):
    """A tensor's attributes as saved."""
    if table.keys() != saved.keys() or any(table[n] is not v for n, v in saved.items()):
        table.clear()
        table.update(saved)


def _failure_text(failures):
    shown = "; ".join(f"{type(f).__name__}: {f}" for f in failures[:_SHOWN_FAILURES])
    rest = len(failures) - _SHOWN_FAILURES
    return RESTORE_FAILED.format(count=len(failures), failures=shown
                                 + (f" and {rest} more" if rest > 0 else ""))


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
