// The local-reduction layout. W is the stream being reduced and becomes the result; V, the
// unreduced stream, is the reference W is measured against.
//
// Rules chosen where the layout leaves a detail open:
// - The Dummy and axis-less Pack axes taken out of W before its half way are handed over to V
//   as a substitution of each distinct one by itself: V went through the same steps and holds
//   equal axes at the same places, so no other pair can be named, and V keeps them.
// - The access entries are normalised as strided layouts are (all tags cleared, then axes of
//   size 1 dropped and neighbours merged where the outer stride is size x stride of the inner).
// - An empty entry list (a stream of one position) has no accumulator walk: an error report.

#include "ir/kernels/ve_pass/local_reduce_layout.h"

#include <algorithm>
#include <optional>

#include "base/check.h"
#include "base/checked.h"
#include "config/config.h"
#include "ir/kernels/ve_pass/ways.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/projection.h"
#include "ir_common/shapes/strided_axes.h"

namespace npu::ir {

using ir_common::AxisClass;
using ir_common::AxisList;
using ir_common::MultiShape;
using ir_common::MultiShapeAxis;

namespace {

using ReduceAxes = std::span<const ir_common::AxisTagLabel>;

const ir_common::AxisKind* reduce_layout_plain_kind(const MultiShapeAxis& axis) {
  const auto* plain = std::get_if<ir_common::multi_shape_axis::Axis>(&axis.value);
  return plain != nullptr ? &plain->kind : nullptr;
}

bool reduce_layout_is_dummy(const MultiShapeAxis& axis) {
  const auto* kind = reduce_layout_plain_kind(axis);
  return kind != nullptr && std::holds_alternative<ir_common::axis_kind::Dummy>(kind->value);
}

bool reduce_layout_is_pack_alias(const MultiShapeAxis& axis) {
  const auto* kind = reduce_layout_plain_kind(axis);
  return kind != nullptr && std::holds_alternative<ir_common::axis_kind::PackAlias>(kind->value);
}

bool reduce_layout_is_reduced(const MultiShapeAxis& axis, ReduceAxes reduce_axes) {
  return std::find(reduce_axes.begin(), reduce_axes.end(), ir_common::label(axis)) !=
         reduce_axes.end();
}

base::Result<AxisList*> reduce_layout_in_slice(MultiShape& shape) {
  const ir_common::ClassView view = NPU_TRY(ir_common::get_class(shape, AxisClass::InSlice));
  return &view.axes(shape);
}

// Step 1 on one copy: the ways dropped, each reduced axis cut to its valid positions, then the
// full way (when the stream had one) and the half way packed again.
base::Status reduce_layout_to_way_form(MultiShape& shape, ReduceAxes reduce_axes) {
  NPU_TRY(ir_common::remove_alias(shape, AxisClass::InSlice, kVeFpWay));
  const bool had_ve_way = ir_common::alias_position(shape, AxisClass::InSlice, kVeWay).has_value();
  NPU_TRY(ir_common::remove_alias(shape, AxisClass::InSlice, kVeWay));
  for (MultiShapeAxis& axis : *NPU_TRY(reduce_layout_in_slice(shape))) {
    if (!reduce_layout_is_reduced(axis, reduce_axes)) continue;
    const std::uint64_t valid_size = axis.valid_size();
    NPU_TRY(ir_common::slice(axis, &shape.packing, 0, valid_size));
  }
  if (had_ve_way) NPU_TRY(ve_way(shape));
  NPU_TRY(ve_fp_way(shape));
  return {};
}

// The axes taken out of W, once each, as the substitution that hands them to V.
std::vector<ir_common::AxisSubstitution> reduce_layout_handover(const AxisList& taken) {
  std::vector<ir_common::AxisSubstitution> handover;
  for (const MultiShapeAxis& axis : taken) {
    const bool seen = std::any_of(handover.begin(), handover.end(),
                                  [&](const ir_common::AxisSubstitution& s) { return s.first == axis; });
    if (!seen) handover.emplace_back(axis, axis);
  }
  return handover;
}

// Steps 2 to 5 on W.
base::Status reduce_layout_remove_reduced(MultiShape& work, ReduceAxes reduce_axes,
                                          bool has_original_shape) {
  for (const MultiShapeAxis& axis : *NPU_TRY(reduce_layout_in_slice(work))) {
    if (!reduce_layout_is_reduced(axis, reduce_axes)) continue;
    if (!has_original_shape && !reduce_layout_is_dummy(axis) && ir_common::has_padding(axis)) {
      NPU_BAIL("reduce axis should not have padding");
    }
    if (reduce_layout_is_pack_alias(axis)) {
      NPU_BAIL(
          "cannot reduce pack alias: !reduce_axes.contains(&x.axis_label()) || "
          "!x.is_pack_alias() ({}) != true ({})",
          false, true);
    }
  }

  const ir_common::AxisAt way_at =
      NPU_TRY(ir_common::find_axis(work, AxisClass::InSlice, kVeFpWay));
  const MultiShapeAxis way = ir_common::axis_at(work, way_at);
  if (reduce_layout_is_reduced(way, reduce_axes)) {
    const AxisList& axes = *NPU_TRY(reduce_layout_in_slice(work));
    const bool all_reduced = std::all_of(
        axes.begin() + static_cast<std::ptrdiff_t>(way_at.index), axes.end(),
        [&](const MultiShapeAxis& axis) { return reduce_layout_is_reduced(axis, reduce_axes); });
    if (!all_reduced) NPU_BAIL("is_all_reduce_or_non_reduce ({}) != true ({})", false, true);
    NPU_TRY(ir_common::insert_dummy(work, AxisClass::InSlice, way));
  }

  AxisList reduced;
  for (const MultiShapeAxis& axis : *NPU_TRY(reduce_layout_in_slice(work))) {
    if (reduce_layout_is_reduced(axis, reduce_axes) && !reduce_layout_is_dummy(axis)) {
      reduced.push_back(axis);
    }
  }
  NPU_TRY(ir_common::remove_in_slice_axes(work, reduced));

  NPU_TRY(ir_common::remove_alias(work, AxisClass::InSlice, kVeFpWay));
  NPU_TRY(ve_fp_way(work));
  return {};
}

// Step 6: W's InSlice class projected onto V, normalised and measured in half ways.
base::Result<std::vector<VeAccessEntry>> reduce_layout_access_entries(const MultiShape& work,
                                                                      const MultiShape& reference,
                                                                      std::uint64_t half) {
  ir_common::StridedShape projected =
      NPU_TRY(ir_common::project_class(reference, work, AxisClass::InSlice, half));
  std::vector<ir_common::TagSizeStride>& axes = projected.axes;
  ir_common::clear_tags_except(axes, std::nullopt);
  ir_common::merge_axes(axes, /*merge=*/true, std::nullopt, std::nullopt);

  const auto half_stride = base::narrow<std::int64_t>(half);
  std::vector<VeAccessEntry> entries;
  for (std::size_t i = 0; i < axes.size(); ++i) {
    const bool innermost = i + 1 == axes.size();
    VeAccessEntry entry{axes[i].size, axes[i].stride};
    if (innermost) {
      entry.size = entry.size / half + (entry.size % half != 0 ? 1 : 0);
    } else {
      entry.stride = entry.stride / half_stride;
    }
    entries.push_back(entry);
  }
  return entries;
}

base::Result<std::uint64_t> reduce_layout_product(std::uint64_t a, std::uint64_t b) {
  const auto product = base::try_mul(a, b);
  if (!product) NPU_BAIL("access volume {} x {} overflows", a, b);
  return *product;
}

}  // namespace

base::Result<AccumulatorWalk> accumulator_walk(std::span<const VeAccessEntry> entries,
                                               std::uint64_t half_width) {
  if (entries.empty()) NPU_BAIL("the reduced stream has no access entry to measure");
  AccumulatorWalk walk;
  walk.output_repeat = entries.back().stride == 0 ? half_width : 1;
  const auto first_reduced = std::find_if(
      entries.begin(), entries.end(), [](const VeAccessEntry& entry) { return entry.stride == 0; });
  std::uint64_t non_reduce_volume = 1;
  if (first_reduced != entries.end()) {
    for (auto it = first_reduced + 1; it != entries.end(); ++it) {
      if (it->stride != 0) {
        non_reduce_volume = NPU_TRY(reduce_layout_product(non_reduce_volume, it->size));
      }
    }
  }
  // The accumulator's entry count for one-byte elements.
  const std::uint64_t acc_max_size = config::Config::eight_over(1);
  if (non_reduce_volume > acc_max_size) {
    NPU_BAIL("non_reduce_volume_before_pop({}) <= acc_max_size({})", non_reduce_volume,
             acc_max_size);
  }
  for (const VeAccessEntry& entry : entries) {
    if (entry.stride == 0) {
      walk.reduce_volume = NPU_TRY(reduce_layout_product(walk.reduce_volume, entry.size));
    }
  }
  return walk;
}

base::Result<LocalReduceLayout> local_reduce_layout(const MultiShape& shape, ReduceAxes reduce_axes,
                                                    bool has_original_shape) {
  const VeWayWidths widths = NPU_TRY(ve_way_widths());
  MultiShape work = shape;
  MultiShape reference = shape;
  if (has_original_shape) {
    NPU_TRY(reduce_layout_to_way_form(reference, reduce_axes));
    NPU_TRY(reduce_layout_to_way_form(work, reduce_axes));
    const AxisList dataless =
        dataless_axes_before_ve_fp_way(*NPU_TRY(reduce_layout_in_slice(work)));
    NPU_TRY(ir_common::remove_in_slice_axes(work, dataless));
    ir_common::substitute_axes(reference, reduce_layout_handover(dataless));
  }
  NPU_TRY(reduce_layout_remove_reduced(work, reduce_axes, has_original_shape));

  LocalReduceLayout layout;
  layout.entries = NPU_TRY(reduce_layout_access_entries(work, reference, widths.half));
  const AccumulatorWalk walk = NPU_TRY(accumulator_walk(layout.entries, widths.half));
  layout.reduce_volume = walk.reduce_volume;
  layout.output_repeat = walk.output_repeat;
  layout.shape = std::move(work);
  return layout;
}

}  // namespace npu::ir
