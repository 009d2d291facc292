#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "base/checked.h"
#include "tests/support/panic_text.h"

namespace npu::base {
namespace {

using npu::testing::panic_text_of;

TEST(Checked, TryFormsReportOverflow) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(try_add<std::int64_t>(kMax, 1), std::nullopt);
  EXPECT_EQ(try_add<std::int64_t>(kMax - 1, 1), kMax);
  EXPECT_EQ(try_sub<std::uint64_t>(0, 1), std::nullopt);
  EXPECT_EQ(try_mul<std::uint64_t>(1ull << 32, 1ull << 32), std::nullopt);
  EXPECT_EQ(try_div<std::int64_t>(kMin, -1), std::nullopt);
  EXPECT_EQ(try_div<std::int64_t>(7, 0), std::nullopt);
  EXPECT_EQ(try_rem<std::int64_t>(kMin, -1), 0);
  EXPECT_EQ(try_narrow<std::uint8_t>(256), std::nullopt);
  EXPECT_EQ(try_narrow<std::uint8_t>(-1), std::nullopt);
  EXPECT_EQ(try_narrow<std::int8_t>(-128), -128);
}

TEST(Checked, PanicsUseTheFixedTexts) {
  struct Case {
    std::function<void()> op;
    std::string text;
  };
  std::vector<Case> cases = {
      {[] { (void)div<int>(1, 0); }, "attempt to divide by zero"},
      {[] { (void)rem<int>(1, 0); }, "attempt to calculate the remainder with a divisor of zero"},
      {[] { (void)narrow<std::uint32_t>(-5); }, "out of range integral type conversion attempted"},
      {[] { (void)add<std::uint8_t>(200, 100); }, "attempt to add with overflow"},
      {[] { (void)sub<std::uint64_t>(1, 2); }, "attempt to subtract with overflow"},
      {[] { (void)mul<std::int32_t>(1 << 20, 1 << 20); }, "attempt to multiply with overflow"},
      {[] { (void)div<std::int32_t>(std::numeric_limits<std::int32_t>::min(), -1); },
       "attempt to divide with overflow"},
      {[] { (void)shl<std::uint32_t>(1, 32); }, "attempt to shift left with overflow"},
      {[] { (void)shr<std::int64_t>(1, 64); }, "attempt to shift right with overflow"},
      {[] {
         std::vector<int> v(3);
         (void)at(v, 3);
       },
       "index out of bounds: the len is 3 but the index is 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(panic_text_of(c.op), c.text);
}

TEST(Checked, WrappingAndInRangeValues) {
  EXPECT_EQ(wrapping_add<std::uint64_t>(~0ull, 2), 1u);
  EXPECT_EQ(wrapping_mul<std::uint8_t>(16, 16), 0);
  EXPECT_EQ(shl<std::int32_t>(-1, 31), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(div<std::int64_t>(-7, 2), -3);
  EXPECT_EQ(rem<std::int64_t>(-7, 2), -1);
}

}  // namespace
}  // namespace npu::base
