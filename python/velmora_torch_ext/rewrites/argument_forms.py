"""The arguments of accepted operators written as the importers read them.

A trace writes an optional argument it does not use as None wherever the schema gives it no
default (``upsample_nearest2d.vec(x, None, [2.0, 2.0])``, ``_cdist_forward(a, b, 2.0, None)``).
The importers read an absent optional argument as none but refuse an explicit None of an
integer, float, boolean, list or type argument, so such a None is left out and the arguments
after it are passed by keyword. A permutation's negative axes are written as PyTorch resolves
them, the axis plus the rank."""

import functools

import torch

from .accepted_ops import ACCEPTED_OPS


class OpOverload(torch._ops.OpOverload):
    """An aten operator whose node leaves out optional arguments without a default: a call gives
    them as None again, so the graph still runs. The FX reader takes it, by this class name and
    ``_name``, for the operator itself. Each is a global of this module by name
    (``without_nones__upsample_nearest2d__vec``), so a GraphModule calling it pickles."""

    def __init__(self, overload):
        super().__init__(overload._overloadpacket, overload._op, overload._op_dk,
                         overload._schema, overload._tags)
        # Not a module under torch: FX code refers to it as a global rather than as torch.ops.
        self.__module__ = __name__
        self._overload = overload

    def __call__(self, *args, **kwargs):
        for argument in self._schema.arguments[len(args):]:
            if not argument.has_default_value() and argument.name not in kwargs:
                kwargs[argument.name] = None
        return self._overload(*args, **kwargs)

    def __reduce__(self):
        return _global_name(self._overload)


_PREFIX = "without_nones__"


def _global_name(overload):
    packet, _, name = overload._name.partition("::")[2].partition(".")
    return f"{_PREFIX}{packet}__{name or 'default'}"


@functools.cache
def _without_required_nones(overload):
    return OpOverload(overload)


def __getattr__(name):
    """The operator a pickled graph names (``without_nones__cdist_forward__default``)."""
    packet, _, overload = name.removeprefix(_PREFIX).partition("__")
    if not name.startswith(_PREFIX) or not overload:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    operator = getattr(getattr(torch.ops.aten, packet, None), overload, None)
    if not isinstance(operator, torch._ops.OpOverload):
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    return _without_required_nones(operator)


def _read_as_none_when_absent(argument):
    """Whether an importer reads the schema argument's None as an absent one and refuses it
    given: an optional argument of no tensor and no number (a number's None it takes)."""
    kind = argument.type
    if not isinstance(kind, torch._C.OptionalType):
        return False
    inner = str(kind.getElementType())
    return "Tensor" not in inner and inner != "number"


def _without_nones(node):
    """Leaves out the arguments of ``node`` given as None that the importers read as absent; the
    positional ones after the first left out become keywords."""
    arguments = node.target._schema.arguments
    by_name = {argument.name: argument for argument in arguments}
    args, kwargs, dropped = [], {}, []
    for argument, value in zip(arguments, node.args):
        if value is None and _read_as_none_when_absent(argument):
            dropped.append(argument)
        elif dropped:
            kwargs[argument.name] = value
        else:
            args.append(value)
    for name, value in node.kwargs.items():
        argument = by_name.get(name)
        if value is None and argument is not None and _read_as_none_when_absent(argument):
            dropped.append(argument)
        else:
            kwargs[name] = value
    if not dropped:
        return
    node.args, node.kwargs = tuple(args), kwargs
    if any(not argument.has_default_value() for argument in dropped):
        node.target = _without_required_nones(node.target)


def _permuted_from_the_front(node, traced_value):
    """Counts a permutation's negative axes from the front: the importer reads an axis as an
    index into the input's axes."""
    source, dims = node.args[0], node.args[1] if len(node.args) > 1 else node.kwargs.get("dims")
    if not isinstance(source, torch.fx.Node) or not any(d < 0 for d in dims):
        return
    rank = traced_value(source).dim()
    resolved = [d + rank if -rank <= d < 0 else d for d in dims]
    if len(node.args) > 1:
        node.args = (source, resolved, *node.args[2:])
    else:
        node.kwargs = {**node.kwargs, "dims": resolved}


_PERMUTATIONS = {"aten::permute", "aten::permute_copy"}


def write_arguments_as_read(node, traced_value):
    """Rewrites an accepted operator's arguments into the forms its importer reads;
    ``traced_value`` gives a node's value as traced (on the meta device)."""
    name = getattr(node.target, "_name", None)
    if node.op != "call_function" or name not in ACCEPTED_OPS:
        return
    _without_nones(node)
    if name in _PERMUTATIONS:
        _permuted_from_the_front(node, traced_value)
