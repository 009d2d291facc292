"""PyTorch's own operator samples as small models, and what `compile` makes of each.

The samples are those of the OpInfo database of ``torch.testing`` (``op_db``): for an OpInfo and
an element type, ``sample_inputs`` gives its input, positional and keyword arguments. Each sample
becomes a module calling the OpInfo's function: every tensor among the arguments (lists and
dictionaries included) is a model input, every other argument is fixed in the module. Samples
are drawn from fixed seeds, so the same index is the same sample on every run.

`try_sample` traces a sample (target ``fx``), compiles it to the DFG, runs the DFG with the
reference executor and compares with eager, and says which of these it reached (an `Outcome`).
"""

import contextlib
import random
import sys
from dataclasses import dataclass

import numpy
import torch
from torch.utils import _pytree as pytree

import native_compiler
from dfg_executor import ExecutionError, read_dfg
from differential import clones, executed_outputs
from native_compiler_runtime import PanicException
from velmora_torch_ext import unaccepted_nodes

# The CI table runs the first samples of each OpInfo, variant and element type, and the rows
# past them that once showed a fault; their pinned outcomes are in EXPECTED_FILE (written by
# `scripts/operator_sweep --write-expected`).
CI_SAMPLES = 2
FAULT_ROWS = frozenset([
    # roll without dims rolled the first axis, not the flattened tensor; an output of
    # overlapping strides was given a permuted standard layout.
    "roll float32 #13", "as_strided float32 #4",
    # Tracing ran the model on the caller's tensors: a restriding in-place operator on an input
    # left the placeholder with the restrided layout.
    "transpose inplace float32 #6", "transpose inplace float32 #7",
])
EXPECTED_FILE = "operator_table_expected.json"

FLOAT32, INT64 = "float32", "int64"
FUNCTION, INPLACE = "function", "inplace"
_DTYPES = {FLOAT32: torch.float32, INT64: torch.int64}

# OpInfos whose values are drawn at random or left uninitialised: their DFG is compared by
# sizes and element type.
RANDOM_OPINFOS = frozenset([
    "bernoulli", "empty", "empty_like", "multinomial", "new_empty", "new_empty_strided",
    "nn.functional.dropout", "nn.functional.dropout2d", "nn.functional.dropout3d",
    "nn.functional.feature_alpha_dropout.with_train", "nn.functional.rrelu", "normal",
    "normal.number_mean", "rand_like", "randint_like", "randn", "randn_like", "uniform",
])

# Operators computed through integer arithmetic whose results differ from the float ones,
# beside those with no float32 form: sampled in int64 as well.
INTEGER_NATURAL = frozenset([
    "remainder", "fmod", "div.floor_rounding", "div.trunc_rounding", "floor_divide", "abs",
    "neg", "sign", "sum", "cumsum", "prod", "add", "sub", "mul", "eq", "ne", "lt", "le", "gt",
    "ge", "maximum", "minimum", "max.reduction_with_dim", "min.reduction_with_dim", "argmax",
    "argmin", "where", "clamp", "pow",
])


@contextlib.contextmanager
def _quiet_import_state():
    """PyTorch's test utilities read the command line, seed the generator and freeze the
    backend flags when imported; none of that may reach the tests around them."""
    argv, rng = sys.argv, torch.get_rng_state()
    sys.argv = sys.argv[:1]
    flags = torch.backends.__dict__.get("__allow_nonbracketed_mutation_flag")
    try:
        yield
    finally:
        sys.argv = argv
        torch.set_rng_state(rng)
        if flags is not None:
            torch.backends.__dict__["__allow_nonbracketed_mutation_flag"] = flags


def load_op_db():
    with _quiet_import_state():
        from torch.testing._internal.common_methods_invocations import op_db
    return op_db


def opinfo_name(op):
    return op.name + ("." + op.variant_test_name if op.variant_test_name else "")


