"""The narrow float conversions against independent references: numpy's float16, torch's
bfloat16, and for the 8-bit formats their defining formula with exact round-to-nearest-even.

The conversions run through the test hook alu_float_codec (tests/alu), which reads and writes
little-endian 32-bit words."""

import os
import subprocess
from fractions import Fraction

import numpy as np
import pytest
import torch

_BUILD = os.environ.get(
    "NPU_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
_CODEC = os.path.join(os.path.abspath(_BUILD), "tests", "alu", "alu_float_codec")


def run_codec(fmt, mode, words):
    assert os.path.exists(_CODEC), f"build the test hook first: {_CODEC}"
    data = np.asarray(words, dtype="<u4").tobytes()
    out = subprocess.run([_CODEC, fmt, mode], input=data, capture_output=True, check=True).stdout
    return np.frombuffer(out, dtype="<u4")


def probes(values):
    """Every value, the midpoints of neighbours and the singles just beside each midpoint, both
    signs, and the specials (as float32 bit patterns)."""
    finite = np.unique(np.abs(values[np.isfinite(values)]).astype(np.float64))
    mids = ((finite[:-1] + finite[1:]) / 2).astype(np.float32)
    assert np.array_equal(mids.astype(np.float64), (finite[:-1] + finite[1:]) / 2)
    below = np.nextafter(mids, np.float32(0))
    above = np.nextafter(mids, np.float32(np.inf))
    with np.errstate(over="ignore"):
        beyond = np.float32(finite[-1]) * np.float32(1.5)
    specials = np.array([np.inf, np.nan, 3e38, 1e-45, beyond], dtype=np.float32)
    singles = np.concatenate([finite.astype(np.float32), mids, below, above, specials])
    singles = np.concatenate([singles, -singles])
    return singles.view(np.uint32)


def compare(expected_bits, actual_bits, is_nan):
    nan = is_nan(expected_bits)
    assert np.array_equal(is_nan(actual_bits), nan)
    mismatch = np.nonzero((expected_bits != actual_bits) & ~nan)[0]
    assert mismatch.size == 0, f"first mismatches at {mismatch[:5]}"


def test_f16_matches_numpy():
    patterns = np.arange(65536, dtype=np.uint32)
    reference = patterns.astype(np.uint16).view(np.float16)
    decoded = run_codec("f16", "decode", patterns)
    assert np.array_equal(decoded, reference.astype(np.float32).view(np.uint32))
    singles = probes(reference)
    with np.errstate(over="ignore"):
        expected = singles.view(np.float32).astype(np.float16).view(np.uint16).astype(np.uint32)
    compare(expected, run_codec("f16", "encode", singles),
            lambda b: np.isnan(b.astype(np.uint16).view(np.float16)))


def test_bf16_matches_torch():
    patterns = np.arange(65536, dtype=np.uint32)
    as_bf16 = torch.from_numpy(patterns.astype(np.uint16).view(np.int16)).view(torch.bfloat16)
    reference = as_bf16.to(torch.float32).numpy()
    decoded = run_codec("bf16", "decode", patterns)
    assert np.array_equal(decoded, reference.view(np.uint32))
    singles = probes(reference)
    expected = (torch.from_numpy(singles.view(np.float32).copy()).to(torch.bfloat16)
                .view(torch.int16).numpy().view(np.uint16).astype(np.uint32))
    compare(expected, run_codec("bf16", "encode", singles),
            lambda b: np.isnan((b.astype(np.uint32) << 16).view(np.float32)))


# (exponent bits, mantissa bits, IEEE specials: the top exponent holds inf and NaN)
FORMATS = {"f8_e4": (4, 3, False), "f8_e5": (5, 2, True)}


def defining_value(bits, e_bits, m_bits, ieee):
    """The value of a pattern by the format's definition; None for NaN."""
    sign = -1 if bits >> (e_bits + m_bits) else 1
    e = (bits >> m_bits) & ((1 << e_bits) - 1)
    m = bits & ((1 << m_bits) - 1)
    bias = (1 << (e_bits - 1)) - 1
    top = (1 << e_bits) - 1
    if ieee and e == top:
        return None if m else sign * float("inf")
    if not ieee and e == top and m == (1 << m_bits) - 1:
        return None
    if e == 0:
        return sign * Fraction(m, 1 << m_bits) * Fraction(2) ** (1 - bias)
    return sign * (1 + Fraction(m, 1 << m_bits)) * Fraction(2) ** (e - bias)


def nearest_pattern(x, table, e_bits, m_bits, ieee):
    """Round to nearest, ties to the even pattern; beyond the largest finite value (rounding as if
    the exponent were unbounded) the result is infinity (IEEE layout) or NaN (E4M3)."""
    sign_bit = 1 << (e_bits + m_bits)
    negative = x < 0 or (x == 0 and np.signbit(x))
    mag = abs(Fraction(float(x)))
    values, patterns = table
    largest = values[-1]
    step = largest - values[-2]
    overflow = (0x7C if ieee else 0x7F) | (sign_bit if negative else 0)
    if mag >= largest + step / 2:
        over_even = ((patterns[-1] + 1) & 1) == 0
        if mag > largest + step / 2 or over_even:
            return overflow
    lo = max(i for i, v in enumerate(values) if v <= mag) if mag <= largest else len(values) - 1
    if lo + 1 < len(values) and values[lo] != mag:
        d_lo, d_hi = mag - values[lo], values[lo + 1] - mag
        if d_hi < d_lo or (d_hi == d_lo and patterns[lo + 1] % 2 == 0):
            lo += 1
    return patterns[lo] | (sign_bit if negative else 0)


@pytest.mark.parametrize("fmt", sorted(FORMATS))
def test_8bit_floats_follow_their_definition(fmt):
    e_bits, m_bits, ieee = FORMATS[fmt]
    patterns = np.arange(256, dtype=np.uint32)
    decoded = run_codec(fmt, "decode", patterns).view(np.float32)
    positives = []
    for bits in range(256):
        value = defining_value(bits, e_bits, m_bits, ieee)
        if value is None:
            assert np.isnan(decoded[bits]), bits
            continue
        if abs(value) == float("inf"):
            assert decoded[bits] == value, bits
        else:
            assert Fraction(float(decoded[bits])) == value, bits
        assert bool(np.signbit(decoded[bits])) == (bits >= 128), bits
        if bits < 128 and value != float("inf"):
            positives.append((value, bits))
    positives.sort()
    table = ([v for v, _ in positives], [b for _, b in positives])

    singles = probes(decoded)
    encoded = run_codec(fmt, "encode", singles)
    for single, got in zip(singles.view(np.float32), encoded):
        if np.isnan(single):
            assert np.isnan(decoded[got]), single
        elif np.isinf(single):
            assert got == ((0x7C if ieee else 0x7F) | (0x80 if single < 0 else 0)), single
        else:
            assert got == nearest_pattern(single, table, e_bits, m_bits, ieee), single
