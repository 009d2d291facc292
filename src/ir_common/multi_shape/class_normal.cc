// The normal form of a class (a run of its axes resolved, flattened and merged) and the upkeep
// of the packing register: entries live while an axis refers to them, and single-axis entries
// can be registered again under the key of their resolved form.

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "base/checked.h"
#include "base/panic.h"
#include "ir_common/multi_shape/axis_core.h"
#include "ir_common/multi_shape/class_internal.h"
#include "ir_common/multi_shape/class_ops.h"

namespace npu::ir_common {

using axis_core::as_pack;

namespace {

bool any_axis_refers(const AxisList& axes, const AxisTag& key) {
  return std::any_of(axes.begin(), axes.end(),
                     [&](const MultiShapeAxis& axis) { return refers_to_pack(axis, key); });
}

// The keys reachable from the shape's axes, directly or through the entries they reach: an
// entry's packed axis may itself hold pack aliases of another entry, which must stay with it.
std::set<AxisTag> used_keys(const MultiShape& shape) {
  std::set<AxisTag> used;
  for (const auto& [key, packed] : shape.packing.map) {
    for (const auto& [axis_class, list] : shape.shape) {
      if (any_axis_refers(list, key)) {
        used.insert(key);
        break;
      }
    }
  }
  bool grown = true;
  while (grown) {
    grown = false;
    for (const auto& [key, packed] : shape.packing.map) {
      if (used.contains(key)) continue;
      for (const AxisTag& user : used) {
        if (refers_to_pack(shape.packing.map.at(user), key)) {
          used.insert(key);
          grown = true;
          break;
        }
      }
    }
  }
  return used;
}

void drop_unused_entries(MultiShape& shape) {
  const std::set<AxisTag> used = used_keys(shape);
  std::vector<AxisTag> unused;
  for (const auto& [key, packed] : shape.packing.map) {
    if (!used.contains(key)) unused.push_back(key);
  }
  for (const AxisTag& key : unused) shape.packing.map.erase(key);
}

// Normalises the axes [first, last) of the list in place.
void normalise_range(AxisList& list, std::size_t first, std::size_t last, Packing* packing) {
  const auto begin = list.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = list.begin() + static_cast<std::ptrdiff_t>(last);
  AxisList normalised = pack_range(std::span<const MultiShapeAxis>(begin, end), packing);
  list.erase(begin, end);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(first),
              std::make_move_iterator(normalised.begin()),
              std::make_move_iterator(normalised.end()));
}

// Points a pack-alias axis at the entry now kept under `key`, keeping its step in that entry.
void rewrite_pack_alias(MultiShapeAxis& axis, const AxisTag& key) {
  auto parts = plain_parts(axis);
  if (!parts) return;
  auto* alias = std::get_if<axis_kind::PackAlias>(&parts->kind->value);
  if (alias == nullptr) return;
  AxisTag& tag = parts->axis->tag;
  const std::uint64_t steps = base::div(tag.stride(), alias->packed_stride);
  tag = *tag.with_label(key.label().inner);
  tag = *tag.with_stride(key.stride() * steps);
  alias->packed_stride = key.stride();
}

base::Status rekey_class(MultiShape& shape, AxisList& list) {
  std::map<AxisTag, AxisTag> renamed;
  std::vector<bool> rewritten(list.size(), false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    MultiShapeAxis& axis = list[i];
    set_outer_marker_deep(axis, false);
    if (axis.valid_size() == 1 && axis.aliases().empty() && tagged_offset(axis) == 0) continue;
    auto key = pack_alias_key(axis);
    if (!key) continue;
    auto entry = shape.packing.map.find(*key);
    if (entry == shape.packing.map.end()) continue;
    set_outer_marker_deep(entry->second, false);
    auto new_key = NPU_TRY(rekey_single(shape.packing, *key));
    if (!new_key) continue;
    renamed.insert_or_assign(*key, *new_key);
    rewrite_pack_alias(axis, *new_key);
    rewritten[i] = true;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (rewritten[i]) continue;
    auto key = pack_alias_key(list[i]);
    if (!key) continue;
    if (auto it = renamed.find(*key); it != renamed.end()) rewrite_pack_alias(list[i], it->second);
  }
  return {};
}

}  // namespace

base::Status unpack_class(MultiShape& shape, AxisClass axis_class) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  normalise_range(list, 0, list.size(), &shape.packing);
  drop_unused_entries(shape);
  return {};
}

base::Status unpack_at(MultiShape& shape, AxisClass axis_class, std::size_t position) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  const std::size_t length = list.size();
  const std::size_t first = std::min(position == 0 ? 0 : position - 1, length);
  const std::size_t last = position >= length ? length : std::min(position + 2, length);
  normalise_range(list, first, last, &shape.packing);
  drop_unused_entries(shape);
  return {};
}

bool is_packing_key_used(const MultiShape& shape, const AxisTag& key) {
  return used_keys(shape).contains(key);
}

base::Result<std::optional<AxisTag>> rekey_single(Packing& packing, const AxisTag& key) {
  auto entry = packing.map.find(key);
  if (entry == packing.map.end()) base::panic(std::string(base::panic_text::kUnwrapNone));
  const auto* pack = as_pack(entry->second);
  if (pack == nullptr || pack->sub_shape->axes.size() != 1) return std::optional<AxisTag>();
  Packing work = packing;
  MultiShapeAxis axis = std::move(work.map.extract(key).mapped());
  resolve_pack_alias(axis, &work);
  AxisTag new_key = NPU_TRY(register_axis(work, axis));
  packing = std::move(work);
  return std::optional<AxisTag>(std::move(new_key));
}

base::Status rekey_packed_aliases(MultiShape& shape) {
  MultiShape work = shape;
  for (std::size_t entry = 0; entry < work.shape.size(); ++entry) {
    NPU_TRY(rekey_class(work, work.shape.nth(entry).value()));
  }
  shape = std::move(work);
  return {};
}

}  // namespace npu::ir_common
