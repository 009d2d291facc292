/*
 * Edits a strided walk in place: a selector is resolved to a position in the axis list, then the
 * entry there, its neighbours or the base are rewritten. Slicing and unfolding treat an unmatched
 * selector as an error, while splitting gives an empty result for it unless the selector is End.
 * Refusals are decided before the axis list or the base is written.
 */
#include "ir_common/shapes/axis_cuts.h"

#include <fmt/format.h>

#include <limits>
#include <type_traits>
#include <string>
#include <variant>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "ir_common/shapes/strided_entry.h"

namespace npu::ir_common {

namespace {

// These are passed through fmt::runtime, which turns off the compile-time format check, so the
// number of placeholders must be kept in step with the arguments by hand.
constexpr std::string_view kCutCannotSlice = "cannot slice {} by {}..{}";
constexpr std::string_view kCutSelectorNamesNoAxis = "axis selector {} names no axis of {}";
constexpr std::string_view kCutWindowTooLarge = "cannot unfold {} by a window of {}";
constexpr std::string_view kCutBaseOverflow = "the base {} moved by {} x {} leaves 64 bits";
constexpr std::string_view kCutSplitAtEnd = "cannot split the axis behind the last one of {}";
constexpr std::string_view kCutSplitEmptyAxis = "cannot split {} of size 0";
constexpr std::string_view kCutSplitByZero = "cannot split {} by a factor of 0";

// "Index(2)", "Tag(W)", "Last", "FromLast(1)" or "End".
std::string cut_selector_text(const AxisSelector& selector) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, axis_selector::Index>) return fmt::format("Index({})", v.n);
        if constexpr (std::is_same_v<V, axis_selector::Tag>) {
          return "Tag(" + base::debug_string(v.tag) + ")";
        }
        if constexpr (std::is_same_v<V, axis_selector::Last>) return "Last";
        if constexpr (std::is_same_v<V, axis_selector::FromLast>) {
          return fmt::format("FromLast({})", v.n);
        }
        if constexpr (std::is_same_v<V, axis_selector::End>) return "End";
      },
      selector.value);
}

// The position of an existing axis the selector names; End names none.
base::Result<std::size_t> cut_named_axis(const AxesBase& walk, const AxisSelector& selector) {
  std::optional<std::size_t> position = selector.resolve(walk.axes);
  // A selector may resolve to a position at or past the end of the list, so the bound is tested
  // here before any caller indexes with it.
  if (!position || *position >= walk.axes.size()) {
    NPU_BAIL(fmt::runtime(kCutSelectorNamesNoAxis), cut_selector_text(selector), base::dbg(walk));
  }
  return *position;
}

}  // namespace

base::Status slice_axis(AxesBase& walk, const AxisSelector& selector, std::uint64_t start,
                        std::uint64_t end) {
  const std::size_t position = NPU_TRY(cut_named_axis(walk, selector));
  TagSizeStride& axis = walk.axes[position];
  if (!(start < axis.size && end >= 1 && end <= axis.size)) {
    NPU_BAIL(fmt::runtime(kCutCannotSlice), base::dbg(axis), start, end);
  }
  // start < size, so it fits once the product is checked.
  std::optional<std::int64_t> shift;
  // A start beyond the signed range would turn negative in the cast. It leaves `shift` empty, as
  // an overflowing product does, and both end in the base overflow error.
  if (start <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    shift = base::try_mul(static_cast<std::int64_t>(start), axis.stride);
  }
  std::optional<std::int64_t> moved = shift ? base::try_add(walk.base, *shift) : std::nullopt;
  if (!moved) NPU_BAIL(fmt::runtime(kCutBaseOverflow), walk.base, start, axis.stride);
  // Size and base change together, after the last check. With base 100, size 10 and stride 4, the
  // slice 2..7 gives size 5 and base 108.
  axis.size = end - start;
  walk.base = *moved;
  return {};
}

base::Status unfold_window(AxesBase& walk, const AxisSelector& selector, std::uint64_t window) {
  const std::size_t position = NPU_TRY(cut_named_axis(walk, selector));
  TagSizeStride& axis = walk.axes[position];
  // Written so that nothing wraps: there are size - window + 1 positions, so window 0 needs room
  // for size + 1. For size 5, window 3 leaves 3 positions, window 6 leaves 0, and window 7 is
  // refused because 6 > 5.
  const bool fits = window == 0 ? axis.size < std::numeric_limits<std::uint64_t>::max()
                                : window - 1 <= axis.size;
  if (!fits) NPU_BAIL(fmt::runtime(kCutWindowTooLarge), base::dbg(axis), window);
  // Both tags are derived from the original tag, before split_window is handed the axis.
  AxisTag positions_tag = axis.tag.with_filter_suffix().value_or(axis.tag);
  AxisTag window_tag = axis.tag.with_weight_suffix().value_or(axis.tag);
  TagSizeStride elements =
      split_window(axis, window, std::move(positions_tag), std::move(window_tag));
  // The elements go right behind the positions. The insertion may reallocate the list, so `axis`
  // must not be used after it.
  walk.axes.insert(walk.axes.begin() + static_cast<std::ptrdiff_t>(position) + 1,
                   std::move(elements));
  return {};
}

base::Result<std::optional<std::pair<TagSizeStride, TagSizeStride>>> split_axis(
    AxesBase& walk, const AxisSelector& selector, std::uint64_t factor) {
  if (std::holds_alternative<axis_selector::End>(selector.value)) {
    NPU_BAIL(fmt::runtime(kCutSplitAtEnd), base::dbg(walk));
  }
  std::optional<std::size_t> position = selector.resolve(walk.axes);
  // Not an error, unlike in cut_named_axis: the caller gets an empty result and can carry on.
  if (!position || *position >= walk.axes.size()) {
    return std::optional<std::pair<TagSizeStride, TagSizeStride>>{};
  }
  TagSizeStride& axis = walk.axes[*position];
  if (axis.size == 0) NPU_BAIL(fmt::runtime(kCutSplitEmptyAxis), base::dbg(axis));
  if (factor == 0) NPU_BAIL(fmt::runtime(kCutSplitByZero), base::dbg(axis));
  std::optional<TagSizeStride> outer = split_off_outer(axis, factor);
  if (!outer) return std::optional<std::pair<TagSizeStride, TagSizeStride>>{};
  // Both halves are copied first, because the insertion may move the vector's storage and leave
  // `axis` dangling, and `outer` is moved from.
  std::pair<TagSizeStride, TagSizeStride> parts{*outer, axis};
  walk.axes.insert(walk.axes.begin() + static_cast<std::ptrdiff_t>(*position), std::move(*outer));
  return std::optional{std::move(parts)};
}

void insert_axis(AxesBase& walk, const AxisSelector& selector, std::uint64_t size,
                 AxisTagLabel label) {
  // With stride 0, stepping along the new axis does not move the address, so the existing entries
  // and the base need no change.
  TagSizeStride axis{AxisTag::labelled(std::move(label)), size, 0};
  const std::size_t position = selector.resolve(walk.axes).value_or(walk.axes.size());
  walk.axes.insert(walk.axes.begin() + static_cast<std::ptrdiff_t>(position), std::move(axis));
}

}  // namespace npu::ir_common
