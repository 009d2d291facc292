#pragma once
// PadValue: the value written into padded elements. Its bit pattern for each element type is
// computed by pad_bits_u8 and friends (element_type_conversions.h).

#include <cstdint>
#include <string>
#include <variant>

#include "base/describe.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

namespace pad_value {
// The value 0 of the element type (for quantised types the code that stands for 0.0).
struct Zero {
  bool operator==(const Zero&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Zero>("Zero"); }
};
// The smallest value of the element type.
struct Min {
  bool operator==(const Min&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Min>("Min"); }
};
// An explicit bit pattern.
struct Custom {
  std::uint64_t bits = 0;
  bool operator==(const Custom&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Custom>("Custom", field("0", &Custom::bits));
  }
};
}  // namespace pad_value

struct PadValue {
  std::variant<pad_value::Zero, pad_value::Min, pad_value::Custom> value;

  static PadValue zero() { return {pad_value::Zero{}}; }
  static PadValue min() { return {pad_value::Min{}}; }
  static PadValue custom(std::uint64_t bits) { return {pad_value::Custom{bits}}; }

  bool operator==(const PadValue&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<PadValue>(field("value", &PadValue::value));
  }
};
// "Zero", "Min" or "Custom(0x7f)" (lower-case hexadecimal, no leading zeros); also the debug form.
void display(std::string& out, const PadValue& value);
void debug_fmt(base::DebugFormatter& f, const PadValue& value);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::PadValue);
