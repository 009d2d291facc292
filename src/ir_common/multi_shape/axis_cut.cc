// Slicing, striding, splitting and alignment of multi-shape axes, and the packing register
// they store packed-away axes in. The in-place forms live in axis_core; the public forms run
// them on copies and commit on success.

#include <algorithm>
#include <limits>

#include "base/assert.h"
#include "base/check.h"
#include "base/int_math.h"
#include "ir_common/multi_shape/axis_core.h"

namespace npu::ir_common {

using axis_core::as_pack;
using axis_core::as_plain;
using axis_core::as_unslide;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kMax - b ? kMax : a + b;
}

base::ErrorReport missing_packing() {
  return base::make_error(fmt::format("packing.is_some() ({}) != true ({})", false, true));
}

AxisList reversed(AxisList axes) {
  std::reverse(axes.begin(), axes.end());
  return axes;
}

// Removes every alias of one side, named or marker.
void drop_side_aliases(MultiShapeAxis& axis, bool outer) {
  std::erase_if(aliases_mut(axis),
                [&](const AxisAlias& alias) { return alias.is_outer() == outer; });
}

// An axis-less Pack without pads: one position.
MultiShapeAxis unit_axis() { return new_projected(nullptr, AxisList{}, 1, 0, 1); }

}  // namespace

