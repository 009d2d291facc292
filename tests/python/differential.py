"""Differential checking: a model's eager outputs against the outputs of the DFG it compiles
to, run by the reference executor on the same inputs, and the DFG's constants against the
parameters and buffers they stand for."""

import functools

import torch
from torch.utils import _pytree as pytree

import native_compiler
from dfg_executor import (ExecutionError, element_bits, layout_extent, product_operand_strides,
                          read_dfg, run, same_bytes, stored_value, tensor_layout, tensor_sizes)


class Lambda(torch.nn.Module):
    """A module whose forward is the function given, so a plain function traces as a model."""

    def __init__(self, forward):
        super().__init__()
        self.body = forward

    def forward(self, *inputs):
        return self.body(*inputs)


def clones(inputs):
    """Copies of the inputs over storage of their own, each tensor laid out as given (sizes,
    strides, storage offset): a model may write into its inputs, and a strided input must reach
    the compiler and the executor strided."""
    copies = []
    for x in inputs:
        if isinstance(x, torch.Tensor):
            storage = x.storage().clone()
            x = torch.empty(0, dtype=x.dtype, device=x.device).set_(storage, x.storage_offset(),
                                                                     x.shape, x.stride())
        copies.append(x)
    return copies


def dfg_outputs(model, inputs):
    """The outputs of `model(*inputs)` computed by executing its compiled DFG, flattened in the
    order of the model's own (flattened) outputs."""
    gm = native_compiler.compile(model, clones(inputs), target_ir="fx")
    compiled = native_compiler.compile(model, clones(inputs), target_ir="dfg")
    return executed_outputs(gm, read_dfg(compiled.serialize()), inputs)


def executed_outputs(gm, dfg, inputs):
    """The outputs of the traced module `gm` computed by executing `dfg`, its DFG. The
    DFG's inputs are bound to the FX graph's placeholders by the nodes their tensors stand for;
    its outputs are, in order, the distinct computed nodes the FX graph returns (a returned
    input or parameter is no DFG output: the caller holds its value). Its constants must hold
    the module attributes they stand for unchanged (`check_constants`)."""
    check_constants(gm, dfg)
    given = dict(zip([n.name for n in gm.graph.nodes if n.op == "placeholder"],
                     [x for x in pytree.tree_flatten(clones(inputs))[0]
                      if isinstance(x, torch.Tensor)]))
    returned = pytree.tree_flatten(next(iter(reversed(gm.graph.nodes))).args[0])[0]
    held = {node.name: given[node.name] if node.op == "placeholder" else attribute(gm, node)
            for node in gm.graph.nodes if node.op in ("placeholder", "get_attr")}
    computed = list(dict.fromkeys(node.name for node in returned
                                  if isinstance(node, torch.fx.Node) and node.name not in held))
    if len(computed) != len(dfg.outputs):
        raise ExecutionError(f"the DFG has {len(dfg.outputs)} outputs for the {len(computed)} "
                             f"returned nodes {computed}")
    nodes = {node.name: node for node in gm.graph.nodes}
    records = [dfg.tensors[index] for index in dfg.outputs]
    outputs = run(dfg, given, product_operand_strides(gm))
    values = dict(zip(computed, (in_traced_layout(nodes[name], record, value)
                                 for name, record, value in zip(computed, records, outputs))),
                  **held)
    return [values[node.name] if isinstance(node, torch.fx.Node) else node for node in returned]


def attribute(gm, node):
    """The module attribute a get_attr node names (a dotted path through submodules)."""
    return functools.reduce(getattr, node.target.split("."), gm)


def as_attribute_laid_out(constant, record, tensor):
    """A DFG constant seen as the attribute tensor it stands for: a strided constant holds the
    attribute's sizes itself; a standard one holds the attribute's memory from its first
    element, densely, and is seen through the attribute's sizes and strides (so a transposed
    or expanded attribute's constant holds its memory order, or its elements once). None when
    the constant's memory is too short for them."""
    if "StridedShape" in record["shape"]:
        return constant
    memory = constant.reshape(-1)
    if layout_extent(list(tensor.shape), list(tensor.stride()), 0) > memory.numel():
        return None
    return torch.as_strided(memory, tensor.shape, tensor.stride())


