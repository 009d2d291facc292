// Keeping multi-shape axes tidy: merging neighbours that form one run, flattening unpadded
// packs, normalising the axis list of a pack, collapsing single-axis packs, and resolving pack
// aliases back into the axes they stand for (including the simplification of unslid windows).
// Axes of valid size 0 are never divided by: they are left unflattened and unsimplified.

#include <algorithm>
#include <string>

#include "base/panic.h"
#include "ir_common/multi_shape/axis_core.h"

namespace npu::ir_common {

using axis_core::as_pack;
using axis_core::as_plain;
using axis_core::as_unslide;

namespace {

bool has_side_alias(const MultiShapeAxis& axis, bool outer) {
  const auto& aliases = axis.aliases();
  return std::any_of(aliases.begin(), aliases.end(),
                     [&](const AxisAlias& alias) { return alias.is_outer() == outer; });
}

bool has_named_alias(const MultiShapeAxis& axis) {
  const auto& aliases = axis.aliases();
  return std::any_of(aliases.begin(), aliases.end(),
                     [](const AxisAlias& alias) { return !alias.label().inner.empty(); });
}

// A single position that carries nothing: dropped between neighbours.
bool is_unit(const MultiShapeAxis& axis) {
  return axis.valid_size() == 1 && axis.aliases().empty() && tagged_offset(axis) == 0;
}

void append_aliases(MultiShapeAxis& axis, const std::vector<AxisAlias>& aliases) {
  auto& target = aliases_mut(axis);
  target.insert(target.end(), aliases.begin(), aliases.end());
}

// Adds one constituent to the end of `accumulated`, merging where it can, then resolves the
// last axis.
void absorb(AxisList& accumulated, MultiShapeAxis axis, Packing* packing) {
  if (!is_unit(axis)) {
    if (auto handed_back = merge(accumulated.back(), std::move(axis)))
      accumulated.push_back(std::move(*handed_back));
  }
  resolve_pack_alias(accumulated.back(), packing);
}

// The innermost axis of an UnSlide window: the last axis of a Pack with axes, else the axis.
const MultiShapeAxis& window_inner(const UnSlideWindow& window) {
  const auto* pack = as_pack(window.axis);
  if (pack != nullptr && !pack->sub_shape->axes.empty()) return pack->sub_shape->axes.back();
  return window.axis;
}

// The first window of stride 1 whose inner axis's extent divides every other window's stride
// (and the pads of its own packed axis).
// A window with another stride is dilated, and a window whose stride the extent does not divide
// would lose positions: in both cases the inner axis cannot become the axis's innermost part.
std::optional<std::size_t> factorable_window(const std::vector<UnSlideWindow>& windows) {
  for (std::size_t j = 0; j < windows.size(); ++j) {
    if (windows[j].stride != 1) continue;
    const std::uint64_t extent = window_inner(windows[j]).valid_size();
    if (extent == 0) continue;
    // The pads of a packed window shrink with the extent and must divide by it.
    const auto* pack = as_pack(windows[j].axis);
    if (pack != nullptr &&
        (pack->sub_shape->lpad % extent != 0 || pack->sub_shape->rpad % extent != 0))
      continue;
    bool all = true;
    for (std::size_t i = 0; i < windows.size() && all; ++i)
      all = i == j || windows[i].stride % extent == 0;
    if (all) return j;
  }
  return std::nullopt;
}

// Takes the common inner axis out of the windows and puts it inside the axis as its innermost
// part.
void simplify_windows(MultiShapeAxis& axis, Packing* packing) {
  auto& windows = *as_unslide(axis)->windows;
  auto j = factorable_window(windows);
  if (!j) return;
  MultiShapeAxis inner;
  auto* window_pack = as_pack(windows[*j].axis);
  if (window_pack != nullptr && !window_pack->sub_shape->axes.empty()) {
    PaddedAxes& window_shape = *window_pack->sub_shape;
    inner = std::move(window_shape.axes.back());
    window_shape.axes.pop_back();
    const std::uint64_t extent = inner.valid_size();
    window_shape.lpad /= extent;
    window_shape.rpad /= extent;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      if (i != *j) windows[i].stride /= extent;
    }
  } else {
    inner = std::move(windows[*j].axis);
    windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(*j));
    // Every remaining window steps over the removed extent, the one after j included.
    const std::uint64_t extent = inner.valid_size();
    for (UnSlideWindow& window : windows) window.stride /= extent;
  }
  resolve_pack_alias(axis, packing);
  const std::uint64_t count = axis.valid_size() * inner.valid_size();
  AxisList both;
  both.push_back(std::move(axis));
  both.push_back(std::move(inner));
  axis = new_projected(packing, std::move(both), 1, 0, count);
}

