"""Every accepted operator computes what PyTorch computes: PyTorch's own operator samples (the
OpInfo database of torch.testing), each compiled to the DFG, run by the reference executor and
compared with eager.

For each OpInfo, the first samples of each variant and element type of the CI selection
(operator_samples.CI_SAMPLES: the function, the in-place form on the input and on a fresh copy,
inputs aliasing each other or a parameter; float32, int64 where that is the natural type,
float64, bfloat16, int32, uint8 and bool) and the rows that once showed a fault
(operator_samples.ci_samples). Nothing passes unnoticed: a mismatch or crash always fails, any
other outcome but a match must be pinned, the operators outside the accepted set by OpInfo and
every refusal, untraceable sample and sample eager refuses by its message start
(operator_table_expected.json, rewritten by `scripts/operator_sweep --write-expected`), so a new
refusal and a new acceptance both fail. `scripts/operator_sweep` runs more samples of every
OpInfo, at more element types and variants."""

import json
import os

import pytest

import operator_samples as samples

# PyTorch's samples of deprecated operators warn; the warnings say nothing about the compiler.
pytestmark = pytest.mark.filterwarnings("ignore::UserWarning")

OP_DB = {samples.opinfo_name(op): op for op in samples.load_op_db()}
PINNED_KINDS = (samples.REFUSED, samples.STOPPED, samples.UNTRACEABLE, samples.EAGER_FAILS)
with open(os.path.join(os.path.dirname(__file__), samples.EXPECTED_FILE)) as _file:
    EXPECTED = json.load(_file)


def _pinned_keys():
    """Every sample some table names."""
    return set(samples.FAULT_ROWS).union(*(EXPECTED[k] for k in PINNED_KINDS))


def _pinned(key):
    """The outcome pinned for a sample (kind, detail), None for a match."""
    for kind in PINNED_KINDS:
        if key in EXPECTED[kind]:
            return kind, EXPECTED[kind][key]
    return None


def _disagreement(sample, outcome, listed_unaccepted):
    """What is wrong with a sample's outcome against the pinned one, None when nothing is."""
    pinned = _pinned(sample.key)
    if outcome.kind == samples.UNACCEPTED:
        outside = sorted(set(outcome.detail) - set(listed_unaccepted))
        if outside:
            return f"traces to operators not listed as unaccepted: {outside}"
        # Listed for the OpInfo by another sample, but this one was pinned or once matched.
        if pinned is not None:
            return f"traces to unaccepted operators {outcome.detail} now; pinned: {pinned}"
        if sample.key in samples.FAULT_ROWS:
            return f"a fault row traces to unaccepted operators {outcome.detail}"
        return None
    if outcome.kind == samples.MATCH:
        return None if pinned is None else f"matches eager now; pinned: {pinned}"
    if pinned is None:
        return f"{outcome.kind}: {outcome.detail}"
    if pinned == (outcome.kind, outcome.detail):
        return None
    return f"{outcome.kind}: {outcome.detail}; pinned: {pinned}"


@pytest.mark.parametrize("name", sorted(OP_DB))
def test_operator_samples_match_eager(name):
    listed = EXPECTED[samples.UNACCEPTED].get(name, [])
    problems, seen_unaccepted, keys = [], set(), set()
    for sample in samples.ci_samples(OP_DB[name]):
        outcome = samples.try_sample(sample)
        keys.add(sample.key)
        if outcome.kind == samples.UNACCEPTED:
            seen_unaccepted.update(outcome.detail)
        problem = _disagreement(sample, outcome, listed)
        if problem is not None:
            problems.append(f"{sample.key} ({sample.description}): {problem}")
    if sorted(seen_unaccepted) != sorted(listed):
        problems.append(f"unaccepted operators {sorted(seen_unaccepted)}, listed {listed}")
    stale = sorted(key for key in _pinned_keys() if key.startswith(name + " ") and key not in keys)
    if stale:
        problems.append(f"pinned samples the table does not run: {stale}")
    assert not problems, "\n".join(problems)


def test_the_pinned_tables_name_opinfos_of_the_database():
    unknown = [key for key in _pinned_keys()
               if not any(key.startswith(name + " ") for name in OP_DB)]
    unknown += [name for name in EXPECTED[samples.UNACCEPTED] if name not in OP_DB]
    assert not unknown
