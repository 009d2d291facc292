/*
 * Pins the text of floating-point values in two styles. Debug keeps ".0" on whole numbers and
 * turns to exponent form for very small or large magnitudes, while display writes finite values
 * positionally. Tables pair values with both spellings, and the shortest-digit routine is also
 * tested directly. Single precision has its own cases, because fewer digits are enough to identify
 * a float than a double.
 */
#include "base/float_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace npu::base {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct F64Case {
  double value;
  const char* debug;
  // Null where the positional text is too long for the table; the extreme-value test checks those
  // two by length and leading digits.
  const char* display;
};

TEST(FloatFormat, F64DebugAndDisplay) {
  // The rows bracket both debug thresholds: 0.0001 is positional but 0.00001 becomes 1e-5, and
  // 9999999999999998.0 is positional but 1e16 is not.
  const F64Case cases[] = {
      {0.0, "0.0", "0"},
      {-0.0, "-0.0", "-0"},
      {1.0, "1.0", "1"},
      {-1.5, "-1.5", "-1.5"},
      {0.1, "0.1", "0.1"},
      {100.0, "100.0", "100"},
      {0.25, "0.25", "0.25"},
      {1234.5, "1234.5", "1234.5"},
      {123456.0, "123456.0", "123456"},
      {0.0001, "0.0001", "0.0001"},
      {0.00001, "1e-5", "0.00001"},
      {1.5e-5, "1.5e-5", "0.000015"},
      {1e-7, "1e-7", "0.0000001"},
      {1e15, "1000000000000000.0", "1000000000000000"},
      {1e16, "1e16", "10000000000000000"},
      {2.5e20, "2.5e20", "250000000000000000000"},
      {-2.5e20, "-2.5e20", "-250000000000000000000"},
      {9999999999999998.0, "9999999999999998.0", "9999999999999998"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
      {5e-324, "5e-324", nullptr},
      {1.7976931348623157e308, "1.7976931348623157e308", nullptr},
      {kNaN, "NaN", "NaN"},
      {-kNaN, "NaN", "NaN"},
      {kInf, "inf", "inf"},
      {-kInf, "-inf", "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_f64(c.value), c.debug) << c.debug;
    if (c.display != nullptr) {
      EXPECT_EQ(display_f64(c.value), c.display) << c.debug;
    }
  }
}

TEST(FloatFormat, ExtremeDisplayIsPositional) {
  std::string tiny = display_f64(5e-324);
  EXPECT_EQ(tiny.substr(0, 4), "0.00");
  EXPECT_EQ(tiny.size(), 2u + 323u + 1u);  // "0.", 323 zeros, "5"
  std::string huge = display_f64(1.7976931348623157e308);
  // An exponent of 308 means 309 integer digits: 17 significant ones, then 292 zeros, with no
  // point.
  EXPECT_EQ(huge.size(), 309u);
  EXPECT_EQ(huge.substr(0, 17), "17976931348623157");
}

struct F32Case {
  float value;
  const char* debug;
  const char* display;
};

// Digits and thresholds are taken in 32-bit precision.
TEST(FloatFormat, F32DebugAndDisplay) {
  const F32Case cases[] = {
      {0.1f, "0.1", "0.1"},
      {0.0001f, "0.0001", "0.0001"},
      {0.00001f, "1e-5", "0.00001"},
      {1e16f, "1e16", "10000000000000000"},
      {9.999999e15f, "9999999000000000.0", "9999999000000000"},
      {3.4028235e38f, "3.4028235e38", "340282350000000000000000000000000000000"},
      {16777216.0f, "16777216.0", "16777216"},
      {-0.0f, "-0.0", "-0"},
      {1.0f / 3.0f, "0.33333334", "0.33333334"},
      {std::numeric_limits<float>::infinity(), "inf", "inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_f32(c.value), c.debug) << c.debug;
    EXPECT_EQ(display_f32(c.value), c.display) << c.debug;
  }
}

TEST(FloatFormat, ShortestDigits) {
  // The exponent belongs to the first digit: "12345" with exponent 3 reads as 1.2345 times 10 to
  // the 3, which is 1234.5. The sign is kept apart from the digits.
  ShortestDigits d = shortest_digits(-1234.5);
  EXPECT_EQ(d.digits(), "12345");
  EXPECT_EQ(d.exponent, 3);
  EXPECT_TRUE(d.negative);

  d = shortest_digits(2.5e-7);
  EXPECT_EQ(d.digits(), "25");
  EXPECT_EQ(d.exponent, -7);
  EXPECT_FALSE(d.negative);

  d = shortest_digits(0.0);
  EXPECT_EQ(d.digits(), "0");
  EXPECT_EQ(d.exponent, 0);

  EXPECT_EQ(shortest_digits(0.1f).digits(), "1");  // not 0.100000001490116...
  EXPECT_EQ(shortest_digits(1e-310).exponent, -310);  // subnormal
  // NaN and infinity have no digits, so the text is empty, unlike zero, which gives a single "0".
  EXPECT_EQ(shortest_digits(kNaN).digits(), "");
  EXPECT_EQ(shortest_digits(kInf).digits(), "");
}

}  // namespace
}  // namespace npu::base
