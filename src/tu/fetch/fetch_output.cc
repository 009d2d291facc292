// The stream a fetch sequencer delivers: its element type after the fetch mode
// and the conversion, and its buffer shape checked against the SRAM access
// width.
#include <utility>

#include "base/check.h"
#include "config/global_config.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/kind_ops.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch/fetch_widths.h"
#include "tu/fetch/messages.h"

namespace npu::tu {

namespace {

using ir_common::ElementKind;

bool is_double_int4(const ir_common::ElementType &type) {
  return type.kind() == ElementKind::DoubleInt4;
}

}  // namespace

ir_common::ElementType FetchSequencer::fetched_element_type() const {
  if (const auto *lookup = std::get_if<fetch_mode::TableLookUp>(&fetch_mode.value)) {
    return lookup->value_type;
  }
  if (const auto *lookups = std::get_if<fetch_mode::MultipleTableLookUp>(&fetch_mode.value)) {
    return lookups->value_type;
  }
  return sequencer.element_type;
}

ir_common::ElementType FetchSequencer::output_element_type() const {
  if (const auto *zero_points =
          std::get_if<fetch_mode::TensorLoopWithZeropoints>(&fetch_mode.value)) {
    return zero_points->output_element_type;
  }
  if (const auto *per_tensor =
          std::get_if<fetch_conversion::DequantizePerTensor>(&conversion.value)) {
    return per_tensor->element_type;
  }
  if (const auto *per_axis = std::get_if<fetch_conversion::DequantizePerAxis>(&conversion.value)) {
    return per_axis->element_type;
  }
  return fetched_element_type();
}

base::Result<ir_common::BufferShape> FetchSequencer::output_shape() const {
  ir_common::BufferShape shape = NPU_TRY(sequencer.target_shape());
  const ir_common::ElementType fetched = fetched_element_type();
  const ir_common::ElementType output = output_element_type();
  // A DoubleInt4 element holds two 4-bit values: the tail counts twice the
  // elements when they are split, half when they are paired.
  if (is_double_int4(fetched) && !is_double_int4(output)) {
    ir_common::scale_tail_up(shape, 2);
  } else if (is_double_int4(output) && !is_double_int4(fetched)) {
    ir_common::scale_tail_up(shape, 1);
    NPU_TRY(ir_common::scale_tail(shape, 2, false));
  }
  const config::Config &config = config::global_config();
  const std::uint64_t word =
      NPU_TRY(elements_in_width(output, config.sram_access_width, "sram_access_width"));
  const bool custom_size =
      std::holds_alternative<fetch_size_mode::CustomFetchSize>(fetch_size_mode.value);
  // Counted with checked arithmetic: a wrapped volume could pass the word tests.
  const std::optional<std::uint64_t> aligned_tail = ir_common::try_aligned_tail_volume(shape);
  const std::optional<std::uint64_t> slice_volume = ir_common::try_slice_volume(shape);
  if (!aligned_tail || !slice_volume) NPU_BAIL(message::kOutputVolumeOverflow, base::dbg(shape));
  if (*aligned_tail % word == 0) return shape;
  if (!custom_size) NPU_BAIL(message::kOutputShapeNotAligned);
  if (*slice_volume % word != 0) NPU_BAIL(message::kSliceVolumeNotWordMultiple);
  if (ir_common::part_volume(shape.tail_shape) != *aligned_tail) {
    ir_common::flatten_tail_aligned(shape);
  }
  NPU_TRY(ir_common::realign_tail(shape, word));
  return shape;
}

}  // namespace npu::tu
