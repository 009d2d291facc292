#pragma once
// Splitting labelled axes into pieces and fusing pieces back. A piece keeps the label of the
// axis it came from; a label-stride tag records where in that axis the piece sits (its tag
// stride), so the pieces of one label can be regrouped, split at common points or fused again.
// "/i" and "/o" mark the inner and outer half of an axis; such halves always fuse back into one.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

// The tag stride: that of a LabelStride or SparseLabelStride tag, 1 for any other tag.
std::uint64_t tag_stride_or_one(const AxisTag& tag);

// The entry as a tagged axis whose tag carries the stride (a Label becomes a LabelStride of that
// stride, a strided tag has its stride multiplied); absent for a negative stride.
std::optional<TagSize> to_tag_size_with_stride(const TagSizeStride& entry);

// The pieces of `axis` outside `other` when `other` splits it (both LabelStride with one label,
// strides nesting exactly): outer piece, then inner piece, pieces of size 1 left out. Absent
// otherwise, also for zero strides or extents.
std::optional<std::vector<TagSize>> split_axis_by(const TagSize& axis, const TagSize& other);

// For each of `others` in turn, replaces the first axis it splits by the other (unless of size
// 1) and the pieces, ordered by decreasing tag stride.
void refine_by(std::vector<TagSize>& axes, std::span<const TagSize> others);

// For each entry in turn, replaces the first axis of the part that the entry lies inside (same
// label, strides nesting exactly) by the entry and the remainders of the split, ordered by
// decreasing tag stride (a Label counts as 1). Remainders of size 1 are left out, so a part
// refined by entries it already holds stays as it is.
void refine(TaggedShape& part, std::span<const TagSize> entries);

// Stable sort, largest tag stride first; with two or more entries, a tag without a stride stops
// the call.
void sort_by_tag_stride_desc(std::vector<TagSize>& axes);

// The tags of the single-bit pieces (each of size 2) of an axis: one per trailing zero bit of
// its size. A LabelStride of stride s gives strides s * 2^(k-1), ..., s (an odd size stops the
// call); any other tag is repeated.
std::vector<AxisTag> bit_axis_tags(const TagSize& axis);

// Whether `outer` continues `inner` so that both form one axis.
bool can_fuse(const TagSize& outer, const TagSize& inner);
// Fuses every axis into the axis inside it when can_fuse allows, from the innermost outward.
void fuse_contiguous_axes(std::vector<TagSize>& axes);

// The axes of one base label fused: "/i" and "/o" halves (and untagged axes) become one axis of
// the base tag; otherwise the pieces sorted by decreasing tag stride and fused where contiguous.
// An empty group of halves stops the call.
std::vector<TagSize> merge_label_group(std::span<const TagSize> group);

// The (tag, size) axes of the four parts grouped by base label (absent for None tags), Broadcast
// and Dummy axes passed over; groups in the order their labels are first met.
using BaseLabelGroups = std::vector<std::pair<std::optional<std::string>, std::vector<TagSize>>>;
BaseLabelGroups group_by_base_label(const ProjectionShape& shape);
BaseLabelGroups group_by_base_label(const BufferStridedShape& shape);

// The axes of the unprojected tensor: one merged group per base label, groups in decreasing order
// of the smallest stride among their axes, groups without such a stride (and the untagged group)
// last.
std::vector<TagSize> original_axes(const ProjectionShape& shape);
std::vector<TagSize> original_axes(const BufferStridedShape& shape);

// The flat position of the first axis whose tag equals `tag`, across the four parts.
std::optional<std::size_t> tag_position(const ProjectionShape& shape, const AxisTag& tag);
std::optional<std::size_t> tag_position(const BufferStridedShape& shape, const AxisTag& tag);

// The labelled axes of size above 1 of the four parts, grouped by label text; each group by
// decreasing tag stride (a Label counts as 1), equal strides in walk order. Unlabelled axes are
// passed over.
std::map<std::string, std::vector<TagSize>> axes_by_label(const BufferShape& shape);

// The split points of one label's axes: s and s * n for an axis of tag stride s and size n (1
// and n for a Label; nothing for other tags), ascending, each once. A zero point, or a point
// that does not divide the next, is an error report.
base::Result<std::vector<std::uint64_t>> split_points(std::span<const TagSize> axes);
// The axes between neighbouring points a < b: LabelStride {label, a}, size b / a.
std::vector<TagSize> axes_between_points(const std::string& label,
                                         std::span<const std::uint64_t> points);

// The finest common split of each label's axes, labels in `skip` passed over. The first label
// whose points do not nest fails the whole call.
base::Result<std::map<std::string, std::vector<TagSize>>> split_labelled_axes(
    const std::map<std::string, std::vector<TagSize>>& axes_by_label,
    const std::set<std::string>& skip);

}  // namespace npu::ir_common
