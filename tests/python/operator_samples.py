"""PyTorch's own operator samples as small models, and what `compile` makes of each.

The samples are those of the OpInfo database of ``torch.testing`` (``op_db``): for an OpInfo and
an element type, ``sample_inputs`` gives its input, positional and keyword arguments. Each sample
becomes a module calling the OpInfo's function in one of the variants below: every tensor among
the arguments (lists and dictionaries included) is a model input, every other argument is fixed
in the module. Samples are drawn from fixed seeds, so the same index is the same sample on every
run.

The variants: FUNCTION calls the function; INPLACE the in-place form on the model's input,
returning it; FRESH the in-place form on a copy the model makes of its input (``y =
input.clone(); op_(y, ...); return y``), a written tensor that owns its memory. The aliasing
variants pass one tensor object for two inputs of a sample, the first two tensors of equal sizes
and element type (a sample without such a pair has no aliasing rows): ALIASED to the function,
INPLACE_ALIASED to the in-place form; PARAMETER makes the first of them a parameter of the model
and passes that parameter as the model input for the second.

A compiled model is a function of independent inputs, whatever objects it was traced with: an
aliasing sample is traced and compiled with its aliased inputs, then run with the values the
sample drew for the second one (laid out as the first) and compared with eager on those. Where
the aliasing changes what eager computes (an in-place write into a tensor another input reads),
`compile` must refuse.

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

# Element types by name, in the order units are drawn and reported.
FLOAT32, FLOAT64, BFLOAT16 = "float32", "float64", "bfloat16"
INT64, INT32, UINT8, BOOL = "int64", "int32", "uint8", "bool"
DTYPES = {FLOAT32: torch.float32, FLOAT64: torch.float64, BFLOAT16: torch.bfloat16,
          INT64: torch.int64, INT32: torch.int32, UINT8: torch.uint8, BOOL: torch.bool}

FUNCTION, INPLACE, FRESH = "function", "inplace", "fresh"
ALIASED, INPLACE_ALIASED, PARAMETER = "aliased", "inplace-aliased", "parameter"
VARIANTS = [FUNCTION, INPLACE, FRESH, ALIASED, INPLACE_ALIASED, PARAMETER]
_IN_PLACE = frozenset([INPLACE, FRESH, INPLACE_ALIASED])
_ALIASING = frozenset([ALIASED, INPLACE_ALIASED, PARAMETER])

# The CI table: the first samples of each unit (variant and element type), and the rows past
# them that show or once showed a fault; their pinned outcomes are in EXPECTED_FILE (written by
# `scripts/operator_sweep --write-expected`).
CI_SAMPLES = {
    FLOAT32: {FUNCTION: 2, INPLACE: 2, FRESH: 4, ALIASED: 2, INPLACE_ALIASED: 2, PARAMETER: 2},
    INT64: {FUNCTION: 2, INPLACE: 2, FRESH: 4, ALIASED: 2, INPLACE_ALIASED: 2, PARAMETER: 2},
    FLOAT64: {FUNCTION: 2, INPLACE: 1, FRESH: 4},
    BFLOAT16: {FUNCTION: 2, INPLACE: 1, FRESH: 4},
    INT32: {FUNCTION: 2, INPLACE: 1, FRESH: 4},
    UINT8: {FUNCTION: 2, INPLACE: 1, FRESH: 4},
    BOOL: {FUNCTION: 2, INPLACE: 1, FRESH: 4},
}
CI_DTYPES = [dtype for dtype in DTYPES if dtype in CI_SAMPLES]
CI_VARIANTS = [variant for variant in VARIANTS
               if any(variant in counts for counts in CI_SAMPLES.values())]
FAULT_ROWS = frozenset([
    # roll without dims rolled the first axis, not the flattened tensor; an output of
    # overlapping strides was given a permuted standard layout.
    "roll float32 #13", "as_strided float32 #4",
    # Tracing ran the model on the caller's tensors: a restriding in-place operator on an input
    # left the placeholder with the restrided layout.
    "transpose inplace float32 #6", "transpose inplace float32 #7",
    # An in-place addition with an alpha other than 1 stopped the import, on the input and on
    # a fresh tensor.
    "add inplace float32 #9", "add fresh float32 #9",
    # The executor ran a bfloat16 addmm on the dense transposed weight, a kernel that rounds the
    # product before the bias: off by half a unit where the bias cancels the product.
    "nn.functional.linear bfloat16 #2",
    # The executor ran bfloat16 products on the dense copy the DFG makes of a transposed operand
    # (a bias-free linear's weight, a matmul's batch), where eager's kernel sums in float32 over
    # the view: up to a unit of the result's last place apart.
    "matmul bfloat16 #9", "__rmatmul__ bfloat16 #9", "nn.functional.linear bfloat16 #11",
    "nn.functional.linear bfloat16 #14", "nn.functional.linear bfloat16 #15",
    "nn.functional.linear aliased bfloat16 #14", "nn.functional.linear parameter bfloat16 #14",
])
EXPECTED_FILE = "operator_table_expected.json"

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


def sample_dtypes(op, dtypes, every_int64=False):
    """Those of `dtypes` the OpInfo has; int64 only where it is the natural type (or wherever
    the OpInfo has it): no float32 form, or integer arithmetic that differs from the float one."""
    natural_int64 = every_int64 or opinfo_name(op) in INTEGER_NATURAL or \
        not op.supports_dtype(torch.float32, "cpu")
    return [dtype for dtype in dtypes if op.supports_dtype(DTYPES[dtype], "cpu")
            and (dtype != INT64 or natural_int64)]


def sample_variants(op, variants):
    """Those of `variants` the OpInfo has (the in-place ones where it has an in-place form)."""
    return [variant for variant in variants
            if variant not in _IN_PLACE or op.inplace_variant is not None]


def units(op, variants, dtypes, every_int64=False):
    """The (variant, element type) pairs an OpInfo is sampled in."""
    return [(variant, dtype) for dtype in sample_dtypes(op, dtypes, every_int64)
            for variant in sample_variants(op, variants)]


def ci_units(op):
    """The (variant, element type, sample count) units of the CI table for an OpInfo."""
    name = opinfo_name(op)
    return [(variant, dtype, ci_sample_count(name, variant, dtype))
            for variant, dtype in units(op, CI_VARIANTS, CI_DTYPES)
            if ci_sample_count(name, variant, dtype) > 0]


def _in_fresh_tensor(inplace):
    """The in-place form `inplace` writing into a copy of its input, which it returns."""
    def written_copy(input, *args, **kwargs):
        written = input.clone()
        inplace(written, *args, **kwargs)
        return written
    return written_copy


class SampleModel(torch.nn.Module):
    """``fn(input, *args, **kwargs)`` with the sample's tensors as the model inputs, but for
    the one at `held_position` (if any), which is the model's parameter `held`."""

    def __init__(self, fn, leaves, spec, tensor_positions, held_position=None, held=None):
        super().__init__()
        self.fn, self.leaves, self.spec = fn, leaves, spec
        self.tensor_positions = tensor_positions
        self.held_position = held_position
        if held is not None:
            self.held = torch.nn.Parameter(held, requires_grad=False)

    def forward(self, *tensors):
        filled = list(self.leaves)
        for position, tensor in zip(self.tensor_positions, tensors):
            filled[position] = tensor
        if self.held_position is not None:
            filled[self.held_position] = self.held
        input, args, kwargs = pytree.tree_unflatten(filled, self.spec)
        return self.fn(input, *args, **kwargs)


