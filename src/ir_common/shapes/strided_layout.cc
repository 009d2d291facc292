/*
 * Works on whole axis lists, from building row-major layouts to copying data between two of them.
 * Projection first refines a part at the boundaries of the original axes and then looks up memory
 * strides by label, so the refinement has to run before the lookup. Copying and filling reduce
 * each layout to a short untagged list, walk its offsets and handle one contiguous run per step.
 * The contiguity queries share one test of whether an axis directly encloses the next, and
 * align_splits gathers the split points of all shapes before it changes one of them.
 */
#include "ir_common/shapes/strided_layout.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "base/assert.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/int_math.h"
#include "base/panic.h"
#include "ir_common/shapes/axis_split.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/four_parts.h"
#include "ir_common/shapes/strided_axes.h"
#include "ir_common/shapes/strided_entry.h"

namespace npu::ir_common {

namespace {

// Shared body of the with_tags overloads. The counts are compared before the first tag is written,
// because the loop advances through the axes without a bound of its own.
template <class Source, class Convert>
base::Result<StridedShape> relabel(StridedShape shape, const Source& sources, Convert convert) {
  if (sources.size() != shape.axes.size()) {
    NPU_BAIL("expected {} tag(s) but got {} tag(s)", shape.axes.size(), sources.size());
  }
  std::size_t i = 0;
  for (const auto& source : sources) shape.axes[i++].tag = convert(source);
  return shape;
}

// True when `outer` steps exactly over the whole of `inner`: size 4 at stride 2 needs an outer
// stride of 8. A size above the signed maximum or an overflowing product counts as not chained.
bool chained(const TagSizeStride& outer, const TagSizeStride& inner) {
  auto extent = base::try_mul(static_cast<std::int64_t>(inner.size), inner.stride);
  return inner.size <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
         extent && *extent == outer.stride;
}

// The length of the contiguous innermost block.
std::size_t contiguous_block_len(std::span<const TagSizeStride> axes) {
  // A block can only start at an innermost stride of 1. Sizes 2, 3, 4 with strides 24, 4, 1 give
  // 2: 4 * 1 matches the stride 4, but 3 * 4 = 12 does not match 24.
  if (axes.empty() || axes.back().stride != 1) return 0;
  std::size_t len = 1;
  while (len < axes.size() && chained(axes[axes.size() - len - 1], axes[axes.size() - len])) ++len;
  return len;
}

// Caps at the largest value instead of wrapping, so a range with a huge end still compares as
// long.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return base::try_mul(a, b).value_or(std::numeric_limits<std::uint64_t>::max());
}

// The range [t, t * n) of a label that an axis of tag stride t and size n covers.
bool ranges_overlap(std::uint64_t a, std::uint64_t m, std::uint64_t b, std::uint64_t n) {
  // Two half-open ranges meet exactly when the start of one lies in the other. Stride 2 with size
  // 4 covers [2, 8), so it meets a range starting at 4 but not one starting at 8. A range of
  // stride 0 meets nothing.
  return (a <= b && b < saturating_mul(a, m)) || (b <= a && a < saturating_mul(b, n));
}

bool has_label_of(const AxisTag& strided, const AxisTag& other) {
  return strided.is_strided() && other.is_strided() && *strided.label_ptr() == *other.label_ptr();
}

// Splits axis `at` by k as the projection refines: the outer entry goes in front of it.
void split_in_place(std::vector<TagSizeStride>& part, std::size_t at, std::uint64_t k) {
  // split_off_outer stops on a size or factor of 0, so these are filtered out here. If it refuses
  // the split, the list stays as it is; otherwise the outer entry takes position `at` and the
  // inner one moves to at + 1.
  if (part[at].size == 0 || k == 0) return;
  if (std::optional<TagSizeStride> outer = split_off_outer(part[at], k)) {
    part.insert(part.begin() + static_cast<std::ptrdiff_t>(at), std::move(*outer));
  }
}

// Cuts the part so that an original axis lying inside a larger part axis gets an entry of its own.
// Take a part axis of tag stride 1 and size 24 and an original one of tag stride 4 and size 3: the
// first split, by 4, gives sizes 6 and 4, and the second, by 3, turns the 6 into 2 and 3, leaving
// 2, 3, 4.
base::Status refine_part(std::vector<TagSizeStride>& part,
                         std::span<const TagSizeStride> original) {
  for (const TagSizeStride& u : original) {
    if (!u.tag.is_strided()) continue;
    bool present = std::any_of(part.begin(), part.end(), [&](const TagSizeStride& a) {
      return a.tag == u.tag && a.size == u.size;
    });
    if (present) continue;
    const std::uint64_t c = u.tag.stride();
    // Looks for the first part axis of the same label that starts at or below the original one and
    // reaches at least as far.
    auto x = std::find_if(part.begin(), part.end(), [&](const TagSizeStride& a) {
      if (!has_label_of(a.tag, u.tag)) return false;
      std::uint64_t t = a.tag.stride();
      return t <= c && saturating_mul(t, a.size) >= saturating_mul(c, u.size);
    });
    if (x == part.end()) continue;
    const std::uint64_t t = x->tag.stride();
    if (t == 0 || c % t != 0) NPU_BAIL("cannot exactly div {} / {}", c, t);
    // Kept as an index because an insertion into `part` invalidates the iterator `x`.
    const auto at = static_cast<std::size_t>(x - part.begin());
    if (c / t > 1) split_in_place(part, at, c / t);
    // After a successful first split, part[at] is the outer entry, which is the one still to be
    // cut down to u.size.
    if (u.size < part[at].size) split_in_place(part, at, u.size);
  }
  return {};
}

template <class T>
std::span<T> run_at(std::span<T> data, std::int64_t offset, std::uint64_t base,
                    std::uint64_t run) {
  std::int64_t start = base::wrapping_add(offset, static_cast<std::int64_t>(base));
  // The start is checked first, so the subtraction cannot wrap, and comparing `run` with the
  // remaining length avoids a start + run that could overflow. The message adds in 128 bits for
  // the same reason.
  if (start < 0 || static_cast<std::uint64_t>(start) > data.size() ||
      run > data.size() - static_cast<std::uint64_t>(start)) {
    base::panic(fmt::format("range end index {} out of range for slice of length {}",
                            static_cast<__int128>(start) + static_cast<__int128>(run),
                            data.size()));
  }
  return data.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(run));
}

