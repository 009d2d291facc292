#pragma once
// Packing part of a class into one labelled axis.
//
// `pack` makes the positions of a class with stride at least `base_stride` and below
// `limit_stride` one axis (a Pack of the axes covering them, or the single axis that already
// does), splitting the axes that straddle either stride, and labels it. `pack_like` packs the
// run of axes serving a list of tags the same way, so that a memory shape's class is laid out
// like a stream shape's packed axis.
//
// While it works, `pack` marks the two boundaries and the range with the aliases below; none
// of them is left when it returns. Both operations edit a copy of the shape and commit it only
// on success, so a failed call leaves the shape as it was.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ir_common/multi_shape/class_ops.h"

namespace npu::ir_common {

inline constexpr std::string_view kBaseInnerMarker = "__base_inner__";
inline constexpr std::string_view kLimitOuterMarker = "__limit_outer__";
inline constexpr std::string_view kPackRangeMarker = "__pack_range__";
inline constexpr std::string_view kDummyMarker = "__dummy__";

// The axis of the class carrying `label`. With `both_aliases` the packed axis is named on both
// ends; otherwise only its outer end (on its outermost axis when it is an unpadded Pack).
base::Result<AxisAt> pack(MultiShape& shape, AxisClass axis_class, std::uint64_t base_stride,
                          std::uint64_t limit_stride, std::string_view label, bool both_aliases);

// Packs the contiguous run of top-level axes serving `tags` (outermost first) into an axis
// spanning `custom_size` steps of the innermost tag's stride, named `name` on both ends.
base::Result<AxisAt> pack_like(MultiShape& shape, AxisClass axis_class,
                               std::span<const AxisTag> tags, std::string_view name,
                               std::uint64_t custom_size);

// The axes serving each tag (top-level axes of the class); "cannot find tag {}" for the first
// tag that none serves.
base::Result<std::vector<TagAxes>> find_tag_chains(const MultiShape& shape, AxisClass axis_class,
                                                   std::span<const AxisTag> tags);

// One axis of a chain with the part of its stride steps the tag takes (1 but for a chain's
// innermost axis).
struct AxisFactor {
  std::vector<std::size_t> path;
  AxisAt at;
  std::uint64_t factor = 0;
};
std::vector<AxisFactor> flatten_tag_chains(std::vector<TagAxes> chains);
// The stride of each pair's axis in the class; an axis the class does not hold stops the call.
std::vector<std::uint64_t> packed_axis_strides(std::span<const AxisFactor> pairs,
                                               const MultiShape& shape, AxisClass axis_class);

}  // namespace npu::ir_common
