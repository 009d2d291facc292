// The layout step of one pass operation, and what follows from the steps for a whole pass: its
// derived and effective output shape, output element type, register-file output and end.

#include <utility>

#include "base/check.h"
#include "ir/kernels/messages.h"
#include "ir/kernels/ve_pass/local_reduce_layout.h"
#include "ir/kernels/ve_pass/pass_op.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "ir/kernels/ve_pass/ways.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/multi_shape/pack.h"

namespace npu::ir {

using ir_common::AxisClass;
using ir_common::MultiShape;
using ir_common::MultiShapeAxis;

namespace {

constexpr std::string_view kNotYetImplemented = "not yet implemented";

// The axis of the InSlice class carrying `label`, copied (edits move the class's axes).
base::Result<MultiShapeAxis> pass_layout_find(const MultiShape& shape, std::string_view label) {
  // A failed lookup ends the calling layout step with that error.
  const ir_common::AxisAt at = NPU_TRY(ir_common::find_axis(shape, AxisClass::InSlice, label));
  return ir_common::axis_at(shape, at);
}

base::Status pass_layout_pad_way_by_itself(MultiShape& shape) {
  // The amounts passed to pad_axis are 0 and the axis's own valid size, so the lookup has to
  // precede the padding.
  const MultiShapeAxis way = NPU_TRY(pass_layout_find(shape, kVeFpWay));
  return ir_common::pad_axis(shape, AxisClass::InSlice, way, 0, way.valid_size());
}

// Joins two half ways into a full way again.
base::Status pass_layout_rejoin_ways(MultiShape& shape) {
  // Both way labels go before ve_way runs, so that it marks the full way on a stream that no
  // longer carries either of them.
  NPU_TRY(ir_common::remove_alias(shape, AxisClass::InSlice, kVeFpWay));
  NPU_TRY(ir_common::remove_alias(shape, AxisClass::InSlice, kVeWay));
  return ve_way(shape);
}

base::Status pass_layout_filter(MultiShape& shape, const pass_op::Filter& filter) {
  // A filter that does not reduce keeps the layout, whatever is_reduce_last says.
  if (!filter.is_reduce) return {};
  if (!filter.is_reduce_last) {
    // The span below covers this local copy, not an axis inside the shape that is being edited.
    const MultiShapeAxis group = NPU_TRY(pass_layout_find(shape, "group"));
    return ir_common::remove_in_slice_axes(shape, std::span(&group, 1));
  }
  const std::vector<AxisClass> classes = ir_common::classes(shape);
  if (classes.empty()) NPU_BAIL("Sholud have last axis");
  const ir_common::ClassView last = NPU_TRY(ir_common::get_class(shape, classes.back()));
  // A reference into the shape, so pop_back edits the stream itself. It drops the innermost axis
  // of the last class; a class without axes stays as it is.
  ir_common::AxisList& axes = last.axes(shape);
  if (!axes.empty()) axes.pop_back();
  const VeWayWidths widths = NPU_TRY(ve_way_widths());
  // InSlice is aligned to the full way width even when the last class is a different one or
  // nothing was popped.
  return ir_common::align_class(shape, AxisClass::InSlice, ir_common::class_alignment::Whole{},
                                widths.full);
}

base::Status pass_layout_split(MultiShape& shape, const pass_op::Split& split) {
  // The half-way form is set up in every mode. Modes other than Bypass end there and keep both
  // positions of the way axis.
  NPU_TRY(ve_fp_way(shape));
  if (split.mode != VeBufferingMode::Bypass) return {};
  const MultiShapeAxis way = NPU_TRY(pass_layout_find(shape, kVeWay));
  // Bypass keeps only the first position of the way. The label is removed after the slice, which
  // still needs the axis found by it.
  NPU_TRY(ir_common::slice_axis(shape, AxisClass::InSlice, way, 0, 1));
  return ir_common::remove_alias(shape, AxisClass::InSlice, kVeWay);
}

base::Status pass_layout_concat(MultiShape& shape, const pass_op::Concat& concat) {
  // Bypass carries a single half way, so it is padded before the rejoin.
  if (concat.mode == VeBufferingMode::Bypass) {
    NPU_TRY(pass_layout_pad_way_by_itself(shape));
    return pass_layout_rejoin_ways(shape);
  }
  // Buffering: a full way cut down to its first of two positions is first widened back.
  if (const auto at = ir_common::alias_position(shape, AxisClass::InSlice, kVeWay)) {
    const MultiShapeAxis way = ir_common::axis_at(shape, *at);
    // Size 1 with valid size 2 is the mark of a cut way. A way of size 2, or a stream without the
    // kVeWay label, goes straight to the rejoin.
    if (ir_common::size(way) == 1 && way.valid_size() == 2) {
      NPU_TRY(ir_common::slice_axis(shape, AxisClass::InSlice, way, 0, 1));
      NPU_TRY(pass_layout_pad_way_by_itself(shape));
    }
  }
  return pass_layout_rejoin_ways(shape);
}

base::Status pass_layout_local_reduce(MultiShape& shape, const pass_op::LocalReduce& reduce,
                                      bool has_original_shape) {
  // Snoop leaves the stream unchanged. It is tested before the number of operations, so a snooping
  // reduction with two operations succeeds where a blocking one reports not yet implemented.
  if (reduce.store_mode == VeStoreMode::Snoop) return {};
  if (reduce.ops.size() > 1) return base::make_error(std::string(kNotYetImplemented));
  LocalReduceLayout layout =
      NPU_TRY(local_reduce_layout(shape, reduce.reduce_axes, has_original_shape));
  // Only the shape is taken over; the access entries, reduce volume and output repeat are dropped
  // here.
  shape = std::move(layout.shape);
  return {};
}

// The reduced partitioning positions become one broadcast (Dummy) axis.
base::Status pass_layout_global_reduce(MultiShape& shape, const pass_op::GlobalReduce& reduce) {
  if (!reduce.broadcast) return base::make_error(std::string(kNotYetImplemented));
  // With a reduction ratio of 4, pack gathers four partitioning positions into one axis labelled
  // global_reduce, which insert_dummy then turns into the broadcast axis.
  const ir_common::AxisAt at = NPU_TRY(ir_common::pack(
      shape, AxisClass::Partitioning, 1, reduce.reduction_ratio, "global_reduce", false));
  const MultiShapeAxis packed = ir_common::axis_at(shape, at);
  return ir_common::insert_dummy(shape, AxisClass::Partitioning, packed);
}

}  // namespace

base::Result<MultiShape> PassOp::layout(const MultiShape& shape, bool has_original_shape) const {
  // The steps edit this copy in place. One that fails halfway leaves it partly changed, but then
  // only the error is returned.
  MultiShape result = shape;
  const base::Status status = std::visit(
      [&]<class Op>(const Op& op) -> base::Status {
        if constexpr (std::is_same_v<Op, pass_op::Filter>) {
          return pass_layout_filter(result, op);
        } else if constexpr (std::is_same_v<Op, pass_op::Split>) {
          return pass_layout_split(result, op);
        } else if constexpr (std::is_same_v<Op, pass_op::Concat>) {
          return pass_layout_concat(result, op);
        } else if constexpr (std::is_same_v<Op, pass_op::LocalReduce>) {
          return pass_layout_local_reduce(result, op, has_original_shape);
        } else if constexpr (std::is_same_v<Op, pass_op::GlobalReduce>) {
          return pass_layout_global_reduce(result, op);
        } else {
          // Arithmetic, conversions and the cache and register-file writes keep the layout.
          return {};
        }
      },
      value);
  if (status.is_error()) return status.error();
  return result;
}

base::Result<MultiShape> VePass::derived_output_shape() const {
  // Each node's result is the next node's input, so node order matters: a Concat relies on the way
  // axes an earlier Split left. The first failing step ends the derivation.
  MultiShape shape = input_shape;
  for (const VePassNode& node : nodes) {
    shape = NPU_TRY(node.pass_op.layout(shape, original_shape.has_value()));
  }
  // Pruned only after the last node, because the steps find their axes by alias.
  NPU_TRY(ir_common::prune_aliases(shape));
  return shape;
}

base::Result<MultiShape> VePass::effective_output_shape() const {
  // A stated shape wins and is returned as it is, neither pruned nor compared with the derived
  // one.
  if (output_shape) return *output_shape;
  return derived_output_shape();
}

base::Result<ir_common::BufferShape> VePass::output_buffer_shape() const {
  return ir_common::buffer_shape_from_multi_shape(NPU_TRY(effective_output_shape()));
}

namespace {

// The type a node's result has, given the type entering it (Float32, RawInt32 or Int32).
ir_common::ElementKind pass_layout_next_kind(const PassOp& pass_op, bool is_float) {
  using ir_common::ElementKind;
  // Binary follows its operator, not the incoming type. Operations that only move, filter or
  // reduce data keep the class: a Filter gives Float32 for float input and RawInt32 otherwise.
  return std::visit(
      [&]<class Op>(const Op& op) {
        if constexpr (std::is_same_v<Op, pass_op::Ternary> || std::is_same_v<Op, pass_op::Unary> ||
                      std::is_same_v<Op, pass_op::FxpToFp>) {
          return ElementKind::Float32;
        } else if constexpr (std::is_same_v<Op, pass_op::FpToFxp>) {
          return ElementKind::RawInt32;
        } else if constexpr (std::is_same_v<Op, pass_op::Binary>) {
          return element_class(op.op) == VeElementClass::Int ? ElementKind::RawInt32
                                                             : ElementKind::Float32;
        } else {
          return is_float ? ElementKind::Float32 : ElementKind::RawInt32;
        }
      },
      pass_op.value);
}

}  // namespace

base::Result<ir_common::ElementType> VePass::effective_output_element_type() const {
  if (output_element_type) return *output_element_type;
  // Without nodes the input type comes back unchanged; after one or more nodes the result is
  // Float32 or RawInt32. A float input through FpToFxp and then Unary goes to RawInt32 and back to
  // Float32.
  ir_common::ElementType current = input_element_type;
  for (const VePassNode& node : nodes) {
    // Asked for every node, so a type it rejects fails the call even where the next kind does not
    // depend on it.
    const bool is_float = NPU_TRY(is_float_element_type(current));
    current = ir_common::ElementType(pass_layout_next_kind(node.pass_op, is_float));
  }
  return current;
}

base::Result<std::optional<ir_common::TensorLike>> VePass::vrf_output() const {
  // An empty optional is a success, distinct from an error: the pass does not end in a
  // register-file write. A WriteVrf followed by another node does not count.
  if (nodes.empty() || !std::holds_alternative<pass_op::WriteVrf>(nodes.back().pass_op.value)) {
    return std::optional<ir_common::TensorLike>();
  }
  MultiShape shape = NPU_TRY(effective_output_shape());
  const ir_common::ElementType element_type = NPU_TRY(effective_output_element_type());
  ir_common::TensorLike tensor =
      ir_common::TensorLike::from_multi_shape(std::move(shape), element_type);
  // Set after construction, so it replaces whatever buffer type from_multi_shape chose.
  tensor.buffer_type = ir_common::MemoryKind::Vrf;
  return std::optional(std::move(tensor));
}

PassEnd VePass::pass_end() const {
  // The end is decided by the last node alone, so back() needs this check first.
  if (nodes.empty()) return {pass_end::None{}};
  const VePassNode& last = nodes.back();
  if (std::holds_alternative<pass_op::WriteVrf>(last.pass_op.value)) return {pass_end::Vrf{}};
  if (const auto* reduce = std::get_if<pass_op::LocalReduce>(&last.pass_op.value)) {
    // Both conditions are needed: a blocking reduction that does not store, or a storing one in
    // Snoop mode, ends as None. The end carries the number of operations.
    if (reduce->store && reduce->store_mode == VeStoreMode::Blocking) {
      return {pass_end::LocalReduceStore{reduce->ops.size()}};
    }
    return {pass_end::None{}};
  }
  // The branch list must be non-empty before front() is read. Only the first branch is looked at,
  // and only a bitmap of exactly 0 counts.
  if (std::holds_alternative<pass_op::Filter>(last.pass_op.value) && !last.branches.empty()) {
    const auto* bitmap =
        std::get_if<valid_branch::ValidBitmap>(&last.branches.front().valid_branch_ids.value);
    if (bitmap != nullptr && bitmap->bitmap == 0) return {pass_end::ZeroBitmapFilter{}};
  }
  return {pass_end::None{}};
}

}  // namespace npu::ir
