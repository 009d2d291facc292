// The forms of the resource instructions, compiled once for every holder of a ResourceLir.
#include "container/lir/resource_instruction.h"

#include "base/forms_impl.h"

namespace npu::container {

NPU_DEFINE_FORMS(WaitTarget)
NPU_DEFINE_FORMS(SyncTarget)
NPU_DEFINE_FORMS(ResourceInstruction)

}  // namespace npu::container
