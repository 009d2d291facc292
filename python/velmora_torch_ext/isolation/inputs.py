"""The example inputs as the trace takes them: by position, each a tensor object of its own.

make_fx tells tensors apart by identity: every reader of an input tensor's object reads the
placeholder. A model that also reads the tensor it is given from elsewhere (a global, a list it
keeps, its own parameter passed as the input, the same tensor passed twice) would read the
placeholder there too, and the graph would compute another function of its inputs. So each input
is traced as a tensor object of its own: a fresh alias of the caller's tensor, or, where its
memory overlaps an earlier input's or a tensor the model holds, a copy of the bytes it spans laid
out as it is. The graph has one placeholder per input and computes the model as a function of
independent inputs. A write into memory that two of them share is refused (``shared_memory``).

The flattener opens lists, tuples, dicts and named tuples; any other leaf is fixed at trace
time. A leaf that holds tensors (a dataclass, a dict subclass, a deque, an object with slots)
would fix its tensors as constants, and the graph would return the example's result for every
input, so such an input is refused by its position before anything is traced."""

import collections.abc
import numbers

import torch
from torch.utils import _pytree as pytree

from ..memory import element_span, extent, overlap, storage_start
from ..messages import UNOPENED_INPUT, type_name
from .fields import instance_dict, slot_values

# How deep and how far a leaf is searched for tensors.
_SEARCH_DEPTH = 8
_SEARCH_ITEMS = 10_000


def input_names(args, kwargs):
    """A name for each tensor among ``(args, kwargs)``, in the order pytree flattens them: "input
    0" for a positional one, "input 0[1]" for the second tensor within a positional list or
    tuple, "input 'mask'" for a keyword."""
    names = []
    for label, value in _labelled(args, kwargs):
        if isinstance(value, torch.Tensor):
            names.append(label)
            continue
        tensors = [leaf for leaf in pytree.tree_flatten(value)[0]
                   if isinstance(leaf, torch.Tensor)]
        names += [f"{label}[{j}]" for j in range(len(tensors))]
    return names


def refuse_unopened_inputs(args, kwargs):
    """Raises TypeError naming the first input, or leaf of a list, tuple or dict input, that is
    neither a tensor, a number, a bool nor None and holds tensors."""
    for label, value in _labelled(args, kwargs):
        _refuse_unopened(label, value)


def _refuse_unopened(label, value):
    if not pytree._is_leaf(value):
        node_type = pytree._get_node_type(value)
        children, context = pytree.SUPPORTED_NODES[node_type].flatten_fn(value)
        keys = context if node_type in (dict, pytree.OrderedDict) else range(len(children))
        for key, child in zip(keys, children):
            _refuse_unopened(f"{label}[{key!r}]", child)
        return
    if isinstance(value, (torch.Tensor, numbers.Number, str, bytes, type(None))):
        return
    if _holds_tensor(value, _SEARCH_DEPTH, [_SEARCH_ITEMS]):
        raise TypeError(UNOPENED_INPUT.format(name=label, type=type_name(type(value))))


def _holds_tensor(value, depth, budget):
    budget[0] -= 1
    if isinstance(value, torch.Tensor):
        return True
    if depth == 0 or budget[0] < 0 or isinstance(value, (numbers.Number, str, bytes, type)):
        return False
    return any(_holds_tensor(child, depth - 1, budget) for child in _contents(value))


def _contents(value):
    """What a value holds: a mapping's values, a collection's items, an object's fields."""
    if isinstance(value, collections.abc.Mapping):
        return list(value.values())
    if isinstance(value, (list, tuple, set, frozenset, collections.deque)):
        return list(value)
    fields = instance_dict(value)
    children = list(fields.values()) if isinstance(fields, dict) else []
    return children + [field for _, field in slot_values(value)]


def _labelled(args, kwargs):
    return [(f"input {i}", value) for i, value in enumerate(args)] + \
        [(f"input {key!r}", value) for key, value in kwargs.items()]


def traced_inputs(inputs, held):
    """``inputs`` as the trace takes them: each a fresh alias, or a copy of its own where its
    memory overlaps that of an earlier input or one of the ``held`` tensors."""
    taken = [extent(tensor) for _, tensor in held]
    traced = []
    for tensor in inputs:
        span = extent(tensor)
        shared = any(overlap(span, other) for other in taken)
        traced.append(own_copy(tensor) if shared else _fresh_alias(tensor))
        taken.append(span)
    return traced


def lent_memory(traced, given):
    """The storage start of each of the ``traced`` inputs whose memory is that of the caller's
    tensor it stands for (of ``given``), mapped to its position."""
    lent = {}
    for position, (tensor, caller_tensor) in enumerate(zip(traced, given)):
        start = storage_start(tensor)
        if start not in (None, 0) and start == storage_start(caller_tensor):
            lent[start] = position
    return lent


def _fresh_alias(tensor):
    alias = tensor.detach()
    if tensor.requires_grad:
        alias.requires_grad_()
    return alias


def own_copy(tensor):
    """A tensor over a copy of the storage elements ``tensor`` spans, laid out as ``tensor``."""
    low, high = element_span(tensor.size(), tensor.stride(), tensor.storage_offset())
    spanned = tensor.detach().as_strided((high - low,), (1,), low).clone()
    copy = torch.empty(0, dtype=tensor.dtype, device=tensor.device)
    copy.set_(spanned.storage(), tensor.storage_offset() - low, tensor.size(), tensor.stride())
    if tensor.requires_grad:
        copy.requires_grad_()
    return copy
