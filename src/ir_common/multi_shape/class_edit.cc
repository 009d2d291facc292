// Editing the classes of a multi-shape in place: inserting, replacing, splitting, slicing,
// padding, removing and aligning axes, alias removal, and taking over a packing register.
// Axis edits that can fail run transactionally (the axis operations commit only on success),
// so a failed edit leaves the class as it was unless said otherwise.

#include <algorithm>
#include <bit>
#include <string>

#include "base/assert.h"
#include "base/check.h"
#include "base/int_math.h"
#include "base/panic.h"
#include "ir_common/multi_shape/axis_core.h"
#include "ir_common/multi_shape/class_internal.h"
#include "ir_common/multi_shape/class_ops.h"

namespace npu::ir_common {

using axis_core::as_pack;
using axis_core::as_unslide;

namespace {

// Position of the first axis equal to `axis`, or "cannot find {}".
base::Result<std::size_t> position_of(const AxisList& list, const MultiShapeAxis& axis) {
  auto it = std::find(list.begin(), list.end(), axis);
  if (it == list.end()) NPU_BAIL("cannot find {}", axis);
  return static_cast<std::size_t>(it - list.begin());
}

struct SplitRequest {
  const MultiShapeAxis& target;
  std::uint64_t inner_size;
  const std::vector<AxisTagLabel>& forget;
  const std::optional<AxisTagLabel>& outer_label;
  const std::optional<AxisTagLabel>& inner_label;
  Packing* packing;
};

// Splits the target where it stands in `list` and puts the outer part before it.
base::Status split_at(AxisList& list, std::size_t index, const SplitRequest& request) {
  MultiShapeAxis outer = NPU_TRY(split(list[index], request.inner_size, request.packing,
                                       request.forget, request.outer_label, request.inner_label));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(outer));
  return {};
}

// Searches `list` and the lists of its Packs for the target; true when it was split.
base::Result<bool> split_in_list(AxisList& list, const SplitRequest& request) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == request.target) {
      NPU_TRY(split_at(list, i, request));
      return true;
    }
    if (auto* pack = as_pack(list[i])) {
      if (NPU_TRY(split_in_list(pack->sub_shape->axes, request))) return true;
    } else if (as_unslide(list[i]) != nullptr) {
      NPU_BAIL("unslide is not split target");
    }
  }
  return false;
}

[[noreturn]] void stop_on_error(const base::ErrorReport& error) {
  base::panic("called `Result::unwrap()` on an `Err` value: " + error.message());
}

// The power of two at which an axis of valid size `valid` is aligned while `remaining` is left.
std::uint64_t power_of_two_step(std::uint64_t valid, std::uint64_t remaining) {
  if (valid <= 1) return 1;
  return valid >= remaining ? remaining : std::bit_ceil(valid);
}

void align_whole(MultiShape& shape, AxisList& list, std::uint64_t value) {
  const std::uint64_t count = base::align_up(block_volume(list), value);
  MultiShapeAxis packed = new_projected(&shape.packing, std::move(list), 1, 0, count);
  list.clear();
  auto* pack = as_pack(packed);
  if (pack != nullptr && (pack->sub_shape->lpad != 0 || pack->sub_shape->rpad != 0)) {
    normalise(*pack->sub_shape, &shape.packing);
    list.push_back(std::move(packed));
  } else {
    list = pack_range(std::span<const MultiShapeAxis>(&packed, 1), &shape.packing);
  }
}

base::Status align_range(MultiShape& shape, AxisClass axis_class, AxisList& list,
                         std::size_t outside, std::size_t count, std::uint64_t value) {
  NPU_ASSERT_TEXT(outside <= list.size() && count <= list.size() - outside,
                  "the aligned range lies inside the class");
  NPU_ASSERT_NE(value, std::uint64_t{0});
  const auto first = list.begin() + static_cast<std::ptrdiff_t>(outside);
  const auto last = first + static_cast<std::ptrdiff_t>(count);
  AxisList range(std::make_move_iterator(first), std::make_move_iterator(last));
  const std::uint64_t aligned = base::align_up(block_volume(range), value);
  MultiShapeAxis packed = pack_axes(std::move(range));
  if (auto sliced = slice(packed, &shape.packing, 0, aligned); sliced.is_error())
    stop_on_error(sliced.error());
  collapse(packed);
  list.erase(first, last);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(outside), std::move(packed));
  return unpack_at(shape, axis_class, outside);
}

