#pragma once
// The fetch sequencer that states its input and output as multi-shapes, with
// its address projection, its fetch mode and the element types around the
// fetch-time conversion. Held as read from a compiler reply, never changed.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/fetch/conversion.h"
#include "tu/fetch/fetch_mode.h"
#include "tu/fetch/padding_modes.h"

namespace npu::tu {

// The dequantisation the fetch applies, with its zero points.
namespace zero_point_info {
struct None {
  bool operator==(const None &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct DequantizePerTensor {
  ZeroPoint zero_point;
  bool operator==(const DequantizePerTensor &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DequantizePerTensor>("DequantizePerTensor",
                                       field("zero_point", &DequantizePerTensor::zero_point));
  }
};
struct DequantizePerAxis {
  // Stored as an array of the two.
  ZeroPointPair zero_points;
  ir_common::AxisTag axis;
  bool operator==(const DequantizePerAxis &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DequantizePerAxis>("DequantizePerAxis",
                                     field("zero_points", &DequantizePerAxis::zero_points),
                                     field("axis", &DequantizePerAxis::axis));
  }
};
}  // namespace zero_point_info

struct ZeroPointInfo {
  std::variant<zero_point_info::None, zero_point_info::DequantizePerTensor,
               zero_point_info::DequantizePerAxis>
      value;
  bool operator==(const ZeroPointInfo &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<ZeroPointInfo>(field("value", &ZeroPointInfo::value));
  }
};
NPU_DECLARE_FORMS(ZeroPointInfo)

// The fetch mode with the element type read from SRAM, the type before the
// conversion and the type handed to the fetch network. Every key is required.
struct FetchModeWithElementType {
  ir_common::ElementType input_element_type;
  ir_common::ElementType pre_conversion_type;
  ir_common::ElementType output_element_type;
  ZeroPointInfo zero_point_info;
  FetchMode fetch_mode;
  bool operator==(const FetchModeWithElementType &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FetchModeWithElementType>(
        "FetchModeWithElementType",
        field("input_element_type", &FetchModeWithElementType::input_element_type),
        field("pre_conversion_type", &FetchModeWithElementType::pre_conversion_type),
        field("output_element_type", &FetchModeWithElementType::output_element_type),
        field("zero_point_info", &FetchModeWithElementType::zero_point_info),
        field("fetch_mode", &FetchModeWithElementType::fetch_mode));
  }
};
NPU_DECLARE_FORMS(FetchModeWithElementType)

struct MultiShapeFetchSequencer {
  // The operand as it lies in SRAM.
  ir_common::MultiShape input_shape;
  // The fetched data handed to the fetch network.
  ir_common::MultiShape output_shape;
  // The address walk, in elements.
  ir_common::AxesBase projection;
  FetchModeWithElementType fetch_mode_with_element_type;
  FetchPadding padding{fetch_padding::AllSlice{}};
  std::optional<std::vector<std::uint64_t>> custom_bases;
  bool is_main_context = false;

  // Every key is required but custom_bases (absent or null: none) and
  // is_main_context (absent: false). All failing fields are reported together.
  static base::Result<MultiShapeFetchSequencer, base::FromValueError> from_value(
      const base::JsonValue &value);

  bool operator==(const MultiShapeFetchSequencer &) const = default;
  // The stored form; the debug form is written by hand.
  static constexpr auto describe() {
    using namespace base::fields;
    return record<MultiShapeFetchSequencer>(
        "MultiShapeFetchSequencer", field("input_shape", &MultiShapeFetchSequencer::input_shape),
        field("output_shape", &MultiShapeFetchSequencer::output_shape),
        field("projection", &MultiShapeFetchSequencer::projection),
        field("fetch_mode_with_element_type",
              &MultiShapeFetchSequencer::fetch_mode_with_element_type),
        field("padding", &MultiShapeFetchSequencer::padding),
        field("custom_bases", &MultiShapeFetchSequencer::custom_bases),
        field("is_main_context", &MultiShapeFetchSequencer::is_main_context));
  }
};
// MultiShapeFetchSequencer { output_shape, output_element_type, projection,
// padding, custom_bases }: the input side, the zero points, the fetch mode and
// the context are not printed.
void debug_fmt(base::DebugFormatter &f, const MultiShapeFetchSequencer &value);
void write_json(base::JsonWriter &w, const MultiShapeFetchSequencer &value);
base::Result<MultiShapeFetchSequencer, base::FromValueError> read_json(
    const base::JsonValue &value, base::Tag<MultiShapeFetchSequencer>);

}  // namespace npu::tu
