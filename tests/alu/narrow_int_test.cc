/*
 * Checks the narrow signed integers at the edges of their ranges and the packing of two 4-bit
 * values into a byte. Constructors stop on a value that does not fit, with a fixed assertion text,
 * whereas try_from returns an error naming the value.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "alu/narrow_int.h"
#include "tests/support/panic_text.h"

namespace npu::alu {
namespace {

using ::npu::testing::panic_text_of;

// The expected texts describe a sign-extension test: the bits from the sign bit up must be all
// equal. For i4, 8 masks to 0b00001000 and -9 to 0b11110000, which match neither allowed pattern,
// while -8 gives 0b11111000 and passes.
TEST(NarrowInt, ConstructorsAcceptTheirRangeAndStopOutsideIt) {
  EXPECT_EQ(i4(-8).value(), -8);
  EXPECT_EQ(i4(7).value(), 7);
  EXPECT_EQ(panic_text_of([] { i4(8); }),
            "assertion failed: &[0b11111000, 0b00000000].contains(&(n & 0b11111000))");
  EXPECT_EQ(panic_text_of([] { i4(-9); }),
            "assertion failed: &[0b11111000, 0b00000000].contains(&(n & 0b11111000))");
  EXPECT_EQ(i5(-16).value(), -16);
  EXPECT_EQ(panic_text_of([] { i5(16); }), "assertion failed: &[0xf0, 0x00].contains(&(n & 0xf0))");
  EXPECT_EQ(i9(255).value(), 255);
  EXPECT_EQ(panic_text_of([] { i9(-257); }),
            "assertion failed: &[0xff00, 0x0000].contains(&(n & 0xff00))");
}

TEST(NarrowInt, CheckedConversionsReportValuesThatDoNotFit) {
  EXPECT_EQ(i4::try_from(8).error().message(), "8 does not fit for i4");
  EXPECT_EQ(i4::try_from(-8)->value(), -8);
  EXPECT_EQ(i5::try_from(-17).error().message(), "-17 does not fit for i5");
  EXPECT_EQ(i5::try_from(15)->value(), 15);
  EXPECT_EQ(i9::try_from(256).error().message(), "256 does not fit for i9");
  EXPECT_EQ(i9::try_from(-256)->value(), -256);
}

// In two's complement -6 is the nibble 0xA, so low -6 and high 7 form 0x7A. Each setter must leave
// the other nibble alone, and the low value prints first.
TEST(NarrowInt, DoubleI4KeepsLowAndHighNibbles) {
  di4 v(i4(-6), i4(7));
  EXPECT_EQ(v.bits(), 0x7A);
  EXPECT_EQ(fmt::format("{}", v), "-6/7");
  v.set_high(i4(-1));
  EXPECT_EQ(v.bits(), 0xFA);
  v.set_low(i4(0));
  EXPECT_EQ(v.bits(), 0xF0);
  EXPECT_EQ(fmt::format("{}", di4::MIN), "-8/-8");
  EXPECT_EQ(fmt::format("{}", di4::from_bits(0x7A)), "-6/7");
  EXPECT_EQ(fmt::format("{} {} {}", i4(-8), i5(15), i9(-256)), "-8 15 -256");
}

// The values 1 and -1 share the byte 0xF1. An odd count leaves the last value alone in the low
// nibble with a zero high one, hence 0x03.
TEST(NarrowInt, PackingPutsTheFirstValueInTheLowNibble) {
  const std::vector<i4> values{i4(1), i4(-1), i4(3)};
  EXPECT_EQ(pack_i4(values), (std::vector<std::uint8_t>{0xF1, 0x03}));
  EXPECT_EQ(pack_i4_pair(i4(-8), std::nullopt), 0x08);
  EXPECT_TRUE(pack_i4({}).empty());
}

}  // namespace
}  // namespace npu::alu
