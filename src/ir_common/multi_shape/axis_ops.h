#pragma once
// Operations on one multi-shape axis: its measures and tagged view, construction, slicing,
// striding, splitting, alignment, aliases, merging, normalisation of packed axis lists and the
// resolution of pack aliases against a shape's packing register.
//
// Positions: a plain axis spans `size` positions (a Dummy axis holds data only at position 0);
// a Pack spans lpad, then its axes as a mixed-radix block (first axis outermost, radix = valid
// size), then rpad; an UnSlide chains windows that each start at the previous one's last
// position. Every operation that can fail works on a copy of the axis (and of the packing
// register it is given) and commits only on success, so a failed call changes nothing.
// The optional packing register is passed as a pointer that may be null.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

using AxisList = std::vector<MultiShapeAxis>;

// ---- Measures (valid size is MultiShapeAxis::valid_size) ----

// Positions from the first to the last data element: 1 for a Dummy axis, the stored size of
// another plain axis, the data extent of a Pack, the valid size of an UnSlide.
std::uint64_t size(const MultiShapeAxis& axis);
// The block volume of a Pack; otherwise as size().
std::uint64_t unpadded_size(const MultiShapeAxis& axis);
// lpad + rpad + block volume - leading_pad - trailing_pad; 1 without axes.
std::uint64_t size(const PaddedAxes& sub_shape);
// Position of the first data element.
std::uint64_t leading_pad(const PaddedAxes& sub_shape);
// The leading pad of a block of `axes` after `lpad` padding positions, and the block volume.
std::pair<std::uint64_t, std::uint64_t> leading_pad_and_volume(const AxisList& axes,
                                                               std::uint64_t lpad);
// Positions after the last data element.
std::uint64_t trailing_pad(const PaddedAxes& sub_shape);
// Product of the valid sizes; 1 for no axes.
std::uint64_t block_volume(const AxisList& axes);
// The same with checked arithmetic (MultiShapeAxis::try_valid_size), for axes from a record.
base::Result<std::uint64_t> try_block_volume(const AxisList& axes);
// The trailing pad of a Pack's sub-shape; valid size - 1 for a Dummy axis; else 0.
std::uint64_t right_pad(const MultiShapeAxis& axis);
bool has_padding(const MultiShapeAxis& axis);
// The stored size of the plain axis reached through single-axis Packs; stops with "cannot get
// ref valid_size" for another Pack and "cannot get mutable valid_size" for an UnSlide.
std::uint64_t& valid_size_ref(MultiShapeAxis& axis);

// ---- Tagged view ----

// {tag, offset, size}: a plain axis's own (size 1 for Dummy); a single-axis Pack's inner view;
// otherwise the combined (Pack) or merged window (UnSlide) tag, offset 0 and the valid size.
TaggedAxis label_stride_tag(const MultiShapeAxis& axis);
AxisTag tag(const MultiShapeAxis& axis);
AxisTagLabel label(const MultiShapeAxis& axis);
std::uint64_t stride_of_tag(const MultiShapeAxis& axis);
std::uint64_t tagged_offset(const MultiShapeAxis& axis);
// The tag under which the axis is registered when it is packed away.
AxisTag combined_tag(const MultiShapeAxis& axis);
// LabelStride {"[" data-axis tags joined by "," "]", 1}, or {"dummy", 1} without data axes.
AxisTag combined_tag(const AxisList& axes);

struct PackComponents {
  std::vector<AxisTag> tags;
  std::uint64_t size = 0;
};
// The tags of the data axes an axis is made of (following pack aliases into `packing`), and
// its size.
PackComponents pack_components(const MultiShapeAxis& axis, const Packing* packing);

// The kind and tagged axis of the plain axis reached through single-axis Packs.
struct PlainParts {
  AxisKind* kind;
  TaggedAxis* axis;
};
struct ConstPlainParts {
  const AxisKind* kind;
  const TaggedAxis* axis;
};
std::optional<PlainParts> plain_parts(MultiShapeAxis& axis);
std::optional<ConstPlainParts> plain_parts(const MultiShapeAxis& axis);
TaggedAxis* plain_tagged_axis(MultiShapeAxis& axis);
const TaggedAxis* plain_tagged_axis(const MultiShapeAxis& axis);
std::optional<AxisKind> sparse_info(const MultiShapeAxis& axis);

