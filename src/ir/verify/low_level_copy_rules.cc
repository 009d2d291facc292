// The rules of the low-level copy, restride, synchronisation and tail-crop kinds.
#include "ir/verify/low_level_copy_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "ir/ops/custom_broadcast.h"
#include "ir/verify/messages.h"
#include "ir/verify/shape_answers.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/shapes/strided_layout.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/types/display.h"

namespace npu::ir {

namespace {

using ir_common::BufferShape;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TaggedShape;
using ir_common::TensorIndex;
using ir_common::TensorLike;

// The returned report converts to a Status as well as to the Result types used here, so one helper
// serves both sorts of function.
base::ErrorReport copy_rule_error(std::string message) { return base::make_error(std::move(message)); }

// ---- Checked sizes ----

base::ErrorReport copy_size_overflow(TensorIndex index) {
  // Every overflow in these rules ends in this one message, which identifies the tensor by its
  // index.
  return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kSizeOverflow), index));
}

// Must be asked before size_in_bytes is used. The 4-bit kinds pass, as copy_bytes_of_length
// handles them separately.
bool copy_has_byte_size(const ElementType& type) {
  return type.kind() != ElementKind::RawInt5 && type.kind() != ElementKind::RawInt9;
}

// The bytes `length` elements of the tensor's type occupy: half bytes rounded up for the 4-bit
// types, the element size times the length otherwise.
base::Result<std::uint64_t> copy_bytes_of_length(TensorIndex index, const ElementType& type,
                                            std::uint64_t length) {
  if (!copy_has_byte_size(type)) {
    return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kNoByteSize), index,
                                       base::dbg(type)));
  }
  if (type.kind() == ElementKind::RawInt4 || type.kind() == ElementKind::Int4) {
    // Five elements take 2 + 1 = 3 bytes. Adding the remainder after halving cannot overflow,
    // whereas length + 1 would wrap at the largest length.
    return length / 2 + length % 2;
  }
  // A wrapped product would look small and slip under the size limits of the callers, so an
  // overflow becomes a report instead.
  const auto bytes = base::try_mul(length, static_cast<std::uint64_t>(type.size_in_bytes()));
  if (!bytes) return copy_size_overflow(index);
  return *bytes;
}

// The shape's volume, refused where the shape has none or it overflows. The lowered kinds that
// reach the scratch-pad copy (buffer, projection, split) are counted with checked arithmetic.
base::Result<std::uint64_t> copy_static_volume(TensorIndex index, const ir_common::TensorShape& shape) {
  // Stays empty when a branch overflows, which lets the single test after the branches report it
  // for all three kinds.
  std::optional<std::uint64_t> volume;
  if (const auto* buffer = shape.get_if<BufferShape>()) {
    volume = ir_common::try_volume(*buffer);
  } else if (const auto* projection = shape.get_if<ir_common::ProjectionShape>()) {
    volume = ir_common::try_volume(ir_common::to_buffer_shape(*projection));
  } else if (const auto* split = shape.get_if<ir_common::SplitShape>()) {
    // Four pieces with an inner volume of 256 give 1024. Both factors and their product are
    // checked, since each of the three steps can overflow alone.
    const auto pieces = ir_common::try_part_volume(split->split);
    const auto inner = ir_common::try_volume(split->inner);
    if (pieces && inner) volume = base::try_mul(*pieces, *inner);
  } else {
    // Other shape kinds leave here directly, taking both the volume and any refusal from
    // answer_volume.
    return answer_volume(index, shape);
  }
  if (!volume) return copy_size_overflow(index);
  return *volume;
}

// Gives the caller a buffer shape of its own, so verify_low_level_tail_crop can edit it without
// touching the tensor. A shape with no buffer form is refused.
base::Result<BufferShape> copy_buffer_shape_of(const ir_common::TensorLookup& tensors, TensorIndex index) {
  const TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  std::optional<BufferShape> buffer = ir_common::to_buffer_shape(tensor->shape);
  if (!buffer) return copy_rule_error(std::string(verify_messages::kNotBufferConvertible));
  return std::move(*buffer);
}

// ---- Restride ----

// The two original shapes with their splits aligned, each sorted stably in tag order.
base::Result<std::array<TaggedShape, 2>> restride_sorted_originals(TaggedShape input,
                                                                  TaggedShape output) {
  const std::array<ir_common::SplitTarget, 2> targets{&input, &output};
  // Edits both shapes in place through the pointers in targets. It runs before the sort so that
  // the axes being ordered are the aligned ones.
  NPU_TRY(ir_common::align_splits(targets));
  for (TaggedShape* shape : {&input, &output}) {
    // Sorting removes differences in axis order between the two shapes. Stability keeps axes with
    // equal tags in their original sequence, so a difference among those still shows in the
    // comparison.
    std::stable_sort(shape->inner.begin(), shape->inner.end(),
                     [](const ir_common::TagSize& a, const ir_common::TagSize& b) {
                       return a.tag < b.tag;
                     });
  }
  return std::array<TaggedShape, 2>{std::move(input), std::move(output)};
}

