"""Rewrites of traced graphs into the operator forms the native importers accept."""

import functools
import numbers

import torch
from torch._decomp import get_decompositions
from torch._prims_common import ELEMENTWISE_TYPE_PROMOTION_KIND, elementwise_dtypes
from torch.fx.passes.shape_prop import _extract_tensor_metadata

from .accepted_ops import ACCEPTED_OPS
from .argument_forms import write_arguments_as_read
from ..messages import NOT_FUNCTIONALIZABLE

aten = torch.ops.aten
_DEFAULT_PROMOTION = ELEMENTWISE_TYPE_PROMOTION_KIND.DEFAULT


def _batch_norm_eval(input, weight, bias, running_mean, running_var, training, momentum, eps):
    # Inference batch norm in accepted operators; training keeps the operator as it is.
    if training:
        return NotImplemented
    if _is_narrow_float(input.dtype):
        # PyTorch normalizes a narrow float in float32 and rounds once; six operations in the
        # narrow type would round after each.
        widened = [None if t is None else t.float()
                   for t in (input, weight, bias, running_mean, running_var)]
        out = _normalized(*widened, eps).to(input.dtype)
    else:
        out = _normalized(input, weight, bias, running_mean, running_var, eps)
    # The saved statistics are empty in inference; nothing reads them.
    empty = input.new_empty((0,))
    return out, empty, empty


def _is_narrow_float(dtype):
    return dtype.is_floating_point and torch.finfo(dtype).bits < 32


def _normalized(input, weight, bias, running_mean, running_var, eps):
    shape = [1, -1] + [1] * (input.dim() - 2)
    scale = torch.rsqrt(running_var + eps)
    if weight is not None:
        scale = scale * weight
    out = (input - running_mean.view(shape)) * scale.view(shape)
    if bias is not None:
        out = out + bias.view(shape)
    return out


def _fill_tensor(input, value):
    # What functionalization makes of a slice assigned a number, in accepted operators.
    return value.to(input.dtype).expand(input.shape).clone()


# Under make_fx every operator reaches PyTorch again through ``torch.ops``, which reads a Python
# bool given for a Scalar as an int (``m & True`` of a bool tensor would compute int64) and
# refuses a number given for a Tensor (the one ``m | True`` passes). The forms below hand such a
# number to the operator as a zero-dimensional tensor of the type the expression computes in.


def _number_as_tensor(tensor_form, kinds):
    """A decomposition calling ``tensor_form`` with its operand of one of ``kinds`` made a
    tensor."""
    def decomposition(self, other):
        if not isinstance(other, kinds):
            return NotImplemented
        dtype = elementwise_dtypes(self, other, type_promotion_kind=_DEFAULT_PROMOTION)[1]
        return tensor_form(self, aten.scalar_tensor(other, dtype=dtype, device=self.device))
    return decomposition


def _bitwise_with_numbers():
    forms = {}
    for name in ("bitwise_and", "bitwise_or", "bitwise_xor"):
        functional, in_place = getattr(aten, name), getattr(aten, name + "_")
        forms[functional.Tensor] = _number_as_tensor(functional.Tensor, numbers.Number)
        forms[in_place.Tensor] = _number_as_tensor(in_place.Tensor, numbers.Number)
        # An int Scalar computes the right type already.
        forms[functional.Scalar] = _number_as_tensor(functional.Tensor, bool)
    return forms


def _full_of_bool(size, fill_value, *, dtype=None, layout=None, device=None, pin_memory=None):
    # Without a type, a bool fill makes a bool tensor.
    if dtype is not None or not isinstance(fill_value, bool):
        return NotImplemented
    return aten.full.default(size, fill_value, dtype=torch.bool, layout=layout, device=device,
                             pin_memory=pin_memory)


def _filled(fill):
    """``zeros`` or ``ones`` (whose like-forms take a tensor first) as the accepted ``full``, of
    the type the factory gives."""
    def factory(size, *, dtype=None, layout=None, device=None, pin_memory=None):
        return aten.full.default(size, fill, dtype=dtype or torch.get_default_dtype(),
                                 layout=layout, device=device, pin_memory=pin_memory)

    def like(self, **options):
        return aten.full_like.default(self, fill, **options)
    return factory, like


_ZEROS, _ZEROS_LIKE = _filled(0)
_ONES, _ONES_LIKE = _filled(1)

DECOMPOSITIONS = {aten.native_batch_norm.default: _batch_norm_eval,
                  aten.zeros.default: _ZEROS, aten.zeros_like.default: _ZEROS_LIKE,
                  aten.ones.default: _ONES, aten.ones_like.default: _ONES_LIKE,
                  aten.fill.Tensor: _fill_tensor,
                  aten.full.default: _full_of_bool,
                  **_bitwise_with_numbers()}
# Activations and stacking outside the accepted set, in PyTorch's own decompositions into
# accepted operators.
DECOMPOSITIONS.update(get_decompositions([
    aten.silu, aten.silu_, aten.hardswish, aten.hardswish_, aten.hardsigmoid, aten.stack]))