namespace axis_core {

base::Status slice(MultiShapeAxis& axis, Packing* packing, std::uint64_t offset_diff,
                   std::uint64_t new_size) {
  const std::uint64_t valid = axis.valid_size();
  const std::uint64_t end = saturating_add(offset_diff, new_size);
  const std::uint64_t right = valid >= end ? valid - end : 0;
  if (!(valid > saturating_add(offset_diff, right))) {
    NPU_BAIL("valid_size({}) > offset_diff({}) + right_offset_diff({})", valid, offset_diff, right);
  }
  if (auto* plain = as_plain(axis)) {
    plain->axis.offset += offset_diff;
    plain->axis.size -= offset_diff + right;
    return {};
  }
  if (auto* pack = as_pack(axis))
    return axis_core::slice(*pack->sub_shape, packing, offset_diff, new_size);
  NPU_BAIL("do not slice unslide");
}

base::Status slice(PaddedAxes& sub_shape, Packing* packing, std::uint64_t offset_diff,
                   std::uint64_t new_size) {
  const std::uint64_t volume = block_volume(sub_shape.axes);
  const std::uint64_t whole = sub_shape.lpad + volume + sub_shape.rpad;
  const std::uint64_t end = saturating_add(offset_diff, new_size);
  const std::uint64_t over = end > whole ? end - whole : 0;
  const std::uint64_t rest = whole > end ? whole - end : 0;
  const std::uint64_t block_offset =
      offset_diff > sub_shape.lpad ? offset_diff - sub_shape.lpad : 0;
  const std::uint64_t block_cut = rest > sub_shape.rpad ? rest - sub_shape.rpad : 0;
  // A cut that keeps no position of the block keeps padding only: there is no block to slice.
  if (saturating_add(block_offset, block_cut) > volume) {
    NPU_BAIL("block_size({}) >= block_offset({}) + block_cut({})", volume, block_offset, block_cut);
  }
  const std::uint64_t lpad = sub_shape.lpad > offset_diff ? sub_shape.lpad - offset_diff : 0;
  const std::uint64_t grown = saturating_add(sub_shape.rpad, over);
  const std::uint64_t rpad = grown > rest ? grown - rest : 0;
  sub_shape.axes = NPU_TRY(axis_core::noop_slice(std::move(sub_shape.axes), {}, packing,
                                                 block_offset, volume - block_offset - block_cut));
  sub_shape.lpad = lpad;
  sub_shape.rpad = rpad;
  return {};
}

base::Result<AxisList> noop_slice(AxisList axes, AxisList accumulated, Packing* packing,
                                  std::uint64_t offset, std::uint64_t size) {
  while (true) {
    if (offset == 0 && size == block_volume(axes)) {
      axes.insert(axes.end(), std::make_move_iterator(accumulated.rbegin()),
                  std::make_move_iterator(accumulated.rend()));
      return axes;
    }
    if (axes.empty()) NPU_BAIL("noop_slice ({}) != true ({})", false, true);
    MultiShapeAxis inner = std::move(axes.back());
    axes.pop_back();
    const std::uint64_t extent = inner.valid_size();
    if (extent == 0)
      NPU_BAIL("cannot slice ({}, {}) across the empty axis {}", offset, size, inner);
    if (offset % extent == 0 && size % extent == 0) {
      accumulated.push_back(std::move(inner));
      offset /= extent;
      size /= extent;
      continue;
    }
    if (axes.empty()) {
      NPU_TRY(axis_core::slice(inner, packing, offset, size));
      accumulated.push_back(std::move(inner));
      return reversed(std::move(accumulated));
    }
    if (packing == nullptr) return missing_packing();
    axes.push_back(std::move(inner));
    MultiShapeAxis packed = pack_axes(std::move(axes));
    const std::uint64_t packed_size = packed.valid_size();
    AxisTag key = NPU_TRY(register_axis(*packing, packed));
    MultiShapeAxis alias = new_pack_alias(std::move(key), 1, 0, packed_size);
    NPU_TRY(axis_core::slice(alias, packing, offset, size));
    accumulated.push_back(std::move(alias));
    return reversed(std::move(accumulated));
  }
}

base::Result<AxisList> stride(MultiShapeAxis& axis, Packing* packing, std::uint64_t factor) {
  if (factor == 0) NPU_BAIL("cannot stride {} by 0", axis);
  if (factor == 1) return AxisList{};
  if (as_unslide(axis) != nullptr) NPU_BAIL("cannot stride UnSlide");

  AxisList inner_axes;
  std::uint64_t remaining = factor;
  if (auto* plain = as_plain(axis)) {
    TaggedAxis& tagged = plain->axis;
    const std::uint64_t g = base::gcd(base::gcd(size(axis), tagged.offset), factor);
    auto old_stride = tagged.tag.stride_opt();
    if (!old_stride) NPU_BAIL("cannot stride {}: its tag has no stride", axis);
    // The residue keeps the positions between two strided steps.
    MultiShapeAxis residue = MultiShapeAxis::plain(
        plain->kind, AxisTag::label_stride(tagged.tag.label(), *old_stride), 0, g);
    tagged.offset /= g;
    tagged.size = base::div_ceil(tagged.size, g);
    tagged.tag = *tagged.tag.with_stride(*old_stride * g);
    inner_axes.push_back(std::move(residue));
    remaining = factor / g;
  } else {
    PaddedAxes& sub_shape = *as_pack(axis)->sub_shape;
    const std::uint64_t g = base::gcd(
        base::gcd(base::gcd(size(axis), tagged_offset(axis)), leading_pad(sub_shape)), factor);
    if (g == factor) {
      const AxisTag outer_tag = tag(axis);
      if (sub_shape.lpad % factor != 0)
        NPU_BAIL("cannot stride {} by {}: its lpad does not divide", axis, factor);
      sub_shape.rpad /= factor;
      sub_shape.lpad /= factor;
      AxisList strided = NPU_TRY(axis_core::stride(sub_shape.axes, packing, factor));
      if (sub_shape.axes.empty()) {
        if (!outer_tag.is_strided()) NPU_BAIL("cannot stride {}: its tag has no stride", axis);
        axis = from_tag(AxisTag::label_stride(outer_tag.label(), outer_tag.stride() * factor),
                        axis.valid_size());
      }
      return strided;
    }
  }
  if (remaining <= 1) return inner_axes;

  // The rest of the factor cuts inside the axis: pack it away and stride an alias of it.
  const std::uint64_t outer_size = base::div_ceil(axis.valid_size(), remaining);
  if (packing == nullptr) return missing_packing();
  AxisTag key = NPU_TRY(register_axis(*packing, axis));
  if (!key.is_strided()) NPU_BAIL("cannot stride {}: its tag has no stride", axis);
  const std::uint64_t packed_stride = key.stride();
  axis = MultiShapeAxis::plain({axis_kind::PackAlias{packed_stride}},
                               AxisTag::label_stride(key.label(), packed_stride * remaining), 0,
                               outer_size);
  inner_axes.insert(
      inner_axes.begin(),
      MultiShapeAxis::plain({axis_kind::PackAlias{packed_stride}},
                            AxisTag::label_stride(key.label(), packed_stride), 0, remaining));
  return inner_axes;
}

base::Result<AxisList> stride(AxisList& axes, Packing* packing, std::uint64_t factor) {
  if (factor == 0) NPU_BAIL("cannot stride a block by 0");
  if (factor == 1 || axes.empty()) return AxisList{};
  // An innermost axis that divides the factor moves out whole.
  const std::uint64_t innermost = axes.back().valid_size();
  if (innermost >= 2 && factor % innermost == 0) {
    MultiShapeAxis moved = std::move(axes.back());
    axes.pop_back();
    AxisList inner_axes = NPU_TRY(axis_core::stride(axes, packing, factor / innermost));
    inner_axes.push_back(std::move(moved));
    return inner_axes;
  }
  // The shortest run of inner axes whose volume the factor divides.
  std::uint64_t run_volume = 1;
  std::size_t run = 0;
  while (run < axes.size() && run_volume % factor != 0) {
    run_volume *= axes[axes.size() - 1 - run].valid_size();
    ++run;
  }
  MultiShapeAxis strided_axis;
  if (run == 1) {
    strided_axis = std::move(axes.back());
    axes.pop_back();
  } else {
    if (packing == nullptr) return missing_packing();
    AxisList run_axes(std::make_move_iterator(axes.end() - static_cast<std::ptrdiff_t>(run)),
                      std::make_move_iterator(axes.end()));
    axes.resize(axes.size() - run);
    AxisTag key = NPU_TRY(register_axis(*packing, pack_axes(std::move(run_axes))));
    strided_axis = MultiShapeAxis::plain({axis_kind::PackAlias{key.stride()}}, key, 0, run_volume);
  }
  AxisList inner_axes = NPU_TRY(axis_core::stride(strided_axis, packing, factor));
  axes.push_back(std::move(strided_axis));
  return inner_axes;
}

base::Result<MultiShapeAxis> split(MultiShapeAxis& axis, std::uint64_t inner_size, Packing* packing,
                                   const std::vector<AxisTagLabel>& forget,
                                   const std::optional<AxisTagLabel>& outer_label,
                                   const std::optional<AxisTagLabel>& inner_label) {
  if (as_unslide(axis) != nullptr) NPU_BAIL("cannot split unslide");
  const std::uint64_t valid = axis.valid_size();
  if (inner_size == 0 || valid % inner_size != 0)
    NPU_BAIL("self.size({}) % inner_size({}) == 0", valid, inner_size);
  for (const AxisTagLabel& label : forget) forget_alias(axis, label.inner);

  const bool outer_marker = has_outer_marker(axis);
  const bool inner_marker = has_inner_marker(axis);
  MultiShapeAxis outer;
  if (inner_size == 1) {
    outer = axis;
    drop_side_aliases(outer, /*outer=*/false);
    axis = with_inner_marker(copy_inner_aliases(unit_axis(), axis), inner_marker);
  } else if (inner_size == valid) {
    outer = with_outer_marker(copy_outer_aliases(unit_axis(), axis), outer_marker);
    drop_side_aliases(axis, /*outer=*/true);
  } else {
    const auto* pack = as_pack(axis);
    const std::uint64_t lead = pack != nullptr ? leading_pad(*pack->sub_shape) : 0;
    if (lead + size(axis) > inner_size) {
      // Data beyond the first inner_size positions: stride the outer part out.
      outer = axis;
      AxisList inner_axes = NPU_TRY(axis_core::stride(outer, packing, inner_size));
      drop_side_aliases(outer, /*outer=*/false);
      outer = with_outer_marker(copy_outer_aliases(std::move(outer), axis), outer_marker);
      resolve_pack_alias(outer, packing);
      if (!inner_axes.empty()) {
        inner_axes.back() =
            with_inner_marker(copy_inner_aliases(std::move(inner_axes.back()), axis), inner_marker);
      }
      MultiShapeAxis inner = pack_axes(std::move(inner_axes));
      resolve_pack_alias(inner, packing);
      axis = std::move(inner);
    } else {
      // All data lies in the first inner_size positions; the outer part is padding only.
      AxisTag outer_tag = AxisTag::none();
      if (!is_plain(axis)) {
        AxisTag inner_tag = tag(axis);
        if (!inner_tag.is_strided()) NPU_BAIL("cannot split {}: its tag has no stride", axis);
        outer_tag = AxisTag::label_stride(inner_tag.label(), inner_size * inner_tag.stride());
      }
      outer = with_outer_marker(
          copy_outer_aliases(from_tag(std::move(outer_tag), valid / inner_size), axis),
          outer_marker);
      NPU_TRY(axis_core::slice(axis, packing, 0, inner_size));
      forget_named_aliases(axis);
      axis = with_outer_marker(std::move(axis), false);
      collapse(axis);
    }
  }
  if (outer_label) outer = with_inner_alias(std::move(outer), *outer_label);
  if (inner_label) axis = with_outer_alias(std::move(axis), *inner_label);
  return outer;
}

}  // namespace axis_core