# What the second tensor of an aliasing sample's pair is, in a model instance: the first tensor
# (or the model's parameter) itself, a copy of it, or a tensor laid out as the first holding the
# values the sample drew for the second (values the operator takes there, yet other values, so
# a graph that reads one input in place of the other shows it).
AS_GIVEN, COPIED, OWN_VALUES = "as given", "copied", "own values"


def _laid_out_as(layout, values):
    """A tensor over memory of its own with the sizes and strides of `layout`, holding `values`."""
    copy = clones([layout])[0]
    with torch.no_grad():
        copy.copy_(values)
    return copy


@dataclass
class Sample:
    opinfo: str
    variant: str
    dtype: str
    index: int
    fn: object
    leaves: list
    spec: object
    tensor_positions: list
    pair: tuple            # the aliased tensors (positions among the tensors), None if none
    description: str

    @property
    def key(self):
        return sample_key(self.opinfo, self.variant, self.dtype, self.index)

    @property
    def aliasing(self):
        return self.pair is not None

    @property
    def inputs(self):
        """The drawn tensors, the inputs of a sample that aliases none."""
        return [self.leaves[i] for i in self.tensor_positions]

    def instance(self, second=AS_GIVEN):
        """A model and its inputs over memory of their own, each input laid out as drawn; for
        an aliasing sample, the second tensor of the pair as `second` says."""
        tensors = clones(self.inputs)
        if not self.aliasing:
            return SampleModel(self.fn, self.leaves, self.spec, self.tensor_positions), tensors
        first, other = self.pair
        positions = list(self.tensor_positions)
        if self.variant == PARAMETER:
            model = SampleModel(self.fn, self.leaves, self.spec,
                                positions[:first] + positions[first + 1:],
                                held_position=positions[first], held=tensors[first])
            tensors[first] = model.held
        else:
            model = SampleModel(self.fn, self.leaves, self.spec, positions)
        if second == AS_GIVEN:
            tensors[other] = tensors[first]
        elif second == COPIED:
            tensors[other] = clones([tensors[first]])[0]
        else:
            tensors[other] = _laid_out_as(tensors[first], tensors[other])
        if self.variant == PARAMETER:
            del tensors[first]
        return model, tensors


