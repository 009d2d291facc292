"""The model's tensors as attributes of the traced GraphModule, named after them.

Functionalization turns writes into functional operators only for the tensors it wraps: the
traced function's inputs. A forward that writes its own parameters, buffers or tensor attributes
in a way only functionalization can trace (``self.buf.mul_(0.9).add_(x.mean(0))``,
``self.buf[0] = v``) would write an unwrapped tensor with a wrapped one, which PyTorch refuses.
So the functionalized trace takes them as inputs too, swapped into the run's copy of the modules,
and the traced graph then reads them again as attributes of the GraphModule: the DFG holds them
as data, and the graph's final copies into them keep the forward's writes, as eager has them. A
trace that keeps its writes in place reads the same tensors as make_fx's constants, which get the
same names, so that whatever names a constant names the model's tensor."""

import re

import torch

_MISSING = object()


def as_attributes(gm, held, input_count):
    """Makes the placeholders after the first ``input_count`` (those of ``held``, ``(name,
    tensor)`` pairs in order) get_attr nodes of ``gm`` attributes named after the tensors, holding
    the tensors themselves; those that nothing reads go."""
    placeholders = [node for node in gm.graph.nodes if node.op == "placeholder"]
    first_body_node = next(node for node in gm.graph.nodes if node.op != "placeholder")
    for node, (name, tensor) in zip(placeholders[input_count:], held):
        if not node.users:
            gm.graph.erase_node(node)
            continue
        attribute = _held_attribute(gm, name, tensor)
        with gm.graph.inserting_before(first_body_node):
            read = gm.graph.get_attr(attribute)
        node.replace_all_uses_with(read)
        gm.graph.erase_node(node)
    gm.graph.lint()
    gm.recompile()
    return gm


def constants_named_after(gm, held):
    """Gives the constants of a make_fx trace that are ``held`` tensors (``(name, tensor)``
    pairs) the attribute names ``as_attributes`` gives them ("layer1.0.weight" ->
    "layer1_0_weight", where make_fx says "_param_constant0"), and the get_attr nodes reading them
    names after those. A constant that is no held tensor keeps make_fx's name."""
    names = {id(tensor): name for name, tensor in held}
    renamed = {}  # id of a held tensor -> its new attribute
    replaced = set()  # make_fx's attributes that no node reads any more
    for node in list(gm.graph.nodes):
        if node.op != "get_attr":
            continue
        tensor = getattr(gm, node.target, None)  # make_fx's constants sit on the root
        if id(tensor) not in names:
            continue
        if id(tensor) not in renamed:
            renamed[id(tensor)] = _held_attribute(gm, names[id(tensor)], tensor)
        with gm.graph.inserting_before(node):
            read = gm.graph.get_attr(renamed[id(tensor)])
        read.meta = dict(node.meta)
        node.replace_all_uses_with(read)
        gm.graph.erase_node(node)
        replaced.add(node.target)
    for attribute in sorted(replaced):
        delattr(gm, attribute)
    gm.recompile()
    return gm


def _held_attribute(gm, name, tensor):
    """Registers a held tensor on ``gm`` under a free attribute named after ``name``, as a
    parameter if it is one, else as a buffer; the attribute."""
    attribute = _free_attribute(gm, name)
    if isinstance(tensor, torch.nn.Parameter):
        gm.register_parameter(attribute, tensor)
    else:
        gm.register_buffer(attribute, tensor)
    return attribute


def _free_attribute(gm, name):
    """``name`` as an identifier ("layer.0.weight" -> "layer_0_weight") that no attribute of
    ``gm`` has yet."""
    base = re.sub(r"\W", "_", name)
    if not base.isidentifier():
        base = "_" + base
    candidate, number = base, 0
    while getattr(gm, candidate, _MISSING) is not _MISSING:
        number += 1
        candidate = f"{base}_{number}"
    return candidate
