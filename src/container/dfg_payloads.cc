// Equality of the DFG payloads whose tensors compare by their data's bytes.

#include "container/dfg_payloads.h"

namespace npu::container {

bool ClusteredGraph::operator==(const ClusteredGraph& other) const {
  return ir::same_tensors(tensors, other.tensors) && inputs == other.inputs &&
         outputs == other.outputs && hidden_outputs == other.hidden_outputs &&
         dram_weight_tensors == other.dram_weight_tensors &&
         internal_subgraphs == other.internal_subgraphs &&
         external_operators == other.external_operators;
}

}  // namespace npu::container
