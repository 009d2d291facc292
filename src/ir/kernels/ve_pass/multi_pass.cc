/*
 * Defines the forms that multi_pass.h declares and has VeMultiPass::from_value delegate to the
 * generic reader in base.
 */
#include "ir/kernels/ve_pass/multi_pass.h"

#include "base/forms_impl.h"

namespace npu::ir {

NPU_DEFINE_FORMS(MultiPassOperand)
NPU_DEFINE_FORMS(RhsMap)
NPU_DEFINE_FORMS(VePassWithContext)
NPU_DEFINE_FORMS(VeMultiPass)

base::Result<VeMultiPass, base::FromValueError> VeMultiPass::from_value(
    const base::JsonValue& value) {
  return base::from_value<VeMultiPass>(value);
}

}  // namespace npu::ir
