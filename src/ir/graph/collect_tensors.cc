#include "ir/graph/collect_tensors.h"

namespace npu::ir {

base::Result<std::vector<const ir_common::TensorLike*>> collect_tensors(
    const ir_common::TensorLookup& tensors, std::span<const ir_common::TensorIndex> indices) {
  std::vector<const ir_common::TensorLike*> found;
  found.reserve(indices.size());
  for (const ir_common::TensorIndex index : indices) found.push_back(NPU_TRY(tensors.try_get(index)));
  return found;
}

}  // namespace npu::ir