# View forms outside the accepted set that are the view of their operand at their traced
# result's sizes: the reshape aliases (whose strides the copy drops), and squeeze without a dim,
# which drops every axis of one element and which no accepted form names. squeeze_ writes no data
# either (a write into its result sends the trace the functionalized way, which makes it
# squeeze_copy).
_VIEWS_AT_RESULT_SIZES = {"aten::_reshape_alias", "aten::_reshape_alias_copy",
                          "aten::_unsafe_view", "aten::squeeze", "aten::squeeze_copy",
                          "aten::squeeze_"}


def _to_view_copy(node):
    node.target = aten.view_copy.default
    node.args = (node.args[0], list(node.meta["tensor_meta"].shape))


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


def written_operands(node):
    """The nodes whose memory a call writes: ``self`` of an in-place operator, ``out`` of an
    out= form (``polygamma.out(n, self, *, out)``), wherever the call passes them."""
    schema = getattr(node.target, "_schema", None)
    if node.op != "call_function" or schema is None:
        return []
    written = []
    for position, argument in enumerate(schema.arguments):
        if argument.alias_info is not None and argument.alias_info.is_write:
            value = (node.args[position] if position < len(node.args)
                     else node.kwargs.get(argument.name))
            if isinstance(value, torch.fx.Node):
                written.append(value)
    return written


def _owns_storage(node):
    """Whether a node's tensor has storage that nothing else reads or views: a fresh result,
    or the result of an in-place operator on such a tensor that only it uses."""
    schema = getattr(node.target, "_schema", None)
    if node.op != "call_function" or schema is None or not schema.returns:
        return False
    if schema.returns[0].alias_info is None:
        return True
    mutated = written_operands(node)
    return (len(mutated) == 1 and list(mutated[0].users) == [node]
            and _owns_storage(mutated[0]))


def _functional_form(gm, node):
    """The out-of-place twin of an in-place operator outside the accepted set (aten.relu_ ->
    aten.relu), when the overwritten tensor has storage of its own and nothing else reads it or
    views it, so the rewrite cannot change a result. An operator that only restrides (aten.t_,
    aten.as_strided_) writes no data: it becomes its view's form (aten.t_copy, aten.as_strided)
    wherever it stands, since a write through its result has sent the trace the functionalized
    way already."""
    name = _name(node.target)
    if name is None or name in ACCEPTED_OPS or not node.args:
        return None
    base, _, overload = name.partition(".")
    if not base.endswith("_"):
        return None
    suffix = "." + overload if overload else ""
    twin = next((twin for twin in (base[:-1], base[:-1] + "_copy")
                 if twin + suffix in ACCEPTED_OPS), None)
    functional = None if twin is None else getattr(
        getattr(aten, twin.split("::")[1], None), overload or "default", None)
    if functional is None or not _same_arguments(node.target, functional):
        return None
    # One whose result gets values written stays: a functionalized trace restrides an input
    # with as_strided_ to write the input's values back, which a copy would turn into a write
    # through a view.
    if _restrides_only(node) and not _gets_values_written(node):
        return functional
    mutated = node.args[0]
    if not isinstance(mutated, torch.fx.Node) or not _owns_storage(mutated):
        return None
    if list(mutated.users) != [node]:
        return None
    return functional


def _gets_values_written(node):
    """Whether a call writes values (not only sizes and strides) into a node's tensor."""
    return any(node in written_operands(user) and not _restrides_only(user)
               for user in node.users)


def _same_arguments(in_place, functional):
    """Whether a twin found by name takes the in-place operator's arguments: ``pow_.Scalar``
    (Tensor self, Scalar exponent) is ``pow.Tensor_Scalar``, where ``pow.Scalar`` takes a Scalar
    base and a Tensor exponent."""
    def kinds(operator):
        return [(str(a.type), a.kwarg_only) for a in operator._schema.arguments]
    return kinds(in_place) == kinds(functional)


def _to_functional_form(gm, node, functional):
    """Makes an in-place node its out-of-place twin. An in-place operator casts its result to the
    written tensor's type (``lt_`` on float32, ``cumsum_`` on int32, bfloat16 ``mul_`` by float32);
    where the twin computes another type, its result gets that cast, as functionalization does.
    A restriding's view keeps its operand's type (and may reach beyond the operand's elements,
    which a meta tensor of its sizes does not have)."""
    if _restrides_only(node):
        node.target = functional
        return
    written = node.meta["tensor_meta"]
    result = _twin_result(gm, node, functional)
    node.target = functional
    if result.dtype == written.dtype:
        return
    with gm.graph.inserting_after(node):
        cast = gm.graph.call_function(aten._to_copy.default, (node,),
                                      {"dtype": written.dtype, "layout": torch.strided})
    node.replace_all_uses_with(cast, delete_user_cb=lambda user: user is not cast)
    # Later rewrites read the values' types; shape propagation sets them all again afterwards.
    cast.meta["tensor_meta"] = written
    node.meta["tensor_meta"] = _extract_tensor_metadata(result)