base::Status align_power_of_two(AxisList& list, std::uint64_t value) {
  if (!std::has_single_bit(value)) {
    NPU_BAIL("alignment.is_power_of_two() ({}) != true ({})", false, true);
  }
  std::uint64_t remaining = value;
  AxisList taken;  // innermost first
  while (remaining >= 2 && !list.empty()) {
    MultiShapeAxis axis = std::move(list.back());
    list.pop_back();
    const std::uint64_t step = power_of_two_step(axis.valid_size(), remaining);
    align(axis, step);
    remaining /= step;
    taken.push_back(std::move(axis));
  }
  list.insert(list.end(), std::make_move_iterator(taken.rbegin()),
              std::make_move_iterator(taken.rend()));
  if (remaining > 1 && !list.empty()) align(list.front(), remaining);
  return {};
}

}  // namespace

base::Status push_axis(MultiShape& shape, AxisClass axis_class, std::size_t position,
                       MultiShapeAxis axis) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  if (position > list.size()) {
    base::panic(fmt::format("insertion index (is {}) should be <= len (is {})", position,
                            list.size()));
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(axis));
  return {};
}

base::Status replace_axis(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& target,
                          MultiShapeAxis replacement, bool merge_aliases) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  const std::size_t index = NPU_TRY(position_of(list, target));
  if (merge_aliases) {
    replacement = copy_inner_aliases(std::move(replacement), list[index]);
    replacement = copy_outer_aliases(std::move(replacement), list[index]);
  }
  list[index] = std::move(replacement);
  return {};
}

base::Status replace_axis_with_copy(MultiShape& shape, AxisClass axis_class,
                                    const MultiShapeAxis& axis) {
  return replace_axis(shape, axis_class, axis, axis, false);
}

base::Status insert_dummy(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& axis) {
  return replace_axis(shape, axis_class, axis, from_tag(tag(axis), axis.valid_size()),
                      /*merge_aliases=*/true);
}

base::Status split_axis(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& target,
                        std::uint64_t inner_size, const std::vector<AxisTagLabel>& forget,
                        const std::optional<AxisTagLabel>& outer_label,
                        const std::optional<AxisTagLabel>& inner_label) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  // The target may be the caller's copy of an axis of this list: keep it stable while editing.
  const MultiShapeAxis wanted = target;
  const SplitRequest request{wanted, inner_size, forget, outer_label, inner_label, &shape.packing};
  for (std::size_t i = 0; i < list.size(); ++i) {
    bool hit = false;
    if (list[i] == wanted) {
      NPU_TRY(split_at(list, i, request));
      hit = true;
    } else if (auto* pack = as_pack(list[i])) {
      hit = NPU_TRY(split_in_list(pack->sub_shape->axes, request));
    } else if (as_unslide(list[i]) != nullptr) {
      NPU_BAIL("unslide is not split target");
    }
    if (hit) return unpack_at(shape, axis_class, i);
  }
  NPU_BAIL("split failed");
}

base::Status split_class_axes(MultiShape& shape, AxisClass axis_class) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  Packing packing = shape.packing;
  AxisList result;
  for (const MultiShapeAxis& axis : list) {
    AxisList parts = NPU_TRY(split_off_padding(axis, &packing));
    result.insert(result.end(), std::make_move_iterator(parts.begin()),
                  std::make_move_iterator(parts.end()));
  }
  list = std::move(result);
  shape.packing = std::move(packing);
  return {};
}

base::Status slice_axis(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& axis,
                        std::uint64_t offset_diff, std::uint64_t new_size) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  const std::size_t index = NPU_TRY(position_of(list, axis));
  NPU_TRY(slice(list[index], &shape.packing, offset_diff, new_size));
  return unpack_at(shape, axis_class, index);
}

base::Status slice_axis_by_alias(MultiShape& shape, AxisClass axis_class, std::string_view label,
                                 std::uint64_t offset_diff, std::uint64_t new_size) {
  const AxisAt at = NPU_TRY(find_axis(shape, axis_class, label));
  const MultiShapeAxis axis = axis_at(shape, at);
  return slice_axis(shape, axis_class, axis, offset_diff, new_size);
}