bool holds_no_elements(const StridedShape& shape) {
  return std::any_of(shape.axes.begin(), shape.axes.end(),
                     [](const TagSizeStride& a) { return a.size == 0; });
}

// Drops the tags before merging, so labels do not keep contiguous axes apart. Axes of size 0
// vanish in merge_axes, so callers have to test holds_no_elements on the layout as it was given.
StridedShape normalised(const StridedShape& shape) {
  StridedShape out = shape;
  clear_tags_except(out.axes, std::nullopt);
  merge_axes(out.axes, true, std::nullopt, std::nullopt);
  return out;
}

std::vector<TagSize> entries_of(const SplitTarget& target) {
  return std::visit([](const auto* shape) { return split_entries(*shape); }, target);
}

}  // namespace

StridedShape to_contiguous_strided(const TaggedShape& shape) {
  StridedShape strided;
  strided.axes.resize(shape.inner.size());
  std::int64_t stride = 1;
  // Runs from the innermost axis outward, each stride being the product of the sizes inside it:
  // sizes 2, 3, 4 get strides 12, 4, 1.
  for (std::size_t i = shape.inner.size(); i-- > 0;) {
    strided.axes[i] = {AxisTag::none(), shape.inner[i].size, stride};
    stride = base::wrapping_mul(stride, static_cast<std::int64_t>(shape.inner[i].size));
  }
  // The counts match, so relabelling cannot fail.
  return with_tags(std::move(strided), std::span<const TagSize>(shape.inner)).value();
}

base::Result<StridedShape> with_tags(StridedShape shape, std::span<const AxisTag> tags) {
  return relabel(std::move(shape), tags, [](const AxisTag& t) { return t; });
}

base::Result<StridedShape> with_tags(StridedShape shape, std::span<const TagSize> axes) {
  return relabel(std::move(shape), axes, [](const TagSize& a) { return a.tag; });
}

base::Result<StridedShape> with_tags(StridedShape shape, const AxisSizeMap& map) {
  return relabel(std::move(shape), map.inner, [](const auto& entry) {
    return AxisTag::labelled(AxisTagLabel(short_name(entry.first)));
  });
}

