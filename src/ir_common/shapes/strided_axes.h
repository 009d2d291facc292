#pragma once
// Rules on strided axis lists (outermost axis first): naming one axis of a list, forgetting tags,
// merging runs of axes that address memory contiguously, coarsening one axis, and small rules
// that pair tags, sizes and strides or compare the axes of several shapes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

namespace axis_selector {
struct Index {
  std::uint64_t n = 0;
};
// The first axis whose tag equals this one.
struct Tag {
  AxisTag tag;
};
struct Last {};
// n places before the innermost axis; 0 is the innermost.
struct FromLast {
  std::uint64_t n = 0;
};
// Just behind the innermost axis: names no axis; inserting there appends.
struct End {};
}  // namespace axis_selector

// A way of naming one axis of a list.
struct AxisSelector {
  std::variant<axis_selector::Index, axis_selector::Tag, axis_selector::Last,
               axis_selector::FromLast, axis_selector::End>
      value;

  static AxisSelector index(std::uint64_t n) { return {axis_selector::Index{n}}; }
  static AxisSelector tag(AxisTag t) { return {axis_selector::Tag{std::move(t)}}; }
  static AxisSelector last() { return {axis_selector::Last{}}; }
  static AxisSelector from_last(std::uint64_t n) { return {axis_selector::FromLast{n}}; }
  static AxisSelector end() { return {axis_selector::End{}}; }

  // The position named in the list, or nothing; End gives the list's length.
  std::optional<std::size_t> resolve(std::span<const TagSizeStride> axes) const;
  std::optional<std::size_t> resolve(std::span<const TagSize> axes) const;
};

// The merge limit of merge_axes when none is given.
inline constexpr std::uint64_t kDefaultMergeLimit = 65535;

// Sets every tag to None except that of the first axis whose tag equals `keep`; a `keep` that no
// axis carries stops the call.
void clear_tags_except(std::vector<TagSizeStride>& axes, const std::optional<AxisTag>& keep);
void clear_tags_except(StridedShape& shape, const std::optional<AxisTag>& keep);

// Sets the tag of every axis that no selector names to None; sizes and strides stay. Every
// selector must resolve (End resolves to the length and names no axis); one that resolves to
// nothing stops the call.
void keep_selected_tags(std::vector<TagSizeStride>& axes, std::span<const AxisSelector> selectors);

// The selected axes (the positions the selectors resolve to, or the first axis carrying the tag;
// a selector or tag naming nothing selects nothing) stay exactly as they are; each run of axes
// between two selected ones (and before the first, after the last) is rebuilt outer to inner on
// its own: axes of size 0 or 1 go; with `merge` set, an axis that try_merge can fuse with the
// axis kept before it in the same run (within `limit`, default 65535) replaces it.
void merge_between_selected(std::vector<TagSizeStride>& axes, bool merge,
                            std::span<const AxisSelector> selection,
                            std::optional<std::uint64_t> limit);
void merge_between_selected(std::vector<TagSizeStride>& axes, bool merge,
                            const std::optional<AxisTag>& selection,
                            std::optional<std::uint64_t> limit);

// merge_between_selected with the first axis carrying `fence` selected: two layouts that place
// the same elements at the same offsets end up with the same list.
void merge_axes(std::vector<TagSizeStride>& axes, bool merge, const std::optional<AxisTag>& fence,
                std::optional<std::uint64_t> limit);
void merge_contiguous_axes(StridedShape& shape, bool allow_merge,
                           const std::optional<AxisTag>& keep,
                           std::optional<std::uint64_t> max_size);

// Steps the selected axis by `factor` (step_by); a selector that names no axis stops the call.
StridedShape coarsen_axis(StridedShape shape, const AxisSelector& selector, std::uint64_t factor);

// Copies of the tags of a tagged shape, in axis order.
std::vector<AxisTag> tags_of(const TaggedShape& shape);
// {tag, size, strides[i]} for the i-th tagged axis, as many as the shorter input.
std::vector<TagSizeStride> with_strides(std::span<const TagSize> axes,
                                        std::span<const std::int64_t> strides);
// The axes of one member (0 or 1) of a bundle with its own strides and base; another member
// index stops the call.
AxesBase member_axes(const DmaBundle& bundle, std::size_t member);
// The present labels whose text is none of `excluded`, in order.
std::vector<AxisTagLabel> labels_outside(std::span<const std::optional<AxisTagLabel>> labels,
                                         std::span<const std::string_view> excluded);
// The (tag, size) entries present in every list, ordered by tag, then size, each once.
std::vector<TagSize> common_tagged_axes(std::span<const std::vector<TagSize>> lists);
// Whether `entries` (as returned above) holds an equal entry.
bool contains_entry(std::span<const TagSize> entries, const TagSize& entry);

}  // namespace npu::ir_common
