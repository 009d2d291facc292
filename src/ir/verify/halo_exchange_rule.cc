// The halo exchange rule: compact partitions of one axis in, sliding-window partitions out. The
// window arithmetic is the LoweredSlide's own, which refuses the slides it has no value for.

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/debug.h"
#include "ir/verify/messages.h"
#include "ir/verify/repartition_rules.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::ProjectionShape;
using ir_common::TagSizeStride;
namespace msg = verify_messages;

// The first in-slice axis and the partitioning axis holding its outer part.
struct HaloAxes {
  const TagSizeStride* inner = nullptr;
  const TagSizeStride* outer = nullptr;
  std::uint64_t outer_stride = 0;
};

// Turns a tag without a stride into a report that shows both the axis and its whole shape, so
// callers can use the number directly.
base::Result<std::uint64_t> halo_tag_stride(const TagSizeStride& axis,
                                            const ProjectionShape& shape) {
  const std::optional<std::uint64_t> stride = axis.tag.stride_opt();
  if (!stride) {
    return base::make_error(fmt::format(fmt::runtime(msg::kHaloTagWithoutStride),
                                        base::debug_string(axis), base::debug_string(shape)));
  }
  return *stride;
}

base::Result<HaloAxes> halo_axes(const ProjectionShape& shape) {
  HaloAxes axes;
  axes.inner = NPU_TRY(ir_common::first_in_slice_axis(shape));
  // The value is dropped on purpose: the call is there to refuse an inner axis whose tag has no
  // stride.
  NPU_TRY(halo_tag_stride(*axes.inner, shape));
  // The inner axis's tag is the search key, so the inner axis must be found first.
  axes.outer = NPU_TRY(ir_common::find_partitioning_axis(shape, axes.inner->tag));
  axes.outer_stride = NPU_TRY(halo_tag_stride(*axes.outer, shape));
  return axes;
}

}  // namespace

base::Status verify_halo_exchange(const ir_common::TensorLookup& tensors,
                                  ir_common::TensorIndex input, ir_common::TensorIndex output,
                                  const LoweredSlide& lowered_slide,
                                  std::uint64_t original_axis_size) {
  const ir_common::TensorLike* input_tensor = NPU_TRY(tensors.try_get(input));
  const ir_common::TensorLike* output_tensor = NPU_TRY(tensors.try_get(output));
  const ProjectionShape* in = NPU_TRY(ir_common::as_projection(input_tensor->shape));
  const ProjectionShape* out = NPU_TRY(ir_common::as_projection(output_tensor->shape));

  // The input is settled completely before the output's axes are examined, so a fault in the input
  // is reported first.
  const HaloAxes in_axes = NPU_TRY(halo_axes(*in));
  // Compact means each partition starts where the previous one ends. With an in-slice size of 8
  // and an outer stride of 8, the partitions hold 0 to 7, 8 to 15 and so on; any other stride
  // would leave gaps or overlaps.
  if (in_axes.outer_stride != in_axes.inner->size) {
    return base::make_error(
        fmt::format(fmt::runtime(msg::kHaloNotCompact), base::debug_string(*in)));
  }
  // The outer axis's size is the number of partitions the original axis is shared between.
  const std::uint64_t compact =
      NPU_TRY(lowered_slide.compact_share(original_axis_size, in_axes.outer->size));
  // Equality is accepted: with a compact share of 5, a frame_per_partition of 5 passes and 4 is
  // refused.
  if (lowered_slide.frame_per_partition < compact) {
    return base::make_error(fmt::format(fmt::runtime(msg::kHaloFramePerPartition),
                                        lowered_slide.frame_per_partition, compact));
  }

  const HaloAxes out_axes = NPU_TRY(halo_axes(*out));
  // The outer strides are left out of this comparison because they may differ: the input's follows
  // its compact size, the output's the slide's step.
  if (out_axes.inner->tag != in_axes.inner->tag || out_axes.outer->size != in_axes.outer->size) {
    return base::make_error(fmt::format(fmt::runtime(msg::kHaloNotSameProjection),
                                        base::debug_string(*in), base::debug_string(*out)));
  }
  const std::uint64_t span = NPU_TRY(lowered_slide.partition_span());
  const std::uint64_t step = NPU_TRY(lowered_slide.span_step());
  // A span of 10 with a step of 8 needs an output in-slice size of 10 and an outer stride of 8.
  // Neighbouring partitions then hold 0 to 9 and 8 to 17, sharing two positions.
  if (out_axes.inner->size != span || out_axes.outer_stride != step) {
    return base::make_error(
        fmt::format(fmt::runtime(msg::kHaloNotSlide), base::debug_string(*out)));
  }
  return {};
}

}  // namespace npu::ir
