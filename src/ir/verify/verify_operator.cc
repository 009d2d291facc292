#include "ir/verify/verify_operator.h"

#include <string>

#include "ir/graph/collect_tensors.h"

namespace npu::ir {

base::Status verify_operator_kind(const ir_common::TensorLookup& tensors, const Operator& op) {
  NPU_TRY(collect_tensors(tensors, op.option.inputs()));
  NPU_TRY(collect_tensors(tensors, op.option.outputs()));
  return {};
}

base::Status wrap_verification_error(base::Status result, const ir_common::TensorLookup&,
                                     const Operator& op) {
  return std::move(result).with_context([&] {
    std::string text = "verification of operator failed:\n";
    display(text, op);
    return text;
  });
}

}  // namespace npu::ir
