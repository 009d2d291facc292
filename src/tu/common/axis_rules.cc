#include "tu/common/axis_rules.h"

#include <algorithm>
#include <bit>

#include "base/panic.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/shapes/buffer_rules.h"
#include "tu/common/messages.h"

namespace npu::tu {

std::vector<std::uint64_t> indices_broadcast_sizes(std::uint64_t bitmap, std::uint64_t first,
                                                   std::uint64_t end, std::uint64_t trailing) {
  const config::Config &config = config::global_config();
  const std::uint64_t slots = static_cast<std::uint64_t>(config.num_slices) * config.num_clusters;
  const std::uint64_t num_slots = static_cast<std::uint64_t>(std::countr_zero(slots));
  std::vector<std::uint64_t> sizes;
  for (std::uint64_t position = first; position < end; ++position) {
    if (position >= num_slots) base::panic(std::string(message::kSlotPositionPastSlots));
    const bool broadcast = ((bitmap >> (num_slots - 1 - position)) & 1U) != 0;
    sizes.push_back(broadcast ? 1 : 2);
  }
  sizes.push_back(trailing);
  return sizes;
}

std::vector<ir_common::AxisSelector> matching_axis_positions(const ir_common::BufferShape &first,
                                                             std::uint64_t start,
                                                             const ir_common::BufferShape &second) {
  const std::vector<ir_common::TagSize> reference = ir_common::slice_axes(second);
  std::vector<ir_common::AxisSelector> selected;
  std::uint64_t position = start;
  for (const ir_common::TagSize &axis : ir_common::slice_axes(first)) {
    if (std::find(reference.begin(), reference.end(), axis) != reference.end()) {
      selected.push_back(ir_common::AxisSelector::index(position));
    }
    ++position;
  }
  return selected;
}

std::vector<const ir_common::MultiShapeAxis *> non_packet_axes(
    const std::vector<ir_common::MultiShapeAxis> &axes) {
  std::vector<const ir_common::MultiShapeAxis *> kept;
  for (const ir_common::MultiShapeAxis &axis : axes) {
    if (!ir_common::has_alias(axis, "fn_packet", true)) kept.push_back(&axis);
  }
  return kept;
}

std::vector<ir_common::TagSizeStride> matched_stride_axes(const std::vector<StrideMatch> &matches) {
  std::vector<ir_common::TagSizeStride> axes;
  for (const StrideMatch &match : matches) {
    if (match.matched) axes.push_back({ir_common::AxisTag::none(), match.value, match.stride});
  }
  return axes;
}

std::vector<std::uint64_t> unlisted_positions(std::uint64_t start, std::uint64_t end,
                                              const std::vector<std::uint64_t> &listed) {
  std::vector<std::uint64_t> positions;
  for (std::uint64_t p = start; p < end; ++p) {
    if (std::find(listed.begin(), listed.end(), p) == listed.end()) positions.push_back(p);
  }
  return positions;
}

void remove_matching_axes(std::vector<ir_common::TagSize> &axes,
                          const std::vector<ir_common::TagSize> &matching) {
  std::erase_if(axes, [&](const ir_common::TagSize &axis) {
    return std::find(matching.begin(), matching.end(), axis) != matching.end();
  });
}

std::vector<ir_common::AxisTag> sparse_label_tags(
    const std::vector<ir_common::TagSizeStride> &axes) {
  std::vector<ir_common::AxisTag> tags;
  for (const ir_common::TagSizeStride &axis : axes) {
    if (axis.tag.is<ir_common::axis_tag::SparseLabelStride>()) tags.push_back(axis.tag);
  }
  return tags;
}

std::vector<ir_common::AxisTag> stale_packing_keys(const ir_common::MultiShape &shape) {
  std::vector<ir_common::AxisTag> stale;
  for (const auto &[key, axis] : shape.packing.map) {
    if (!ir_common::has_tag(shape, key)) stale.push_back(key);
  }
  return stale;
}

}  // namespace npu::tu
