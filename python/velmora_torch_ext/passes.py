"""Rewrites of traced graphs into the operator forms the native importers accept."""

import torch
from torch._decomp import get_decompositions

from .accepted_ops import ACCEPTED_OPS

aten = torch.ops.aten


def _batch_norm_eval(input, weight, bias, running_mean, running_var, training, momentum, eps):
    # Inference batch norm in accepted operators; training keeps the operator as it is.
    if training:
        return NotImplemented
    shape = [1, -1] + [1] * (input.dim() - 2)
    scale = torch.rsqrt(running_var + eps)
    if weight is not None:
        scale = scale * weight
    out = (input - running_mean.view(shape)) * scale.view(shape)
    if bias is not None:
        out = out + bias.view(shape)
    # The saved statistics are empty in inference; nothing reads them.
    empty = input.new_empty((0,))
    return out, empty, empty


DECOMPOSITIONS = {aten.native_batch_norm.default: _batch_norm_eval}
# Activations outside the accepted set, in PyTorch's own decompositions into accepted arithmetic.
DECOMPOSITIONS.update(get_decompositions([
    aten.silu, aten.silu_, aten.hardswish, aten.hardswish_, aten.hardsigmoid]))

# View forms outside the accepted set whose arguments map onto an accepted copy form.
_VIEW_RENAMES = {
    "aten::_reshape_alias": (aten.view_copy.default, 2),  # drops the stride argument
    "aten::_unsafe_view": (aten.view_copy.default, 2),
}


def _name(target):
    return getattr(target, "_name", None)


def _copy_form(target):
    """The accepted ``_copy`` overload of a view operator, such as aten.t -> aten.t_copy."""
    name = _name(target)
    if name is None or name in ACCEPTED_OPS:
        return None
    base, _, overload = name.partition(".")
    copy_name = base + "_copy" + ("." + overload if overload else "")
    if copy_name not in ACCEPTED_OPS:
        return None
    packet = getattr(aten, base.split("::")[1] + "_copy", None)
    return None if packet is None else getattr(packet, overload or "default", None)


def _writes_argument(node):
    schema = getattr(node.target, "_schema", None)
    return schema is not None and any(
        a.alias_info is not None and a.alias_info.is_write for a in schema.arguments)


def _owns_storage(node):
    """Whether a node's tensor has storage that nothing else reads or views: a fresh result,
    or the result of an in-place operator on such a tensor that only it uses."""
    schema = getattr(node.target, "_schema", None)
    if node.op != "call_function" or schema is None or not schema.returns:
        return False
    if schema.returns[0].alias_info is None:
        return True
    mutated = node.args[0] if node.args else None
    return (_writes_argument(node) and isinstance(mutated, torch.fx.Node)
            and list(mutated.users) == [node] and _owns_storage(mutated))


def _functional_form(node):
    """The out-of-place twin of an in-place operator (aten.relu_ -> aten.relu), when the
    overwritten tensor has storage of its own and nothing else reads it or views it, so the
    rewrite cannot change a result."""
    name = _name(node.target)
    if name is None or name in ACCEPTED_OPS or not node.args:
        return None
    base, _, overload = name.partition(".")
    functional = base[:-1] + ("." + overload if overload else "")
    if not base.endswith("_") or functional not in ACCEPTED_OPS:
        return None
    mutated = node.args[0]
    if not isinstance(mutated, torch.fx.Node) or not _owns_storage(mutated):
        return None
    if list(mutated.users) != [node]:
        return None
    packet = getattr(aten, base.split("::")[1][:-1], None)
    return None if packet is None else getattr(packet, overload or "default", None)


def rewrite_to_accepted_forms(gm):
    """Replaces unaccepted view and in-place operators by accepted forms and drops dead nodes."""
    for node in gm.graph.nodes:
        if node.op != "call_function":
            continue
        name = _name(node.target)
        if name in _VIEW_RENAMES:
            target, arg_count = _VIEW_RENAMES[name]
            node.target, node.args = target, node.args[:arg_count]
            continue
        replacement = _copy_form(node.target) or _functional_form(node)
        if replacement is not None:
            node.target = replacement
    _eliminate_dead_code(gm.graph)
    gm.recompile()
    return gm


def _eliminate_dead_code(graph):
    # torch.fx's own pass would also drop unused in-place operators, losing their writes.
    for node in reversed(list(graph.nodes)):
        if node.op == "call_function" and not node.users and not _writes_argument(node):
            graph.erase_node(node)


def unaccepted_nodes(gm):
    """Names and operators of the call_function nodes the importers would not accept."""
    return [(node.name, _name(node.target) or str(node.target)) for node in gm.graph.nodes
            if node.op == "call_function" and _name(node.target) not in ACCEPTED_OPS
            and node.target.__class__.__name__ != "builtin_function_or_method"]
