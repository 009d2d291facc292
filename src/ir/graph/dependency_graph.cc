#include "ir/graph/dependency_graph.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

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

// A depth-first search from every node in turn, with explicit frames (node, next outgoing edge):
// an edge to a node that is discovered but not finished closes a cycle.
bool DependencyGraph::is_cyclic() const {
  enum class Mark : std::uint8_t { New, Discovered, Finished };
  std::vector<Mark> marks(weights_.size(), Mark::New);
  std::vector<std::pair<std::uint32_t, std::size_t>> frames;
  for (std::uint32_t root = 0; root < weights_.size(); ++root) {
    if (marks[root] != Mark::New) continue;
    marks[root] = Mark::Discovered;
    frames.emplace_back(root, 0);
    while (!frames.empty()) {
      auto& [node, next] = frames.back();
      if (next == outgoing_[node].size()) {
        marks[node] = Mark::Finished;
        frames.pop_back();
        continue;
      }
      const std::uint32_t to = edges_[outgoing_[node][next++]].to;
      if (marks[to] == Mark::Discovered) return true;
      if (marks[to] == Mark::New) {
        marks[to] = Mark::Discovered;
        frames.emplace_back(to, 0);
      }
    }
  }
  return false;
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
