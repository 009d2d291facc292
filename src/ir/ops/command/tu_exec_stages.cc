/*
 * Measures stages in bytes and compares them two by two. Valid sizes of the axes multiply to a
 * volume, the element type turns that into bytes, and both counts go with the printed shapes to
 * the tensor unit's pair check. An empty optional carries an overflow through the arithmetic until
 * it becomes one error naming the stage.
 */
#include "ir/ops/command/tu_exec_stages.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "base/check.h"
#include "base/checked.h"
#include "ir/ops/command/tu_exec_messages.h"
#include "tu/unit/unit_check.h"

namespace npu::ir {
namespace {

namespace msg = tu_exec_message;
using ir_common::ElementKind;
using ir_common::MultiShapeAxis;

// MultiShapeAxis::valid_size with every step checked; none on overflow or on an unslide window
// without positions (whose extent is undefined).
std::optional<std::uint64_t> tu_exec_checked_valid_size(const MultiShapeAxis& axis) {
  if (const auto* plain = std::get_if<ir_common::multi_shape_axis::Axis>(&axis.value)) {
    return plain->axis.size;
  }
  if (const auto* pack = std::get_if<ir_common::multi_shape_axis::Pack>(&axis.value)) {
    std::optional<std::uint64_t> block = 1;
    for (const MultiShapeAxis& inner : pack->sub_shape->axes) {
      const std::optional<std::uint64_t> inner_size = tu_exec_checked_valid_size(inner);
      // Once empty, the product stays empty, so a later axis cannot hide an overflow.
      block = block && inner_size ? base::try_mul(*block, *inner_size) : std::nullopt;
    }
    // Padding is added after the product: inner sizes 3 and 4 with lpad 1 and rpad 2 give 15.
    if (block) block = base::try_add(*block, pack->sub_shape->lpad);
    return block ? base::try_add(*block, pack->sub_shape->rpad) : std::nullopt;
  }
  std::optional<std::uint64_t> size = 1;
  for (const auto& window : *std::get<ir_common::multi_shape_axis::UnSlide>(axis.value).windows) {
    const std::optional<std::uint64_t> kernel = tu_exec_checked_valid_size(window.axis);
    // A zero kernel must stop here, because the subtraction below would wrap.
    if (!kernel || *kernel == 0 || !size) return std::nullopt;
    const std::optional<std::uint64_t> reach = base::try_mul(window.stride, *kernel - 1);
    // Each window adds stride * (kernel - 1) to a start of 1: kernel 3 at stride 2, then kernel 2
    // at stride 1, give 1 + 4 + 1 = 6.
    size = reach ? base::try_add(*size, *reach) : std::nullopt;
  }
  return size;
}

}  // namespace

base::Result<std::uint64_t> tu_exec_stage_bytes(const TuExecStage& stage) {
  std::optional<std::uint64_t> volume = 1;
  for (const auto& [axis_class, list] : stage.shape.shape) {
    for (const MultiShapeAxis& axis : list) {
      const std::optional<std::uint64_t> size = tu_exec_checked_valid_size(axis);
      volume = volume && size ? base::try_mul(*volume, *size) : std::nullopt;
    }
  }
  std::optional<std::uint64_t> bytes;
  if (volume) {
    switch (stage.element_type.kind()) {
      case ElementKind::RawInt4:
      case ElementKind::RawInt5:
      case ElementKind::Int4:
        // Rounds up without adding to the volume first, which could wrap at the 64-bit limit; 7
        // elements take 3 + 1 = 4 bytes.
        bytes = *volume / 2 + *volume % 2;
        break;
      case ElementKind::RawInt9:
        bytes = *volume;
        break;
      default:
        bytes = base::try_mul<std::uint64_t>(*volume, stage.element_type.size_in_bytes());
    }
  }
  if (!bytes) NPU_BAIL(fmt::runtime(msg::kStageSizeOverflow), stage.expression);
  return *bytes;
}

base::Status check_tu_exec_stages(const TuExecStage& producer, const TuExecStage& consumer) {
  const std::uint64_t produced = NPU_TRY(tu_exec_stage_bytes(producer));
  const std::uint64_t consumed = NPU_TRY(tu_exec_stage_bytes(consumer));
  return tu::check_measured_pair(
      {producer.expression, ir_common::to_string(producer.shape), producer.element_type, produced},
      {consumer.expression, ir_common::to_string(consumer.shape), consumer.element_type, consumed});
}

base::Status TuExecStageList::compare_pairs() const {
  // Writing the bound as i + 1 keeps an empty list from wrapping. The step of 2 avoids comparing a
  // block's input with its own output.
  for (std::size_t i = 0; i + 1 < stages_.size(); i += 2) {
    NPU_TRY(check_tu_exec_stages(stages_[i], stages_[i + 1]));
  }
  return {};
}

}  // namespace npu::ir
