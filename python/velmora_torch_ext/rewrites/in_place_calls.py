"""In-place calls that PyTorch's functionalization gets wrong, traced as calls it gets right.

A trace with a write the rewrites cannot keep in place is traced again functionalized, and
PyTorch's functionalization mistakes these calls a model may make:

- A reduction written into an ``out=`` tensor of another type (``torch.sum(a, 0, out=o)``, also
  ``prod``, ``cumsum``, ``cumprod``, ``mean`` and ``nansum``) computes in the out tensor's type
  in eager, which casts the operand first (an int64 ``out`` of a float32 sum adds truncated
  values, a float64 one accumulates in float64); functionalization computes in the operand's
  type and casts the result. The same call with ``dtype=`` the out tensor's type is what eager
  does, and functionalizes right.

- ``polygamma_(self, n)`` takes its arguments in another order than its functional twin
  ``polygamma(n, self)``, so PyTorch has no functional kernel for it and stops on an internal
  assertion. ``torch.polygamma(n, self, out=self)`` computes the same, with the same check of
  the result's type, and functionalizes.
- ``resize_`` that does not grow the tensor's memory restrides it in place, but functionalization
  lays the result out with wrong strides (a (3, 2) tensor resized to (2, 3) reads the elements
  0-2 and 2-4, where eager reads 0-2 and 3-5; (5, 5, 5) to (25, 5) fails inside PyTorch). For a
  contiguous tensor at the start of its memory, resized within its elements, ``as_strided_`` to
  the sizes and strides ``resize_`` gives is what eager does, and functionalizes right; it also
  reads the same elements where the compiled graph holds the tensor's elements alone. A
  ``resize_`` that grows the memory is left to PyTorch, which functionalizes that right (and
  refuses it for a view, "Attempted to resize a view tensor to a larger size").

Any other ``resize_`` reaches the first trace, whose tensors have memory to tell, and is traced
there as ``as_strided_`` too: one reading memory outside the tensor's elements, or in another
order than theirs, is refused afterwards, as the compiled graph holds each tensor's elements
alone; one that passes no Python (from a TorchScript model or ``torch.ops``) is refused if the
trace must be functionalized.

The torch function mode every run of the model runs under (``isolation.traced_calls``) hands the
calls of ``REWRITTEN_CALLS`` here before PyTorch dispatches them, on both roads alike; the first trace
decomposes what reaches ``aten.resize_`` with a ``ResizesInMemory``."""

import torch

from ..memory import reach_end
from ..messages import RESIZE_FROM_NO_PYTHON, RESIZE_OUTSIDE_ELEMENTS
from ..model_line import called_at


def _polygamma_(tensor, n):
    return torch.polygamma(n, tensor, out=tensor)


def _resize_(tensor, *size, **options):
    shape = list(size[0]) if len(size) == 1 and isinstance(size[0], (list, tuple)) else list(size)
    strides = _resized_strides(tensor, shape, options.get("memory_format"))
    if strides is None or set(options) - {"memory_format"} or \
            not _within_elements(tensor, shape, strides):
        # A call PyTorch refuses, or one for the first trace to judge.
        return torch.Tensor.resize_(tensor, *size, **options)
    if _same_layout(tensor, shape, strides):
        return tensor
    return tensor.as_strided_(shape, strides, 0)


class ResizesInMemory:
    """The decomposition of ``aten.resize_`` for the first trace, on tensors with memory: one
    that grows the memory is left as it is, one that does not becomes ``as_strided_``, which is
    what eager does, noting the refusal it calls for (see above)."""

    def __init__(self):
        self._refusals = []  # (message, whether it holds only for a functionalized trace)

    def __call__(self, tensor, size, memory_format=None):
        shape = list(size)
        strides = _resized_strides(tensor, shape, memory_format)
        if strides is None:
            return NotImplemented  # PyTorch refuses the call
        if _same_layout(tensor, shape, strides):
            return tensor
        elements = 1
        for extent in shape:
            elements *= extent
        offset = tensor.storage_offset()
        if elements and (offset + elements) * tensor.element_size() > tensor.storage().nbytes():
            return NotImplemented
        within = _within_elements(tensor, shape, strides)
        message = RESIZE_FROM_NO_PYTHON if within else RESIZE_OUTSIDE_ELEMENTS
        self._refusals.append((message.format(sizes=list(tensor.size()), new=shape,
                                              where=called_at()), within))
        return tensor.as_strided_(shape, strides, offset)

    def refuse(self, functionalized):
        """Refuses the trace, if a resize_ it kept calls for it; ``functionalized`` tells whether
        the trace must be functionalized."""
        for message, only_functionalized in self._refusals:
            if functionalized or not only_functionalized:
                raise RuntimeError(message)


def _same_layout(tensor, shape, strides):
    # A resize_ to the layout the tensor has already changes nothing: no operator is traced.
    return shape == list(tensor.size()) and strides == list(tensor.stride())


def _within_elements(tensor, shape, strides):
    """Whether ``tensor`` resized to ``shape`` and ``strides`` reads only its own elements, in
    their order: a contiguous tensor at the start of its memory, resized to no more of them."""
    return (tensor.is_contiguous() and tensor.storage_offset() == 0
            and reach_end(shape, strides) <= tensor.numel())


def _resized_strides(tensor, shape, memory_format):
    """The strides ``resize_`` gives ``tensor`` resized to ``shape``, computed without running an
    operator (the trace would record it); None for a call PyTorch refuses."""
    if not all(isinstance(extent, int) and extent >= 0 for extent in shape):
        return None
    if memory_format is None and shape == list(tensor.size()):
        return list(tensor.stride())  # the same sizes keep their strides
    if memory_format in (None, torch.contiguous_format):
        # Dimensions of one element or none step as if they held one.
        return _strides(shape, reversed(range(len(shape))), lambda extent: max(extent, 1))
    channels_last = {(torch.channels_last, 4): (1, 3, 2, 0),
                     (torch.channels_last_3d, 5): (1, 4, 3, 2, 0)}
    order = channels_last.get((memory_format, len(shape)))
    return None if order is None else _strides(shape, order, lambda extent: extent)


def _strides(shape, innermost_first, step_of):
    strides, step = [0] * len(shape), 1
    for dimension in innermost_first:
        strides[dimension] = step
        step *= step_of(shape[dimension])
    return strides


def _reduction_in_out_type(reduction, floating_only):
    """``reduction`` computing in the type of the ``out`` tensor it is given, as eager does; where
    ``floating_only``, only for a floating ``out`` (eager refuses another)."""
    def call(*args, out=None, dtype=None, **kwargs):
        if isinstance(out, torch.Tensor) and dtype is None and (
                out.dtype.is_floating_point or out.dtype.is_complex or not floating_only):
            dtype = out.dtype
        if out is None:
            return reduction(*args, dtype=dtype, **kwargs)
        return reduction(*args, dtype=dtype, out=out, **kwargs)
    return call


# The call as the model makes it -> the call traced in its place, taking the same arguments.
REWRITTEN_CALLS = {
    torch.Tensor.polygamma_: _polygamma_,
    torch.Tensor.resize_: _resize_,
    **{reduction: _reduction_in_out_type(reduction, floating_only=False)
       for reduction in (torch.sum, torch.prod, torch.cumsum, torch.cumprod)},
    **{reduction: _reduction_in_out_type(reduction, floating_only=True)
       for reduction in (torch.mean, torch.nansum)},
}
