// The rule of the TensorKernel kind: its tensors are looked up, then the kernel is checked
// against them and on its own.
#include <vector>

#include "ir/kernels/tensor_kernel.h"
#include "ir/verify/graph_level_rules.h"

namespace npu::ir {

base::Status verify_tensor_kernel(const ir_common::TensorLookup& tensors,
                                  const kind::TensorKernel& op) {
  std::vector<const ir_common::TensorLike*> inputs;
  inputs.reserve(op.inputs.size());
  for (const ir_common::TensorIndex index : op.inputs) inputs.push_back(NPU_TRY(tensors.try_get(index)));
  const ir_common::TensorLike* output = NPU_TRY(tensors.try_get(op.output));
  NPU_TRY(op.inner->verify_io(inputs, *output));
  return op.inner->verify();
}

}  // namespace npu::ir
