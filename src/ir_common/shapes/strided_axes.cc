/*
 * Rewrites lists of strided axes: clears tags, merges neighbouring axes and coarsens a chosen
 * axis, with small helpers for tag lists and DMA bundles at the end. Selectors or tags are first
 * turned into positions, and the edits then work on those positions. In a merge the chosen axes
 * act as fences, which are copied through unchanged while the stretches between them are rebuilt.
 * The set helpers at the end share one ordering, so the list of common entries can be searched
 * directly.
 */
#include "ir_common/shapes/strided_axes.h"

#include <algorithm>
#include <string>

#include "base/checked.h"
#include "base/panic.h"
#include "ir_common/shapes/strided_entry.h"

namespace npu::ir_common {

namespace {

// Gives the position a selector names, or nullopt if the list has no such axis. Where a tag occurs
// more than once, the first occurrence wins.
template <class Entry>
std::optional<std::size_t> resolve_in(const AxisSelector& selector, std::span<const Entry> axes) {
  const std::size_t n = axes.size();
  return std::visit(
      [&](const auto& s) -> std::optional<std::size_t> {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, axis_selector::Index>) {
          if (s.n < n) return static_cast<std::size_t>(s.n);
        } else if constexpr (std::is_same_v<S, axis_selector::Tag>) {
          for (std::size_t i = 0; i < n; ++i) {
            if (axes[i].tag == s.tag) return i;
          }
        } else if constexpr (std::is_same_v<S, axis_selector::Last>) {
          if (n > 0) return n - 1;
        } else if constexpr (std::is_same_v<S, axis_selector::FromLast>) {
          // Counts back from the end: with four axes, 0 gives position 3 and 3 gives position 0.
          // The bound is tested first because the unsigned subtraction would otherwise wrap.
          if (s.n < n) return n - 1 - static_cast<std::size_t>(s.n);
        } else {
          // The remaining kind of selector yields the position one past the last axis. That is a
          // value, not nullopt, so the callers below also compare the position with the axis count
          // before indexing.
          return n;
        }
        return std::nullopt;
      },
      selector.value);
}

// One stretch between fences, rebuilt outer to inner.
std::vector<TagSizeStride> merge_stretch(std::span<const TagSizeStride> stretch, bool merge,
                                         std::uint64_t limit) {
  std::vector<TagSizeStride> out;
  for (const TagSizeStride& axis : stretch) {
    // An axis of size 1 has index 0 alone, so its stride never moves the offset. Dropping it, even
    // when merge is false, also makes the axes on either side of it neighbours that can merge.
    if (axis.size <= 1) continue;
    TagSizeStride candidate = axis;
    // On success the candidate replaces the previous entry, so the next inner axis is tried
    // against the merged result and a whole chain can collapse into one entry. The emptiness test
    // must come first, as out.back() needs an element.
    if (!out.empty() && merge && try_merge(candidate, out.back(), limit)) out.pop_back();
    out.push_back(std::move(candidate));
  }
  return out;
}

// Sorting, intersection and binary search below must all use this same order: by tag, then by
// size, so W=2 comes before W=4.
bool entry_less(const TagSize& a, const TagSize& b) {
  if (auto c = a.tag <=> b.tag; c != 0) return c < 0;
  return a.size < b.size;
}

}  // namespace

// Both overloads share one template, so a selector means the same position in a strided and an
// unstrided list.
std::optional<std::size_t> AxisSelector::resolve(std::span<const TagSizeStride> axes) const {
  return resolve_in(*this, axes);
}
std::optional<std::size_t> AxisSelector::resolve(std::span<const TagSize> axes) const {
  return resolve_in(*this, axes);
}

// Without a tag to keep, every tag is cleared. A tag that is not in the list panics before
// anything is changed, and if it occurs twice only the first occurrence survives.
void clear_tags_except(std::vector<TagSizeStride>& axes, const std::optional<AxisTag>& keep) {
  std::optional<std::size_t> kept;
  if (keep) {
    auto it = std::find_if(axes.begin(), axes.end(),
                           [&](const TagSizeStride& a) { return a.tag == *keep; });
    if (it == axes.end()) base::panic(std::string(base::panic_text::kUnwrapNone));
    kept = static_cast<std::size_t>(it - axes.begin());
  }
  for (std::size_t i = 0; i < axes.size(); ++i) {
    // An empty optional compares unequal to every index, which is how the case with nothing to
    // keep clears them all.
    if (i != kept) axes[i].tag = AxisTag::none();
  }
}