base::Status project_strided_part(std::vector<TagSizeStride>& part,
                                  std::span<const TagSizeStride> original) {
  NPU_TRY(refine_part(part, original));
  auto is_label_stride = [](const AxisTag& tag) { return tag.is<axis_tag::LabelStride>(); };
  auto overlaps = [](const TagSizeStride& a, const TagSizeStride& u) {
    return ranges_overlap(a.tag.stride(), a.size, u.tag.stride(), u.size);
  };
  // This pass finishes before a stride is written, so that an ambiguous axis fails with all old
  // strides still in place.
  for (const TagSizeStride& axis : part) {
    if (!is_label_stride(axis.tag)) continue;
    auto met = std::count_if(original.begin(), original.end(), [&](const TagSizeStride& u) {
      return is_label_stride(u.tag) && *u.tag.label_ptr() == *axis.tag.label_ptr() &&
             overlaps(axis, u);
    });
    if (met > 1) NPU_BAIL("Intersection of each axis with original shape should be unique");
  }
  for (TagSizeStride& axis : part) {
    if (axis.tag.is<axis_tag::Broadcast>()) {
      axis.stride = 0;
      continue;
    }
    if (!axis.tag.is_strided()) continue;
    // For a LabelStride axis the pass above has ensured that there is at most one match, so taking
    // the first is no choice.
    auto u = std::find_if(original.begin(), original.end(), [&](const TagSizeStride& o) {
      return is_label_stride(o.tag) && *o.tag.label_ptr() == *axis.tag.label_ptr() &&
             overlaps(axis, o);
    });
    // An overlapping axis has a non-zero tag stride.
    if (u == original.end()) continue;
    // Scales the original memory stride by the ratio of the tag strides: an original axis of tag
    // stride 4 and memory stride 10 gives a part axis of tag stride 8 the stride 10 * (8 / 4) =
    // 20.
    axis.stride = base::wrapping_mul(
        u->stride, static_cast<std::int64_t>(axis.tag.stride() / u->tag.stride()));
  }
  return {};
}

base::Status project_axis(ProjectionShape& projection, std::span<const TagSizeStride> original) {
  for (AxesBase* part : four_parts(projection)) NPU_TRY(project_strided_part(part->axes, original));
  return {};
}

bool any_stride_exceeds_i32(const ProjectionShape& projection) {
  for (const AxesBase* part : four_parts(projection)) {
    for (const TagSizeStride& axis : part->axes) {
      // An axis of size 0 or 1 is never stepped along, so its stride does not matter.
      if (axis.size >= 2 && axis.stride > std::numeric_limits<std::int32_t>::max()) return true;
    }
  }
  return false;
}

// Gives the distance from the first to the last element, plus one: sizes 2 and 4 with strides 8
// and 1 give 1 + 8 * 1 + 1 * 3 = 12.
std::uint64_t strided_extent(std::span<const TagSizeStride> axes) {
  std::uint64_t extent = 1;
  for (const TagSizeStride& axis : axes) {
    if (axis.stride < 0) base::panic("stride shouldn't be negative");
    extent = base::wrapping_add(
        extent, base::wrapping_mul(static_cast<std::uint64_t>(axis.stride), axis.size - 1));
  }
  return extent;
}

StridedWalk strided_indexer(const StridedShape& shape) {
  std::vector<std::uint64_t> sizes;
  std::vector<std::int64_t> strides;
  sizes.reserve(shape.axes.size());
  strides.reserve(shape.axes.size());
  for (const TagSizeStride& axis : shape.axes) {
    sizes.push_back(axis.size);
    strides.push_back(axis.stride);
  }
  // The iterator starts at 0 and the layout's offset travels beside it; run_at adds the two for
  // each run.
  return {utils::make_offset_iterator(0, sizes, strides), shape.offset};
}