def sample_dtypes(op, every_int64=False):
    """float32 where the OpInfo has it, int64 where it is the natural type (or wherever the
    OpInfo has it)."""
    dtypes = []
    if op.supports_dtype(torch.float32, "cpu"):
        dtypes.append(FLOAT32)
    if op.supports_dtype(torch.int64, "cpu") and (
            every_int64 or not dtypes or opinfo_name(op) in INTEGER_NATURAL):
        dtypes.append(INT64)
    return dtypes


def sample_variants(op):
    """The OpInfo's function, and its in-place form where it has one (the same samples, the
    input written and returned)."""
    return [FUNCTION] + ([INPLACE] if op.inplace_variant is not None else [])


def units(op, every_int64=False):
    """The (variant, element type) pairs an OpInfo is sampled in."""
    return [(variant, dtype) for variant in sample_variants(op)
            for dtype in sample_dtypes(op, every_int64)]


class SampleModel(torch.nn.Module):
    """``fn(input, *args, **kwargs)`` with the sample's tensors as the model inputs."""

    def __init__(self, fn, leaves, spec, tensor_positions):
        super().__init__()
        self.fn, self.leaves, self.spec = fn, leaves, spec
        self.tensor_positions = tensor_positions

    def forward(self, *tensors):
        filled = list(self.leaves)
        for position, tensor in zip(self.tensor_positions, tensors):
            filled[position] = tensor
        input, args, kwargs = pytree.tree_unflatten(filled, self.spec)
        return self.fn(input, *args, **kwargs)


@dataclass
class Sample:
    opinfo: str
    variant: str
    dtype: str
    index: int
    model: SampleModel
    inputs: list
    description: str

    @property
    def key(self):
        return sample_key(self.opinfo, self.variant, self.dtype, self.index)


def sample_key(opinfo, variant, dtype, index):
    """A sample's name in the pinned tables: "add float32 #0", "add inplace float32 #0"."""
    return " ".join([opinfo] + ([variant] if variant != FUNCTION else []) + [dtype, f"#{index}"])


def in_ci(key, index):
    return index < CI_SAMPLES or key in FAULT_ROWS


def ci_sample_count(opinfo, variant, dtype):
    """How many samples of a unit to draw for the CI rows: the first ones and every fault row."""
    prefix = sample_key(opinfo, variant, dtype, 0)[:-1]  # "add float32 #"
    return max([CI_SAMPLES] + [int(key[len(prefix):]) + 1 for key in FAULT_ROWS
                               if key.startswith(prefix)])


def ci_samples(op):
    """The samples the CI table runs for an OpInfo."""
    name = opinfo_name(op)
    return [sample for variant, dtype in units(op)
            for sample in samples(op, variant, dtype, ci_sample_count(name, variant, dtype))
            if in_ci(sample.key, sample.index)]


def _seed():
    torch.manual_seed(0)
    random.seed(0)
    numpy.random.seed(0)


def _describe(value):
    if isinstance(value, torch.Tensor):
        return f"Tensor{list(value.shape)}:{str(value.dtype).replace('torch.', '')}"
    if isinstance(value, (list, tuple)):
        inner = ", ".join(_describe(v) for v in value)
        return f"[{inner}]" if isinstance(value, list) else f"({inner})"
    if isinstance(value, dict):
        return "{" + ", ".join(f"{k}={_describe(v)}" for k, v in value.items()) + "}"
    return repr(value)


def samples(op, variant, dtype, count):
    """The first `count` samples of an OpInfo for an element type, from a fixed seed."""
    fn = op.op if variant == FUNCTION else op.inplace_variant
    _seed()
    drawn = []
    for index, sample in zip(range(count), op.sample_inputs("cpu", _DTYPES[dtype],
                                                            requires_grad=False)):
        leaves, spec = pytree.tree_flatten((sample.input, tuple(sample.args),
                                            dict(sample.kwargs)))
        positions = [i for i, leaf in enumerate(leaves) if isinstance(leaf, torch.Tensor)]
        description = _describe(sample.input) + "".join(
            ", " + _describe(a) for a in sample.args) + "".join(
            f", {k}={_describe(v)}" for k, v in sample.kwargs.items())
        drawn.append(Sample(opinfo_name(op), variant, dtype, index,
                            SampleModel(fn, leaves, spec, positions),
                            [leaves[i] for i in positions], description))
    return drawn


