#include "ir/graph/print/printing_order.h"

#include <cstdint>
#include <span>

#include "ir/graph/dependency_graph.h"
#include "ir/graph/graph.h"

namespace npu::ir {

std::vector<OperatorIndex> printing_order(const Graph& graph) {
  const DependencyGraph dependencies = graph.to_directed_graph();
  const auto node_count = static_cast<std::uint32_t>(dependencies.node_count());
  std::vector<bool> taken(node_count, false);
  // Incoming edges whose source is not taken yet: a target is ready when this reaches 0.
  std::vector<std::size_t> pending_sources(node_count, 0);
  std::vector<std::uint32_t> stack;
  for (std::uint32_t node = 0; node < node_count; ++node) {
    pending_sources[node] = dependencies.incoming(node).size();
    if (pending_sources[node] == 0) stack.push_back(node);
  }

  std::vector<OperatorIndex> order;
  order.reserve(node_count);
  while (!stack.empty()) {
    const std::uint32_t node = stack.back();
    stack.pop_back();
    if (taken[node]) continue;
    taken[node] = true;
    const std::span<const std::uint32_t> outgoing = dependencies.outgoing(node);
    // All of the node's edges count as taken before any target is looked at, so parallel edges
    // see the same state.
    for (const std::uint32_t edge : outgoing) --pending_sources[dependencies.edge(edge).to];
    for (auto it = outgoing.rbegin(); it != outgoing.rend(); ++it) {
      const std::uint32_t target = dependencies.edge(*it).to;
      if (pending_sources[target] == 0) stack.push_back(target);
    }
    order.push_back(dependencies.weight(node));
  }
  return order;
}

}  // namespace npu::ir
