// Alias lists of multi-shape axes. An alias with an empty label is the anonymous marker of its
// side; label-based removal never touches markers.

#include <algorithm>

#include "ir_common/multi_shape/axis_core.h"

namespace npu::ir_common {

using axis_core::as_pack;

namespace {

// Both the side and the empty label must match, so the outer and inner markers of one axis are
// independent of each other.
bool is_marker(const AxisAlias& alias, bool outer) {
  return alias.is_outer() == outer && alias.label().inner.empty();
}

// Adding an alias the axis already has changes nothing, because the reset drops the duplicate and
// restores the sorted order.
MultiShapeAxis with_alias(MultiShapeAxis axis, AxisAlias alias) {
  aliases_mut(axis).push_back(std::move(alias));
  reset_aliases(axis);
  return axis;
}

// Adds to the aliases the axis already has. Markers of `other` are skipped, so an anonymous side
// is not passed on along with the names.
MultiShapeAxis copy_named_aliases(MultiShapeAxis axis, const MultiShapeAxis& other, bool outer) {
  auto& aliases = aliases_mut(axis);
  for (const AxisAlias& alias : other.aliases()) {
    if (alias.is_outer() == outer && !alias.label().inner.empty()) aliases.push_back(alias);
  }
  reset_aliases(axis);
  return axis;
}

MultiShapeAxis with_marker(MultiShapeAxis axis, bool outer, bool flag) {
  // This reference points into `axis`, so it must not be used once `axis` has been moved into
  // with_alias.
  auto& aliases = aliases_mut(axis);
  bool present = std::any_of(aliases.begin(), aliases.end(),
                             [&](const AxisAlias& alias) { return is_marker(alias, outer); });
  if (flag) {
    if (!present)
      return with_alias(std::move(axis), outer ? AxisAlias::outer("") : AxisAlias::inner(""));
  } else {
    // Erasing keeps the order of the remaining aliases, so no reset is needed here.
    std::erase_if(aliases, [&](const AxisAlias& alias) { return is_marker(alias, outer); });
  }
  return axis;
}

// Removes the aliases `drop` selects from the axis and from every axis packed inside it.
template <class Drop>
void erase_aliases_deep(MultiShapeAxis& axis, const Drop& drop) {
  // Only a pack is descended into; for other bodies just the axis's own list is edited.
  std::erase_if(aliases_mut(axis), drop);
  if (auto* pack = as_pack(axis)) {
    for (MultiShapeAxis& inner : pack->sub_shape->axes) erase_aliases_deep(inner, drop);
  }
}

}  // namespace

// Duplicates are found by equality before sorting, and the first copy is the one kept: x, y, x
// becomes x, y and is then sorted. The search is quadratic in the list length.
void dedup_sort_aliases(std::vector<AxisAlias>& aliases) {
  std::vector<AxisAlias> kept;
  kept.reserve(aliases.size());
  for (AxisAlias& alias : aliases) {
    if (std::find(kept.begin(), kept.end(), alias) == kept.end()) kept.push_back(std::move(alias));
  }
  std::stable_sort(kept.begin(), kept.end());
  aliases = std::move(kept);
}

std::vector<AxisAlias>& aliases_mut(MultiShapeAxis& axis) {
  // Every alternative of the axis variant must have an `aliases` member, or this visit does not
  // compile.
  return std::visit([](auto& body) -> std::vector<AxisAlias>& { return body.aliases; }, axis.value);
}

void reset_aliases(MultiShapeAxis& axis) { dedup_sort_aliases(aliases_mut(axis)); }

MultiShapeAxis with_outer_alias(MultiShapeAxis axis, AxisTagLabel label) {
  return with_alias(std::move(axis), AxisAlias::outer(std::move(label)));
}

MultiShapeAxis with_inner_alias(MultiShapeAxis axis, AxisTagLabel label) {
  return with_alias(std::move(axis), AxisAlias::inner(std::move(label)));
}

MultiShapeAxis with_both_aliases(MultiShapeAxis axis, AxisTagLabel label) {
  // The label is copied into both calls; moving it into one could leave the other with an emptied
  // label, since argument evaluation order is not fixed.
  return with_inner_alias(with_outer_alias(std::move(axis), label), label);
}

MultiShapeAxis copy_outer_aliases(MultiShapeAxis axis, const MultiShapeAxis& other) {
  return copy_named_aliases(std::move(axis), other, /*outer=*/true);
}

MultiShapeAxis copy_inner_aliases(MultiShapeAxis axis, const MultiShapeAxis& other) {
  return copy_named_aliases(std::move(axis), other, /*outer=*/false);
}

MultiShapeAxis with_outer_marker(MultiShapeAxis axis, bool flag) {
  return with_marker(std::move(axis), /*outer=*/true, flag);
}

MultiShapeAxis with_inner_marker(MultiShapeAxis axis, bool flag) {
  return with_marker(std::move(axis), /*outer=*/false, flag);
}

void set_outer_marker_deep(MultiShapeAxis& axis, bool flag) {
  // The axis is replaced first and its pack looked up afterwards, so the recursion works on the
  // new body.
  axis = with_outer_marker(std::move(axis), flag);
  if (auto* pack = as_pack(axis)) {
    for (MultiShapeAxis& inner : pack->sub_shape->axes) set_outer_marker_deep(inner, flag);
  }
}

// Looks at the axis's own list only; a marker on an axis packed inside it does not count.
bool has_outer_marker(const MultiShapeAxis& axis) {
  const auto& aliases = axis.aliases();
  return std::any_of(aliases.begin(), aliases.end(),
                     [](const AxisAlias& alias) { return is_marker(alias, true); });
}

bool has_inner_marker(const MultiShapeAxis& axis) {
  const auto& aliases = axis.aliases();
  return std::any_of(aliases.begin(), aliases.end(),
                     [](const AxisAlias& alias) { return is_marker(alias, false); });
}

void forget_alias(MultiShapeAxis& axis, std::string_view label) {
  // An empty label would match the markers of both sides, which must survive removal by label.
  if (label.empty()) return;
  erase_aliases_deep(axis, [&](const AxisAlias& alias) { return alias.label().inner == label; });
}

void forget_named_aliases(MultiShapeAxis& axis) {
  // Clears names on both sides at each packed level and leaves the markers in place.
  erase_aliases_deep(axis, [](const AxisAlias& alias) { return !alias.label().inner.empty(); });
}

}  // namespace npu::ir_common
