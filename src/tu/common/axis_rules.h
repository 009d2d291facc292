#pragma once
// Small fixed rules by which the tensor-unit blocks pick axes out of axis
// lists while they derive their shapes: the fetch sequencer's indirect-indices
// tensor and merge barriers, the fetch network's build and check, the global
// adder tree's and dot-product engine's output shapes, the commit unit's
// configuration and the multi-shape class edits. Each returns a new list in the
// order of its input, except remove_matching_axes, which edits its list.

#include <cstdint>
#include <vector>

#include "ir_common/axes/axis_tag.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/shapes/strided_axes.h"

namespace npu::tu {

// For slot positions first..end-1 of the slot number (as many binary digits as
// num_slices x num_clusters of the global configuration has trailing zero
// bits, 64 for 0): 1 where the bitmap broadcasts the position (bit
// num_slots - 1 - p set), 2 where it does not; then `trailing`. A position at
// or past the slot count is a broken invariant and stops the call.
std::vector<std::uint64_t> indices_broadcast_sizes(std::uint64_t bitmap, std::uint64_t first,
                                                   std::uint64_t end, std::uint64_t trailing);

// Positions, counted from `start` over the slice axes of `first` (in-slice,
// then tail), of the axes that the slice axes of `second` hold with equal tag
// and size.
std::vector<ir_common::AxisSelector> matching_axis_positions(const ir_common::BufferShape &first,
                                                             std::uint64_t start,
                                                             const ir_common::BufferShape &second);

// The axes that carry no "fn_packet" alias, a Pack's sub-axes searched at
// every depth.
std::vector<const ir_common::MultiShapeAxis *> non_packet_axes(
    const std::vector<ir_common::MultiShapeAxis> &axes);

// A partitioning axis of the fetch network's build: its broadcast description
// has an entry keyed by `stride` (matched) holding `value`.
struct StrideMatch {
  std::uint64_t size = 0;
  std::int64_t stride = 0;
  std::uint64_t value = 0;
  bool matched = false;
};
// {None, value, stride} for each matched entry.
std::vector<ir_common::TagSizeStride> matched_stride_axes(const std::vector<StrideMatch> &matches);

// start..end-1, without the listed positions.
std::vector<std::uint64_t> unlisted_positions(std::uint64_t start, std::uint64_t end,
                                              const std::vector<std::uint64_t> &listed);

// Removes every entry of `axes` that `matching` holds with equal tag and size.
void remove_matching_axes(std::vector<ir_common::TagSize> &axes,
                          const std::vector<ir_common::TagSize> &matching);

// The SparseLabelStride tags of the axes.
std::vector<ir_common::AxisTag> sparse_label_tags(
    const std::vector<ir_common::TagSizeStride> &axes);

// The packing keys, in key order, that no axis of the shape carries.
std::vector<ir_common::AxisTag> stale_packing_keys(const ir_common::MultiShape &shape);

}  // namespace npu::tu
