/*
 * Answers yes/no questions for the operator rules, some on tensors looked up by index and some on
 * plain size lists. The lookups that can fail pass their error on; the size-list walks turn a
 * length mismatch into the answer that makes the rules refuse.
 */
#include "ir/verify/primitive_predicates.h"

#include <algorithm>

#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

base::Result<bool> tensor_shape_not_unlabeled(const ir_common::TensorLookup& tensors,
                                              ir_common::TensorIndex index) {
  const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  return tensor->shape.get_if<ir_common::UnlabeledShape>() == nullptr;
}

base::Result<bool> tensor_is_quantized(const ir_common::TensorLookup& tensors,
                                       ir_common::TensorIndex index) {
  const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  const ir_common::ElementKind kind = tensor->element_type.kind();
  return ir_common::is_quantized_kind(kind) && kind != ir_common::ElementKind::DoubleInt4;
}

bool all_same_element_type(const ir_common::TensorLookup& tensors,
                           std::span<const ir_common::TensorIndex> indices,
                           ir_common::TensorIndex reference) {
  return std::all_of(indices.begin(), indices.end(), [&](ir_common::TensorIndex index) {
    return same_element_type(tensors, index, reference);
  });
}

bool same_sizes_except_axis(std::span<const SizeList> lists, const SizeList& reference,
                            std::uint64_t axis) {
  for (const SizeList& list : lists) {
    // Only the reference's positions are compared, so a longer list can pass: [2, 3, 4] matches
    // [2, 3]. The Concat rule compares axis counts before it asks.
    if (list.size() < reference.size()) return false;
    for (std::size_t d = 0; d < reference.size(); ++d) {
      if (d != axis && list[d] != reference[d]) return false;
    }
  }
  return true;
}

bool all_axes_below_rank(std::span<const std::uint64_t> axes, std::span<const SizeList> lists) {
  // The first list alone sets the rank, so it must exist before front() is read.
  if (lists.empty()) return false;
  const std::uint64_t rank = lists.front().size();
  return std::all_of(axes.begin(), axes.end(), [rank](std::uint64_t axis) { return axis < rank; });
}

bool any_below_except_axis(const SizeList& first, const SizeList& second, std::uint64_t axis) {
  // Equal lengths make one index valid for both lists below. With [4, 8] and [4, 9], axis 1 gives
  // false and axis 0 gives true, since 8 < 9.
  if (first.size() != second.size()) return true;
  for (std::size_t d = 0; d < first.size(); ++d) {
    if (d != axis && first[d] < second[d]) return true;
  }
  return false;
}

}  // namespace npu::ir
