"""Stand-in for the maker's PyTorch extension package.

The native compiler calls ``trace_module`` (or ``preprocess`` when tracing is skipped) to turn a
model into a ``torch.fx.GraphModule`` of aten operators whose nodes carry
``meta["tensor_meta"]``. This stand-in traces with ``make_fx`` under ``torch.no_grad()``,
rewrites the operator forms the importers do not accept into ones they do (see ``passes``),
and runs shape propagation. It only serves tests and demos on this machine.

A trace with an in-place write those rewrites cannot keep (one into memory that a view shares,
since views become copies, or one without an accepted form) is traced again functionalized:
in-place operators become functional and writes through views become scatter operators.

Without autograd, PyTorch's attention modules take a fused inference path
(``aten::_native_multi_head_attention``, ``aten::_transformer_encoder_layer_fwd``); tracing
runs them with autograd on, so they keep their unfused path of accepted operators.
"""

import contextlib

import torch
from functorch import functionalize
from torch.fx.experimental.proxy_tensor import make_fx
from torch.fx.passes.shape_prop import ShapeProp
from torch.utils import _pytree as pytree

from .accepted_ops import ACCEPTED_OPS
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
                        + ", ".join(sorted(options)))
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

    with torch.no_grad(), _unfused_attention(model):
        gm = make_fx(flat_forward, decomposition_table=DECOMPOSITIONS)(*_copies(inputs))
        if needs_functionalization(gm):
            gm = make_fx(functionalize(flat_forward, remove="mutations_and_views"),
                         decomposition_table=DECOMPOSITIONS)(*_copies(inputs))
        rewrite_to_accepted_forms(gm)
        ShapeProp(gm).propagate(*_copies(inputs))
    return gm


def _copies(inputs):
    """Tracing and shape propagation run the model, which may write into its inputs or restride
    them in place: each run gets copies over storage of their own, laid out as the inputs are
    (sizes, strides, storage offset), so the caller's tensors stay as they were and the
    placeholders record the layout the caller gave."""
    copies = []
    for tensor in inputs:
        storage = tensor.storage().clone()
        copies.append(torch.empty(0, dtype=tensor.dtype, device=tensor.device).set_(
            storage, tensor.storage_offset(), tensor.shape, tensor.stride()))
    return copies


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
