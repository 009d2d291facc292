/*
 * Breaks labelled axes into smaller pieces and joins them again, so that shapes cut in different
 * ways can be brought to common axes. Refinement replaces an axis by another axis and the
 * remainders around it, computed on a strided form. Merging goes the other way: axes are grouped
 * by base label, sorted by stride and fused where they are contiguous. The split-point functions
 * take all cuts of one label together and rebuild its axes between neighbouring cuts. Most
 * routines rely on descending stride order, outermost axis first.
 */
#include "ir_common/shapes/axis_split.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "base/check.h"
#include "base/checked.h"
#include "base/panic.h"
#include "ir_common/shapes/four_parts.h"
#include "ir_common/shapes/strided_entry.h"

namespace npu::ir_common {

namespace {

constexpr std::uint64_t kSignedMax = std::numeric_limits<std::int64_t>::max();

// Panics when the tag has no stride, so a caller must already know that the tag carries one.
std::uint64_t required_stride(const AxisTag& tag) {
  std::optional<std::uint64_t> stride = tag.stride_opt();
  if (!stride) base::panic(std::string(base::panic_text::kUnwrapNone));
  return *stride;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A tagged axis as a walk over its label: stride = tag stride, tag with stride 1 (a Label stays).
// Absent when the tag stride does not fit the signed range.
std::optional<TagSizeStride> strided_form(const TagSize& axis) {
  std::uint64_t stride = tag_stride_or_one(axis.tag);
  if (stride > kSignedMax) return std::nullopt;
  // The stride moves out of the tag into the signed field, so it is not counted twice when
  // to_tag_size_with_stride multiplies the two together again.
  AxisTag tag = axis.tag.is_strided() ? *axis.tag.with_stride(1) : axis.tag;
  return TagSizeStride{std::move(tag), axis.size, static_cast<std::int64_t>(stride)};
}

// split_around, refusing (instead of stopping) where a zero stride or extent would divide.
std::optional<std::pair<TagSizeStride, TagSizeStride>> split_around_nonzero(
    const TagSizeStride& entry, const TagSizeStride& other) {
  if (!AxisTag::label_eq(entry.tag, other.tag)) return std::nullopt;
  // The product is tested in wrapped form, so besides a zero size or stride it also catches a case
  // such as size 2^62 with stride 4, which wraps to 0.
  if (entry.stride == 0 || other.size > kSignedMax ||
      base::wrapping_mul(static_cast<std::int64_t>(other.size), other.stride) == 0) {
    return std::nullopt;
  }
  return split_around(entry, other);
}

// Groups appear in the order in which their first axis is met across the four parts. Axes without
// a label share one group, whose key is empty; Broadcast and Dummy axes are left out altogether.
template <class Shape>
BaseLabelGroups group_parts_by_base_label(const Shape& shape) {
  BaseLabelGroups groups;
  for (const AxesBase* part : four_parts(shape)) {
    for (const TagSizeStride& axis : part->axes) {
      if (axis.tag.is<axis_tag::Broadcast>() || axis.tag.is<axis_tag::Dummy>()) continue;
      std::optional<std::string> key;
      if (const AxisTagLabel* label = axis.tag.label_ptr()) key = std::string(label->base());
      auto it = std::find_if(groups.begin(), groups.end(),
                             [&](const auto& group) { return group.first == key; });
      if (it == groups.end()) {
        groups.emplace_back(std::move(key), std::vector<TagSize>{});
        it = std::prev(groups.end());
      }
      it->second.push_back({axis.tag, axis.size});
    }
  }
  return groups;
}

template <class Shape>
std::vector<TagSize> original_axes_of(const Shape& shape) {
  BaseLabelGroups groups = group_parts_by_base_label(shape);
  // The key of a group is the smallest walk stride of any axis with that base label, over all four
  // parts. A group without a label has no key.
  auto key_of = [&](const std::optional<std::string>& label) -> std::optional<std::int64_t> {
    if (!label) return std::nullopt;
    std::optional<std::int64_t> key;
    for (const AxesBase* part : four_parts(shape)) {
      for (const TagSizeStride& axis : part->axes) {
        const AxisTagLabel* l = axis.tag.label_ptr();
        if (l != nullptr && l->base() == *label && (!key || axis.stride < *key)) key = axis.stride;
      }
    }
    return key;
  };
  std::vector<std::pair<std::optional<std::int64_t>, std::size_t>> order;
  for (std::size_t i = 0; i < groups.size(); ++i) order.emplace_back(key_of(groups[i].first), i);
  // Larger keys come first and groups without a key last. Keys 1, none and 16 end up as 16, 1,
  // none, and ties stay in order of first appearance.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first && (!b.first || *a.first > *b.first);
  });
  std::vector<TagSize> axes;
  for (const auto& [key, index] : order) {
    std::vector<TagSize> merged = merge_label_group(groups[index].second);
    axes.insert(axes.end(), merged.begin(), merged.end());
  }
  return axes;
}

// The position counts through the four parts as if they were one list, including Broadcast and
// Dummy axes, and the first equal tag wins. With two axes in the first part, the first axis of the
// second part has position 2.
template <class Shape>
std::optional<std::size_t> tag_position_in(const Shape& shape, const AxisTag& tag) {
  std::size_t position = 0;
  for (const AxesBase* part : four_parts(shape)) {
    for (const TagSizeStride& axis : part->axes) {
      if (axis.tag == tag) return position;
      ++position;
    }
  }
  return std::nullopt;
}

void sort_by_stride_or_one_desc(std::vector<TagSize>& axes) {
  std::stable_sort(axes.begin(), axes.end(), [](const TagSize& a, const TagSize& b) {
    return tag_stride_or_one(a.tag) > tag_stride_or_one(b.tag);
  });
}

}  // namespace

