#pragma once
// The element-type conversion a fetch sequencer applies while fetching, with
// its zero point, and the zero-point pair of the multi-shape fetch sequencer.

#include <array>
#include <cstdint>
#include <variant>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/types/element_type.h"

namespace npu::tu {

namespace zero_point {
struct None {
  bool operator==(const None &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct Static {
  std::int32_t inner = 0;
  bool operator==(const Static &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Static>("Static", field("0", &Static::inner));
  }
};
// Supplied at run time.
struct Dynamic {
  bool operator==(const Dynamic &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Dynamic>("Dynamic"); }
};
}  // namespace zero_point

// The zero point of a fetch-side dequantisation (not the contraction's
// zero-point source).
struct ZeroPoint {
  std::variant<zero_point::None, zero_point::Static, zero_point::Dynamic> value;
  bool operator==(const ZeroPoint &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<ZeroPoint>(field("value", &ZeroPoint::value));
  }
};
NPU_DECLARE_FORMS(ZeroPoint)

using ZeroPointPair = std::array<ZeroPoint, 2>;
// An array of at least two zero points, the first two read (later elements are
// not looked at); a shorter array or another value gives "an array of length
// 2", and the first element that fails decides the error.
base::Result<ZeroPointPair, base::FromValueError> zero_point_pair_from_value(
    const base::JsonValue &value);

namespace fetch_conversion {
struct None {
  bool operator==(const None &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct DequantizePerTensor {
  ZeroPoint zero_point;
  // The type after conversion.
  ir_common::ElementType element_type;
  bool operator==(const DequantizePerTensor &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DequantizePerTensor>("DequantizePerTensor",
                                       field("zero_point", &DequantizePerTensor::zero_point),
                                       field("element_type", &DequantizePerTensor::element_type));
  }
};
struct DequantizePerAxis {
  // The type after conversion.
  ir_common::ElementType element_type;
  // The axis that carries the per-axis parameters.
  ir_common::AxisTag axis;
  bool operator==(const DequantizePerAxis &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DequantizePerAxis>("DequantizePerAxis",
                                     field("element_type", &DequantizePerAxis::element_type),
                                     field("axis", &DequantizePerAxis::axis));
  }
};
}  // namespace fetch_conversion

struct FetchConversion {
  std::variant<fetch_conversion::None, fetch_conversion::DequantizePerTensor,
               fetch_conversion::DequantizePerAxis>
      value;
  bool operator==(const FetchConversion &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<FetchConversion>(field("value", &FetchConversion::value));
  }
};
NPU_DECLARE_FORMS(FetchConversion)

}  // namespace npu::tu