template <class T>
void copy_strided(const StridedShape& source, std::span<const T> source_data,
                  const StridedShape& destination, std::span<T> destination_data) {
  // Tested on the given layouts, since normalising removes axes of size 0 and would make an empty
  // layout look filled.
  if (holds_no_elements(source) || holds_no_elements(destination)) return;
  StridedShape src = normalised(source);
  StridedShape dst = normalised(destination);
  std::uint64_t run = 1;
  if (!src.axes.empty() && !dst.axes.empty() && src.axes.back().stride == 1 &&
      dst.axes.back().stride == 1) {
    // Both walks must advance by the same number of elements per step, or the pairs would drift
    // apart. Innermost sizes 8 and 12 give runs of 4, leaving 2 and 3 positions at stride 4. If
    // either innermost stride is not 1, the copy goes element by element.
    run = base::gcd(src.axes.back().size, dst.axes.back().size);
    for (TagSizeStride* inner : {&src.axes.back(), &dst.axes.back()}) {
      inner->stride = base::wrapping_mul(inner->stride, static_cast<std::int64_t>(run));
      inner->size = base::div_ceil(inner->size, run);
    }
  }
  StridedWalk from = strided_indexer(src);
  StridedWalk to = strided_indexer(dst);
  while (true) {
    std::optional<std::int64_t> s = from.offsets->next();
    if (!s) break;
    std::optional<std::int64_t> d = to.offsets->next();
    if (!d) break;
    std::span<const T> in = run_at(source_data, *s, from.offset, run);
    std::span<T> out = run_at(destination_data, *d, to.offset, run);
    std::copy(in.begin(), in.end(), out.begin());
  }
}

template <class T>
void fill_strided(const StridedShape& layout, T value, std::span<T> data) {
  if (holds_no_elements(layout)) return;
  StridedShape shape = normalised(layout);
  std::uint64_t run = 1;
  if (!shape.axes.empty() && shape.axes.back().stride == 1) {
    // With a single layout there is nothing to line up, so the whole innermost axis becomes the
    // run and leaves the walk.
    run = shape.axes.back().size;
    shape.axes.pop_back();
  }
  StridedWalk walk = strided_indexer(shape);
  while (std::optional<std::int64_t> at = walk.offsets->next()) {
    std::span<T> out = run_at(data, *at, walk.offset, run);
    std::fill(out.begin(), out.end(), value);
  }
}

// The template bodies are in this source file, so other files can link only to the element types
// instantiated below; a new one needs its own line.
#define NPU_STRIDED_INSTANCES(T)                                                            \
  template void copy_strided<T>(const StridedShape&, std::span<const T>, const StridedShape&, \
                                std::span<T>);                                              \
  template void fill_strided<T>(const StridedShape&, T, std::span<T>);
NPU_STRIDED_INSTANCES(std::uint8_t)
NPU_STRIDED_INSTANCES(std::uint16_t)
NPU_STRIDED_INSTANCES(std::uint32_t)
NPU_STRIDED_INSTANCES(std::uint64_t)
#undef NPU_STRIDED_INSTANCES

void scale_strides(std::vector<TagSizeStride>& axes, std::int64_t factor) {
  for (TagSizeStride& axis : axes) axis.stride = base::wrapping_mul(axis.stride, factor);
}

std::uint64_t element_width_bits(const ElementType& element_type) {
  ElementKind kind = element_type.kind();
  if (kind == ElementKind::RawInt4 || kind == ElementKind::Int4) return 4;
  return element_type.size_in_bytes() * 8;
}

namespace {
std::int64_t bits_to_bytes(std::int64_t value, std::uint64_t width_bits) {
  // Multiplies before dividing, because 4 / 8 alone would be 0: a stride of 6 at 4 bits becomes 24
  // / 8 = 3. The division drops fractions, so a stride of 1 at 4 bits becomes 0.
  return base::wrapping_mul(value, static_cast<std::int64_t>(width_bits)) / 8;
}
}  // namespace

std::uint64_t strides_to_bytes(std::vector<TagSizeStride>& axes, const ElementType& element_type) {
  std::uint64_t width = element_width_bits(element_type);
  for (TagSizeStride& axis : axes) axis.stride = bits_to_bytes(axis.stride, width);
  return width;
}

void to_byte_layout(StridedShape& shape, const ElementType& element_type) {
  to_byte_layout(shape, element_width_bits(element_type));
}

// Strides 8 and 1 over sizes 3 and 8 become 32 and 4 at 32 bits, with an added axis of 4 bytes at
// stride 1. At 4 bits the strides become 4 and 0, and the innermost axis is then rewritten as 4
// bytes at stride 1.
void to_byte_layout(StridedShape& shape, std::uint64_t width_bits) {
  NPU_ASSERT_TEXT(width_bits != 0 && width_bits <= 64, "element width in 1..=64 bits");
  shape.offset = base::wrapping_mul(shape.offset, width_bits) / 8;
  for (TagSizeStride& axis : shape.axes) axis.stride = bits_to_bytes(axis.stride, width_bits);
  if (width_bits < 8) {
    NPU_ASSERT_TEXT(!shape.axes.empty(), "!self.axes.is_empty()");
    TagSizeStride& inner = shape.axes.back();
    NPU_ASSERT_TEXT(base::wrapping_mul(inner.size, width_bits) % 8 == 0,
                    "last.size * bits % 8 == 0");
    inner.size = inner.size * width_bits / 8;
    // Set outright because scaling an element stride of 1 by a sub-byte width has rounded it to 0.
    inner.stride = 1;
  } else {
    NPU_ASSERT_TEXT(width_bits % 8 == 0, "bits % 8 == 0");
    // Appended after the scaling loop, as its stride of 1 already counts bytes.
    shape.axes.push_back({AxisTag::none(), width_bits / 8, 1});
  }
}

