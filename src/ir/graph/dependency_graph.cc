#include "ir/graph/dependency_graph.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "base/assert.h"
#include "base/panic.h"
#include "ir/graph/graph.h"
#include "ir/graph/messages.h"

namespace npu::ir {

DependencyGraph::DependencyGraph(std::vector<OperatorIndex> nodes) : weights_(std::move(nodes)) {
  if (weights_.size() > std::numeric_limits<std::uint32_t>::max()) {
    const OperatorIndex first_without = weights_[std::numeric_limits<std::uint32_t>::max()];
    base::panic(fmt::format(graph_messages::kTooManyNodes, first_without.value));
  }
  nodes_.reserve(weights_.size());
  for (std::size_t node = 0; node < weights_.size(); ++node) {
    if (!nodes_.contains(weights_[node])) nodes_.insert(weights_[node], node, node + 1);
  }
  outgoing_ = adjacency(edges_, weights_.size(), &DependencyEdge::from);
  incoming_ = adjacency(edges_, weights_.size(), &DependencyEdge::to);
}

void DependencyGraph::set_edges(std::vector<DependencyEdge> edges) {
  NPU_ASSERT(edges.size() <= std::numeric_limits<std::uint32_t>::max());
  for (const DependencyEdge& e : edges)
    NPU_ASSERT(e.from < weights_.size() && e.to < weights_.size());
  edges_ = std::move(edges);
  outgoing_ = adjacency(edges_, weights_.size(), &DependencyEdge::from);
  incoming_ = adjacency(edges_, weights_.size(), &DependencyEdge::to);
}

// A counting sort of the edge numbers by the node at `end`, stable, so each run keeps the
// edges' order.
DependencyGraph::Adjacency DependencyGraph::adjacency(const std::vector<DependencyEdge>& edges,
                                                      std::size_t node_count,
                                                      std::uint32_t DependencyEdge::*end) {
  Adjacency result;
  result.starts.assign(node_count + 1, 0);
  for (const DependencyEdge& e : edges) ++result.starts[static_cast<std::size_t>(e.*end) + 1];
  for (std::size_t node = 0; node < node_count; ++node) {
    result.starts[node + 1] += result.starts[node];
  }
  result.edges.resize(edges.size());
  std::vector<std::uint32_t> next(result.starts.begin(), result.starts.end() - 1);
  for (std::size_t e = 0; e < edges.size(); ++e) {
    result.edges[next[edges[e].*end]++] = static_cast<std::uint32_t>(e);
  }
  return result;
}

std::span<const std::uint32_t> DependencyGraph::run(const Adjacency& adjacency,
                                                    std::uint32_t node) {
  const std::size_t node_count = adjacency.starts.size() - 1;
  if (node >= node_count) base::panic_index(node, node_count);
  const std::uint32_t begin = adjacency.starts[node];
  return std::span<const std::uint32_t>(adjacency.edges)
      .subspan(begin, adjacency.starts[node + 1] - begin);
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
  return run(outgoing_, node);
}

std::span<const std::uint32_t> DependencyGraph::incoming(std::uint32_t node) const {
  return run(incoming_, node);
}

std::optional<std::uint32_t> DependencyGraph::node_of(OperatorIndex op) const {
  const std::optional<std::size_t> node = nodes_.find(op);
  if (!node) return std::nullopt;
  return static_cast<std::uint32_t>(*node);
}

// A depth-first search from every node in turn, with explicit frames (node, next outgoing edge):
// an edge to a node that is discovered but not finished closes a cycle.
bool DependencyGraph::is_cyclic() const {
  enum class Mark : std::uint8_t { New, Discovered, Finished };
  std::vector<Mark> marks(weights_.size(), Mark::New);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> frames;
  for (std::uint32_t root = 0; root < weights_.size(); ++root) {
    if (marks[root] != Mark::New) continue;
    marks[root] = Mark::Discovered;
    frames.emplace_back(root, outgoing_.starts[root]);
    while (!frames.empty()) {
      auto& [node, next] = frames.back();
      if (next == outgoing_.starts[node + 1]) {
        marks[node] = Mark::Finished;
        frames.pop_back();
        continue;
      }
      const std::uint32_t to = edges_[outgoing_.edges[next++]].to;
      if (marks[to] == Mark::Discovered) return true;
      if (marks[to] == Mark::New) {
        marks[to] = Mark::Discovered;
        frames.emplace_back(to, outgoing_.starts[to]);
      }
    }
  }
  return false;
}

// Node k is the group's k-th operator in insertion order.
DependencyGraph Graph::to_directed_graph() const {
  std::vector<OperatorIndex> nodes;
  nodes.reserve(operators.size());
  for (const auto& [index, op] : operators) nodes.push_back(index);
  DependencyGraph graph(std::move(nodes));
  std::vector<DependencyEdge> edges;
  edges.reserve(operators.size());
  std::uint32_t to = 0;
  for (const auto& [index, op] : operators) {
    const std::vector<ir_common::TensorIndex> op_inputs = op.option.inputs();
    for (std::uint64_t position = 0; position < op_inputs.size(); ++position) {
      const std::optional<OperatorIndex> from = producer(op_inputs[position]);
      if (!from) continue;
      const std::optional<std::uint32_t> from_node = graph.node_of(*from);
      NPU_ASSERT(from_node.has_value());
      edges.push_back(DependencyEdge{*from_node, to, op_inputs[position], position});
    }
    ++to;
  }
  graph.set_edges(std::move(edges));
  return graph;
}

}  // namespace npu::ir
