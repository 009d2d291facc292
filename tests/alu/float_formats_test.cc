// The 8-bit floats against the formula that defines them, and all four narrow formats for exact
// round trips and round-to-nearest-even conversion from singles. The Python tests compare f16
// and bf16 against numpy and torch as independent references.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "alu/float_formats.h"

namespace npu::alu {
namespace {

// (-1)^s * 2^(e - bias) * (1 + m / 2^M), or 2^(1 - bias) * m / 2^M for e = 0.
double defining_value(unsigned bits, int exponent_bits, int mantissa_bits) {
  const int bias = (1 << (exponent_bits - 1)) - 1;
  const unsigned m = bits & ((1u << mantissa_bits) - 1);
  const unsigned e = (bits >> mantissa_bits) & ((1u << exponent_bits) - 1);
  const double sign = (bits >> (exponent_bits + mantissa_bits)) & 1 ? -1.0 : 1.0;
  const double fraction = static_cast<double>(m) / static_cast<double>(1u << mantissa_bits);
  if (e == 0) return sign * std::pow(2.0, 1 - bias) * fraction;
  return sign * std::pow(2.0, static_cast<int>(e) - bias) * (1 + fraction);
}

TEST(Float8, E4M3DecodesByItsDefinition) {
  for (unsigned bits = 0; bits < 256; ++bits) {
    const float v = f8_e4::from_bits(static_cast<std::uint8_t>(bits)).to_f32();
    if ((bits & 0x7F) == 0x7F) {
      EXPECT_TRUE(std::isnan(v)) << bits;
      continue;
    }
    EXPECT_EQ(static_cast<double>(v), defining_value(bits, 4, 3)) << bits;
    EXPECT_EQ(std::signbit(v), bits >= 0x80) << bits;
  }
  EXPECT_EQ(f8_e4::from_bits(0x7E).to_f32(), 448.0f);
}

TEST(Float8, E5M2DecodesByItsDefinition) {
  for (unsigned bits = 0; bits < 256; ++bits) {
    const float v = f8_e5::from_bits(static_cast<std::uint8_t>(bits)).to_f32();
    const unsigned magnitude = bits & 0x7F;
    if (magnitude == 0x7C) {
      EXPECT_EQ(v, bits >= 0x80 ? -INFINITY : INFINITY) << bits;
    } else if (magnitude > 0x7C) {
      EXPECT_TRUE(std::isnan(v)) << bits;
    } else {
      EXPECT_EQ(static_cast<double>(v), defining_value(bits, 5, 2)) << bits;
    }
  }
  EXPECT_EQ(f8_e5::from_bits(0x7B).to_f32(), 57344.0f);
}

TEST(Float8, PrintsTheExactValuePlainly) {
  EXPECT_EQ(fmt::format("{}", f8_e4::from_bits(0x38)), "1");
  EXPECT_EQ(fmt::format("{}", f8_e4::from_bits(0x7E)), "448");
  EXPECT_EQ(fmt::format("{}", f8_e4::from_bits(0x80)), "-0");
  EXPECT_EQ(fmt::format("{}", f8_e4::from_bits(0x7F)), "NaN");
  EXPECT_EQ(fmt::format("{}", f8_e5::from_bits(0x7C)), "inf");
  EXPECT_EQ(fmt::format("{}", f8_e5::from_bits(0xFC)), "-inf");
  EXPECT_EQ(fmt::format("{}", f8_e5::from_bits(0x01)), "0.0000152587890625");
}

// Every pattern of a format: its value converts back to itself (NaN to a NaN), and every single
// strictly between two neighbouring values converts to the nearer one, a tie to the one with the
// even pattern.
template <class F, class Bits>
void check_round_trip_and_rounding(unsigned count) {
  std::vector<std::pair<double, unsigned>> finite;  // non-negative finite values, ascending
  for (unsigned bits = 0; bits < count; ++bits) {
    const F value = F::from_bits(static_cast<Bits>(bits));
    const float f = value.to_f32();
    const F back = F::from_f32(f);
    if (std::isnan(f)) {
      EXPECT_TRUE(std::isnan(back.to_f32())) << bits;
      continue;
    }
    EXPECT_EQ(back.to_bits(), bits) << bits;
    if (std::isfinite(f) && !std::signbit(f)) finite.emplace_back(f, bits);
  }
  for (std::size_t i = 0; i + 1 < finite.size(); ++i) {
    const auto [lo, lo_bits] = finite[i];
    const auto [hi, hi_bits] = finite[i + 1];
    const double mid = (lo + hi) / 2;  // exact: at most one bit more than the format holds
    const float mid_f = static_cast<float>(mid);
    ASSERT_EQ(static_cast<double>(mid_f), mid);
    const unsigned even = (lo_bits % 2 == 0) ? lo_bits : hi_bits;
    EXPECT_EQ(F::from_f32(mid_f).to_bits(), even) << lo << " " << hi;
    EXPECT_EQ(F::from_f32(std::nextafter(mid_f, 0.0f)).to_bits(), lo_bits) << lo;
    EXPECT_EQ(F::from_f32(std::nextafter(mid_f, INFINITY)).to_bits(), hi_bits) << hi;
    EXPECT_EQ(F::from_f32(-std::nextafter(mid_f, INFINITY)).to_bits(),
              hi_bits | (count / 2)) << hi;  // negative values mirror the positive ones
  }
}

TEST(NarrowFloats, RoundTripAndRoundToNearestEvenOverAllPatterns) {
  check_round_trip_and_rounding<f8_e4, std::uint8_t>(256);
  check_round_trip_and_rounding<f8_e5, std::uint8_t>(256);
  check_round_trip_and_rounding<f16, std::uint16_t>(65536);
  check_round_trip_and_rounding<bf16, std::uint16_t>(65536);
}

TEST(NarrowFloats, OverflowGivesInfinityOrNaN) {
  // E4M3 has no infinity: beyond the midpoint of 448 and the next step (480) a value is NaN; the
  // midpoint itself ties to 448 (even pattern).
  EXPECT_EQ(f8_e4::from_f32(464.0f).to_bits(), 0x7E);
  EXPECT_TRUE(std::isnan(f8_e4::from_f32(464.5f).to_f32()));
  EXPECT_TRUE(std::isnan(f8_e4::from_f32(INFINITY).to_f32()));
  EXPECT_EQ(f8_e4::from_f32(-1e30f).to_bits(), 0xFF);
  EXPECT_EQ(f8_e5::from_f32(61440.0f).to_bits(), 0x7C);  // the tie above 57344 goes to even: inf
  EXPECT_EQ(f8_e5::from_f32(59000.0f).to_bits(), 0x7B);
  EXPECT_EQ(f8_e5::from_f32(-INFINITY).to_bits(), 0xFC);
  EXPECT_EQ(f16::from_f32(65520.0f).to_bits(), 0x7C00);
  EXPECT_EQ(f16::from_f32(65519.996f).to_bits(), 0x7BFF);
  EXPECT_EQ(bf16::from_f32(std::numeric_limits<float>::max()).to_bits(), 0x7F80);
  // Below half the smallest subnormal everything is zero, keeping the sign.
  EXPECT_EQ(f8_e5::from_f32(-1e-30f).to_bits(), 0x80);
  EXPECT_EQ(f16::from_f32(std::numeric_limits<float>::denorm_min()).to_bits(), 0x0000);
}

}  // namespace
}  // namespace npu::alu