bool is_contiguous_chain(std::span<const TagSizeStride> axes) {
  std::size_t first = 0;
  while (first < axes.size() && axes[first].size == 1) ++first;
  // The innermost stride itself is not tested, so sizes 2 and 4 with strides 8 and 2 pass. An
  // empty list or one with only size 1 axes passes too.
  for (std::size_t i = first; i + 1 < axes.size(); ++i) {
    if (!chained(axes[i], axes[i + 1])) return false;
  }
  return true;
}

std::size_t count_outer_axes(std::span<const TagSizeStride> axes) {
  return axes.size() - contiguous_block_len(axes);
}

std::size_t sparse_prefix_len(std::span<const TagSizeStride> axes) {
  // Searches from the innermost axis, so the first hit is the last sparse one; axes with other
  // tags in front of it count towards the prefix.
  for (std::size_t i = axes.size(); i-- > 0;) {
    if (axes[i].tag.is<axis_tag::SparseLabelStride>()) return i + 1;
  }
  return 0;
}

// Sizes 2, 4, 8 with strides 32, 8, 1 and unit 32: the axis of stride 8 joins the innermost one,
// while the axis of stride 32 is chained but a multiple of the unit, so the result is (2) and (4,
// 8). The innermost axis is not tested against the unit; if its stride is not 1, the inner list is
// empty.
std::pair<std::vector<TagSizeStride>, std::vector<TagSizeStride>> split_contiguous_tail(
    std::span<const TagSizeStride> axes, std::uint64_t unit) {
  std::size_t inner = 0;
  if (!axes.empty() && axes.back().stride == 1) {
    inner = 1;
    while (inner < axes.size()) {
      const TagSizeStride& next = axes[axes.size() - inner - 1];
      if (!chained(next, axes[axes.size() - inner])) break;
      // A negative stride is never a whole number of units.
      if (next.stride >= 0 && base::rem(static_cast<std::uint64_t>(next.stride), unit) == 0) break;
      ++inner;
    }
  }
  const std::size_t cut = axes.size() - inner;
  return {std::vector<TagSizeStride>(axes.begin(), axes.begin() + static_cast<std::ptrdiff_t>(cut)),
          std::vector<TagSizeStride>(axes.begin() + static_cast<std::ptrdiff_t>(cut), axes.end())};
}

base::Status align_splits(std::span<const SplitTarget> shapes) {
  if (shapes.empty()) return {};
  std::vector<std::vector<TagSize>> entries;
  entries.reserve(shapes.size());
  for (const SplitTarget& shape : shapes) entries.push_back(entries_of(shape));
  std::vector<TagSize> common = common_tagged_axes(entries);
  std::map<std::string, std::vector<TagSize>> by_label;
  for (const auto& list : entries) {
    for (const TagSize& entry : list) {
      const AxisTagLabel* label = entry.tag.label_ptr();
      // Entries without a label have no split points, and those shared by all shapes stay out of
      // the groups so that they are not split.
      if (label == nullptr || contains_entry(common, entry)) continue;
      by_label[label->inner].push_back(entry);
    }
  }
  std::vector<TagSize> refined;
  for (const auto& [label, group] : by_label) {
    // An error returns from here before a shape has been touched; the shapes change only in the
    // last loop, once every label has its points.
    std::vector<std::uint64_t> points = NPU_TRY(split_points(group));
    std::vector<TagSize> axes = axes_between_points(label, points);
    refined.insert(refined.end(), axes.begin(), axes.end());
  }
  for (const SplitTarget& shape : shapes) {
    // Each shape receives the refined axes of all labels, not just of those it carries.
    std::visit([&](auto* s) { apply_split_entries(*s, refined); }, shape);
  }
  return {};
}

}  // namespace npu::ir_common