base::Status pad_axis(MultiShape& shape, AxisClass axis_class, const MultiShapeAxis& axis,
                      std::uint64_t lpad, std::uint64_t rpad) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  const std::size_t index = NPU_TRY(position_of(list, axis));
  pad(list[index], lpad, rpad);
  return {};
}

base::Status pad_ve_fp_way(MultiShape& shape, std::uint64_t rpad) {
  const AxisAt at = NPU_TRY(find_axis(shape, AxisClass::InSlice, "ve_fp_way"));
  const MultiShapeAxis axis = axis_at(shape, at);
  return pad_axis(shape, AxisClass::InSlice, axis, 0, rpad);
}

base::Status remove_in_slice_axes(MultiShape& shape, std::span<const MultiShapeAxis> axes) {
  AxisList& list = *NPU_TRY(class_list(shape, AxisClass::InSlice));
  std::erase_if(list, [&](const MultiShapeAxis& axis) {
    return std::find(axes.begin(), axes.end(), axis) != axes.end();
  });
  return {};
}

namespace {
void substitute_in_list(AxisList& list, std::span<const AxisSubstitution> substitutions) {
  for (MultiShapeAxis& axis : list) {
    const auto pair = std::find_if(substitutions.begin(), substitutions.end(),
                                   [&](const AxisSubstitution& s) { return s.first == axis; });
    if (pair != substitutions.end()) {
      axis = pair->second;
    } else if (multi_shape_axis::Pack* pack = as_pack(axis)) {
      substitute_in_list(pack->sub_shape->axes, substitutions);
    }
  }
}
}  // namespace

void substitute_axes(MultiShape& shape, std::span<const AxisSubstitution> substitutions) {
  if (substitutions.empty()) return;
  for (auto it = shape.shape.begin(); it != shape.shape.end(); ++it) {
    substitute_in_list(it.value(), substitutions);
  }
}

base::Status remove_alias(MultiShape& shape, AxisClass axis_class, std::string_view label) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  // The anonymous markers are never removed by label.
  if (label.empty()) return {};
  std::vector<std::size_t> carriers;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (has_alias(list[i], label, /*recursive=*/true)) carriers.push_back(i);
  }
  for (std::size_t i : carriers) forget_alias(list[i], label);
  for (std::size_t i : carriers) NPU_TRY(unpack_at(shape, axis_class, i));
  return {};
}

base::Status align_class(MultiShape& shape, AxisClass axis_class, const ClassAlignment& alignment,
                         std::uint64_t value) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  if (std::holds_alternative<class_alignment::Whole>(alignment)) {
    NPU_ASSERT_NE(value, std::uint64_t{0});
    align_whole(shape, list, value);
    return {};
  }
  if (const auto* from_inner = std::get_if<class_alignment::FromInner>(&alignment)) {
    NPU_ASSERT_TEXT(from_inner->skip <= list.size() &&
                        from_inner->count <= list.size() - from_inner->skip,
                    "the aligned range lies inside the class");
    const std::size_t outside = list.size() - from_inner->skip - from_inner->count;
    return align_range(shape, axis_class, list, outside, from_inner->count, value);
  }
  if (const auto* from_outer = std::get_if<class_alignment::FromOuter>(&alignment)) {
    return align_range(shape, axis_class, list, from_outer->skip, from_outer->count, value);
  }
  return align_power_of_two(list, value);
}

base::Status prune_aliases(MultiShape& shape) {
  for (auto it = shape.shape.begin(); it != shape.shape.end(); ++it) {
    for (MultiShapeAxis& axis : it.value()) forget_named_aliases(axis);
  }
  for (AxisClass axis_class : classes(shape)) NPU_TRY(unpack_class(shape, axis_class));
  return {};
}

void merge_packing(MultiShape& shape, const Packing& other) {
  for (auto it = shape.shape.begin(); it != shape.shape.end(); ++it) {
    for (MultiShapeAxis& axis : it.value()) mark_pack_aliases(axis, other);
  }
  for (const auto& [key, packed] : other.map) shape.packing.map.insert_or_assign(key, packed);
}

}  // namespace npu::ir_common
