/*
 * Gathers the axes of a projection shape into groups by base tag and reduces each group to merged
 * or separate sizes. The first loop fills nested ordered maps, so the result order follows the
 * tags and not the parts they came from; the second turns groups into entries.
 */
#include "ir_common/shapes/unlowered_axes.h"

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <string_view>

#include "base/checked.h"

namespace npu::ir_common {

namespace {

// An untagged axis, or one part of a split axis.
bool joins_its_base_group(const AxisTag& tag) {
  if (tag.is<axis_tag::None>()) return true;
  const AxisTagLabel* label = tag.label_ptr();
  if (label == nullptr) return false;
  // A bare label "x" has neither suffix, so "x" beside "x/i" keeps the whole group unmerged.
  const std::string_view text = label->inner;
  return text.ends_with("/i") || text.ends_with("/o");
}

base::Result<std::uint64_t> unlowered_product(std::uint64_t a, std::uint64_t b) {
  const std::optional<std::uint64_t> product = base::try_mul(a, b);
  if (!product) NPU_BAIL("unlowered axis size overflows ({} * {})", a, b);
  return *product;
}

}  // namespace

base::Result<std::vector<TagSize>> unlowered_axes(const ProjectionShape& shape) {
  // base tag -> (tag -> size product), both in tag order.
  std::map<AxisTag, std::map<AxisTag, std::uint64_t>> groups;
  for (const AxesBase* part : {&shape.cluster_shape, &shape.partitioning_shape,
                               &shape.in_slice_shape, &shape.tail_shape}) {
    for (const TagSizeStride& axis : part->axes) {
      // An existing tag keeps its stored size here and is multiplied next: 2 in one part and 8 in
      // another give 16.
      auto [entry, fresh] = groups[axis.tag.base()].try_emplace(axis.tag, axis.size);
      if (!fresh) entry->second = NPU_TRY(unlowered_product(entry->second, axis.size));
    }
  }
  std::vector<TagSize> entries;
  for (const auto& [base_tag, by_tag] : groups) {
    bool split_parts_only = true;
    for (const auto& [tag, size] : by_tag)
      split_parts_only = split_parts_only && joins_its_base_group(tag);
    if (split_parts_only) {
      std::uint64_t size = 1;
      for (const auto& [tag, part_size] : by_tag)
        size = NPU_TRY(unlowered_product(size, part_size));
      entries.push_back({base_tag, size});
    } else {
      for (const auto& [tag, size] : by_tag) entries.push_back({tag, size});
    }
  }
  // Filtering comes after the products, so a zero still counts: "x/i" 4 with "x/o" 0 gives 0 and
  // no entry.
  std::erase_if(entries, [](const TagSize& entry) { return entry.size <= 1; });
  return entries;
}

}  // namespace npu::ir_common
