"""Stand-in for the maker's PyTorch extension package.

The native compiler calls ``trace_module`` (or ``preprocess`` when tracing is skipped) to turn a
model into a ``torch.fx.GraphModule`` of aten operators whose nodes carry
``meta["tensor_meta"]``. This stand-in traces with ``make_fx`` under ``torch.no_grad()``,
rewrites the operator forms the importers do not accept into ones they do (see ``passes``),
and runs shape propagation. It only serves tests and demos on this machine.

A trace with an in-place write those rewrites cannot keep (one into memory that a view shares,
since views become copies, or one without an accepted form) is traced again functionalized:
in-place operators become functional and writes through views become scatter operators. The
model's parameters, buffers and tensor attributes are inputs of that trace like the example
inputs, so writes into them are functionalized too (see ``model_state``); a write into a tensor
the model holds elsewhere (a global, a tensor in a list) is refused, naming the line that makes it.

Tracing leaves the caller's objects as it found them: whatever the runs of the forward and of the
traced graph write into the model's parameters, buffers and tensor attributes, into the inputs or
into any other tensor made before them, or assign to the model's parameters, buffers and tensor
attributes, is put back (see ``caller_state``). A model in training mode is still traced as it
is.

Without autograd, PyTorch's attention modules take a fused inference path
(``aten::_native_multi_head_attention``, ``aten::_transformer_encoder_layer_fwd``); tracing
runs them with autograd on, so they keep their unfused path of accepted operators.
"""

import contextlib
import os
import traceback

import functorch
import torch
from functorch import functionalize
from torch.fx.experimental.proxy_tensor import make_fx
from torch.fx.passes.shape_prop import ShapeProp
from torch.utils import _pytree as pytree

from .accepted_ops import ACCEPTED_OPS
from .caller_state import CallerStateGuard, _memory
from .model_state import as_attributes, held_tensors, replaced
from .passes import (DECOMPOSITIONS, needs_functionalization, rewrite_to_accepted_forms,
                     unaccepted_nodes)

__all__ = ["trace_module", "preprocess", "ACCEPTED_OPS", "unaccepted_nodes"]


def trace_module(model, input_args, input_kwargs, **kwargs):
    """Traces ``model(*input_args, **input_kwargs)`` into an aten-level GraphModule."""
    return _trace(model, tuple(input_args), dict(input_kwargs or {}), kwargs)


def preprocess(model, input_args, **kwargs):
    """Traces ``model(*input_args)`` (a module or an already traced GraphModule)."""
    return _trace(model, tuple(input_args), {}, kwargs)


def _trace(model, args, kwargs, options):
    if options:
        raise TypeError("velmora_torch_ext stand-in takes no options, got: "
                        + _shown_names(options))
    if not callable(model):
        raise TypeError(_NOT_A_MODEL + _type_name(type(model)))
    if isinstance(model, type) and issubclass(model, torch.nn.Module):
        # Calling the class would build a module, not run one.
        raise TypeError(f"{_NOT_A_MODEL}the class {_type_name(model)} "
                        "rather than an instance of it")
    # Tensors become graph inputs; any other leaf (an int, a flag) is fixed at trace time.
    leaves, spec = pytree.tree_flatten((args, kwargs))
    tensor_positions = [i for i, leaf in enumerate(leaves) if isinstance(leaf, torch.Tensor)]
    inputs = [leaves[i] for i in tensor_positions]

    def flat_forward(*tensors):
        filled = list(leaves)
        for position, tensor in zip(tensor_positions, tensors):
            filled[position] = tensor
        call_args, call_kwargs = pytree.tree_unflatten(filled, spec)
        return model(*call_args, **call_kwargs)

    # Each run of the forward or of the traced graph starts from the caller's values.
    guard = CallerStateGuard(model, args, kwargs)
    with torch.no_grad(), _unfused_attention(model):
        gm = guard.run(make_fx(flat_forward, decomposition_table=DECOMPOSITIONS), *inputs)
        if needs_functionalization(gm):
            gm = _functionalized_trace(model, flat_forward, inputs, guard)
        rewrite_to_accepted_forms(gm)
        guard.run(ShapeProp(gm).propagate, *inputs)
    return gm


_NOT_A_MODEL = "the model must be a torch.nn.Module or a callable, got "
# A refusal names at most this many of the caller's keywords, each by at most this many
# characters (a keyword can be any text: compile(..., **{name: value}) passes its own on).
_SHOWN_NAMES = 8
_SHOWN_NAME_LENGTH = 64


def _shown_names(names):
    """The sorted names as a message shows them: "a, b and 3 more", a long one cut with "..."."""
    names = sorted(names)
    shown = [name if len(name) <= _SHOWN_NAME_LENGTH else name[:_SHOWN_NAME_LENGTH] + "..."
             for name in names[:_SHOWN_NAMES]]
    rest = len(names) - len(shown)
    return ", ".join(shown) + (f" and {rest} more" if rest else "")