def sample_key(opinfo, variant, dtype, index):
    """A sample's name in the pinned tables: "add float32 #0", "add inplace float32 #0"."""
    return " ".join([opinfo] + ([variant] if variant != FUNCTION else []) + [dtype, f"#{index}"])


def in_ci(opinfo, variant, dtype, index):
    return index < CI_SAMPLES.get(dtype, {}).get(variant, 0) or \
        sample_key(opinfo, variant, dtype, index) in FAULT_ROWS


def ci_sample_count(opinfo, variant, dtype):
    """How many samples of a unit to draw for the CI rows: the first ones and every fault row."""
    prefix = sample_key(opinfo, variant, dtype, 0)[:-1]  # "add float32 #"
    return max([CI_SAMPLES.get(dtype, {}).get(variant, 0)]
               + [int(key[len(prefix):]) + 1 for key in FAULT_ROWS if key.startswith(prefix)])


def ci_samples(op):
    """The samples the CI table runs for an OpInfo."""
    name = opinfo_name(op)
    return [sample for variant, dtype, count in ci_units(op)
            for sample in samples(op, variant, dtype, count)
            if in_ci(name, variant, dtype, sample.index)]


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


def _alias_pair(tensors):
    """The first two tensors of equal sizes and element type (positions), None if none."""
    for first, tensor in enumerate(tensors):
        for other in range(first + 1, len(tensors)):
            if tensors[other].shape == tensor.shape and tensors[other].dtype == tensor.dtype:
                return first, other
    return None


def _aliasing_description(variant, pair):
    first, other = pair
    if variant == PARAMETER:
        return f"; tensor {first} a parameter of the model, passed as tensor {other}"
    return f"; tensors {first} and {other} one object"


def _variant_function(op, variant):
    if variant not in _IN_PLACE:
        return op.op
    return _in_fresh_tensor(op.inplace_variant) if variant == FRESH else op.inplace_variant


