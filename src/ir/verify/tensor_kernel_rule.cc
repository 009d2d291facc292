// The rules of the two kernel kinds: the operator's tensors are looked up (inputs in order, then
// the output), the tensor kernel is checked against them, then the kernel on its own: the tensor
// kernel's check, or the tactic kernel's, which runs the tensor kernel's and the tactic's rules.
#include <vector>

#include "ir/kernels/tensor_kernel.h"
#include "ir/ops/tactic/tactic_kernel.h"
#include "ir/verify/graph_level_rules.h"

namespace npu::ir {

namespace {

base::Status verify_kernel_operands(const ir_common::TensorLookup& tensors,
                                    const kind::IndexList& input_indices,
                                    ir_common::TensorIndex output_index,
                                    const TensorKernel& kernel) {
  std::vector<const ir_common::TensorLike*> inputs;
  inputs.reserve(input_indices.size());
  for (const ir_common::TensorIndex index : input_indices) {
    inputs.push_back(NPU_TRY(tensors.try_get(index)));
  }
  const ir_common::TensorLike* output = NPU_TRY(tensors.try_get(output_index));
  return kernel.verify_io(inputs, *output);
}

}  // namespace

base::Status verify_tensor_kernel(const ir_common::TensorLookup& tensors,
                                  const kind::TensorKernel& op) {
  NPU_TRY(verify_kernel_operands(tensors, op.inputs, op.output, op.inner.get()));
  return op.inner->verify();
}

base::Status verify_tactic_kernel(const ir_common::TensorLookup& tensors,
                                  const kind::TacticKernel& op) {
  NPU_TRY(verify_kernel_operands(tensors, op.inputs, op.output, op.inner->inner));
  return op.inner->verify();
}

}  // namespace npu::ir
