/*
 * Compares the shapes behind an operator's input and output indices with its axis, ranges and
 * sizes. Each verifier resolves its tensors first, with NPU_TRY ending it early on a failed
 * lookup, and then works on the shapes alone. Slice and split share check_sliced_inclusion; trim
 * and mask need a projection shape, while last mask compares buffer forms. Nothing is kept between
 * calls, though mask also depends on the global configuration. Emptiness, zero and match-count
 * tests stand ahead of the code that relies on them, so their order matters.
 */
#include "ir/verify/low_level_cut_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "config/global_config.h"
#include "ir/verify/messages.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::BufferShape;
using ir_common::ProjectionShape;
using ir_common::TensorIndex;
using ir_common::TensorLike;
using ir_common::TensorShape;
namespace msg = verify_messages;

// The text is a runtime format string, so the compiler does not match its placeholders against the
// arguments. A change to a message's placeholders has to be made together with its call sites,
// since a mismatch shows up only when that rule fails.
template <class... Args>
base::ErrorReport cut_rule_error(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

// Looks at the stored kind and converts nothing: a shape of a third kind is refused even where
// to_buffer_shape could give it a buffer form.
bool slice_kinds_agree(const TensorShape& a, const TensorShape& b) {
  return (a.get_if<ProjectionShape>() != nullptr && b.get_if<ProjectionShape>() != nullptr) ||
         (a.get_if<BufferShape>() != nullptr && b.get_if<BufferShape>() != nullptr);
}

// The kind and inclusion rules shared by slice and split: pairs are compared first, so a larger
// output axis is reported before a difference in axis counts.
base::Status check_sliced_inclusion(const TensorShape& input, const TensorShape& output) {
  if (!slice_kinds_agree(input, output)) {
    return base::make_error(std::string(msg::kLowLevelSliceShapeKinds));
  }
  const std::vector<std::uint64_t> in_sizes = ir_common::sizes(input);
  const std::vector<std::uint64_t> out_sizes = ir_common::sizes(output);
  const std::size_t paired = std::min(in_sizes.size(), out_sizes.size());
  for (std::size_t i = 0; i < paired; ++i) {
    // Equal sizes pass. Input [4, 8] with output [4, 16, 2] stops here at 8 < 16, whereas output
    // [4, 8, 2] gets through the pairs and fails on the axis count below.
    if (in_sizes[i] < out_sizes[i]) return base::make_error(std::string(msg::kLowLevelSliceIncluded));
  }
  if (in_sizes.size() != out_sizes.size()) {
    return cut_rule_error(msg::kLowLevelSliceAxisCount, input, output);
  }
  return {};
}

// The pointers refer into the given shape, so the array must not outlive it. An axis may be spread
// over several of these parts, which is why trim has to walk them together.
std::array<const ir_common::AxesBase*, 4> trim_projection_parts(const ProjectionShape& shape) {
  return {&shape.cluster_shape, &shape.partitioning_shape, &shape.in_slice_shape,
          &shape.tail_shape};
}

}  // namespace

base::Status verify_low_level_slice(const ir_common::TensorLookup& tensors, TensorIndex input,
                                    TensorIndex output, ir_common::AxisIndex axis) {
  // Both tensors are resolved before the axis rule, so a missing output is reported ahead of a
  // wrong axis.
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  const std::uint64_t major = NPU_TRY(ir_common::slice_major_axis_index(in->shape));
  // The major axis itself is still allowed: with major 2, a target axis of 2 passes and 3 is
  // refused.
  if (major < axis.inner) return cut_rule_error(msg::kLowLevelSliceTargetAxis, axis.inner, in->shape);
  return check_sliced_inclusion(in->shape, out->shape);
}

base::Status verify_low_level_split(const ir_common::TensorLookup& tensors, TensorIndex input,
                                    TensorIndex output) {
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  return check_sliced_inclusion(in->shape, out->shape);
}

base::Status verify_low_level_trim(const ir_common::TensorLookup& tensors, TensorIndex input,
                                   TensorIndex output, const ir_common::AxisTag& axis,
                                   std::uint64_t valid_size) {
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  // Once the shapes are known to be equal, the input's projection stands for both tensors in the
  // rest of the checks.
  if (in->shape != out->shape) return base::make_error(std::string(msg::kLowLevelTrimSame));
  const ProjectionShape* projection = in->shape.get_if<ProjectionShape>();
  if (projection == nullptr) return base::make_error(std::string(msg::kLowLevelTrimKinds));
  // The extent multiplies every axis that carries the label, across the four parts. Sizes 2, 4 and
  // 8 give 1 * 2 * 4 * 8 = 64, so a valid size of 64 passes and 65 does not. With no matching axis
  // the extent stays 1.
  std::uint64_t extent = 1;
  for (const ir_common::AxesBase* part : trim_projection_parts(*projection)) {
    for (const ir_common::TagSizeStride& a : part->axes) {
      // The trimmed tag must stay the first argument, because the label comparison is not
      // symmetric.
      if (!ir_common::AxisTag::same_label(axis, a.tag)) continue;
      const std::optional<std::uint64_t> product = base::try_mul(extent, a.size);
      if (!product) return cut_rule_error(msg::kLowLevelProductOverflow, "trim extent", extent, a.size);
      extent = *product;
    }
  }
  if (valid_size > extent) return cut_rule_error(msg::kLowLevelTrimSize, valid_size, extent);
  return {};
}

