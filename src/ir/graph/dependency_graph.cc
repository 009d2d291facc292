#include "ir/graph/dependency_graph.h"

#include <fmt/format.h>

#include <limits>

#include "base/assert.h"
#include "base/panic.h"
#include "ir/graph/graph.h"
#include "ir/graph/messages.h"

namespace npu::ir {

std::uint32_t DependencyGraph::add_node(OperatorIndex op) {
  if (weights_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    base::panic(fmt::format(graph_messages::kTooManyNodes, op.value));
  }
  const auto node = static_cast<std::uint32_t>(weights_.size());
  weights_.push_back(op);
  outgoing_.emplace_back();
  incoming_.emplace_back();
  nodes_.emplace(op, node);
  return node;
}

std::uint32_t DependencyGraph::add_edge(std::uint32_t from, std::uint32_t to,
                                        ir_common::TensorIndex tensor, std::uint64_t position) {
  NPU_ASSERT(from < weights_.size() && to < weights_.size());
  NPU_ASSERT(edges_.size() < std::numeric_limits<std::uint32_t>::max());
  const auto edge = static_cast<std::uint32_t>(edges_.size());
  edges_.push_back(DependencyEdge{from, to, tensor, position});
  outgoing_[from].push_back(edge);
  incoming_[to].push_back(edge);
  return edge;
}

OperatorIndex DependencyGraph::weight(std::uint32_t node) const {
  if (node >= weights_.size()) base::panic_index(node, weights_.size());
  return weights_[node];
}

const DependencyEdge& DependencyGraph::edge(std::uint32_t edge) const {
  if (edge >= edges_.size()) base::panic_index(edge, edges_.size());
  return edges_[edge];
}

std::span<const std::uint32_t> DependencyGraph::outgoing(std::uint32_t node) const {
  if (node >= outgoing_.size()) base::panic_index(node, outgoing_.size());
  return outgoing_[node];
}

std::span<const std::uint32_t> DependencyGraph::incoming(std::uint32_t node) const {
  if (node >= incoming_.size()) base::panic_index(node, incoming_.size());
  return incoming_[node];
}

std::optional<std::uint32_t> DependencyGraph::node_of(OperatorIndex op) const {
  const auto it = nodes_.find(op);
  if (it == nodes_.end()) return std::nullopt;
  return it->second;
}

// Kahn's order: the graph is acyclic exactly when every node can be taken once all its incoming
// edges have been.
bool DependencyGraph::is_cyclic() const {
  std::vector<std::size_t> pending(weights_.size());
  std::vector<std::uint32_t> ready;
  for (std::uint32_t node = 0; node < weights_.size(); ++node) {
    pending[node] = incoming_[node].size();
    if (pending[node] == 0) ready.push_back(node);
  }
  std::size_t taken = 0;
  while (!ready.empty()) {
    const std::uint32_t node = ready.back();
    ready.pop_back();
    ++taken;
    for (const std::uint32_t edge : outgoing_[node]) {
      if (--pending[edges_[edge].to] == 0) ready.push_back(edges_[edge].to);
    }
  }
  return taken != weights_.size();
}

DependencyGraph Graph::to_directed_graph() const {
  DependencyGraph graph;
  std::vector<std::uint32_t> nodes;
  nodes.reserve(operators.size());
  for (const auto& [index, op] : operators) nodes.push_back(graph.add_node(index));
  std::size_t at = 0;
  for (const auto& [index, op] : operators) {
    const std::vector<ir_common::TensorIndex> op_inputs = op.option.inputs();
    for (std::uint64_t position = 0; position < op_inputs.size(); ++position) {
      const std::optional<OperatorIndex> from = producer(op_inputs[position]);
      if (!from) continue;
      const std::optional<std::uint32_t> from_node = graph.node_of(*from);
      NPU_ASSERT(from_node.has_value());
      graph.add_edge(*from_node, nodes[at], op_inputs[position], position);
    }
    ++at;
  }
  return graph;
}

}  // namespace npu::ir