std::uint64_t tag_stride_or_one(const AxisTag& tag) { return tag.stride_opt().value_or(1); }

std::optional<TagSize> to_tag_size_with_stride(const TagSizeStride& entry) {
  // Tag strides are unsigned, so a walk that runs backwards has no such form.
  if (entry.stride < 0) return std::nullopt;
  auto stride = static_cast<std::uint64_t>(entry.stride);
  const AxisTag& tag = entry.tag;
  // A plain Label has no stride of its own, so it takes the walk stride. A tag that has one is
  // scaled: tag stride 2 under walk stride 3 gives 6. Other tags stay as they are.
  if (const auto* l = std::get_if<axis_tag::Label>(&tag.value)) {
    return TagSize{AxisTag::label_stride(l->inner, stride), entry.size};
  }
  if (auto own = tag.stride_opt()) {
    return TagSize{*tag.with_stride(base::wrapping_mul(*own, stride)), entry.size};
  }
  return TagSize{tag, entry.size};
}

// Gives only what is left of `axis` around `other`; putting `other` itself back is the caller's
// task. An absent result means that no split is possible, whereas an empty vector means that
// `axis` was split and no remainder is larger than 1.
std::optional<std::vector<TagSize>> split_axis_by(const TagSize& axis, const TagSize& other) {
  if (!axis.tag.is<axis_tag::LabelStride>() || !other.tag.is<axis_tag::LabelStride>()) {
    return std::nullopt;
  }
  std::optional<TagSizeStride> a = strided_form(axis);
  std::optional<TagSizeStride> b = strided_form(other);
  if (!a || !b || a->size > kSignedMax) return std::nullopt;
  auto pieces = split_around_nonzero(*a, *b);
  if (!pieces) return std::nullopt;
  std::optional<TagSize> outer = to_tag_size_with_stride(pieces->first);
  std::optional<TagSize> inner = to_tag_size_with_stride(pieces->second);
  if (!outer || !inner) return std::nullopt;
  std::vector<TagSize> out;
  if (outer->size != 1) out.push_back(std::move(*outer));
  if (inner->size != 1) out.push_back(std::move(*inner));
  return out;
}

// Each entry of `others` refines at most one axis, the first that it can split, and is passed over
// if there is none. Entries are applied in turn, so a later one sees the pieces left by those
// before it, and the order of `others` can matter.
void refine_by(std::vector<TagSize>& axes, std::span<const TagSize> others) {
  if (axes.empty() || others.empty()) return;
  for (const TagSize& other : others) {
    for (std::size_t i = 0; i < axes.size(); ++i) {
      std::optional<std::vector<TagSize>> pieces = split_axis_by(axes[i], other);
      if (!pieces) continue;
      std::vector<TagSize> replacement;
      // Axes of size 1 are dropped, as split_axis_by does with its remainders, so an axis may be
      // replaced by fewer entries than expected.
      if (other.size != 1) replacement.push_back(other);
      replacement.insert(replacement.end(), pieces->begin(), pieces->end());
      sort_by_tag_stride_desc(replacement);
      axes.erase(axes.begin() + static_cast<std::ptrdiff_t>(i));
      axes.insert(axes.begin() + static_cast<std::ptrdiff_t>(i), replacement.begin(),
                  replacement.end());
      // The list has just been changed at `i`; leaving the loop also keeps `other` from being
      // applied to its own pieces.
      break;
    }
  }
}