def _twin_result(gm, node, functional):
    """What ``functional`` makes of a node's operands, on the meta device."""
    args, kwargs = torch.fx.node.map_arg((node.args, node.kwargs), lambda n: _meta_value(gm, n))
    return functional(*args, **kwargs)


def _meta_value(gm, node):
    """A tensor on the meta device with the sizes, strides and type of a node's traced value."""
    if node.op == "get_attr":
        value = functools.reduce(getattr, node.target.split("."), gm)
        shape, stride, dtype = value.shape, value.stride(), value.dtype
    else:
        meta = node.meta["tensor_meta"]
        shape, stride, dtype = meta.shape, meta.stride, meta.dtype
    return torch.empty_strided(shape, stride, dtype=dtype, device="meta")


def _is_view(node):
    """Whether a node's result shares its first operand's memory without writing it."""
    schema = getattr(node.target, "_schema", None)
    return (node.op == "call_function" and schema is not None and bool(schema.returns)
            and schema.returns[0].alias_info is not None and not _writes_argument(node))


def _restrides_only(node):
    """Whether an in-place operator changes only sizes and strides, not data (as_strided_,
    unsqueeze_, ...): its functional twin is a view."""
    name = _name(node.target) or ""
    packet = getattr(aten, name.partition("::")[2].partition(".")[0][:-1], None)
    overload = getattr(packet, name.partition(".")[2] or "default", None)
    schema = getattr(overload, "_schema", None)
    return schema is not None and bool(schema.returns) and schema.returns[0].alias_info is not None


def _views_operand(node):
    """Whether a node's value is its first operand's memory seen another way: a view, a
    restriding in-place operator, or a piece of a split view."""
    if node.op != "call_function" or not node.args or not isinstance(node.args[0], torch.fx.Node):
        return False
    if getattr(node.target, "__name__", None) == "getitem":
        return _is_view(node.args[0])
    return _is_view(node) or (_writes_argument(node) and _restrides_only(node))


def _memory_of(node):
    """The node that made a value's memory, and whether the way to it passes a view: through
    views, writing calls (to the operand they write) and split pieces."""
    through_view = False
    while True:
        if _views_operand(node):
            through_view, node = True, node.args[0]
            continue
        written = written_operands(node)
        if not written:
            return node, through_view
        node = written[0]


def write_into_captured_tensor(gm):
    """The first node of a functionalized trace that writes a tensor the trace captured as a
    constant (a global, a tensor kept in a list), directly or through a view: functionalize
    leaves a write alone when nothing it wraps takes part, so the write stays in place; None
    when there is none. Every tensor of the model's modules is an input of that trace."""
    for node in gm.graph.nodes:
        if any(_memory_of(written)[0].op == "get_attr" for written in written_operands(node)):
            return node
    return None


def needs_functionalization(gm):
    """Whether the trace holds an in-place write that the rewrites below cannot keep: one into a
    view, or into memory a view made before it shares (views become copies, so the write would
    reach one side only), or one outside the accepted set without a safe functional twin."""
    viewed = set()  # the memory of every view made so far
    for node in gm.graph.nodes:
        if _views_operand(node):
            viewed.add(_memory_of(node)[0])
        elif node.op == "call_function" and _writes_argument(node):
            for written in written_operands(node):
                memory, through_view = _memory_of(written)
                if through_view or memory in viewed:
                    return True
            if _name(node.target) not in ACCEPTED_OPS and _functional_form(gm, node) is None:
                return True
    return False


def refuse_unfunctionalizable(gm):
    """Refuses a trace that must be functionalized and holds an in-place operator PyTorch has no
    functional kernel for (polygamma_, whose twin takes its arguments in another order). A
    model's Python calls of it are traced otherwise (see ``in_place_calls``); these come from
    calls that pass no Python, such as a TorchScript model's."""
    for node in gm.graph.nodes:
        name = _name(node.target)
        if (node.op == "call_function" and _writes_argument(node)
                and not torch._C._dispatch_has_kernel_for_dispatch_key(name, "Functionalize")):
            raise RuntimeError(NOT_FUNCTIONALIZABLE.format(node=node.name, operator=name))


def rewrite_to_accepted_forms(gm):
    """Replaces unaccepted view and in-place operators by accepted forms, writes the accepted
    operators' arguments as the importers read them and drops dead nodes."""
    for node in gm.graph.nodes:
        if node.op != "call_function":
            continue
        name = _name(node.target)
        if name in _VIEWS_AT_RESULT_SIZES:
            _to_view_copy(node)
            continue
        copy_form = _copy_form(node.target)
        if copy_form is not None:
            node.target = copy_form
            continue
        functional = _functional_form(gm, node)
        if functional is not None:
            _to_functional_form(gm, node, functional)
    for node in gm.graph.nodes:
        write_arguments_as_read(node, lambda n: _meta_value(gm, n))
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
