/*
 * Checks integer helpers at their edges: zero operands, negative values and the ends of the 64-bit
 * range. Ordinary results are compared directly, while calls that must stop go through
 * panic_text_of, which runs a callable and yields the panic message, or "no panic" when the
 * callable returns. The exact message wording is therefore part of what these tests fix.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "base/int_math.h"
#include "tests/support/panic_text.h"

namespace npu::base {
namespace {

using npu::testing::panic_text_of;

TEST(IntMath, GcdLcmAndCeilingDivision) {
  EXPECT_EQ(gcd(12, 18), 6u);
  EXPECT_EQ(gcd(18, 12), 6u);
  EXPECT_EQ(gcd(0, 7), 7u);
  EXPECT_EQ(gcd(7, 0), 7u);
  // This zero result is why lcm(0, 0) later stops with a division by zero, while lcm(0, 5) divides
  // by 5.
  EXPECT_EQ(gcd(0, 0), 0u);
  EXPECT_EQ(lcm(4, 6), 12u);
  EXPECT_EQ(lcm(0, 5), 0u);
  EXPECT_EQ(lcm(5, 0), 0u);
  // The product wraps modulo 2^64 rather than failing.
  EXPECT_EQ(lcm(1ull << 32, (1ull << 32) + 1), 0u + (1ull << 32) * ((1ull << 32) + 1));
  EXPECT_EQ(div_ceil(7, 2), 4u);
  EXPECT_EQ(div_ceil(8, 2), 4u);
  EXPECT_EQ(div_ceil(0, 3), 0u);
  // Rounding up by adding b - 1 first would wrap here: the maximum plus 1 is 0, giving 0 instead
  // of 2^63.
  EXPECT_EQ(div_ceil(std::numeric_limits<std::uint64_t>::max(), 2), 1ull << 63);
}

TEST(IntMath, ExactDivisionOfSignedAndUnsigned) {
  struct Case {
    std::int64_t a, b;
    std::optional<std::int64_t> expected;
  };
  // An inexact quotient is empty, not truncated: -13 / 4 must not give -3. A zero dividend gives a
  // present 0, which differs from empty.
  for (const Case& c : {Case{12, 4, 3}, Case{13, 4, std::nullopt}, Case{-12, 4, -3},
                        Case{-13, 4, std::nullopt}, Case{0, 7, 0}, Case{12, -4, -3},
                        Case{std::numeric_limits<std::int64_t>::min(), 1,
                             std::numeric_limits<std::int64_t>::min()}}) {
    EXPECT_EQ(exact_div(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
  EXPECT_EQ(exact_div(std::uint64_t{8}, 2), 4u);
  EXPECT_EQ(exact_div<std::uint64_t>(7, 2), std::nullopt);
}

TEST(IntMath, AlignUp) {
  EXPECT_EQ(align_up(0, 8), 0u);
  EXPECT_EQ(align_up(1, 8), 8u);
  EXPECT_EQ(align_up(10, 8), 16u);
  EXPECT_EQ(align_up(16, 8), 16u);
  EXPECT_EQ(align_up(17, 1), 17u);
  EXPECT_EQ(align_up(10, 3), 12u);
}

TEST(IntMath, ZeroDivisorsAndAlignmentsStopTheCall) {
  const std::string rem_zero = "attempt to calculate the remainder with a divisor of zero";
  const std::string div_zero = "attempt to divide by zero";
  struct Case {
    std::function<void()> op;
    std::string text;
  };
  // A zero divisor in exact_div reports the remainder, not the division, so the remainder is taken
  // first. The minimum over -1 stops because its quotient, 2^63, exceeds the signed maximum.
  const Case cases[] = {
      {[] { exact_div<std::int64_t>(5, 0); }, rem_zero},
      {[] { exact_div<std::uint64_t>(5, 0); }, rem_zero},
      {[] { exact_div<std::int64_t>(std::numeric_limits<std::int64_t>::min(), -1); },
       "attempt to calculate the remainder with overflow"},
      {[] { lcm(0, 0); }, div_zero},
      {[] { div_ceil(7, 0); }, div_zero},
      {[] { align_up(10, 0); }, "assertion `left != right` failed\n  left: 0\n right: 0"},
      {[] { align_up(std::numeric_limits<std::uint64_t>::max(), 8); },
       "attempt to add with overflow"},
  };
  for (const auto& c : cases) EXPECT_EQ(panic_text_of(c.op), c.text);
}

TEST(Assert, ComparisonAssertionsShowBothSides) {
  // The left side shows the evaluated 3, not the expression text.
  EXPECT_EQ(panic_text_of([] { NPU_ASSERT_EQ(1 + 2, 2); }),
            "assertion `left == right` failed\n  left: 3\n right: 2");
  EXPECT_EQ(panic_text_of([] { NPU_ASSERT_EQ_MSG("dfg doesn't support it", 2, 1); }),
            "assertion `left == right` failed: dfg doesn't support it\n  left: 2\n right: 1");
  EXPECT_EQ(panic_text_of([] { NPU_ASSERT_EQ(4, 4); }), "no panic");
}

}  // namespace
}  // namespace npu::base
