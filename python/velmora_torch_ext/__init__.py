"""Stand-in for the maker's PyTorch extension package.

The native compiler calls ``trace_module`` (or ``preprocess`` when tracing is skipped) to turn a
model into a ``torch.fx.GraphModule`` of aten operators whose nodes carry
``meta["tensor_meta"]``. This stand-in traces with ``make_fx`` under ``torch.no_grad()``, traces
again functionalized a model whose writes only functionalization keeps, rewrites the operator
forms the importers do not accept into ones they do and runs shape propagation (``rewrites``),
all inside a trace session that leaves the caller's objects and process as it found them
(``isolation``). It only serves tests and demos on this machine; README.md is the map."""

import torch
from functorch import functionalize
from torch.fx.experimental.proxy_tensor import make_fx
from torch.fx.passes.shape_prop import ShapeProp
from torch.utils import _pytree as pytree

from .isolation.caller_state import InputWritten
from .isolation.host_memory import refuse_tensors_off_host
from .isolation.inputs import refuse_unopened_inputs
from .isolation.model_state import held_tensors
from .isolation.session import TraceSession
from .messages import (GENERATOR_ARGUMENT, NOT_A_MODEL, UNWRAPPED_WRITE,
                       WRITE_OUTSIDE_MODEL, type_name)
from .model_line import raised_at, raised_in_module, raised_in_torch
from .rewrites.accepted_ops import ACCEPTED_OPS
from .rewrites.held_attributes import as_attributes, constants_named_after
from .rewrites.in_place_calls import REWRITTEN_CALLS, ResizesInMemory
from .rewrites.passes import (DECOMPOSITIONS, needs_functionalization, refuse_unfunctionalizable,
                              rewrite_to_accepted_forms, unaccepted_nodes,
                              write_into_captured_tensor)
from .rewrites.restrided_writes import write_back_unrestrided
from .rewrites.shared_memory import OutsideTensors, refuse_written_shared_memory
from .rewrites.strided_reads import StridedReads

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
        raise TypeError(NOT_A_MODEL + type_name(type(model)))
    if isinstance(model, type) and issubclass(model, torch.nn.Module):
        # Calling the class would build a module, not run one.
        raise TypeError(f"{NOT_A_MODEL}the class {type_name(model)} "
                        "rather than an instance of it")
    refuse_tensors_off_host(model)
    refuse_unopened_inputs(args, kwargs)

    with TraceSession(model, args, kwargs, REWRITTEN_CALLS) as session, torch.no_grad():
        while True:
            try:
                return _traced_in(session)
            except InputWritten as written:
                # Nothing was written: the trace starts again, the input in memory of its own.
                session.own_input(written.position)


def _traced_in(session):
    """The GraphModule of the trace ``session`` holds."""
    # Tensors become graph inputs; any other leaf (an int, a flag) is fixed at trace time.
    def forward(*tensors):
        return session.call_model(tensors)

    inputs = session.inputs
    outside = OutsideTensors(session.names, session.given, session.held)
    resizes, strided_reads = ResizesInMemory(), StridedReads()
    gm = _traced(session, forward, inputs, {torch.ops.aten.resize_.default: resizes,
                                            **strided_reads.decompositions()})
    functionalized = needs_functionalization(gm)
    resizes.refuse(functionalized)
    strided_reads.refuse(gm)
    if functionalized:
        refuse_unfunctionalizable(gm)
        gm = _functionalized_trace(session, forward, outside)
    else:
        refuse_written_shared_memory(gm, outside.inputs, outside)
        constants_named_after(gm, session.held)
    rewrite_to_accepted_forms(gm)
    session.run(ShapeProp(gm).propagate, *inputs)
    return gm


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


def _traced(session, function, inputs, decompositions=None):
    """The make_fx trace of ``function(*inputs)`` in a run of ``session``, with
    ``DECOMPOSITIONS`` and ``decompositions``. A failure raised inside PyTorch's own machinery
    (a data-dependent trace, an autograd.Function functorch refuses) gets the submodule and the
    model's line it came from; a write outside the model is left to the functionalized trace,
    and an exception a signal handler raised goes on as itself."""
    table = {**DECOMPOSITIONS, **(decompositions or {})}
    try:
        return session.run(make_fx(function, decomposition_table=table), *inputs)
    except Exception as error:
        if session.raised_by_signal(error) is not None or UNWRAPPED_WRITE in str(error) \
                or not raised_in_torch(error):
            raise
        if isinstance(error, NotImplementedError) and _GENERATOR_TYPE in str(error):
            raise RuntimeError(GENERATOR_ARGUMENT.format(where=raised_at(error))) from None
        where = [part for part in (raised_in_module(error, session.model_of_last_run),
                                   raised_at(error).removeprefix(", ")) if part]
        if not where:
            raise
        located = f"{error} ({', '.join(where)})"
        if type(error) in _MESSAGE_ONLY and error.args == (str(error),):
            raise type(error)(located) from None
        error.add_note(located)
        raise


# Exceptions whose one argument is their message, raised again with the place added to it.
_MESSAGE_ONLY = (RuntimeError, NotImplementedError, TypeError, ValueError, AssertionError,
                 IndexError)
# How torch.fx names a generator among the arguments it cannot trace.
_GENERATOR_TYPE = f"argument of type: {torch.Generator}"


def _functionalized_trace(session, forward, outside):
    """The trace of ``forward`` on the session's inputs with every write functional, the tensors
    the model holds taken as further inputs and read back as attributes of the GraphModule."""
    # Taken anew: a lazy module the first run materialized holds its parameters now.
    inputs, held = session.inputs, held_tensors(session.model)

    def forward_on_held(*tensors):
        replacements = tensors[len(inputs):]
        session.swap_in([tensor for _, tensor in held], replacements)
        for (_, original), replacement in zip(held, replacements):
            session.give_attributes(original, replacement)
        return forward(*tensors[:len(inputs)])

    functional = functionalize(_synced_outputs(forward_on_held), remove="mutations_and_views")
    try:
        gm = _traced(session, functional, [*inputs, *(tensor for _, tensor in held)])
    except RuntimeError as error:
        if UNWRAPPED_WRITE not in str(error):
            raise
        raise RuntimeError(WRITE_OUTSIDE_MODEL.format(raised_at(error))) from None
    captured = write_into_captured_tensor(gm)
    if captured is not None:
        raise RuntimeError(WRITE_OUTSIDE_MODEL.format(
            f", in node {captured.name} ({captured.target._name})"))
    refuse_written_shared_memory(gm, outside.inputs + outside.held(held), outside)
    write_back_unrestrided(gm, [*inputs, *(tensor for _, tensor in held)])
    return as_attributes(gm, held, len(inputs))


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