bool is_plain_pack_alias(const MultiShapeAxis& axis) {
  const auto* plain = as_plain(axis);
  return plain != nullptr && std::holds_alternative<axis_kind::PackAlias>(plain->kind.value);
}

}  // namespace

std::optional<MultiShapeAxis> merge(MultiShapeAxis& outer, MultiShapeAxis inner) {
  // An alias on the boundary names the cut between them.
  if (has_side_alias(outer, /*outer=*/false) || has_side_alias(inner, /*outer=*/true)) return inner;
  if (inner.valid_size() == 1 && tagged_offset(inner) == 0) {
    append_aliases(outer, inner.aliases());
    return std::nullopt;
  }
  if (auto* pack = as_pack(outer)) {
    if (!pack->aliases.empty()) return inner;
    return merge_inner(*pack->sub_shape, std::move(inner));
  }
  auto* outer_plain = as_plain(outer);
  const auto* inner_plain = as_plain(inner);
  if (outer_plain == nullptr || inner_plain == nullptr) return inner;
  TaggedAxis& outer_axis = outer_plain->axis;
  const TaggedAxis& inner_axis = inner_plain->axis;
  const AxisTagLabel* outer_label = outer_axis.tag.label_ptr();
  const AxisTagLabel* inner_label = inner_axis.tag.label_ptr();
  auto outer_stride = outer_axis.tag.stride_opt();
  auto inner_stride = inner_axis.tag.stride_opt();
  if (inner_axis.offset != 0 || !(outer_plain->kind == inner_plain->kind) ||
      outer_label == nullptr || inner_label == nullptr || *outer_label != *inner_label ||
      !outer_stride || !inner_stride) {
    return inner;
  }
  const std::uint64_t extent = inner.valid_size();
  if (extent * *inner_stride != *outer_stride) return inner;
  outer_axis.tag = *outer_axis.tag.with_stride(*inner_stride);
  outer_axis.offset *= extent;
  outer_axis.size *= extent;
  append_aliases(outer, inner.aliases());
  reset_aliases(outer);
  return std::nullopt;
}

std::optional<MultiShapeAxis> merge_inner(PaddedAxes& sub_shape, MultiShapeAxis inner) {
  auto& axes = sub_shape.axes;
  bool has_data = std::any_of(axes.begin(), axes.end(),
                              [](const MultiShapeAxis& axis) { return !pack_state(axis); });
  if (has_data) {
    if (as_plain(inner) == nullptr || !inner.aliases().empty() || axes.size() != 1) return inner;
    const std::uint64_t extent = inner.valid_size();
    if (auto handed_back = merge(axes.front(), std::move(inner))) return handed_back;
    sub_shape.lpad *= extent;
    sub_shape.rpad *= extent;
    return std::nullopt;
  }
  // Only padding so far: the inner axis becomes the data, the padding scales around it.
  const std::uint64_t extent = inner.valid_size();
  const std::uint64_t lead = leading_pad(sub_shape);
  const std::uint64_t trail = trailing_pad(sub_shape);
  axes.clear();
  axes.push_back(std::move(inner));
  sub_shape.lpad = lead * extent;
  sub_shape.rpad = trail * extent;
  return std::nullopt;
}

