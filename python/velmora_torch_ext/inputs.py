"""The example inputs as the trace takes them: by position, each a tensor of its own.

make_fx tells tensors apart by identity. The same tensor passed for two inputs (``[x, x]``, or
``[q] * 3`` for self-attention) would be one tensor to it, read through the last placeholder
only, and a model's own parameter passed as an input would be read from that input wherever the
model reads the parameter. So an input whose memory an earlier input or a tensor the model holds
shares is traced as a copy with the same values, sizes, strides, storage offset and dtype: the
graph has one placeholder per input and computes the model as a function of independent inputs.
A write into memory that two of them share is refused (``shared_memory``)."""

import torch
from torch.utils import _pytree as pytree

from .caller_state import _memory


def input_names(args, kwargs):
    """A name for each tensor among ``(args, kwargs)``, in the order pytree flattens them: "input
    0" for a positional one, "input 0[1]" for the second tensor within a positional list or
    tuple, "input 'mask'" for a keyword."""
    names = []
    labels = [f"input {i}" for i in range(len(args))] + [f"input {key!r}" for key in kwargs]
    for label, value in zip(labels, list(args) + list(kwargs.values())):
        if isinstance(value, torch.Tensor):
            names.append(label)
            continue
        tensors = [leaf for leaf in pytree.tree_flatten(value)[0]
                   if isinstance(leaf, torch.Tensor)]
        names += [f"{label}[{j}]" for j in range(len(tensors))]
    return names


def traced_inputs(inputs, held):
    """``inputs`` as the trace takes them: each one whose memory an earlier input or one of the
    ``held`` tensors shares replaced by a copy of its own."""
    taken = {_memory(tensor) for _, tensor in held} - {None}
    traced = []
    for tensor in inputs:
        memory = _memory(tensor)
        if memory is None:
            traced.append(tensor)
            continue
        traced.append(_own_copy(tensor) if memory in taken else tensor)
        taken.add(memory)
    return traced


def _own_copy(tensor):
    """A tensor over a copy of ``tensor``'s storage, laid out as ``tensor`` is."""
    copy = torch.empty(0, dtype=tensor.dtype, device=tensor.device)
    copy.set_(tensor.storage().clone(), tensor.storage_offset(), tensor.size(), tensor.stride())
    if tensor.requires_grad:
        copy.requires_grad_()
    return copy