void clear_tags_except(StridedShape& shape, const std::optional<AxisTag>& keep) {
  clear_tags_except(shape.axes, keep);
}

// Resolves all selectors before clearing any tag, since a selector by tag must still see the
// original tags. One that resolves to nothing panics, while the position past the end is accepted
// and marks no axis.
void keep_selected_tags(std::vector<TagSizeStride>& axes, std::span<const AxisSelector> selectors) {
  std::vector<bool> selected(axes.size(), false);
  for (const AxisSelector& selector : selectors) {
    std::optional<std::size_t> position = selector.resolve(std::span<const TagSizeStride>(axes));
    if (!position) base::panic(std::string(base::panic_text::kUnwrapNone));
    if (*position < axes.size()) selected[*position] = true;
  }
  for (std::size_t i = 0; i < axes.size(); ++i) {
    if (!selected[i]) axes[i].tag = AxisTag::none();
  }
}

namespace {

// `selected`: sorted positions below the axis count, each once.
void merge_runs_between(std::vector<TagSizeStride>& axes, bool merge,
                        std::span<const std::size_t> selected, std::optional<std::uint64_t> limit) {
  const std::uint64_t max_size = limit.value_or(kDefaultMergeLimit);
  std::span<const TagSizeStride> all(axes);
  std::vector<TagSizeStride> out;
  std::size_t run_start = 0;
  for (std::size_t boundary : selected) {
    // With five axes and position 2 selected, the stretches are 0 to 1 and 3 to 4. A repeated or
    // unsorted position would make this unsigned difference wrap.
    std::vector<TagSizeStride> run =
        merge_stretch(all.subspan(run_start, boundary - run_start), merge, max_size);
    out.insert(out.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    // The fence is copied as it is, even at size 1, and the next stretch starts from an empty
    // list, so nothing merges across it.
    out.push_back(axes[boundary]);
    run_start = boundary + 1;
  }
  // What follows the last fence, which is the whole list when nothing is selected and may be empty
  // when the last axis is a fence.
  std::vector<TagSizeStride> last = merge_stretch(all.subspan(run_start), merge, max_size);
  out.insert(out.end(), std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
  // Assigned last because the spans above still view the old contents of axes.
  axes = std::move(out);
}

}  // namespace

// Selectors that match no axis are skipped here, whereas keep_selected_tags panics on them.
void merge_between_selected(std::vector<TagSizeStride>& axes, bool merge,
                            std::span<const AxisSelector> selection,
                            std::optional<std::uint64_t> limit) {
  std::vector<std::size_t> selected;
  for (const AxisSelector& selector : selection) {
    std::optional<std::size_t> position = selector.resolve(std::span<const TagSizeStride>(axes));
    if (position && *position < axes.size()) selected.push_back(*position);
  }
  // Establishes what merge_runs_between requires: on four axes, the positions 3, 1, 3 become 1, 3.
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  merge_runs_between(axes, merge, selected, limit);
}

// Only the first axis with the tag becomes a fence. With no tag given, or none found, the whole
// list is one stretch.
void merge_between_selected(std::vector<TagSizeStride>& axes, bool merge,
                            const std::optional<AxisTag>& selection,
                            std::optional<std::uint64_t> limit) {
  std::vector<std::size_t> selected;
  if (selection) {
    auto it = std::find_if(axes.begin(), axes.end(),
                           [&](const TagSizeStride& a) { return a.tag == *selection; });
    if (it != axes.end()) selected.push_back(static_cast<std::size_t>(it - axes.begin()));
  }
  merge_runs_between(axes, merge, selected, limit);
}

void merge_axes(std::vector<TagSizeStride>& axes, bool merge, const std::optional<AxisTag>& fence,
                std::optional<std::uint64_t> limit) {
  merge_between_selected(axes, merge, fence, limit);
}

// Only the axes are rewritten; the shape's offset stays as it was.
void merge_contiguous_axes(StridedShape& shape, bool allow_merge,
                           const std::optional<AxisTag>& keep,
                           std::optional<std::uint64_t> max_size) {
  merge_axes(shape.axes, allow_merge, keep, max_size);
}

// Works on its own copy of the shape and returns it. Both an unmatched selector and the position
// past the end panic, because there must be a real axis to step.
StridedShape coarsen_axis(StridedShape shape, const AxisSelector& selector, std::uint64_t factor) {
  std::optional<std::size_t> position = selector.resolve(std::span<const TagSizeStride>(shape.axes));
  if (!position || *position >= shape.axes.size()) {
    base::panic(std::string(base::panic_text::kUnwrapNone));
  }
  step_by(shape.axes[*position], factor);
  return shape;
}

std::vector<AxisTag> tags_of(const TaggedShape& shape) {
  std::vector<AxisTag> tags;
  tags.reserve(shape.inner.size());
  for (const TagSize& axis : shape.inner) tags.push_back(axis.tag);
  return tags;
}

std::vector<TagSizeStride> with_strides(std::span<const TagSize> axes,
                                        std::span<const std::int64_t> strides) {
  std::vector<TagSizeStride> out;
  // The shorter list sets the length: three axes with two strides give two entries, and the third
  // axis is left out.
  const std::size_t n = std::min(axes.size(), strides.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back({axes[i].tag, axes[i].size, strides[i]});
  return out;
}

AxesBase member_axes(const DmaBundle& bundle, std::size_t member) {
  // The member is looked up in the bases before the loop indexes strides directly; both arrays
  // hold two entries, so an index valid for one is valid for the other.
  AxesBase part{{}, base::at(bundle.bases, member)};
  part.axes.reserve(bundle.axes.size());
  for (const DmaBundleAxis& axis : bundle.axes) {
    part.axes.push_back({axis.tag, axis.size, axis.strides[member]});
  }
  return part;
}

// Skips absent labels and those whose text is excluded; the rest keep their order and any repeats.
std::vector<AxisTagLabel> labels_outside(std::span<const std::optional<AxisTagLabel>> labels,
                                         std::span<const std::string_view> excluded) {
  std::vector<AxisTagLabel> out;
  for (const auto& label : labels) {
    if (!label) continue;
    if (std::find(excluded.begin(), excluded.end(), std::string_view(label->inner)) ==
        excluded.end()) {
      out.push_back(*label);
    }
  }
  return out;
}

// An entry is common only if tag and size both match: W=4, H=2 and H=2, W=8 share just H=2. The
// result is sorted and free of duplicates, and no lists at all give an empty result.
std::vector<TagSize> common_tagged_axes(std::span<const std::vector<TagSize>> lists) {
  if (lists.empty()) return {};
  auto as_set = [](std::vector<TagSize> entries) {
    // Sorting puts equal entries side by side, which unique needs in order to drop repeats. The
    // lambda takes its list by value, so the caller's lists keep their order.
    std::stable_sort(entries.begin(), entries.end(), entry_less);
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
  };
  std::vector<TagSize> common = as_set(lists.front());
  for (const auto& list : lists.subspan(1)) {
    std::vector<TagSize> other = as_set(list);
    std::vector<TagSize> kept;
    // Needs both inputs sorted by entry_less and writes its output in that order, so the result
    // can go straight into the next round.
    std::set_intersection(common.begin(), common.end(), other.begin(), other.end(),
                          std::back_inserter(kept), entry_less);
    common = std::move(kept);
  }
  return common;
}

// The entries must already be sorted by entry_less, as the result of common_tagged_axes is; in an
// unsorted list the binary search can miss an entry that is there.
bool contains_entry(std::span<const TagSize> entries, const TagSize& entry) {
  return std::binary_search(entries.begin(), entries.end(), entry, entry_less);
}

}  // namespace npu::ir_common