AxisList unpack(MultiShapeAxis axis) {
  auto* pack = as_pack(axis);
  if (pack == nullptr || has_named_alias(axis)) return {std::move(axis)};
  PaddedAxes& sub_shape = *pack->sub_shape;
  const bool outer_marker = has_outer_marker(axis);
  const bool inner_marker = has_inner_marker(axis);
  const bool unpadded = axis.valid_size() == size(axis);
  if (!outer_marker && !inner_marker && !sub_shape.axes.empty()) {
    const std::uint64_t last = sub_shape.axes.back().valid_size();
    const bool divides_rpad = last == 0 ? sub_shape.rpad == 0 : sub_shape.rpad % last == 0;
    if (divides_rpad && !unpadded) {
      // Peel the innermost axis off when both pads are whole multiples of it.
      if (last == 0 || sub_shape.lpad % last != 0) return {std::move(axis)};
      MultiShapeAxis innermost = std::move(sub_shape.axes.back());
      sub_shape.axes.pop_back();
      sub_shape.lpad /= last;
      sub_shape.rpad /= last;
      AxisList flattened = unpack(std::move(axis));
      flattened.push_back(std::move(innermost));
      return flattened;
    }
  }
  if (!unpadded) return {std::move(axis)};
  AxisList axes = std::move(sub_shape.axes);
  if (outer_marker) {
    for (MultiShapeAxis& inner : axes) inner = with_outer_marker(std::move(inner), true);
  }
  if (inner_marker && !axes.empty()) axes.back() = with_inner_marker(std::move(axes.back()), true);
  return axes;
}

void normalise(PaddedAxes& sub_shape, Packing* packing) {
  for (MultiShapeAxis& axis : sub_shape.axes) resolve_pack_alias(axis, packing);
  AxisList flattened;
  for (MultiShapeAxis& axis : sub_shape.axes) {
    AxisList parts = unpack(std::move(axis));
    flattened.insert(flattened.end(), std::make_move_iterator(parts.begin()),
                     std::make_move_iterator(parts.end()));
  }
  AxisList result;
  for (MultiShapeAxis& axis : flattened) {
    if (result.empty()) {
      result.push_back(std::move(axis));
    } else {
      absorb(result, std::move(axis), packing);
    }
  }
  if (!result.empty() && is_unit(result.front())) result.erase(result.begin());
  sub_shape.axes = std::move(result);
}

AxisList pack_range(std::span<const MultiShapeAxis> axes, Packing* packing) {
  PaddedAxes sub_shape{0, AxisList(axes.begin(), axes.end()), 0};
  normalise(sub_shape, packing);
  return std::move(sub_shape.axes);
}

AxisList merge_axis_list(AxisList axes, AxisList accumulated, Packing* packing) {
  if (accumulated.empty()) base::panic(std::string(base::panic_text::kUnwrapNone));
  for (MultiShapeAxis& axis : axes) {
    for (MultiShapeAxis& part : unpack(std::move(axis)))
      absorb(accumulated, std::move(part), packing);
  }
  return accumulated;
}

void collapse(MultiShapeAxis& axis) {
  auto* pack = as_pack(axis);
  if (pack == nullptr || pack->sub_shape->axes.size() != 1) return;
  if (!pack->aliases.empty() && !pack->sub_shape->axes.front().aliases().empty()) return;
  const std::uint64_t lpad = pack->sub_shape->lpad;
  const std::uint64_t rpad = pack->sub_shape->rpad;
  std::vector<AxisAlias> aliases = std::move(pack->aliases);
  MultiShapeAxis inner = std::move(pack->sub_shape->axes.front());
  collapse(inner);
  pad(inner, lpad, rpad);
  append_aliases(inner, aliases);
  reset_aliases(inner);
  axis = std::move(inner);
}

