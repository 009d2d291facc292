/*
 * Defines the forms the header declares for the memset command and its axis choice.
 */
#include "ir/ops/command/parallel_memset.h"

#include "base/forms_impl.h"

namespace npu::ir {

NPU_DEFINE_FORMS(SliceEnd)
NPU_DEFINE_FORMS(CommandParallelMemSet)

}  // namespace npu::ir