// Works like refine_by but also takes tags other than LabelStride, as long as the labels agree.
// The entry itself is kept even when its size is 1; only remainders of size 1 are dropped.
void refine(TaggedShape& part, std::span<const TagSize> entries) {
  std::vector<TagSize>& axes = part.inner;
  for (const TagSize& entry : entries) {
    std::optional<TagSizeStride> o = strided_form(entry);
    if (!o) continue;
    for (std::size_t i = 0; i < axes.size(); ++i) {
      std::optional<TagSizeStride> e = strided_form(axes[i]);
      if (!e || e->size > kSignedMax) continue;
      auto remainders = split_around_nonzero(*e, *o);
      if (!remainders) continue;
      std::vector<TagSize> replacement{entry};
      for (const TagSizeStride* r : {&remainders->first, &remainders->second}) {
        if (r->size == 1) continue;
        std::optional<TagSize> piece = to_tag_size_with_stride(*r);
        if (piece) replacement.push_back(std::move(*piece));
      }
      // A Label entry may stand here without a stride, so it is ordered as stride 1, where
      // sort_by_tag_stride_desc would panic.
      sort_by_stride_or_one_desc(replacement);
      axes.erase(axes.begin() + static_cast<std::ptrdiff_t>(i));
      axes.insert(axes.begin() + static_cast<std::ptrdiff_t>(i), replacement.begin(),
                  replacement.end());
      break;
    }
  }
}

void sort_by_tag_stride_desc(std::vector<TagSize>& axes) {
  if (axes.size() < 2) return;
  // Checks every tag before sorting, because the comparison dereferences the stride. Lists shorter
  // than two return above and are not checked, so a lone axis without a stride is accepted.
  for (const TagSize& axis : axes) required_stride(axis.tag);
  std::stable_sort(axes.begin(), axes.end(), [](const TagSize& a, const TagSize& b) {
    return *a.tag.stride_opt() > *b.tag.stride_opt();
  });
}

// Gives one tag per factor of two in the size, outermost first. A LabelStride axis of size 8 and
// stride 2 has k = 3 and yields the strides 8, 4 and 2. Tags of other kinds are simply repeated k
// times.
std::vector<AxisTag> bit_axis_tags(const TagSize& axis) {
  const int k = axis.size == 0 ? 64 : std::countr_zero(axis.size);
  std::vector<AxisTag> tags;
  if (const auto* l = std::get_if<axis_tag::LabelStride>(&axis.tag.value)) {
    // With a LabelStride tag the size must be even; for other tags an odd size gives an empty
    // list.
    if (k == 0) base::panic(std::string(base::panic_text::kUnwrapNone));
    for (int bit = k - 1; bit >= 0; --bit) {
      tags.push_back(AxisTag::label_stride(l->label, l->stride << bit));
    }
    return tags;
  }
  tags.assign(static_cast<std::size_t>(k), axis.tag);
  return tags;
}

bool can_fuse(const TagSize& outer, const TagSize& inner) {
  if (const auto* o = std::get_if<axis_tag::Label>(&outer.tag.value)) {
    const auto* i = std::get_if<axis_tag::Label>(&inner.tag.value);
    return i != nullptr && i->inner == o->inner;
  }
  if (const auto* o = std::get_if<axis_tag::LabelStride>(&outer.tag.value)) {
    const auto* i = std::get_if<axis_tag::LabelStride>(&inner.tag.value);
    // The outer axis must begin exactly where the inner one ends: an inner axis of stride 2 and
    // size 4 fuses with an outer stride of 8 and no other. Plain labels carry no stride, so equal
    // names are enough for them.
    return i != nullptr && i->label == o->label &&
           o->stride == base::wrapping_mul(i->stride, inner.size);
  }
  return outer.tag == inner.tag;
}

// Walks from the innermost axis outwards, so the last entry of `out` already has the size of
// everything fused into it and keeps the innermost stride. Strides 8 and 2 with sizes 2 and 4
// become stride 2 with size 8, which can then fuse with stride 16.
void fuse_contiguous_axes(std::vector<TagSize>& axes) {
  std::vector<TagSize> out;
  for (auto it = axes.rbegin(); it != axes.rend(); ++it) {
    if (!out.empty() && can_fuse(*it, out.back())) {
      out.back().size = base::wrapping_mul(out.back().size, it->size);
    } else {
      out.push_back(std::move(*it));
    }
  }
  std::reverse(out.begin(), out.end());
  axes = std::move(out);
}