def _type_name(kind):
    return kind.__qualname__ if kind.__module__ == "builtins" \
        else f"{kind.__module__}.{kind.__qualname__}"


def _functionalized_trace(model, forward, inputs, guard):
    """The trace of ``forward(*inputs)`` with every write functional, the tensors ``model`` holds
    taken as further inputs and read back as attributes of the GraphModule."""
    held = held_tensors(model)

    def forward_on_held(*tensors):
        with replaced(model, [tensor for _, tensor in held], tensors[len(inputs):]):
            return forward(*tensors[:len(inputs)])

    functional = functionalize(_synced_outputs(forward_on_held), remove="mutations_and_views")
    try:
        gm = guard.run(make_fx(functional, decomposition_table=DECOMPOSITIONS),
                       *inputs, *(tensor for _, tensor in held))
    except RuntimeError as error:
        if _UNWRAPPED_WRITE not in str(error):
            raise
        raise RuntimeError(_WRITE_OUTSIDE_MODEL.format(_where(error))) from None
    names = [f"input {i}" for i in range(len(inputs))] + [name for name, _ in held]
    _refuse_written_shared_memory(gm, names, list(inputs) + [tensor for _, tensor in held])
    return as_attributes(gm, held, len(inputs))


def _refuse_written_shared_memory(gm, names, tensors):
    """Refuses a trace that writes one of ``tensors`` (its placeholder copied into at the end)
    while another of them shares its memory: the functionalized trace takes the two as separate
    tensors, so the other would not see the write (a buffer and a view of it kept as an
    attribute)."""
    placeholders = [node for node in gm.graph.nodes if node.op == "placeholder"]
    for i, node in enumerate(placeholders):
        if not any(user.target is torch.ops.aten.copy_.default and user.args[0] is node
                   for user in node.users):
            continue
        memory = _memory(tensors[i])
        for j, other in enumerate(tensors):
            if memory is not None and j != i and _memory(other) == memory:
                raise RuntimeError(_WRITE_INTO_SHARED.format(written=names[i], other=names[j]))


_WRITE_INTO_SHARED = (
    "the model writes in place into {written}, whose memory {other} shares: the functionalized "
    "trace takes them as separate tensors, so the write would not reach {other}; keep one of "
    "them as the model's tensor and take the other from it inside forward")


# PyTorch's own text when a functionalized trace writes a tensor that is not one of its inputs.
_UNWRAPPED_WRITE = "mutating a non-functional tensor with a functional tensor"
_WRITE_OUTSIDE_MODEL = (
    "the model writes in place into a tensor that is neither an input nor a parameter, buffer or "
    "tensor attribute of its modules (a global, a captured tensor, or one kept in a list or "
    "dict){}: such a write is traced functionally, which only the model's inputs, parameters, "
    "buffers and tensor attributes can be; register the tensor as a buffer of its module "
    "(register_buffer) or pass it as an input")
_LIBRARIES = tuple(os.path.dirname(package.__file__) + os.sep
                   for package in (torch, functorch)) + (os.path.dirname(__file__) + os.sep,)


def _where(error):
    """The text ", at FILE:LINE in FUNCTION" naming the model's own line that ``error`` was raised
    under; empty when no frame outside the libraries is left."""
    own = [frame for frame in traceback.extract_tb(error.__traceback__)
           if not frame.filename.startswith(_LIBRARIES)]
    return f", at {own[-1].filename}:{own[-1].lineno} in {own[-1].name}" if own else ""


def _synced_outputs(function):
    """``function`` with every output brought up to date with the writes made after it was taken:
    functionalize regenerates an output from its base only when unwrapping that output itself
    applies pending writes, so a view whose base is unwrapped first would keep its stale value
    (``v = y.view(-1); y.add_(1); return y, v``)."""
    def run(*args):
        outputs = function(*args)
        for output in pytree.tree_flatten(outputs)[0]:
            if isinstance(output, torch.Tensor) and torch._is_functional_tensor(output):
                torch._sync(output)
        return outputs
    return run


_UNFUSED_MODULES = (torch.nn.MultiheadAttention, torch.nn.TransformerEncoderLayer)


@contextlib.contextmanager
def _unfused_attention(model):
    """Runs the attention modules of ``model`` with autograd on while tracing."""
    modules = [m for m in model.modules() if isinstance(m, _UNFUSED_MODULES)] \
        if isinstance(model, torch.nn.Module) else []
    for module in modules:
        module.forward = _with_grad(type(module).forward.__get__(module))
    try:
        yield
    finally:
        for module in modules:
            del module.forward


def _with_grad(forward):
    def run(*args, **kwargs):
        with torch.enable_grad():
            return forward(*args, **kwargs)
    return run
