#include "base/from_value.h"

#include <fmt/format.h>

#include <cfloat>

namespace npu::base {

namespace json_read_detail {

Result<std::uint64_t, FromValueError> read_unsigned(const JsonValue& value, std::uint64_t max) {
  if (value.is_unsigned()) {
    std::uint64_t n = value.as_unsigned();
    if (n > max) return FromValueError::out_of_bounds();
    return n;
  }
  if (value.is_negative()) return FromValueError::out_of_bounds();
  if (value.is_float()) return FromValueError::unsupported_conversion();
  return FromValueError::invalid_value("unsigned integer");
}

Result<std::int64_t, FromValueError> read_signed(const JsonValue& value, std::int64_t min,
                                                 std::int64_t max) {
  if (value.is_unsigned()) {
    std::uint64_t n = value.as_unsigned();
    if (n > static_cast<std::uint64_t>(max)) return FromValueError::out_of_bounds();
    return static_cast<std::int64_t>(n);
  }
  if (value.is_negative()) {
    std::int64_t n = value.as_negative();
    if (n < min || n > max) return FromValueError::out_of_bounds();
    return n;
  }
  if (value.is_float()) return FromValueError::unsupported_conversion();
  return FromValueError::invalid_value("integer");
}

Result<double, FromValueError> read_number(const JsonValue& value) {
  if (!value.is_number()) return FromValueError::invalid_value("number");
  return value.as_double();
}

Result<float, FromValueError> read_f32(const JsonValue& value) {
  auto number = read_number(value);
  if (number.is_error()) return std::move(number).error();
  double d = *number;
  // From half an ulp above the largest float on, a value would round to infinity, which the
  // writer cannot give back: out of the field's range. Below that it rounds to the largest
  // float (whose shortest written form, 3.4028235e38, lies just above it); the plain conversion
  // is undefined there.
  constexpr double kHalfUlpAboveMax = 0x1.ffffffp127;
  if (std::abs(d) >= kHalfUlpAboveMax) return FromValueError::out_of_bounds();
  if (std::abs(d) > FLT_MAX) return d < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(d);
}

Result<bool, FromValueError> read_bool(const JsonValue& value) {
  if (!value.is_bool()) return FromValueError::invalid_value("bool");
  return value.as_bool();
}

Result<std::string, FromValueError> read_string(const JsonValue& value) {
  if (!value.is_string()) return FromValueError::invalid_value("string");
  return std::string(value.as_string());
}

Result<std::uint64_t, FromValueError> read_u64_key(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    bool negative = text[0] == '-';
    text.remove_prefix(1);
    // A negative number is no key, except minus zero (any number of zeros), which is 0.
    if (negative) {
      if (text.empty() || text.find_first_not_of('0') != std::string_view::npos) {
        return FromValueError::invalid_value("key");
      }
      return std::uint64_t{0};
    }
  }
  if (text.empty()) return FromValueError::invalid_value("key");
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return FromValueError::invalid_value("key");
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return FromValueError::invalid_value("key");
    n = n * 10 + digit;
  }
  return n;
}

FromValueError too_deep_error() {
  return FromValueError::custom(
      fmt::format("value nested deeper than {} levels", kMaxReadDepth));
}

}  // namespace json_read_detail

}  // namespace npu::base
