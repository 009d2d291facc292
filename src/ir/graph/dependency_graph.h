#pragma once
// DependencyGraph: the operators of a graph as nodes and the producer-to-consumer relation as
// edges, for the acyclicity check and the printers' order. Node numbers are 32-bit and follow
// the order the nodes are given in; each node keeps its outgoing and incoming edges in insertion
// order (readers that want the newest first walk them backwards). Parallel edges and self-loops are
// kept as they are. Every walk here uses explicit work lists, never recursion.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/dense_positions.h"
#include "ir/ops/operator_index.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

struct Graph;

// An edge from the producer's node to the consumer's, for the consumer's input at `position`.
struct DependencyEdge {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  ir_common::TensorIndex tensor;
  std::uint64_t position = 0;
  bool operator==(const DependencyEdge&) const = default;
};

class DependencyGraph {
 public:
  DependencyGraph() = default;
  // A node per operator, numbered in the order given; more than 32-bit numbers stop. An
  // operator given twice keeps its first node.
  explicit DependencyGraph(std::vector<OperatorIndex> nodes);

  // Sets the edges, numbered in the order given, which is also each node's order of outgoing and
  // incoming edges. An edge to or from a missing node stops.
  void set_edges(std::vector<DependencyEdge> edges);

  std::size_t node_count() const { return weights_.size(); }
  std::size_t edge_count() const { return edges_.size(); }
  OperatorIndex weight(std::uint32_t node) const;
  const DependencyEdge& edge(std::uint32_t edge) const;
  // Edge numbers in insertion order.
  std::span<const std::uint32_t> outgoing(std::uint32_t node) const;
  std::span<const std::uint32_t> incoming(std::uint32_t node) const;
  // The node of an operator, if it has one.
  std::optional<std::uint32_t> node_of(OperatorIndex op) const;

  // Whether some edges form a cycle (a self-loop included).
  bool is_cyclic() const;

 private:
  // Each node's edges are a run of one shared list: node k's run starts at starts[k] and ends
  // at starts[k + 1]. A graph of 100,000 operators is then a few arrays, not a list per node.
  struct Adjacency {
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> edges;
  };
  static Adjacency adjacency(const std::vector<DependencyEdge>& edges, std::size_t node_count,
                             std::uint32_t DependencyEdge::*end);
  static std::span<const std::uint32_t> run(const Adjacency& adjacency, std::uint32_t node);

  std::vector<OperatorIndex> weights_;
  std::vector<DependencyEdge> edges_;
  Adjacency outgoing_;
  Adjacency incoming_;
  base::DensePositions<OperatorIndex> nodes_;
};

}  // namespace npu::ir
