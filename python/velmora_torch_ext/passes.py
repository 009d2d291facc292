"""Rewrites of traced graphs into the operator forms the native importers accept."""

import torch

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


def _functional_form(node, order):
    """The out-of-place twin of an in-place operator (aten.relu_ -> aten.relu), when nothing
    after the node reads the tensor it overwrites, so the rewrite cannot change a result."""
    name = _name(node.target)
    if name is None or name in ACCEPTED_OPS or not node.args:
        return None
    base, _, overload = name.partition(".")
    if not base.endswith("_") or base[:-1] + ("." + overload if overload else "") not in ACCEPTED_OPS:
        return None
    mutated = node.args[0]
    if not isinstance(mutated, torch.fx.Node) or mutated.op != "call_function":
        return None
    if any(order[user] > order[node] for user in mutated.users if user is not node):
        return None
    packet = getattr(aten, base.split("::")[1][:-1], None)
    return None if packet is None else getattr(packet, overload or "default", None)


def rewrite_to_accepted_forms(gm):
    """Replaces unaccepted view and in-place operators by accepted forms and drops dead nodes."""
    order = {node: i for i, node in enumerate(gm.graph.nodes)}
    for node in gm.graph.nodes:
        if node.op != "call_function":
            continue
        name = _name(node.target)
        if name in _VIEW_RENAMES:
            target, arg_count = _VIEW_RENAMES[name]
            node.target, node.args = target, node.args[:arg_count]
            continue
        replacement = _copy_form(node.target) or _functional_form(node, order)
        if replacement is not None:
            node.target = replacement
    gm.graph.eliminate_dead_code()
    gm.recompile()
    return gm


def unaccepted_nodes(gm):
    """Names and operators of the call_function nodes the importers would not accept."""
    return [(node.name, _name(node.target) or str(node.target)) for node in gm.graph.nodes
            if node.op == "call_function" and _name(node.target) not in ACCEPTED_OPS
            and node.target.__class__.__name__ != "builtin_function_or_method"]
