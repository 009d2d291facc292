"""Which memory a tensor uses: the one answer every part of the tracer asks for.

A strided tensor's memory is its storage, told apart by the address where the storage starts,
and its elements lie in a range of that storage's bytes. Two tensors share memory where those
ranges overlap; tensors over disjoint parts of one storage (chunks of a parameter, rows of a
batch) share none."""

import torch


def has_memory(tensor):
    """Whether ``tensor`` is a tensor with strided memory of its own to read: not a lazy module's
    uninitialized parameter, not a sparse or MKL-DNN tensor."""
    return (isinstance(tensor, torch.Tensor) and tensor.layout == torch.strided
            and not torch.nn.parameter.is_lazy(tensor))


def storage_start(tensor):
    """The address where a strided tensor's storage starts, which identifies its memory; None
    for a tensor without strided memory."""
    if not has_memory(tensor):
        return None
    return tensor.data_ptr() - tensor.storage_offset() * tensor.element_size()


def layout(tensor):
    """What a tensor's data is: its memory, its place there, its sizes, strides and dtype."""
    return (tensor.dtype, storage_start(tensor), tensor.storage_offset(), tuple(tensor.size()),
            tuple(tensor.stride()))


def element_span(sizes, strides, offset=0):
    """The first and one past the last storage element that a tensor of these sizes and strides
    at ``offset`` reads; None where it reads none."""
    if 0 in sizes:
        return None
    low = high = offset
    for size, stride in zip(sizes, strides):
        reach = (size - 1) * stride
        low, high = (low + reach, high) if reach < 0 else (low, high + reach)
    return low, high + 1


def reach_end(sizes, strides):
    """One past the last storage element that a view of these sizes and strides, taken from the
    start of its memory, reads."""
    span = element_span(sizes, strides)
    return 0 if span is None else span[1]


def extent(tensor):
    """``(memory, first byte, end byte)`` of the storage bytes a tensor's elements lie in; None
    for a tensor without memory or elements."""
    memory = storage_start(tensor)
    span = None if memory is None else element_span(tensor.size(), tensor.stride(),
                                                     tensor.storage_offset())
    if span is None:
        return None
    return memory, span[0] * tensor.element_size(), span[1] * tensor.element_size()


def overlap(first, second):
    """Whether two extents share a byte."""
    return (first is not None and second is not None and first[0] == second[0]
            and first[1] < second[2] and second[1] < first[2])
