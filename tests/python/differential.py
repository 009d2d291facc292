"""Differential checking: a model's eager outputs against the outputs of the DFG it compiles
to, run by the reference executor on the same inputs."""

import torch
from torch.utils import _pytree as pytree

import native_compiler
from dfg_executor import ExecutionError, read_dfg, run


def _clones(inputs):
    # A model may write into its inputs: every run gets its own copies.
    return [x.clone() if isinstance(x, torch.Tensor) else x for x in inputs]


def dfg_outputs(model, inputs):
    """The outputs of `model(*inputs)` computed by executing its compiled DFG, flattened in the
    order of the model's own (flattened) outputs. The DFG's inputs are bound to the FX graph's
    placeholders by the nodes their tensors stand for; its outputs are, in order, the distinct
    computed nodes the FX graph returns (a returned input or parameter is no DFG output: the
    caller holds its value)."""
    gm = native_compiler.compile(model, _clones(inputs), target_ir="fx")
    compiled = native_compiler.compile(model, _clones(inputs), target_ir="dfg")
    dfg = read_dfg(compiled.serialize())
    given = dict(zip([n.name for n in gm.graph.nodes if n.op == "placeholder"],
                     [x for x in pytree.tree_flatten(_clones(inputs))[0]
                      if isinstance(x, torch.Tensor)]))
    returned = pytree.tree_flatten(next(iter(reversed(gm.graph.nodes))).args[0])[0]
    held = {node.name: given[node.name] if node.op == "placeholder" else getattr(gm, node.target)
            for node in gm.graph.nodes if node.op in ("placeholder", "get_attr")}
    computed = list(dict.fromkeys(node.name for node in returned
                                  if isinstance(node, torch.fx.Node) and node.name not in held))
    if len(computed) != len(dfg.outputs):
        raise ExecutionError(f"the DFG has {len(dfg.outputs)} outputs for the {len(computed)} "
                             f"returned nodes {computed}")
    nodes = {node.name: node for node in gm.graph.nodes}
    records = [dfg.tensors[index] for index in dfg.outputs]
    values = dict(zip(computed, (_in_traced_layout(nodes[name], record, value) for name, record, value
                                 in zip(computed, records, run(dfg, given)))), **held)
    return [values[node.name] if isinstance(node, torch.fx.Node) else node for node in returned]


def _in_traced_layout(node, record, value):
    """The value of a returned node from its DFG output. An output of a standard layout holds
    the node's value in memory order: the bytes of a tensor laid out with the traced strides (a
    transposed result's memory is in its input's order), seen here through those strides. A
    strided output already has the node's sizes and strides."""
    meta = node.meta.get("tensor_meta")
    if meta is None or not isinstance(value, torch.Tensor) or "UnlabeledShape" not in record["shape"]:
        return value
    return torch.as_strided(value.contiguous().reshape(-1), meta.shape, meta.stride)


def assert_matches_eager(model, inputs, **tolerances):
    """The DFG's outputs equal the eager outputs, at float32 tolerances (exactly for integers
    and flags)."""
    with torch.no_grad():
        expected = pytree.tree_flatten(model(*_clones(inputs)))[0]
    actual = dfg_outputs(model, inputs)
    assert len(actual) == len(expected), f"{len(actual)} outputs, eager gives {len(expected)}"
    for position, (got, want) in enumerate(zip(actual, expected)):
        torch.testing.assert_close(got, want, msg=lambda m: f"output {position}: {m}",
                                   **tolerances)