void resolve_pack_alias(MultiShapeAxis& axis, Packing* packing) {
  if (auto* plain = as_plain(axis)) {
    if (is_plain_pack_alias(axis) && covers_packed_data(axis, packing)) {
      auto entry = packing->map.extract(*pack_alias_key(axis));
      NPU_ASSERT(!entry.empty());
      MultiShapeAxis resolved = new_projected(packing, std::move(entry.mapped()), 1,
                                              plain->axis.offset, plain->axis.size);
      if (!is_plain_pack_alias(resolved)) resolve_pack_alias(resolved, packing);
      append_aliases(resolved, axis.aliases());
      reset_aliases(resolved);
      axis = std::move(resolved);
    }
  } else if (auto* pack = as_pack(axis)) {
    normalise(*pack->sub_shape, packing);
  } else {
    for (UnSlideWindow& window : *as_unslide(axis)->windows)
      resolve_pack_alias(window.axis, packing);
    if (!has_side_alias(axis, /*outer=*/false)) simplify_windows(axis, packing);
  }
  collapse(axis);
}

std::optional<AxisTag> pack_alias_key(const MultiShapeAxis& axis) {
  auto parts = plain_parts(axis);
  if (!parts) return std::nullopt;
  const auto* alias = std::get_if<axis_kind::PackAlias>(&parts->kind->value);
  const AxisTagLabel* label = parts->axis->tag.label_ptr();
  if (alias == nullptr || label == nullptr) return std::nullopt;
  return AxisTag::label_stride(*label, alias->packed_stride);
}

bool covers_packed_data(const MultiShapeAxis& axis, const Packing* packing) {
  if (packing == nullptr) return false;
  auto key = pack_alias_key(axis);
  if (!key) return false;
  const TaggedAxis view = label_stride_tag(axis);
  if (view.tag.stride_opt() != key->stride_opt()) return false;
  auto it = packing->map.find(*key);
  if (it == packing->map.end()) return false;
  const MultiShapeAxis& packed = it->second;
  const auto* pack = as_pack(packed);
  const std::uint64_t lead = pack != nullptr ? leading_pad(*pack->sub_shape) : 0;
  return axis.valid_size() + view.offset >= lead + size(packed);
}

bool refers_to_pack(const MultiShapeAxis& axis, const AxisTag& key) {
  if (const auto* plain = as_plain(axis)) {
    const auto* alias = std::get_if<axis_kind::PackAlias>(&plain->kind.value);
    const AxisTagLabel* label = plain->axis.tag.label_ptr();
    const AxisTagLabel* key_label = key.label_ptr();
    return alias != nullptr && label != nullptr && key_label != nullptr && *label == *key_label &&
           key.stride_opt() == alias->packed_stride;
  }
  if (const auto* pack = as_pack(axis)) {
    const auto& axes = pack->sub_shape->axes;
    return std::any_of(axes.begin(), axes.end(),
                       [&](const MultiShapeAxis& inner) { return refers_to_pack(inner, key); });
  }
  const auto& windows = *as_unslide(axis)->windows;
  return std::any_of(windows.begin(), windows.end(),
                     [&](const UnSlideWindow& window) { return refers_to_pack(window.axis, key); });
}

void mark_pack_aliases(MultiShapeAxis& axis, const Packing& packing) {
  if (packing.map.empty()) return;
  if (auto* plain = as_plain(axis)) {
    const AxisTag& own_tag = plain->axis.tag;
    const AxisTagLabel label = own_tag.label();
    std::optional<std::uint64_t> best;
    for (const auto& [key, packed] : packing.map) {
      const AxisTagLabel* key_label = key.label_ptr();
      if (key_label == nullptr || *key_label != label) continue;
      const std::uint64_t key_stride = key.stride();
      if (key_stride <= own_tag.stride() && (!best || key_stride > *best)) best = key_stride;
    }
    if (best) plain->kind = AxisKind{axis_kind::PackAlias{*best}};
  } else if (auto* pack = as_pack(axis)) {
    for (MultiShapeAxis& inner : pack->sub_shape->axes) mark_pack_aliases(inner, packing);
  } else {
    for (UnSlideWindow& window : *as_unslide(axis)->windows)
      mark_pack_aliases(window.axis, packing);
  }
}

}  // namespace npu::ir_common