std::vector<TagSize> merge_label_group(std::span<const TagSize> group) {
  // Tags ending in "/i" or "/o" are recombined by size alone: sizes 4 and 8 give one axis of 32
  // under the base tag of the first. One axis of any other kind sends the whole group through
  // sorting and fusing instead.
  bool halves = std::all_of(group.begin(), group.end(), [](const TagSize& axis) {
    if (axis.tag.is<axis_tag::None>()) return true;
    const AxisTagLabel* label = axis.tag.label_ptr();
    return label != nullptr && (ends_with(label->inner, "/i") || ends_with(label->inner, "/o"));
  });
  if (halves) {
    // all_of holds for an empty group, so that case arrives here and has to stop before
    // group.front() is read.
    if (group.empty()) base::panic_index(0, 0);
    std::uint64_t size = 1;
    for (const TagSize& axis : group) size = base::wrapping_mul(size, axis.size);
    return {TagSize{group.front().tag.base(), size}};
  }
  std::vector<TagSize> axes(group.begin(), group.end());
  sort_by_tag_stride_desc(axes);
  fuse_contiguous_axes(axes);
  return axes;
}

BaseLabelGroups group_by_base_label(const ProjectionShape& shape) {
  return group_parts_by_base_label(shape);
}
BaseLabelGroups group_by_base_label(const BufferStridedShape& shape) {
  return group_parts_by_base_label(shape);
}

std::vector<TagSize> original_axes(const ProjectionShape& shape) {
  return original_axes_of(shape);
}
std::vector<TagSize> original_axes(const BufferStridedShape& shape) {
  return original_axes_of(shape);
}

std::optional<std::size_t> tag_position(const ProjectionShape& shape, const AxisTag& tag) {
  return tag_position_in(shape, tag);
}
std::optional<std::size_t> tag_position(const BufferStridedShape& shape, const AxisTag& tag) {
  return tag_position_in(shape, tag);
}

std::map<std::string, std::vector<TagSize>> axes_by_label(const BufferShape& shape) {
  std::map<std::string, std::vector<TagSize>> groups;
  for (const TaggedShape* part : four_parts(shape)) {
    for (const TagSize& axis : part->inner) {
      const AxisTagLabel* label = axis.tag.label_ptr();
      // A size of 1 cuts nothing, and a size of 0 would put the point 0 into split_points, which
      // refuses it.
      if (label == nullptr || axis.size <= 1) continue;
      groups[label->inner].push_back(axis);
    }
  }
  for (auto& [label, group] : groups) sort_by_stride_or_one_desc(group);
  return groups;
}

// Each axis contributes the stride where it starts and the stride where it ends. Stride 1 with
// size 8 and stride 4 with size 4 give 1, 8, 4 and 16, sorted to 1, 4, 8, 16. Axes without a
// stride add nothing.
base::Result<std::vector<std::uint64_t>> split_points(std::span<const TagSize> axes) {
  std::vector<std::uint64_t> points;
  for (const TagSize& axis : axes) {
    if (axis.tag.is<axis_tag::Label>()) {
      points.push_back(1);
      points.push_back(axis.size);
    } else if (auto stride = axis.tag.stride_opt()) {
      points.push_back(*stride);
      points.push_back(base::wrapping_mul(*stride, axis.size));
    }
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  // An axis of size 0 or stride 0 gives the point 0, which divides nothing.
  NPU_ENSURE_TEXT(points.empty() || points.front() != 0, "points.iter().all(|p| *p != 0)");
  // The points are sorted, so the check on the first one rules out a zero divisor here. Stride 1
  // with size 6 and stride 4 with size 2 give 1, 4, 6, 8, which fails because 4 does not divide 6.
  for (std::size_t i = 1; i < points.size(); ++i) {
    NPU_ENSURE_TEXT(points[i] % points[i - 1] == 0,
                    "points.iter().tuple_windows().all(|(a, b)| b % a == 0)");
  }
  return points;
}

// Needs points as split_points returns them, nonzero and each dividing the next. The points 1, 4,
// 8, 16 become strides 1, 4, 8 with sizes 4, 2, 2, innermost first. Fewer than two points give no
// axes.
std::vector<TagSize> axes_between_points(const std::string& label,
                                         std::span<const std::uint64_t> points) {
  std::vector<TagSize> axes;
  for (std::size_t i = 1; i < points.size(); ++i) {
    axes.push_back({AxisTag::label_stride(AxisTagLabel(label), points[i - 1]),
                    points[i] / points[i - 1]});
  }
  return axes;
}

// A label in `skip` is absent from the result, not copied over unchanged. The first label whose
// points do not form a divisor chain fails the whole call.
base::Result<std::map<std::string, std::vector<TagSize>>> split_labelled_axes(
    const std::map<std::string, std::vector<TagSize>>& axes_by_label,
    const std::set<std::string>& skip) {
  std::map<std::string, std::vector<TagSize>> result;
  for (const auto& [label, axes] : axes_by_label) {
    if (skip.contains(label)) continue;
    std::vector<std::uint64_t> points = NPU_TRY(split_points(axes));
    result.emplace(label, axes_between_points(label, points));
  }
  return result;
}

}  // namespace npu::ir_common
