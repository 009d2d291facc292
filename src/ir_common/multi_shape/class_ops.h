#pragma once
// Operations on whole classes of a multi-shape: lookup and measures, finding axes by alias,
// equality, stride or tag, editing a class in place, the normal form a class is brought into
// after an edit, and the upkeep of the packing register.
//
// Results never refer into the class lists: an axis is named by its class and position
// (`AxisAt`), a nested list by the path of Pack positions leading to it. An edit can move axes,
// so positions are looked up again after each one.
//
// A class that the shape lacks fails with "axis_class {} is not member of shape {}" unless an
// operation says it treats it as empty.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "ir_common/axes/axis.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"

namespace npu::ir_common {

// A class entry of a shape: its class and its position in the shape's class map.
struct ClassView {
  AxisClass axis_class;
  std::size_t entry = 0;

  AxisList& axes(MultiShape& shape) const;
  const AxisList& axes(const MultiShape& shape) const;
};

// An axis of a class: its position in the class's list (or in the nested list a path names).
struct AxisAt {
  AxisClass axis_class;
  std::size_t index = 0;
  bool operator==(const AxisAt&) const = default;
};

// The axis at which a class must be cut so that the volume inside the cut is a target: cutting
// the axis at `index` with inner size `factor`.
struct SplitPoint {
  std::size_t index = 0;
  std::uint64_t factor = 0;
  bool operator==(const SplitPoint&) const = default;
};

// Where a tagged stride lies in a class: `path` leads through nested Pack positions to the list
// holding `axes` (outermost first); `factor` is how much of the innermost axis's stride steps
// the tag takes.
struct TagAxes {
  std::vector<std::size_t> path;
  std::uint64_t factor = 0;
  std::vector<AxisAt> axes;
};

namespace class_alignment {
struct Whole {};
// `count` axes ending `skip` axes before the inner end.
struct FromInner {
  std::size_t skip = 0;
  std::size_t count = 0;
};
// `count` axes starting after the `skip` outermost axes.
struct FromOuter {
  std::size_t skip = 0;
  std::size_t count = 0;
};
struct PowerOfTwo {};
}  // namespace class_alignment
using ClassAlignment =
    std::variant<class_alignment::Whole, class_alignment::FromInner, class_alignment::FromOuter,
                 class_alignment::PowerOfTwo>;

// ---- Lookup and measures ----

base::Result<ClassView> get_class(const MultiShape& shape, AxisClass axis_class);
// The class's axes; empty for an absent class.
const AxisList& axes(const MultiShape& shape, AxisClass axis_class);
std::vector<AxisClass> classes(const MultiShape& shape);
// Top-level axes over all classes.
std::size_t axis_count(const MultiShape& shape);
// Whether an axis of one of the classes carries the tag (the axis's own tag, not
// those of the axes a Pack holds); a packing key no axis carries is stale.
bool has_tag(const MultiShape& shape, const AxisTag& tag);
// The entries of the requested classes, in the order of the request (first occurrence).
std::vector<ClassView> select_classes(const MultiShape& shape,
                                      std::span<const AxisClass> requested);
// Product of the valid sizes; 1 for an absent or empty class.
std::uint64_t class_volume(const MultiShape& shape, AxisClass axis_class);
std::uint64_t class_volume(const MultiShape& shape, std::span<const AxisClass> requested);
std::uint64_t in_slice_volume(const MultiShape& shape);
// The same with checked arithmetic, for a shape from a record: an empty UnSlide window or a
// product beyond 64 bits is a report.
base::Result<std::uint64_t> try_class_volume(const MultiShape& shape, AxisClass axis_class);
base::Result<std::uint64_t> try_in_slice_volume(const MultiShape& shape);
// Product of the valid sizes of the class's plain Tile axes.
std::uint64_t tile_volume(const MultiShape& shape, AxisClass axis_class);
// The bytes of all positions of all classes: 4-bit kinds two a byte, RawInt9 one a byte.
std::uint64_t size_in_bytes(const MultiShape& shape, const ElementType& element_type);
// The volume inside the innermost axis equal to `axis`; "cannot find axis {}" when none is.
base::Result<std::uint64_t> axis_stride(const MultiShape& shape, AxisClass axis_class,
                                        const MultiShapeAxis& axis);
const MultiShapeAxis& axis_at(const MultiShape& shape, const AxisAt& at);
MultiShapeAxis& axis_at(MultiShape& shape, const AxisAt& at);
// The list a TagAxes path leads to inside a class list.
const AxisList& list_at_path(const AxisList& class_axes, std::span<const std::size_t> path);

// ---- Finding axes ----

// The first axis with an own alias of that label; none for an absent class.
std::optional<AxisAt> alias_position(const MultiShape& shape, AxisClass axis_class,
                                     std::string_view label);
// As alias_position; "cannot find {}" with the label when there is none.
base::Result<AxisAt> find_axis(const MultiShape& shape, AxisClass axis_class,
                               std::string_view label);
// The first top-level axis having the alias on itself or on an axis packed inside it.
base::Result<AxisAt> find_axis_recursive(const MultiShape& shape, AxisClass axis_class,
                                         std::string_view label);
// The axis to cut so that the volume inside the cut is `target`: the first, from the inner end,
// whose inclusive volume reaches the target (`strict`) or exceeds it.
std::optional<SplitPoint> find_split_point(const MultiShape& shape, AxisClass axis_class,
                                           std::uint64_t target, bool strict);
// The innermost axis whose inclusive volume is a multiple of n (n must not be 0).
std::optional<AxisAt> find_multiple_point(const MultiShape& shape, AxisClass axis_class,
                                          std::uint64_t n);
// The outermost axis of valid size other than 1 whose inclusive volume divides n.
std::optional<AxisAt> find_dividing_axis(const MultiShape& shape, AxisClass axis_class,
                                         std::uint64_t n);

// A candidate for serving a tag: the axis at `index` steps the tag's stride in `quotient` of its
// own stride steps.
struct TagCandidate {
  std::uint64_t quotient = 0;
  std::size_t index = 0;
};
// Among `axes`, the axis of the tag's label whose stride steps divide the wanted stride (and,
// with a granularity, fit it) with the smallest quotient; `best` wins ties.
std::optional<TagCandidate> best_axis_for_tag(std::span<const MultiShapeAxis> axes,
                                              const AxisTagLabel& label, std::uint64_t stride,
                                              std::optional<std::uint64_t> granularity,
                                              std::optional<TagCandidate> best);
// The axes serving a labelled tag, in the first list (depth first through Packs; only the class
// list with `top_level_only`) that has one, with the outward neighbours that continue its run.
std::optional<TagAxes> find_tag_axes(const MultiShape& shape, AxisClass axis_class,
                                     const AxisTag& tag, std::optional<std::uint64_t> granularity,
                                     bool top_level_only);

// ---- Editing a class ----

// Inserts before `position` (the length appends; beyond it stops the call).
base::Status push_axis(MultiShape& shape, AxisClass axis_class, std::size_t position,
                       MultiShapeAxis axis);
// Replaces the first axis equal to `target`; with `merge_aliases` the replacement takes over
// the target's named aliases.
base::Status replace_axis(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& target,
                          MultiShapeAxis replacement, bool merge_aliases);
base::Status replace_axis_with_copy(MultiShape& shape, AxisClass axis_class,
                                    const MultiShapeAxis& axis);
// Puts a Dummy axis of the axis's tag and valid size in the place of the first axis equal to
// it, keeping its named aliases: the positions stay, only the first one still holds data.
base::Status insert_dummy(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& axis);
// Splits the first axis equal to `target` (searched through Packs; an UnSlide on the way
// fails) into an outer part inserted before it and an inner part of `inner_size` positions,
// then normalises around it.
base::Status split_axis(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& target,
                        std::uint64_t inner_size, const std::vector<AxisTagLabel>& forget,
                        const std::optional<AxisTagLabel>& outer_label,
                        const std::optional<AxisTagLabel>& inner_label);
// Splits the padding off every padded Pack of the class; on error nothing changes.
base::Status split_class_axes(MultiShape& shape, AxisClass axis_class);
base::Status slice_axis(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& axis,
                        std::uint64_t offset_diff, std::uint64_t new_size);
base::Status slice_axis_by_alias(MultiShape& shape, AxisClass axis_class, std::string_view label,
                                 std::uint64_t offset_diff, std::uint64_t new_size);
base::Status pad_axis(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& axis,
                      std::uint64_t lpad, std::uint64_t rpad);
// Pads the InSlice axis named "ve_fp_way" on the right.
base::Status pad_ve_fp_way(MultiShape& shape, std::uint64_t rpad);
base::Status remove_in_slice_axes(MultiShape& shape, std::span<const MultiShapeAxis> axes);
// An axis and the axis that takes its place.
using AxisSubstitution = std::pair<MultiShapeAxis, MultiShapeAxis>;
// Replaces every axis of every class, and every axis packed inside a Pack, that equals the first
// axis of a pair by a copy of the second (the first matching pair in list order); a replaced axis
// is not searched further. No normalisation follows.
void substitute_axes(MultiShape& shape, std::span<const AxisSubstitution> substitutions);
// Removes the label from every axis carrying it (also inside Packs) and normalises around each.
base::Status remove_alias(MultiShape& shape, AxisClass axis_class, std::string_view label);
base::Status align_class(MultiShape& shape, AxisClass axis_class, const ClassAlignment& alignment,
                         std::uint64_t value);
// Drops every named alias and normalises every class.
base::Status prune_aliases(MultiShape& shape);
// Takes over another shape's packing register, turning the axes it covers into pack aliases.
void merge_packing(MultiShape& shape, const Packing& other);

// ---- Normal form and the packing register ----

base::Status unpack_class(MultiShape& shape, AxisClass axis_class);
// Normalises the axes from position - 1 to position + 1.
base::Status unpack_at(MultiShape& shape, AxisClass axis_class, std::size_t position);
// Some axis of the shape refers to the entry, directly or through entries it refers to.
bool is_packing_key_used(const MultiShape& shape, const AxisTag& key);
// Registers a single-axis Pack entry again under the key of its resolved form; none when the
// entry is not such a Pack. The key must be present.
base::Result<std::optional<AxisTag>> rekey_single(Packing& packing, const AxisTag& key);
base::Status rekey_packed_aliases(MultiShape& shape);

// The best entry serving a tag: the key of the tag's label with the greatest stride not above
// the tag's (the later of equal strides).
struct PackingEntryChoice {
  std::uint64_t stride = 0;
  AxisTag key;
};
std::optional<PackingEntryChoice> best_entry_for_tag(const Packing& packing, const AxisTag& tag,
                                                     std::optional<PackingEntryChoice> best);
std::optional<PackingEntryChoice> entry_for_tag(const Packing& packing, const AxisTag& tag);

// ---- Axis sets and size maps of tagged shapes ----

// The axes named by the entries' labels ("" for None, "B" Broadcast, "D" Dummy), first
// occurrence kept; a text naming no axis stops the call.
AxisSet axis_set_from_tags(std::span<const TagSizeStride> entries);
// The sizes of `order`, in that order; "axis {} does not exist." for the first missing axis.
base::Result<AxisSizeMap> reorder_axis_sizes(const AxisSizeMap& source, std::span<const Axis> order);

}  // namespace npu::ir_common