base::Status restride_check_stride_order(const ir_common::TensorLookup& tensors, TensorIndex index) {
  const TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  const ir_common::StridedShape strided = NPU_TRY(ir_common::to_original_strided(tensor->shape));
  // Strides may fall or stay equal from one axis to the next but not rise: 64, 8, 8, 1 passes and
  // 8, 64 is refused. Starting at 1 lets a shape with no axis or one axis pass.
  for (std::size_t k = 1; k < strided.axes.size(); ++k) {
    if (strided.axes[k - 1].stride < strided.axes[k].stride) {
      return copy_rule_error(std::string(verify_messages::kRestrideStrideOrder));
    }
  }
  return {};
}

// ---- Tail crop ----

base::Status check_tail_crop_slice_bytes(TensorIndex input, const ElementType& type,
                                         const BufferShape& shape) {
  // Bytes are counted over one slice, not the whole tensor, and its volume is checked for overflow
  // before the conversion to bytes.
  const auto slice = ir_common::try_slice_volume(shape);
  if (!slice) return copy_size_overflow(input);
  const std::uint64_t bytes = NPU_TRY(copy_bytes_of_length(input, type, *slice));
  // The limit of 65535 is inclusive. With 4-byte elements, 16383 of them take 65532 bytes and
  // pass, while 16384 take 65536 and fail.
  if (bytes > std::numeric_limits<std::uint16_t>::max()) {
    return copy_rule_error(std::string(verify_messages::kTailCropSliceBytes));
  }
  return {};
}

// Each cropped piece must end within the input's valid length. With 10 valid input elements and 4
// output ones, offset 6 ends at 10 and passes, while 7 ends at 11 and fails. An offset whose end
// overflows is refused, and an empty list passes.
bool tail_crop_offsets_fit(const std::vector<std::uint64_t>& offsets, std::uint64_t output_valid,
                 std::uint64_t input_valid) {
  return std::all_of(offsets.begin(), offsets.end(), [&](std::uint64_t offset) {
    const auto end = base::try_add(offset, output_valid);
    return end && *end <= input_valid;
  });
}

}  // namespace

base::Status verify_low_level_typecast(const ir_common::TensorLookup& tensors,
                                       const kind::LowLevelTypecast& op) {
  const TensorLike* input = NPU_TRY(tensors.try_get(op.input));
  const TensorLike* output = NPU_TRY(tensors.try_get(op.output));
  // Only the shapes must agree; the element types are not compared, as a typecast may change them.
  if (input->shape == output->shape) return {};
  return copy_rule_error(std::string(verify_messages::kTypecastShape));
}

base::Status verify_restride(const ir_common::TensorLookup& tensors, TensorIndex input,
                             TensorIndex output) {
  // Element types are settled first, then the original shapes, then the stride order, so a report
  // about strides implies that the first two agreed.
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const TensorLike* input_tensor = NPU_TRY(tensors.try_get(input));
  // The shape is held locally because aligning and sorting rewrite it.
  TaggedShape input_shape{NPU_TRY(ir_common::to_original_shape(input_tensor->shape))};
  const TensorLike* output_tensor = NPU_TRY(tensors.try_get(output));
  TaggedShape output_shape{NPU_TRY(ir_common::to_original_shape(output_tensor->shape))};
  const std::array<TaggedShape, 2> sorted =
      NPU_TRY(restride_sorted_originals(std::move(input_shape), std::move(output_shape)));
  const auto& [sorted_input, sorted_output] = sorted;
  if (sorted_input != sorted_output) {
    return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kInputOutputShapes),
                                       ir_common::to_string(sorted_input),
                                       ir_common::to_string(sorted_output)));
  }
  // The comparison above ignored axis order, so the order is checked separately on each tensor's
  // own strided form, input first.
  NPU_TRY(restride_check_stride_order(tensors, input));
  return restride_check_stride_order(tensors, output);
}

// Requires identical shapes and leaves element types unchecked. verify_sync_command uses this as
// its second step.
base::Status verify_sync_shapes(const ir_common::TensorLookup& tensors, TensorIndex input,
                                TensorIndex output) {
  const TensorLike* input_tensor = NPU_TRY(tensors.try_get(input));
  const TensorLike* output_tensor = NPU_TRY(tensors.try_get(output));
  if (input_tensor->shape == output_tensor->shape) return {};
  return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kSyncShapes),
                                     base::dbg(input_tensor->shape),
                                     base::dbg(output_tensor->shape)));
}

base::Status verify_sync_command(const ir_common::TensorLookup& tensors,
                                 const kind::SyncCommand& op) {
  // An unsuitable command is reported before either tensor is looked up.
  NPU_TRY(check_sync_kind(op.command));
  return verify_sync_shapes(tensors, op.input, op.output);
}

