/*
 * Compiles the forms that the header declares for a pass and its parts, and reads a VePass from
 * JSON through base::from_value.
 */
#include "ir/kernels/ve_pass/ve_pass.h"

#include "base/forms_impl.h"

namespace npu::ir {

NPU_DEFINE_FORMS(VeOperand)
NPU_DEFINE_FORMS(ValidBranch)
NPU_DEFINE_FORMS(VePassBranch)
NPU_DEFINE_FORMS(VePassNode)
NPU_DEFINE_FORMS(GenBranch)
NPU_DEFINE_FORMS(AugBranch)
NPU_DEFINE_FORMS(VePass)

base::Result<VePass, base::FromValueError> VePass::from_value(const base::JsonValue& value) {
  return base::from_value<VePass>(value);
}

}  // namespace npu::ir
