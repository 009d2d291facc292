/*
 * Pairs each producer of the cluster with its input tensor by position, then asks the alias table
 * which value stands for that tensor at the end of the rewriting.
 */
#include "torch_import/driver/input_writes.h"

#include <algorithm>

namespace npu::torch_import {

std::vector<std::string> unreturned_input_writes(
    const fx::Graph& graph, const ClusteredNode& cluster,
    std::span<const ir_common::TensorIndex> inputs, const AliasTable& aliases,
    std::span<const ir_common::TensorIndex> outputs) {
  std::vector<std::string> unreturned;
  std::size_t i = 0;
  for (const std::string& name : cluster.producers) {
    if (i >= inputs.size()) break;
    // The index advances before the placeholder test, so a skipped producer still uses up its
    // tensor and later names stay paired.
    const ir_common::TensorIndex input = inputs[i++];
    const auto node = graph.named_nodes.find(name);
    if (node == graph.named_nodes.end() || node->second.op != fx::NodeOp::Placeholder) continue;
    const auto last = aliases.representative.find(input);
    // Unwritten, or given its own value back (a copy of itself).
    if (last == aliases.representative.end() || last->second == input) continue;
    // With input 3 rewritten to 7, outputs {7} pass, while outputs {3} report the name.
    if (std::find(outputs.begin(), outputs.end(), last->second) == outputs.end()) {
      unreturned.push_back(name);
    }
  }
  return unreturned;
}

}  // namespace npu::torch_import
