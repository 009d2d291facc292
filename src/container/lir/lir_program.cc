// The LIR program's equality and the forms of both levels, compiled here once.
#include "container/lir/lir_program.h"

#include "base/forms_impl.h"
#include "ir/graph/graph.h"

namespace npu::container {

// Not defaulted, because tensors are compared through same_tensors; a field added to the struct
// has to be added here as well.
template <class I>
bool LirProgram<I>::operator==(const LirProgram& other) const {
  return ir::same_tensors(tensors, other.tensors) && inputs == other.inputs &&
         outputs == other.outputs && dram_weight_tensors == other.dram_weight_tensors &&
         dram_address_map == other.dram_address_map && executions == other.executions &&
         external_operators == other.external_operators;
}

// The header declares these two instantiations extern, and operator== is defined only here, so
// another instruction type needs its own line in both places.
template struct LirProgram<ir::Operator>;
template struct LirProgram<ResourceInstruction>;

NPU_DEFINE_FORMS(LirExecution<ir::Operator>)
NPU_DEFINE_FORMS(LirExecution<ResourceInstruction>)
NPU_DEFINE_FORMS(Lir)
NPU_DEFINE_FORMS(ResourceLir)

}  // namespace npu::container
