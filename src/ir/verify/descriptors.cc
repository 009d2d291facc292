/*
 * Compares tensors by shape and element type, and folds that comparison over an operator and its
 * inner graph. The first tensor met becomes the reference for all later ones, and the walk ends at
 * the first difference.
 */
#include "ir/verify/descriptors.h"

#include <array>
#include <string>

#include "ir/graph/graph.h"
#include "ir/verify/messages.h"

namespace npu::ir {

bool same_descriptor(const ir_common::TensorLike& a, const ir_common::TensorLike& b) {
  return a.shape == b.shape && a.element_type == b.element_type;
}

base::Result<bool> all_same_descriptor(const ir_common::TensorLookup& tensors,
                                       std::span<const ir_common::TensorIndex> inputs,
                                       ir_common::TensorIndex output, const Graph& inner) {
  // Must precede the front() call below, which is undefined on an empty list.
  if (inner.outputs.empty()) return base::make_error(std::string(verify_messages::kNoInnerOutput));
  const std::array<const ir_common::TensorLike*, 2> outputs = {
      NPU_TRY(tensors.try_get(output)), NPU_TRY(inner.tensors.try_get(inner.outputs.front()))};

  const ir_common::TensorLike* reference = nullptr;
  // False once a descriptor differs from the first one.
  auto matches = [&reference](const ir_common::TensorLike& tensor) {
    // With no inputs on either side, the operator's output becomes the reference.
    if (reference == nullptr) {
      reference = &tensor;
      return true;
    }
    return same_descriptor(*reference, tensor);
  };
  for (const ir_common::TensorIndex index : inputs) {
    if (!matches(*NPU_TRY(tensors.try_get(index)))) return false;
  }
  // Inner indices are resolved through the inner graph's own tensors, not the operator's lookup.
  for (const ir_common::TensorIndex index : inner.inputs) {
    if (!matches(*NPU_TRY(inner.tensors.try_get(index)))) return false;
  }
  for (const ir_common::TensorLike* tensor : outputs) {
    if (!matches(*tensor)) return false;
  }
  return true;
}

}  // namespace npu::ir