// A Pack holding nothing but such Packs (an axis-less Pack included).
bool is_plain(const MultiShapeAxis& axis);
// Carries no data axis: a Dummy axis or an is_plain Pack.
bool pack_state(const MultiShapeAxis& axis);
bool has_alias(const std::vector<AxisAlias>& aliases, std::string_view label);
// With `recursive`, the axes of a Pack are searched too.
bool has_alias(const MultiShapeAxis& axis, std::string_view label, bool recursive);

// ---- Construction ----

// A plain axis; the tag must be a label-stride tag with a non-zero stride.
MultiShapeAxis new_axis(AxisKind kind, AxisTag tag, std::uint64_t offset, std::uint64_t size);
// A Dummy axis of valid size `size`; for the None tag an axis-less Pack padded to `size`.
MultiShapeAxis from_tag(AxisTag tag, std::uint64_t size);
// A PackAlias axis {packed_stride = tag's stride} tagged {tag's label, factor x tag's stride}.
MultiShapeAxis new_pack_alias(AxisTag tag, std::uint64_t factor, std::uint64_t offset,
                              std::uint64_t size);
MultiShapeAxis pack_axes(AxisList axes);
// A Pack of the axis (or axes) sliced to `count` x stride positions from `start` x stride,
// strided by `stride` and collapsed. Slicing past the end pads. Stops if that fails.
MultiShapeAxis new_projected(Packing* packing, MultiShapeAxis axis, std::uint64_t stride,
                             std::uint64_t start, std::uint64_t count);
MultiShapeAxis new_projected(Packing* packing, AxisList axes, std::uint64_t stride,
                             std::uint64_t start, std::uint64_t count);
// Wraps a non-Pack into a one-axis Pack, then grows its pads (nothing when both are 0).
void pad(MultiShapeAxis& axis, std::uint64_t left, std::uint64_t right);
void pad_left(MultiShapeAxis& axis, std::uint64_t n);
// One tagged axis as a plain axis; unlabelled axes are named anonym<reason>(<position>).
MultiShapeAxis from_tagged_axis(AnonymousAxisReason reason, std::uint64_t position,
                                const TagSize& tag_size);
// from_tagged_axis at positions start, start + 1, ...; with `power_of_two` each axis is padded
// on the right to the next power of two of its valid size.
AxisList convert_tagged_axes(std::vector<TagSize> axes, AnonymousAxisReason reason,
                             std::uint64_t start, bool power_of_two);

// ---- Slicing, striding, splitting ----

// Keeps `new_size` positions from position `offset_diff`; running past the end keeps the axis
// up to its end (a Pack grows its rpad).
base::Status slice(MultiShapeAxis& axis, Packing* packing, std::uint64_t offset_diff,
                   std::uint64_t new_size);
base::Status slice(PaddedAxes& sub_shape, Packing* packing, std::uint64_t offset_diff,
                   std::uint64_t new_size);
// Keeps `size` positions from `offset` of the block of `axes`, cutting whole inner axes; a cut
// inside several axes packs them away into `packing`.
base::Result<AxisList> noop_slice(AxisList axes, AxisList accumulated, Packing* packing,
                                  std::uint64_t offset, std::uint64_t size);
// Takes stride `factor` out of the axis (which keeps the outer part) and returns the inner
// axes split off, outermost first.
base::Result<AxisList> stride(MultiShapeAxis& axis, Packing* packing, std::uint64_t factor);
base::Result<AxisList> stride(AxisList& axes, Packing* packing, std::uint64_t factor);
// Cuts the axis into an outer part (returned) and an inner part of `inner_size` positions
// (left in `axis`), handing the aliases on and naming the cut.
base::Result<MultiShapeAxis> split(MultiShapeAxis& axis, std::uint64_t inner_size, Packing* packing,
                                   const std::vector<AxisTagLabel>& forget,
                                   const std::optional<AxisTagLabel>& outer_label,
                                   const std::optional<AxisTagLabel>& inner_label);
