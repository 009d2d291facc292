// The unsigned and fixed-array readers that the instruction-set records share.

#include <gtest/gtest.h>

#include <array>

#include "base/debug.h"
#include "base/from_value.h"

namespace npu::alu {
namespace {

// Success and failure both come back as debug text, so one string comparison checks either the
// value or the exact error. The parse result is dereferenced directly, so the text has to be valid
// JSON.
template <class T>
std::string read(std::string_view text) {
  auto result = base::from_value<T>(*base::parse_json_text(text));
  if (result.is_error()) return base::debug_string(result.error());
  return base::debug_string(*result);
}

// A number that does not fit the type, 1.0 and a string each give a different error, even though
// 1.0 is a whole number.
TEST(JsonReaders, UnsignedIntegers) {
  EXPECT_EQ(read<std::uint8_t>("255"), "255");
  EXPECT_EQ(read<std::uint8_t>("256"), "OutOfBounds");
  EXPECT_EQ(read<std::uint8_t>("-1"), "OutOfBounds");
  EXPECT_EQ(read<std::uint8_t>("1.0"), "UnsupportedConversion");
  EXPECT_EQ(read<std::uint8_t>("\"1\""), "InvalidValue(\"unsigned integer\")");
  EXPECT_EQ(read<std::uint32_t>("4294967296"), "OutOfBounds");
  EXPECT_EQ(read<std::uint64_t>("18446744073709551615"), "18446744073709551615");
}

// Elements past the eighth are ignored, as the nine-element input shows, but seven are too few. An
// error in an element comes back as that element's own error, without its position: 2147483648 is
// one above the 32-bit signed maximum.
TEST(JsonReaders, ArraysOfEight) {
  using I32x8 = std::array<std::int32_t, 8>;
  using U16x8 = std::array<std::uint16_t, 8>;
  using U32x8 = std::array<std::uint32_t, 8>;
  EXPECT_EQ(read<I32x8>("[1,2,3,4,5,6,7,-8,9]"), "[1, 2, 3, 4, 5, 6, 7, -8]");
  EXPECT_EQ(read<I32x8>("[1,2,3,4,5,6,7]"), "InvalidValue(\"an array of length 8\")");
  EXPECT_EQ(read<I32x8>("[1,2,3,4,5,6,7,2147483648]"), "OutOfBounds");
  EXPECT_EQ(read<U16x8>("[1,2,3,4,5,6,7,65536]"), "OutOfBounds");
  EXPECT_EQ(read<U32x8>("[1,2,3,4,5,6,7,\"8\"]"),
            "InvalidValue(\"unsigned integer\")");
  EXPECT_EQ(read<I32x8>("[1,2,3,4,5,6,7,true]"), "InvalidValue(\"integer\")");
}

}  // namespace
}  // namespace npu::alu