base::Status verify_low_level_mask(const ir_common::TensorLookup& tensors, TensorIndex input,
                                   TensorIndex output, const kind::U64PairList& ranges_per_cluster) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  if (in->shape != out->shape) return cut_rule_error(msg::kLowLevelMaskShapes, in->shape, out->shape);
  // The expected count comes from the process-wide configuration, so the same operator can pass
  // under one configuration and fail under another.
  const std::uint64_t num_clusters = config::global_config().num_clusters;
  if (ranges_per_cluster.size() != num_clusters) {
    return base::equality_failed("", "ranges_per_cluster.len()", ranges_per_cluster.size(),
                                 "num_clusters", num_clusters);
  }
  const ProjectionShape* projection = in->shape.get_if<ProjectionShape>();
  if (projection == nullptr) return cut_rule_error(msg::kLowLevelMaskUnsupported, in->shape);
  // Keeps front() below from being called on an empty list.
  if (projection->in_slice_shape.axes.empty()) {
    return cut_rule_error(msg::kLowLevelMaskInSlice, projection->in_slice_shape);
  }
  const ir_common::TagSizeStride& first = projection->in_slice_shape.axes.front();
  // Points into the projection and stays null until a partitioning axis matches the first in-slice
  // axis.
  const ir_common::TagSizeStride* partition = nullptr;
  std::size_t matches = 0;
  for (const ir_common::TagSizeStride& a : projection->partitioning_shape.axes) {
    if (!ir_common::tags_match(first.tag, a.tag)) continue;
    ++matches;
    partition = &a;
  }
  // Also guards the dereference of partition below: no match leaves it null, and several would
  // leave the limit ambiguous.
  if (matches != 1) {
    return cut_rule_error(msg::kLowLevelMaskPartitioning, projection->partitioning_shape);
  }
  // The limit is the first in-slice axis counted over its partitions: 4 partitions of size 16 give
  // 64.
  const std::optional<std::uint64_t> limit = base::try_mul(partition->size, first.size);
  if (!limit) {
    return cut_rule_error(msg::kLowLevelProductOverflow, "mask limit", partition->size, first.size);
  }
  for (const auto& [p, q] : ranges_per_cluster) {
    // The second number of a pair is a length, not an end. Against a limit of 64, (60, 4) ends at
    // 64 and passes, (60, 5) is refused, and the empty range (64, 0) still passes. The report
    // shows the whole list, not just the range that failed.
    const std::optional<std::uint64_t> end = base::try_add(p, q);
    if (!end) return cut_rule_error(msg::kLowLevelSumOverflow, "mask range", p, q);
    if (*end > *limit) {
      return cut_rule_error(msg::kLowLevelMaskRanges, base::debug_string(ranges_per_cluster));
    }
  }
  return {};
}

base::Status verify_low_level_last_mask(const ir_common::TensorLookup& tensors, TensorIndex input,
                                        TensorIndex output, const ir_common::PadInfo& pad_info) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const std::optional<BufferShape> in_buffer = ir_common::to_buffer_shape(in->shape);
  if (!in_buffer) return base::make_error(std::string(msg::kLowLevelLastMaskBuffer));
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  const std::optional<BufferShape> out_buffer = ir_common::to_buffer_shape(out->shape);
  if (!out_buffer) return base::make_error(std::string(msg::kLowLevelLastMaskBuffer));
  // The buffer forms are compared, not the stored shapes, so input and output may be of different
  // kinds as long as they convert to the same form.
  if (*in_buffer != *out_buffer) {
    return cut_rule_error(msg::kLowLevelMaskShapes, *in_buffer, *out_buffer);
  }
  // The entries' own check comes before their offsets and sizes are used below.
  NPU_TRY(pad_info.pad_axis_infos.check());
  // Exactly one tail axis makes front() valid below and leaves no doubt about which axis the pad
  // entries are measured against.
  if (in_buffer->tail_shape.inner.size() != 1) {
    return base::make_error(std::string(msg::kLowLevelLastMaskTail));
  }
  const std::uint64_t alignment = in_buffer->tail_shape_alignment;
  // Must come before the rounding, where alignment - 1 would wrap around and the remainder would
  // divide by zero.
  if (alignment == 0) return base::make_error(std::string(msg::kLowLevelLastMaskZeroAlignment));
  const std::uint64_t tail = in_buffer->tail_shape.inner.front().size;
  // Rounds the tail up to a multiple of the alignment. With alignment 8, a tail of 10 gives 17 and
  // then 17 - 1 = 16, while a tail of 16 gives 23 and then 23 - 7 = 16. Only the addition can
  // overflow.
  const std::optional<std::uint64_t> rounded = base::try_add(tail, alignment - 1);
  if (!rounded) return cut_rule_error(msg::kLowLevelSumOverflow, "aligned tail", tail, alignment - 1);
  const std::uint64_t last_axis = *rounded - *rounded % alignment;
  for (const ir_common::PadAxisInfo& info : pad_info.pad_axis_infos.inner) {
    const std::optional<std::uint64_t> end = base::try_add(info.offset, info.size);
    if (!end) return cut_rule_error(msg::kLowLevelSumOverflow, "pad range", info.offset, info.size);
    // Entries may reach past the plain tail into its alignment padding. With a tail of 10 aligned
    // to 16, offset 12 and size 4 end at 16 and pass, while size 5 is refused.
    if (*end > last_axis) return cut_rule_error(msg::kLowLevelLastMaskRange, *end, last_axis);
  }
  return {};
}

}  // namespace npu::ir
