"""The model's as_strided calls checked to read what the compiled graph reads.

``as_strided`` (with its in-place form ``as_strided_`` and its copy ``as_strided_copy``) reads its
operand's memory by the strides it is given: from the operand's first element when no storage
offset is given, else from the start of the memory the operand lies in. The compiled graph holds
each tensor's elements alone, densely from its first, and reads those, and the stand-in traces
every view as a copy of its elements. The two readings agree where the operand is contiguous, lies
at the start of its memory when an offset is given, and the reach stays within its elements; a
transposed, expanded or gapped operand, a view read from its memory's start, or a reach past the
elements reads other values in eager (or, reaching past a copy's elements, fails in the trace).

Only the first trace runs the model's own calls on its tensors, with their memory to tell: the
as_strided forms of a functionalized trace are functionalization's own, views replayed on its
copies and the write-back of an input's layout. So the first trace decomposes the three operators
with a ``StridedReads``, which notes what each call would read otherwise and leaves the call as
it is; afterwards ``refuse`` raises for the first such call, naming its node and the model's line.
``as_strided_scatter`` writes into a clone of its operand, which lies at the start of memory of
its own, and is outside the accepted set: it is left to the importers' refusal."""

import torch

from ..memory import reach_end
from ..messages import (AS_STRIDED_NOT_CONTIGUOUS, AS_STRIDED_PAST_ELEMENTS,
                       AS_STRIDED_READS_MEMORY, AS_STRIDED_VIEW_OFFSET)
from ..model_line import called_at

aten = torch.ops.aten
OPERATORS = (aten.as_strided.default, aten.as_strided_.default, aten.as_strided_copy.default)


class StridedReads:
    """The decompositions of ``OPERATORS`` for the first trace, noting each call's fault."""

    def __init__(self):
        self._calls = []  # per call of OPERATORS in trace order: None, or its refusal's parts

    def decompositions(self):
        return {operator: self._noting for operator in OPERATORS}

    def _noting(self, tensor, size, stride, storage_offset=None):
        fault = reading_fault(tensor, size, stride, storage_offset)
        self._calls.append(None if fault is None else (fault, called_at()))
        return NotImplemented  # traced as it is

    def refuse(self, gm):
        """Raises for the first noted fault whose node something uses (the graph drops the
        others), naming the node the call made: each call of ``OPERATORS`` that reached the
        decomposition made one node of them, in order."""
        nodes = [node for node in gm.graph.nodes
                 if node.op == "call_function" and node.target in OPERATORS]
        for node, call in zip(nodes, self._calls):
            if call is not None and node.users:
                fault, where = call
                raise RuntimeError(AS_STRIDED_READS_MEMORY.format(
                    node=node.name, operator=node.target._name, where=where, fault=fault))


def reading_fault(tensor, size, stride, storage_offset):
    """Why ``as_strided(tensor, size, stride, storage_offset)`` reads other values than the
    compiled graph reads, or None where both read the same (or PyTorch refuses the call)."""
    size, stride = [int(s) for s in size], [int(s) for s in stride]
    if len(size) != len(stride) or min(size + stride, default=0) < 0 or \
            (storage_offset is not None and storage_offset < 0):
        return None  # PyTorch's own refusal follows
    if 0 in size:
        return None  # reads nothing
    layout = (f"a tensor of sizes {list(tensor.size())} and strides {list(tensor.stride())} at "
              f"storage offset {tensor.storage_offset()}")
    if not tensor.is_contiguous():
        return AS_STRIDED_NOT_CONTIGUOUS.format(layout=layout)
    if storage_offset is not None and tensor.storage_offset() != 0:
        return AS_STRIDED_VIEW_OFFSET.format(layout=layout, given=storage_offset)
    first = 0 if storage_offset is None else storage_offset
    last = first + reach_end(size, stride) - 1
    if last >= tensor.numel():
        return AS_STRIDED_PAST_ELEMENTS.format(layout=layout, last=last,
                                               count=tensor.numel())
    return None
