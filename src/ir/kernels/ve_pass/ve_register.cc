/*
 * Compiles the forms of VeRegister that its header only declares.
 */
#include "ir/kernels/ve_pass/ve_register.h"

#include "base/forms_impl.h"

namespace npu::ir {

NPU_DEFINE_FORMS(VeRegister)

}  // namespace npu::ir