base::Status slice(MultiShapeAxis& axis, Packing* packing, std::uint64_t offset_diff,
                   std::uint64_t new_size) {
  return axis_core::transact(axis, packing, [&](MultiShapeAxis& work, Packing* work_packing) {
    return axis_core::slice(work, work_packing, offset_diff, new_size);
  });
}

base::Status slice(PaddedAxes& sub_shape, Packing* packing, std::uint64_t offset_diff,
                   std::uint64_t new_size) {
  return axis_core::transact(sub_shape, packing, [&](PaddedAxes& work, Packing* work_packing) {
    return axis_core::slice(work, work_packing, offset_diff, new_size);
  });
}

base::Result<AxisList> noop_slice(AxisList axes, AxisList accumulated, Packing* packing,
                                  std::uint64_t offset, std::uint64_t size) {
  AxisList input = std::move(axes);
  return axis_core::transact(input, packing, [&](AxisList& work, Packing* work_packing) {
    return axis_core::noop_slice(std::move(work), std::move(accumulated), work_packing, offset,
                                 size);
  });
}

base::Result<AxisList> stride(MultiShapeAxis& axis, Packing* packing, std::uint64_t factor) {
  return axis_core::transact(axis, packing, [&](MultiShapeAxis& work, Packing* work_packing) {
    return axis_core::stride(work, work_packing, factor);
  });
}

