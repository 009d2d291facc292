// Node classification, following getitem chains iteratively.

#include "torch_import/cluster/classify.h"

#include <string>
#include <unordered_set>

#include "base/trace.h"
#include "torch_import/cluster/messages.h"
#include "torch_import/cluster/op_names.h"

namespace npu::torch_import {

namespace {

// The operator name of a torch-operator or built-in target; nullptr for any other target.
const std::string* callee_name(const fx::Target& target) {
  // The pointer refers into the target's own name, so it is valid only as long as the node is.
  if (const auto* op = std::get_if<fx::TargetTorchOp>(&target.value)) return &op->name;
  if (const auto* fn = std::get_if<fx::TargetBuiltinFn>(&target.value)) return &fn->name;
  return nullptr;
}

}  // namespace

ClusterKind classify_node(const fx::Graph& graph, const fx::Node& node) {
  using base::TraceLevel;
  // Keyed by node address, which identifies a node because the graph is const here and its nodes
  // stay in place.
  std::unordered_set<const fx::Node*> followed;  // getitem nodes already passed through
  const fx::Node* current = &node;
  while (true) {
    // This also ends a getitem chain: an item picked from a placeholder's result lands here on the
    // second pass and is host-side.
    if (current->op != fx::NodeOp::CallFunction) {
      NPU_TRACE(TraceLevel::Debug, messages::kDfgImportTarget,
                std::string(messages::kNotCallFunction), {});
      return ClusterKind::UnAcceleratable;
    }
    const std::string* name = callee_name(current->target);
    if (name == nullptr) return ClusterKind::UnAcceleratable;
    NPU_TRACE(TraceLevel::Debug, messages::kDfgImportTarget,
              std::string(messages::kCheckingTarget) + *name, {});
    if (*name != "getitem") {
      return is_aten_op(*name) || is_model_compression_op(*name) || is_model_rewriter_op(*name)
                 ? ClusterKind::Acceleratable
                 : ClusterKind::UnAcceleratable;
    }
    // Without this a cycle would loop forever. With a picking from b and b from a, both are
    // inserted, then a is met again and the insert fails.
    if (!followed.insert(current).second) return ClusterKind::UnAcceleratable;
    const std::vector<std::string> inputs = current->input_nodes();
    if (inputs.empty()) return ClusterKind::UnAcceleratable;
    // Only the last input counts: for inputs [x, y] the walk goes on to y and x has no say.
    auto producer = graph.named_nodes.find(inputs.back());
    if (producer == graph.named_nodes.end()) return ClusterKind::UnAcceleratable;
    current = &producer->second;
  }
}

}  // namespace npu::torch_import
