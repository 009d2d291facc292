"""Writes into a tensor from outside that the model restrided in place, as writes into the
tensor itself.

After ``x.t_(); x.add_(1)`` on an input (or on a tensor the model holds), a functionalized trace
writes the new values back through ``as_strided_`` of the tensor to its new layout, then
``copy_``: a write through a view, which the compiled graph cannot hold. Where the new layout
lays the tensor's own memory out densely in another order of its axes (as ``t_``,
``transpose_``, ``unsqueeze_`` and ``squeeze_`` do), the same bytes are written by copying the
values, in memory order and at the tensor's sizes, into the tensor itself. Any other layout (a
free ``as_strided_``, a restrided gapped input) is left as it is, for the importers to refuse:
the compiled graph writes a tensor from outside only in the layout the caller gave it."""

import math

import torch

aten = torch.ops.aten


def write_back_unrestrided(gm, tensors):
    """Rewrites each ``copy_(as_strided_(t, size, stride), values)`` of ``gm``, a functionalized
    trace whose placeholders hold ``tensors`` in order, into
    ``copy_(t, view_copy(permute_copy(values)))`` where ``size`` and ``stride`` lay the contiguous
    ``t`` out densely in another order of its axes."""
    given = dict(zip((node for node in gm.graph.nodes if node.op == "placeholder"), tensors))
    for node in list(gm.graph.nodes):
        if node.op != "call_function" or node.target is not aten.as_strided_.default or \
                node.args[0] not in given:
            continue
        tensor = given[node.args[0]]
        order = _memory_order(tensor, *_layout(node))
        if order is None:
            continue
        writes = [user for user in node.users
                  if user.target is aten.copy_.default and user.args[0] is node]
        for write in writes:
            with gm.graph.inserting_before(write):
                values = write.args[1] if order == sorted(order) else gm.graph.call_function(
                    aten.permute_copy.default, (write.args[1], order))
                laid_out = gm.graph.call_function(aten.view_copy.default,
                                                  (values, list(tensor.shape)))
            write.args = (node.args[0], laid_out, *write.args[2:])
        if not node.users:
            gm.graph.erase_node(node)
    gm.recompile()


def _layout(node):
    """The sizes, strides and storage offset (None: the tensor's own) an as_strided_ gives."""
    size, stride, *rest = node.args[1:]
    return list(size), list(stride), rest[0] if rest else node.kwargs.get("storage_offset")


def _memory_order(tensor, size, stride, offset):
    """The axes of ``size`` ordered from the outermost in memory, where ``size`` and ``stride``
    from ``offset`` lay out exactly the contiguous ``tensor``'s elements, densely; else None."""
    if not isinstance(tensor, torch.Tensor) or not tensor.is_contiguous() or \
            math.prod(size) != tensor.numel() or offset not in (None, tensor.storage_offset()):
        return None
    order = sorted(range(len(size)), key=lambda axis: (-stride[axis], axis))
    step = 1
    for axis in reversed(order):
        if size[axis] != 1 and stride[axis] != step:
            return None
        step *= size[axis]
    return order