base::Status verify_scratch_pad_copy(const ir_common::TensorLookup& tensors,
                                     const kind::TensorDmaIdentityUsingSramAndScratchPad& op) {
  const TensorLike* input = NPU_TRY(tensors.try_get(op.input));
  const TensorLike* output = NPU_TRY(tensors.try_get(op.output));
  // Equal shapes and element types, checked here and just below, are what allow the input's size
  // to stand for both tensors.
  if (input->shape != output->shape) {
    return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kScratchPadShape),
                                       base::dbg(input->shape), base::dbg(output->shape)));
  }
  if (input->element_type != output->element_type) {
    return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kScratchPadElementType),
                                       base::dbg(input->element_type),
                                       base::dbg(output->element_type)));
  }
  // The volume counts elements and is then turned into bytes; either step may refuse, on overflow
  // or on a type without a byte size.
  const std::uint64_t volume = NPU_TRY(copy_static_volume(op.input, input->shape));
  const std::uint64_t bytes = NPU_TRY(copy_bytes_of_length(op.input, input->element_type, volume));
  constexpr std::uint64_t kScratchPadBytes = 128 * 1024;
  // The limit is 131072 bytes and is inclusive: 32768 elements of 4 bytes fit exactly, and one
  // more is refused.
  if (bytes <= kScratchPadBytes) return {};
  return copy_rule_error(
      fmt::format(fmt::runtime(verify_messages::kScratchPadVolume), bytes / 1024));
}

// Checks that the output is the input with a shorter valid tail, cut at one offset per tail. The
// order matters: overflow and zero tests come before the division, and the axis counts before the
// first axis is read.
base::Status verify_low_level_tail_crop(const ir_common::TensorLookup& tensors,
                                        const kind::LowLevelTailCrop& op) {
  NPU_TRY(verify_same_element_type(tensors, op.input, op.output));
  // Left non-const because its valid tail size is replaced for the final comparison.
  BufferShape input_shape = NPU_TRY(copy_buffer_shape_of(tensors, op.input));
  const BufferShape output_shape = NPU_TRY(copy_buffer_shape_of(tensors, op.output));
  const TensorLike* input = NPU_TRY(tensors.try_get(op.input));
  // Besides the byte limit, this establishes that the aligned tail can be dereferenced below
  // without a test, so it must stay ahead of that line.
  NPU_TRY(check_tail_crop_slice_bytes(op.input, input->element_type, input_shape));

  // The input's aligned tail was computed without overflow by the slice check.
  const std::uint64_t input_tail = *ir_common::try_aligned_tail_volume(input_shape);
  const auto output_tail = ir_common::try_aligned_tail_volume(output_shape);
  // The aligned tail may shrink or stay the same but not grow. An output tail that overflows gets
  // the same message.
  if (!output_tail || input_tail < *output_tail) {
    return copy_rule_error(std::string(verify_messages::kTailCropTailVolumes));
  }
  // Needed before the division by input_tail below.
  if (input_tail == 0) {
    return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kTailCropZeroTail), op.input));
  }
  const auto volume = ir_common::try_volume(input_shape);
  if (!volume) return copy_size_overflow(op.input);
  // A volume of 1024 with an aligned tail of 64 holds 16 tails, so 16 offsets are expected.
  const std::uint64_t tails = *volume / input_tail;
  if (tails != op.offsets.size()) {
    return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kTailCropOffsetCount), tails,
                                       op.offsets.size()));
  }
  // Exactly one tail axis on each side makes inner[0] exist and gives the offsets a single axis to
  // move along.
  if (input_shape.tail_shape.inner.size() != 1) {
    return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kTailCropInputTailAxes),
                                       input_shape.tail_shape.inner.size()));
  }
  if (output_shape.tail_shape.inner.size() != 1) {
    return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kTailCropOutputTailAxes),
                                       output_shape.tail_shape.inner.size()));
  }
  // These are the valid lengths, which the offsets are measured against; the aligned tail volumes
  // above served to count the tails.
  const std::uint64_t input_valid = input_shape.tail_shape.inner[0].size;
  const std::uint64_t output_valid = output_shape.tail_shape.inner[0].size;
  if (!tail_crop_offsets_fit(op.offsets, output_valid, input_valid)) {
    return copy_rule_error(std::string(verify_messages::kTailCropOffsets));
  }
  // Giving the input the output's valid length, say 4 in place of 10, leaves the comparison to
  // find any other difference. If one is found, the report shows the input with this replaced
  // length.
  input_shape.tail_shape.inner[0].size = output_valid;
  if (input_shape == output_shape) return {};
  return copy_rule_error(fmt::format(fmt::runtime(verify_messages::kInputOutputShapes),
                                     ir_common::to_string(input_shape),
                                     ir_common::to_string(output_shape)));
}

base::Status verify_low_level_custom_broadcast(const ir_common::TensorLookup& tensors,
                                               const kind::LowLevelCustomBroadcast& op) {
  // Element types are compared first, then both shapes are brought to buffer form, because the
  // topology check works on that form.
  NPU_TRY(verify_same_element_type(tensors, op.input, op.output));
  const BufferShape input_shape = NPU_TRY(copy_buffer_shape_of(tensors, op.input));
  const BufferShape output_shape = NPU_TRY(copy_buffer_shape_of(tensors, op.output));
  // The verdict and its report come straight from the broadcast's own check, so its accepted
  // topologies are defined there and not here.
  return CustomBroadcast::check_topology(input_shape, output_shape);
}

}  // namespace npu::ir
