#pragma once
// A 32-bit float value whose JSON text keeps the exact bit pattern: "0x" and the pattern in
// lower-case hexadecimal, "INFINITY", "NEG_INFINITY", or "NaN" (every NaN reads back as the
// quiet NaN 0x7fc00000).

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/describe.h"
#include "base/json_value.h"
#include "base/result.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

struct Float32 {
  float value = 0.0F;

  std::uint32_t bits() const { return std::bit_cast<std::uint32_t>(value); }
  static Float32 from_bits(std::uint32_t bits) { return {std::bit_cast<float>(bits)}; }

  std::string to_text() const;
  // The texts of to_text(); "0x" may be followed by "+", digits of either case, and at most
  // the value 0xffffffff. Anything else: "invalid string for Float32: <text>".
  static base::Result<Float32> parse(std::string_view text);

  // Equal bit patterns: a value read back from its text equals the value written.
  bool operator==(const Float32& other) const { return bits() == other.bits(); }

  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Float32>("Float32", field("0", &Float32::value));
  }
};

// JSON: the text of to_text(); a text that does not parse is a Custom error with the parse
// message, any other value the Custom error "Invalid type for Float32".
void write_json(base::JsonWriter& w, const Float32& value);
base::Result<Float32, base::FromValueError> read_json(const base::JsonValue& value,
                                                      base::Tag<Float32>);

}  // namespace npu::ir_common
