/*
 * Answers questions about tagged axes in single passes over the caller's data. The yes-or-no walks
 * return at the first item that decides the answer, while the others visit the whole list. No
 * state survives a call, so the functions can be used in any order.
 */
#include "ir/verify/axis_walks.h"

#include <limits>
#include <optional>

#include "base/checked.h"
#include "ir_common/shapes/buffer_rules.h"

namespace npu::ir {

std::vector<std::pair<std::uint64_t, std::uint64_t>> values_of_tags_in_set(
    std::span<const TaggedPair> pairs, const TagSet& set) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> values;
  for (const auto& [tag, value] : pairs) {
    if (set.contains(tag)) values.push_back(value);
  }
  return values;
}

bool all_tags_in_set(std::span<const ir_common::AxisTag> tags, const TagSet& set) {
  for (const ir_common::AxisTag& tag : tags) {
    if (!set.contains(tag)) return false;
  }
  return true;
}

// An empty list is true here as well as in all_tags_in_set, so the two are not opposites.
bool no_tag_in_set(std::span<const ir_common::AxisTag> tags, const TagSet& set) {
  for (const ir_common::AxisTag& tag : tags) {
    if (set.contains(tag)) return false;
  }
  return true;
}

bool ranges_fit_axes(std::span<const TaggedPair> ranges, const ir_common::BufferShape& shape) {
  for (const auto& [tag, range] : ranges) {
    const ir_common::TagSize* axis = ir_common::axis_by_tag(shape, tag);
    const std::optional<std::uint64_t> end = base::try_add(range.first, range.second);
    // The null and overflow tests must precede the reads of size and end. Offset 6 with size 2
    // fits an axis of 8; offset 7 does not.
    if (axis == nullptr || !end || axis->size < *end) return false;
  }
  return true;
}

bool contains_tagged_axis(const ir_common::BufferShape& shape, const ir_common::AxisTag& tag,
                          std::uint64_t size) {
  for (const ir_common::TaggedShape* part : {&shape.cluster_shape, &shape.partitioning_shape,
                                             &shape.in_slice_shape, &shape.tail_shape}) {
    for (const ir_common::TagSize& axis : part->inner) {
      // Tag and size must match on the same axis; a matching tag with another size does not end
      // the search.
      if (axis.tag == tag && axis.size == size) return true;
    }
  }
  return false;
}

void keep_repeated_axis_counts(AxisCounts& counts) {
  std::erase_if(counts, [](const auto& entry) { return entry.second < 2; });
}

std::uint64_t max_axis_extent(std::uint64_t start, std::span<const ir_common::TagSize* const> axes) {
  std::uint64_t extent = start;
  for (const ir_common::TagSize* axis : axes) {
    const std::uint64_t stride = axis->tag.stride_opt().value_or(1);
    const std::uint64_t product =
        base::try_mul(stride, axis->size).value_or(std::numeric_limits<std::uint64_t>::max());
    // From a start of 4, an axis of stride 8 and size 3 raises the extent to 24.
    extent = std::max(extent, product);
  }
  return extent;
}

}  // namespace npu::ir