def check_constants(gm, dfg):
    """Every DFG tensor with data that stands for a get_attr node of the traced module `gm`
    holds that module attribute (a parameter or buffer) byte for byte: the import reads them in
    place, so a copy that differs in one bit is a fault, however little it changes the outputs.
    The constants the compiler makes itself (the numbers of the graph's arguments, tensors its
    passes add) stand for no get_attr node and are not compared."""
    attributes = {node.name: node for node in gm.graph.nodes if node.op == "get_attr"}
    for index in sorted(dfg.data):
        record = dfg.tensors[index]
        for name in dict.fromkeys(node for node, _ in dfg.source_uids(index)):
            if name not in attributes:
                continue
            tensor = attribute(gm, attributes[name])
            where = f"constant tensor {index} for {name} ({attributes[name].target})"
            if not isinstance(tensor, torch.Tensor):
                raise ExecutionError(f"{where}: the attribute is no tensor but "
                                     f"{type(tensor).__name__}")
            constant = stored_value(index, record, dfg.data[index])
            if not isinstance(constant, torch.Tensor) or constant.dtype != tensor.dtype:
                raise ExecutionError(f"{where} holds {type(constant).__name__} "
                                     f"{getattr(constant, 'dtype', '')}, the attribute "
                                     f"{list(tensor.shape)} {tensor.dtype}")
            seen = as_attribute_laid_out(constant, record, tensor)
            if seen is None or seen.shape != tensor.shape:
                raise ExecutionError(f"{where} declares {tensor_sizes(record)} with "
                                     f"{constant.numel()} elements, which do not hold the "
                                     f"attribute's {list(tensor.shape)} with strides "
                                     f"{list(tensor.stride())}")
            if not same_bytes(seen, tensor):
                raise ExecutionError(f"{where} differs from the attribute: "
                                     f"{first_difference(seen, tensor)}")


def first_difference(got, want):
    """Where two tensors of one element type and sizes first differ in their bytes, and how
    many elements do."""
    differing = element_bits(got) != element_bits(want)
    first = int(differing.nonzero()[0])
    return (f"{int(differing.sum())} of {differing.numel()} elements, the first at flat "
            f"position {first}: {got.reshape(-1)[first].item()!r} for "
            f"{want.reshape(-1)[first].item()!r}")


def memory_order(sizes, strides):
    """The sizes other than 1 of the dense tensor whose memory holds a tensor of these sizes
    and strides, outermost first; None when the strides overlap or leave gaps, so that no dense
    tensor holds exactly its elements. (Axes of size 1 take no place in memory.)"""
    spread = sorted((stride, axis) for axis, (size, stride) in enumerate(zip(sizes, strides))
                    if size != 1)
    expected_stride = 1
    for stride, axis in spread:
        if stride != expected_stride:
            return None
        expected_stride *= sizes[axis]
    return [sizes[axis] for _, axis in reversed(spread)]


def in_traced_layout(node, record, value):
    """The value of a returned node from its DFG output: the output's memory from its first
    element seen through the traced sizes and strides, as an input's memory is read in the
    layout its DFG tensor declares. The declared layout must put the traced elements in the
    same places: a standard one holds the traced sizes in memory order (a transposed result's
    memory is in its input's order; an empty one's sizes in any order), a strided one the
    traced sizes and strides. A standard output whose traced strides no dense tensor has
    (overlapping, or with gaps) holds the traced sizes themselves, densely."""
    if not isinstance(value, torch.Tensor):
        return value
    meta = node.meta.get("tensor_meta")
    if not hasattr(meta, "shape"):
        raise ExecutionError(f"returned node {node.name} carries no tensor metadata")
    sizes, strides, declared = list(meta.shape), list(meta.stride), tensor_sizes(record)
    if "StridedShape" in record["shape"]:
        declared_strides, _ = tensor_layout(record)
        if declared != sizes or any(size != 1 and have != want for size, have, want
                                    in zip(sizes, declared_strides, strides)):
            raise ExecutionError(f"output for {node.name} declares sizes {declared} with "
                                 f"strides {declared_strides}, the traced sizes are {sizes} "
                                 f"with strides {strides}")
        return torch.as_strided(value, sizes, strides)
    if 0 in sizes:
        if declared is None or sorted(declared) != sorted(sizes):
            raise ExecutionError(f"output for {node.name} declares sizes {declared}, "
                                 f"the traced sizes are {sizes}")
        return value.reshape(sizes)
    in_memory = memory_order(sizes, strides)
    if in_memory is None:
        if declared != sizes:
            raise ExecutionError(f"output for {node.name} declares sizes {declared}, "
                                 f"the traced sizes are {sizes}")
        return value
    if declared is None or len(declared) != len(sizes) or \
            [s for s in declared if s != 1] != in_memory:
        raise ExecutionError(f"output for {node.name} declares sizes {declared}, the traced "
                             f"sizes {sizes} with strides {strides} hold {in_memory} in memory")
    return torch.as_strided(value, sizes, strides)


def dfg_and_eager_outputs(model, inputs):
    """The flattened outputs of the model's DFG and of the model itself. Eager runs after the
    compile, which leaves the model as it found it: a model that writes its own tensors is
    compared with its first call."""
    actual = dfg_outputs(model, inputs)
    with torch.no_grad():
        expected = pytree.tree_flatten(model(*clones(inputs)))[0]
    assert len(actual) == len(expected), f"{len(actual)} outputs, eager gives {len(expected)}"
    return actual, expected


def assert_outputs_close(actual, expected, **tolerances):
    """Each output equals eager's, at float32 tolerances (exactly for integers and flags)."""
    for position, (got, want) in enumerate(zip(actual, expected)):
        torch.testing.assert_close(got, want, msg=lambda m: f"output {position}: {m}",
                                   **tolerances)


def assert_matches_eager(model, inputs, **tolerances):
    """The DFG's outputs equal the eager outputs (see the two functions above)."""
    assert_outputs_close(*dfg_and_eager_outputs(model, inputs), **tolerances)
