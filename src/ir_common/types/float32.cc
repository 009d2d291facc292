#include "ir_common/types/float32.h"

#include <fmt/format.h>

#include <cmath>

#include "base/check.h"
#include "base/from_value.h"
#include "base/json_writer.h"

namespace npu::ir_common {

std::string Float32::to_text() const {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INFINITY" : "NEG_INFINITY";
  return fmt::format("0x{:x}", bits());
}

base::Result<Float32> Float32::parse(std::string_view text) {
  if (text == "NEG_INFINITY") return from_bits(0xff800000U);
  if (text == "INFINITY") return from_bits(0x7f800000U);
  if (text == "NaN") return from_bits(0x7fc00000U);
  if (text.starts_with("0x")) {
    std::string_view digits = text.substr(2);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint64_t bits = 0;
    bool valid = !digits.empty();
    for (char c : digits) {
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) {
        valid = false;
        break;
      }
      bits = bits * 16 + static_cast<std::uint64_t>(digit);
      if (bits > 0xffffffffULL) {
        valid = false;
        break;
      }
    }
    if (valid) return from_bits(static_cast<std::uint32_t>(bits));
  }
  NPU_BAIL("invalid string for Float32: {}", text);
}

void write_json(base::JsonWriter& w, const Float32& value) { w.write_string(value.to_text()); }

base::Result<Float32, base::FromValueError> read_json(const base::JsonValue& value, base::Tag<Float32>) {
  if (!value.is_string()) return base::FromValueError::custom("Invalid type for Float32");
  auto parsed = Float32::parse(value.as_string());
  if (parsed.is_error()) return base::FromValueError::custom(parsed.error().message());
  return *parsed;
}

}  // namespace npu::ir_common
