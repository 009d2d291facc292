// The Unpack rule: a projection whose in-slice part takes over leading axes of its tail, every
// axis and the partitioning otherwise unchanged.
#include <fmt/format.h>

#include <vector>

#include "base/debug.h"
#include "ir/verify/join_index_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

namespace {

// Joins the in-slice axes and the tail axes into one list, which hides where the one ends and the
// other begins. The pointers lead into the given shape, so it has to outlive the list.
std::vector<const ir_common::TagSizeStride*> unpack_axis_sequence(
    const ir_common::ProjectionShape& shape) {
  std::vector<const ir_common::TagSizeStride*> axes;
  for (const auto& axis : shape.in_slice_shape.axes) axes.push_back(&axis);
  for (const auto& axis : shape.tail_shape.axes) axes.push_back(&axis);
  return axes;
}

// The stride counts too: an axis that moves from the tail into the slice must keep it.
bool same_unpack_axis(const ir_common::TagSizeStride& a, const ir_common::TagSizeStride& b) {
  return a.tag == b.tag && a.size == b.size && a.stride == b.stride;
}

}  // namespace

base::Status verify_unpack(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                           ir_common::TensorIndex output) {
  namespace msg = verify_messages;
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const ir_common::TensorLike* in = NPU_TRY(tensors.try_get(input));
  const ir_common::ProjectionShape* a = NPU_TRY(ir_common::as_projection(in->shape));
  const ir_common::TensorLike* out = NPU_TRY(tensors.try_get(output));
  const ir_common::ProjectionShape* b = NPU_TRY(ir_common::as_projection(out->shape));
  // The partitioning is compared by itself because the axis sequences below leave it out.
  if (!(a->partitioning_shape == b->partitioning_shape)) {
    return base::make_error(fmt::format(fmt::runtime(msg::kUnpackPartitioning),
                                        base::dbg(a->partitioning_shape),
                                        base::dbg(b->partitioning_shape)));
  }
  const auto in_axes = unpack_axis_sequence(*a);
  const auto out_axes = unpack_axis_sequence(*b);
  // Sequences of different lengths cannot hold the same axes: refused with the same report.
  bool same = in_axes.size() == out_axes.size();
  // Testing `same` in the condition stops at the first mismatch. It also keeps the body from
  // running when the lengths differ, so out_axes is not read past its end.
  for (std::size_t k = 0; same && k < in_axes.size(); ++k) {
    same = same_unpack_axis(*in_axes[k], *out_axes[k]);
  }
  if (!same) {
    return base::make_error(
        fmt::format(fmt::runtime(msg::kUnpackAxes), base::dbg(*a), base::dbg(*b)));
  }
  // With equal sequences, the in-slice count tells where the boundary lies. In-slice [A] with tail
  // [B, C] may become [A, B] with [C], as 1 > 2 is false; the way back, 2 > 1, is refused. Equal
  // counts pass.
  if (a->in_slice_shape.axes.size() > b->in_slice_shape.axes.size()) {
    return base::make_error(fmt::format(fmt::runtime(msg::kUnpackNotUnpacked),
                                        base::dbg(a->in_slice_shape), base::dbg(b->in_slice_shape)));
  }
  return {};
}

}  // namespace npu::ir
