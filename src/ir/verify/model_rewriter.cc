// The ModelRewriter rules: a gather reading 32-bit indices, and a sparse selection along one axis
// whose index tensor, named in the payload, sets the axis's output size.
#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"
#include "ir/verify/custom_operator_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/rule_error.h"
#include "ir/verify/shape_answers.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::TensorIndex;
using ir_common::TensorLike;
namespace msg = verify_messages;

base::Status verify_gather_i32(const ir_common::TensorLookup& tensors,
                               std::span<const TensorIndex> inputs, TensorIndex output,
                               const model_rewriter_op::GatherI32& gather) {
  if (inputs.size() != 2) return base::make_error(std::string(msg::kSliceToArray));
  const TensorIndex data = inputs[0];
  const TensorIndex index = inputs[1];
  const std::size_t ndim = ir_common::ndim(NPU_TRY(tensors.try_get(data))->shape);
  // A negative dim reads as a very large unsigned value, which fails the range.
  const auto dim = static_cast<std::uint64_t>(gather.dim);
  if (dim >= ndim) return rule_error(msg::kGatherDim, dim, ndim);
  NPU_TRY(verify_same_element_type(tensors, data, output));
  const TensorLike* index_tensor = NPU_TRY(tensors.try_get(index));
  if (index_tensor->element_type.kind() != ir_common::ElementKind::RawInt32) {
    return rule_error(msg::kGatherIndexType, index_tensor->element_type.to_string());
  }
  return {};
}

base::Status verify_sparse_select(const ir_common::TensorLookup& tensors,
                                  std::span<const TensorIndex> inputs, TensorIndex output,
                                  const model_rewriter_op::SparseSelect& select) {
  if (inputs.size() != 1) return base::make_error(std::string(msg::kSliceToArray));
  const TensorIndex data = inputs[0];
  const std::size_t ndim = ir_common::ndim(NPU_TRY(tensors.try_get(data))->shape);
  if (select.axis >= ndim) return rule_error(msg::kSelectAxis, select.axis, ndim);
  NPU_TRY(verify_same_element_type(tensors, data, output));
  if (select.indices.size() != 1) return rule_error(msg::kSelectIndexCount, select.indices.size());
  const TensorIndex index = select.indices[0];
  const TensorLike* index_tensor = NPU_TRY(tensors.try_get(index));
  if (ir_common::ndim(index_tensor->shape) != 1) {
    return rule_error(msg::kSelectIndexShape, index_tensor->shape);
  }
  const std::uint64_t count = NPU_TRY(answer_volume(index, index_tensor->shape));
  if (select.index_group_size == 0) return rule_error(msg::kSelectZeroGroup, index, count);
  if (count % select.index_group_size != 0) {
    return rule_error(msg::kSelectGroups, index, count, select.index_group_size);
  }
  const TensorLike* output_tensor = NPU_TRY(tensors.try_get(output));
  std::vector<std::uint64_t> expected = NPU_TRY(answer_sizes(data, NPU_TRY(tensors.try_get(data))->shape));
  // The axis count was checked against ndim; a kind whose sizes list is shorter is no match.
  if (select.axis < expected.size()) expected[select.axis] = count;
  const std::vector<std::uint64_t> actual = NPU_TRY(answer_sizes(output, output_tensor->shape));
  if (select.axis < expected.size() && actual == expected) return {};
  return rule_error(msg::kSelectOutput, base::dbg(expected), base::dbg(actual));
}

}  // namespace

base::Status verify_model_rewriter(const ir_common::TensorLookup& tensors,
                                   std::span<const TensorIndex> inputs, TensorIndex output,
                                   const ModelRewriterOp& inner) {
  if (const auto* gather = std::get_if<model_rewriter_op::GatherI32>(&inner.value)) {
    return verify_gather_i32(tensors, inputs, output, *gather);
  }
  return verify_sparse_select(tensors, inputs, output,
                              std::get<model_rewriter_op::SparseSelect>(inner.value));
}

}  // namespace npu::ir