# --- outcomes -------------------------------------------------------------------------------

# What a sample reaches. A compile that raises the panic type has stopped: the call's own
# stop on an input it does not take, or a broken invariant; both are pinned with their message.
UNTRACEABLE, UNACCEPTED, REFUSED, STOPPED = "untraceable", "unaccepted", "refused", "stopped"
MATCH, MISMATCH, CRASH, EAGER_FAILS = "match", "mismatch", "crash", "eager fails"


@dataclass
class Outcome:
    kind: str
    detail: object = None   # the unaccepted operators, the message, or what differs


def message_start(error, length=100):
    """The first line of an error's message, cut to `length` characters."""
    text = str(error).strip().splitlines()[0] if str(error).strip() else type(error).__name__
    return text[:length]


def try_sample(sample):
    """How far a sample gets: trace, accepted operators, DFG compile, execution, comparison."""
    try:
        with torch.no_grad():
            expected = pytree.tree_flatten(sample.model(*clones(sample.inputs)))[0]
    except Exception as error:  # a sample eager refuses says nothing about the compiler
        return Outcome(EAGER_FAILS, message_start(error))
    try:
        gm = native_compiler.compile(sample.model, clones(sample.inputs), target_ir="fx")
    except PanicException as error:
        return Outcome(STOPPED, f"while tracing: {message_start(error)}")
    except Exception as error:
        return Outcome(UNTRACEABLE, f"{type(error).__name__}: {message_start(error)}")
    unaccepted = sorted({target for _, target in unaccepted_nodes(gm)})
    if unaccepted:
        return Outcome(UNACCEPTED, unaccepted)
    try:
        compiled = native_compiler.compile(sample.model, clones(sample.inputs), target_ir="dfg")
    except PanicException as error:
        return Outcome(STOPPED, message_start(error))
    except (RuntimeError, ValueError, TypeError) as error:
        return Outcome(REFUSED, message_start(error))
    except Exception as error:
        return Outcome(CRASH, f"compile {type(error).__name__}: {message_start(error, 300)}")
    try:   # a DFG that compile returns and that cannot be stored is lost
        container = compiled.serialize()
    except RuntimeError as error:
        return Outcome(CRASH, f"serialize: {message_start(error, 300)}")
    try:
        actual = executed_outputs(gm, read_dfg(container), sample.inputs)
    except ExecutionError as error:
        return Outcome(MISMATCH, f"executor: {message_start(error, 300)}")
    except Exception as error:
        return Outcome(CRASH, f"executor {type(error).__name__}: {message_start(error, 300)}")
    difference = _difference(actual, expected, sample.opinfo in RANDOM_OPINFOS)
    return Outcome(MATCH) if difference is None else Outcome(MISMATCH, difference)


def _difference(actual, expected, random_values):
    """What differs between the DFG's outputs and eager's, None when nothing does: integers
    and flags exactly, floats at float32 tolerances, NaN where eager has NaN."""
    if len(actual) != len(expected):
        return f"{len(actual)} outputs, eager gives {len(expected)}"
    for position, (got, want) in enumerate(zip(actual, expected)):
        if not isinstance(want, torch.Tensor):
            if got != want:
                return f"output {position}: {got!r}, eager gives {want!r}"
            continue
        if not isinstance(got, torch.Tensor):
            return f"output {position}: {got!r}, eager gives a tensor"
        if random_values:
            if got.shape != want.shape or got.dtype != want.dtype:
                return (f"output {position}: {list(got.shape)} {got.dtype}, eager gives "
                        f"{list(want.shape)} {want.dtype}")
            continue
        try:
            torch.testing.assert_close(got, want, equal_nan=True)
        except AssertionError as error:
            return f"output {position}: " + " ".join(str(error).split())[:300]
    return None