// [outer, inner] when a padded Pack repeats its data width evenly into its padding, else [axis].
base::Result<AxisList> split_off_padding(MultiShapeAxis axis, Packing* packing);
// Pads the axis on the right to a multiple of `alignment` (which must not be 0).
void align(MultiShapeAxis& axis, std::uint64_t alignment);
// Stores the axis under its combined tag (an equal axis may already be there) and returns it.
base::Result<AxisTag> register_axis(Packing& packing, const MultiShapeAxis& axis);

// ---- Aliases ----

// Keeps the first of equal aliases and sorts them: Outer before Inner, then by label bytes.
void dedup_sort_aliases(std::vector<AxisAlias>& aliases);
std::vector<AxisAlias>& aliases_mut(MultiShapeAxis& axis);
void reset_aliases(MultiShapeAxis& axis);
MultiShapeAxis with_outer_alias(MultiShapeAxis axis, AxisTagLabel label);
MultiShapeAxis with_inner_alias(MultiShapeAxis axis, AxisTagLabel label);
MultiShapeAxis with_both_aliases(MultiShapeAxis axis, AxisTagLabel label);
// Appends the other axis's named aliases of one side (markers are not copied).
MultiShapeAxis copy_outer_aliases(MultiShapeAxis axis, const MultiShapeAxis& other);
MultiShapeAxis copy_inner_aliases(MultiShapeAxis axis, const MultiShapeAxis& other);
// The anonymous marker (empty label) added when `flag` is set, removed when it is clear.
MultiShapeAxis with_outer_marker(MultiShapeAxis axis, bool flag);
MultiShapeAxis with_inner_marker(MultiShapeAxis axis, bool flag);
void set_outer_marker_deep(MultiShapeAxis& axis, bool flag);
bool has_outer_marker(const MultiShapeAxis& axis);
bool has_inner_marker(const MultiShapeAxis& axis);
// Removes every alias with that (non-empty) label, also inside Packs.
void forget_alias(MultiShapeAxis& axis, std::string_view label);
// Removes every named alias, also inside Packs; markers stay.
void forget_named_aliases(MultiShapeAxis& axis);

// ---- Merging and normalisation ----

// Merges `inner` into `outer` when they form one run; otherwise hands `inner` back.
std::optional<MultiShapeAxis> merge(MultiShapeAxis& outer, MultiShapeAxis inner);
std::optional<MultiShapeAxis> merge_inner(PaddedAxes& sub_shape, MultiShapeAxis inner);
// The axes of a Pack without named aliases or padding (or with peelable padding), else [axis].
AxisList unpack(MultiShapeAxis axis);
// Resolves, flattens and merges the axes of a sub-shape; pads stay.
void normalise(PaddedAxes& sub_shape, Packing* packing);
AxisList pack_range(std::span<const MultiShapeAxis> axes, Packing* packing);
// Adds the constituents of `axes` to `accumulated` (which must not be empty), merging each into
// the last axis where possible.
AxisList merge_axis_list(AxisList axes, AxisList accumulated, Packing* packing);
// A Pack of one axis becomes that axis, padded, unless both carry aliases.
void collapse(MultiShapeAxis& axis);
// Replaces pack aliases covering their packed axis by that axis (taking it out of the
// register), normalises Packs and simplifies UnSlide windows; ends by collapsing.
void resolve_pack_alias(MultiShapeAxis& axis, Packing* packing);
// LabelStride {label, packed_stride} of the PackAlias axis reached through single-axis Packs.
std::optional<AxisTag> pack_alias_key(const MultiShapeAxis& axis);
bool covers_packed_data(const MultiShapeAxis& axis, const Packing* packing);
// Some axis at any depth is a PackAlias axis for `key`.
bool refers_to_pack(const MultiShapeAxis& axis, const AxisTag& key);
// Turns every plain axis whose label has a key with a stride not above its own into a
// PackAlias of the greatest such key stride.
void mark_pack_aliases(MultiShapeAxis& axis, const Packing& packing);

}  // namespace npu::ir_common
