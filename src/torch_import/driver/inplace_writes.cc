#include "torch_import/driver/inplace_writes.h"

#include <fmt/format.h>

#include <string>
#include <unordered_map>

#include "torch_import/driver/messages.h"
#include "torch_import/driver/view_nodes.h"

namespace npu::torch_import {

namespace {

struct Memory {
  const fx::Node* maker = nullptr;  // the node that made the memory
  bool through_view = false;        // the way to it passes a view
};

// Follows views and in-place writes from `node` to the node whose memory its value is. Each
// step goes to an earlier node, so the walk ends within the graph's size.
Memory memory_of(const fx::Graph& graph, const fx::Node& node) {
  Memory memory{&node, false};
  for (std::size_t step = 0; step < graph.named_nodes.size(); ++step) {
    const bool view = views_operand(graph, *memory.maker);
    if (!view && !is_inplace(*memory.maker)) break;
    const fx::Node* operand = first_node_argument(graph, *memory.maker);
    if (operand == nullptr) break;
    memory.through_view = memory.through_view || view;
    memory.maker = operand;
  }
  return memory;
}

}  // namespace

base::Status check_inplace_writes(const fx::Graph& graph, const ClusteredNode& cluster) {
  // The first view made so far of each memory.
  std::unordered_map<const fx::Node*, const fx::Node*> first_view;
  for (const auto& [name, node] : graph.named_nodes) {
    if (views_operand(graph, node)) {
      first_view.emplace(memory_of(graph, node).maker, &node);
      continue;
    }
    if (!is_inplace(node) || !cluster.node_names.contains(name)) continue;
    const fx::Node* operand = first_node_argument(graph, node);
    if (operand == nullptr) continue;
    const Memory memory = memory_of(graph, *operand);
    const auto view = first_view.find(memory.maker);
    if (memory.through_view) {
      return base::make_error(
          fmt::format(import_messages::kWriteIntoView, name, operand->name, memory.maker->name));
    }
    if (view != first_view.end()) {
      return base::make_error(fmt::format(import_messages::kWriteThroughView, name,
                                          operand->name, view->second->name));
    }
  }
  return {};
}

}  // namespace npu::torch_import
