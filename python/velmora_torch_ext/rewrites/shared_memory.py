"""The one rule for a write into memory that two tensors from outside the trace share.

Every trace takes each input, parameter, buffer and tensor attribute as a tensor of its own: the
inputs by position (one that aliases another traced as a copy, see ``inputs``), the model's
tensors as constants of the graph or, in the functionalized trace, as further inputs. Where two
of them share memory in the caller's hands (a buffer and a row of it kept as an attribute, two
parameters over one storage, the same tensor passed twice), a write into one would not reach the
other in the graph. So whichever road the trace took, a write into one of them is refused, naming
both, when the graph reads the other at all; one that nothing reads cannot tell. Tensors over
disjoint parts of one storage (chunks of a parameter) share no memory."""

import torch

from ..memory import extent, overlap
from ..messages import TENSOR_OUTSIDE_MODEL, WRITE_INTO_SHARED
from .passes import _memory_of, written_operands


class OutsideTensors:
    """The tensors a trace takes from outside, by name and by the memory each spanned as the
    caller gave it: the example inputs (``names`` and the caller's tensors, in order) and the
    tensors the model holds (``(name, tensor)`` pairs)."""

    def __init__(self, names, inputs, held):
        self.inputs = [(name, extent(tensor)) for name, tensor in zip(names, inputs)]
        self._held = {id(tensor): (name, extent(tensor)) for name, tensor in held}

    def held(self, held):
        """``(name, extent)`` of each of the ``held`` tensors, ``(name, tensor)`` pairs."""
        return [self._held.get(id(tensor), (name, extent(tensor))) for name, tensor in held]

    def constant(self, tensor, attribute):
        """``(name, extent)`` of a tensor the graph reads as the attribute ``attribute``."""
        return self._held.get(id(tensor),
                              (TENSOR_OUTSIDE_MODEL.format(attribute), extent(tensor)))


def refuse_written_shared_memory(gm, placeholders, outside):
    """Refuses ``gm`` when it writes into one tensor from outside whose memory another one that
    the graph reads shares. ``placeholders`` gives ``(name, extent)`` for the graph's
    placeholders in order; its get_attr nodes are named by ``outside``."""
    tensors = {}  # node standing for a tensor from outside -> its key
    described = {}  # key -> (name, extent), in graph order
    nodes = [node for node in gm.graph.nodes if node.op == "placeholder"]
    for node, entry in zip(nodes, placeholders):
        tensors[node] = ("placeholder", node.name)
        described[tensors[node]] = entry
    for node in gm.graph.nodes:
        if node.op != "get_attr":
            continue
        tensor = _attribute(gm, node.target)
        if isinstance(tensor, torch.Tensor):
            # make_fx reads one constant through several get_attr nodes.
            tensors[node] = ("attribute", node.target)
            described.setdefault(tensors[node], outside.constant(tensor, node.target))
    read = {key for node, key in tensors.items() if node.users}
    for node in gm.graph.nodes:
        for operand in written_operands(node):
            written = tensors.get(_memory_of(operand)[0])
            if written is None:
                continue
            name, written_extent = described[written]
            for other, (other_name, other_extent) in described.items():
                if other != written and other in read and overlap(written_extent, other_extent):
                    raise RuntimeError(WRITE_INTO_SHARED.format(written=name, other=other_name))


def _attribute(gm, target):
    value = gm
    for part in target.split("."):
        value = getattr(value, part, None)
    return value