base::Result<AxisList> stride(AxisList& axes, Packing* packing, std::uint64_t factor) {
  return axis_core::transact(axes, packing, [&](AxisList& work, Packing* work_packing) {
    return axis_core::stride(work, work_packing, factor);
  });
}

base::Result<MultiShapeAxis> split(MultiShapeAxis& axis, std::uint64_t inner_size, Packing* packing,
                                   const std::vector<AxisTagLabel>& forget,
                                   const std::optional<AxisTagLabel>& outer_label,
                                   const std::optional<AxisTagLabel>& inner_label) {
  return axis_core::transact(axis, packing, [&](MultiShapeAxis& work, Packing* work_packing) {
    return axis_core::split(work, inner_size, work_packing, forget, outer_label, inner_label);
  });
}

base::Result<AxisList> split_off_padding(MultiShapeAxis axis, Packing* packing) {
  if (const auto* pack = as_pack(axis); pack != nullptr && !is_plain(axis)) {
    const std::uint64_t width = leading_pad(*pack->sub_shape) + size(axis);
    if (width == 0) NPU_BAIL("cannot split the padding off {}: it holds no data", axis);
    if (axis.valid_size() / width >= 2 && right_pad(axis) % width == 0) {
      MultiShapeAxis outer = NPU_TRY(split(axis, width, packing, {}, std::nullopt, std::nullopt));
      return AxisList{std::move(outer), std::move(axis)};
    }
  }
  return AxisList{std::move(axis)};
}

void align(MultiShapeAxis& axis, std::uint64_t alignment) {
  NPU_ASSERT_NE(alignment, std::uint64_t{0});
  const std::uint64_t valid = axis.valid_size();
  const std::uint64_t aligned = base::align_up(valid, alignment);
  if (auto* pack = as_pack(axis)) {
    pack->sub_shape->rpad += aligned - valid;
  } else if (valid < aligned) {
    axis = new_projected(nullptr, std::move(axis), 1, 0, aligned);
  }
}

base::Result<AxisTag> register_axis(Packing& packing, const MultiShapeAxis& axis) {
  AxisTag key = combined_tag(axis);
  auto it = packing.map.find(key);
  if (it != packing.map.end()) {
    if (!(it->second == axis)) NPU_BAIL("prev ({}) != &sub_shape ({})", it->second, axis);
    return key;
  }
  packing.map.emplace(key, axis);
  return key;
}

}  // namespace npu::ir_common
