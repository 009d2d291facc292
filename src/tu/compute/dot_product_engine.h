#pragma once
// The dot-product engine of the tensor unit's operation unit: multiplies the stream from the
// feed buffer with the filter from the tensor register file and accumulates, contracting chosen
// in-slice axes of the filter (head) and innermost axes of the input tail (tail). A
// configuration record read from compiler replies: it derives the filter and output shapes and
// the output element type that its neighbouring blocks are checked against. Derivations report
// broken record contents as errors; printing never fails.

#include <cstdint>
#include <span>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/compute/dpe_modes.h"

namespace npu::tu {

// The product of the sizes of MAC-row axes, 1 for none; fails when it leaves 64 bits.
base::Result<std::uint64_t> mac_rows(std::span<const ir_common::TagSize> mac_rows_axes);

struct DotProductEngine {
  ir_common::BufferShape input_shape;
  ir_common::ElementType input_element_type;
  ir_common::ElementType filter_element_type;
  DpeContractionMode head_contraction_mode;
  DpeTailContractionMode tail_contraction_mode;
  // Axes the filter has beyond the input, spread over the MAC rows.
  std::vector<ir_common::TagSize> mac_rows_axes;
  AccMajorMode acc_major_mode = AccMajorMode::RowMajor;
  // Carried along: read, written and printed where the form says, not interpreted.
  bool fp_ieee_nan_multiplication = false;
  FxpShiftRoundingMode fxp_shift_rounding_mode = FxpShiftRoundingMode::AwayFromZero;

  base::Result<std::uint64_t> mac_rows() const;
  // The input shape, its tail halved (rounding up) for a RawInt5 input with a DoubleInt4 filter,
  // with the MAC-row axes appended to the slice when they span more than one row. Fails for an
  // odd tail alignment in the halved case.
  base::Result<ir_common::BufferShape> filter_shape() const;
  // The filter's in-slice axes without the head-contracted positions (removed from the highest
  // position down) and the input tail without the tail-contracted axes (a DoubleInt4 input
  // without tail contraction gains an inner axis of 2). Row-major keeps them as slice and tail,
  // the tail aligned to gat_data_width; column-major moves the tail into the slice (after
  // dropping slice axes equal to a MAC-row axis) and makes the MAC-row axes the tail. Fails for a
  // head position past the axes, a gat_data_width of 0 and a shape that does not match the
  // configured clusters and slices (with the shape as context).
  base::Result<ir_common::BufferShape> output_shape() const;
  // Float32 for floating inputs, RawInt32 for integer inputs; fails for other types.
  base::Result<ir_common::ElementType> output_element_type() const;

  // "mac_rows_axes", "acc_major_mode", "fp_ieee_nan_multiplication" and
  // "fxp_shift_rounding_mode" may be missing (empty, RowMajor, false, AwayFromZero); a null
  // there is a kind error. Every other key is required.
  static base::Result<DotProductEngine, base::FromValueError> from_value(
      const base::JsonValue &value);

  bool operator==(const DotProductEngine &) const = default;
  // The stored form; the debug form is written by hand.
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DotProductEngine>(
        "DotProductEngine", field("input_shape", &DotProductEngine::input_shape),
        field("input_element_type", &DotProductEngine::input_element_type),
        field("filter_element_type", &DotProductEngine::filter_element_type),
        field("head_contraction_mode", &DotProductEngine::head_contraction_mode),
        field("tail_contraction_mode", &DotProductEngine::tail_contraction_mode),
        field("mac_rows_axes", &DotProductEngine::mac_rows_axes),
        field("acc_major_mode", &DotProductEngine::acc_major_mode),
        field("fp_ieee_nan_multiplication", &DotProductEngine::fp_ieee_nan_multiplication),
        field("fxp_shift_rounding_mode", &DotProductEngine::fxp_shift_rounding_mode));
  }
};

// DotProductEngine { input_shape, input_element_type, filter_shape, filter_element_type,
// head_contraction_mode, tail_contraction_mode, mac_rows, acc_major_mode,
// fxp_shift_rounding_mode, output_shape }; computed fields that fail print as the error
// placeholder.
void debug_fmt(base::DebugFormatter &f, const DotProductEngine &value);
void write_json(base::JsonWriter &w, const DotProductEngine &value);
base::Result<DotProductEngine, base::FromValueError> read_json(const base::JsonValue &value,
                                                               base::Tag<DotProductEngine>);

}  // namespace npu::tu