def samples(op, variant, dtype, count):
    """The samples of an OpInfo among its first `count` for a variant and element type, from a
    fixed seed (an aliasing variant skips those without two tensors to alias)."""
    fn = _variant_function(op, variant)
    _seed()
    drawn = []
    for index, sample in zip(range(count), op.sample_inputs("cpu", DTYPES[dtype],
                                                            requires_grad=False)):
        leaves, spec = pytree.tree_flatten((sample.input, tuple(sample.args),
                                            dict(sample.kwargs)))
        positions = [i for i, leaf in enumerate(leaves) if isinstance(leaf, torch.Tensor)]
        pair = None
        if variant in _ALIASING:
            pair = _alias_pair([leaves[i] for i in positions])
            if pair is None:
                continue
        description = _describe(sample.input) + "".join(
            ", " + _describe(a) for a in sample.args) + "".join(
            f", {k}={_describe(v)}" for k, v in sample.kwargs.items())
        if pair is not None:
            description += _aliasing_description(variant, pair)
        drawn.append(Sample(opinfo_name(op), variant, dtype, index, fn, leaves, spec, positions,
                            pair, description))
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


def _eager(sample, second=AS_GIVEN):
    """The flattened eager outputs of a model instance."""
    model, inputs = sample.instance(second)
    with torch.no_grad():
        return pytree.tree_flatten(model(*inputs))[0]


def try_sample(sample):
    """How far a sample gets: trace, accepted operators, DFG compile, execution, comparison."""
    random_values = sample.opinfo in RANDOM_OPINFOS
    try:
        expected = _eager(sample)
        if sample.aliasing:
            aliasing_matters = _difference(_eager(sample, COPIED), expected,
                                           random_values) is not None
            expected = _eager(sample, OWN_VALUES)
    except Exception as error:  # a sample eager refuses says nothing about the compiler
        return Outcome(EAGER_FAILS, message_start(error))
    try:
        gm = native_compiler.compile(*sample.instance(), target_ir="fx")
    except PanicException as error:
        return Outcome(STOPPED, f"while tracing: {message_start(error)}")
    except Exception as error:
        return Outcome(UNTRACEABLE, f"{type(error).__name__}: {message_start(error)}")
    unaccepted = sorted({target for _, target in unaccepted_nodes(gm)})
    if unaccepted:
        return Outcome(UNACCEPTED, unaccepted)
    try:
        compiled = native_compiler.compile(*sample.instance(), target_ir="dfg")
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
    inputs = sample.instance(OWN_VALUES)[1] if sample.aliasing else sample.inputs

    def traced():
        return _traced_difference(gm, inputs, expected, random_values)

    if sample.aliasing and aliasing_matters:
        return Outcome(MISMATCH, "the aliased inputs change what eager computes, and compile "
                                 f"does not refuse [{traced()}]")
    placeholders = sum(1 for node in gm.graph.nodes if node.op == "placeholder")
    if placeholders != len(inputs):
        return Outcome(MISMATCH, f"the traced graph has {placeholders} inputs for the "
                                 f"{len(inputs)} tensors given")
    try:
        actual = executed_outputs(gm, read_dfg(container), inputs)
    except ExecutionError as error:
        return Outcome(MISMATCH, f"executor: {message_start(error, 300)} [{traced()}]")
    except Exception as error:
        return Outcome(CRASH, f"executor {type(error).__name__}: {message_start(error, 300)}")
    difference = _difference(actual, expected, random_values)
    return Outcome(MATCH) if difference is None else Outcome(MISMATCH,
                                                             f"{difference} [{traced()}]")


def _traced_difference(gm, inputs, expected, random_values):
    """Whether the traced graph run by itself computes what eager does, said in words: where
    a mismatch lies begins there."""
    try:
        with torch.no_grad():
            traced = pytree.tree_flatten(gm(*clones(inputs)))[0]
    except Exception as error:
        return f"the traced graph fails: {message_start(error)}"
    difference = _difference(traced, expected, random_values)
    return "the traced graph matches eager" if difference is None else \
        f"the traced graph differs from eager: {difference[:150]}"


def _difference(actual, expected, random_values):
    """What differs between the DFG's outputs and eager's, None when nothing does: the element
    types exactly, integers and flags exactly, floats at the default tolerances of
    torch.testing.assert_close for their element type, NaN where eager has NaN."""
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
