#pragma once
// DependencyGraph: the operators of a graph as nodes and the producer-to-consumer relation as
// edges, for the acyclicity check and the printers' order. Node numbers are 32-bit and given in
// the order nodes are added; each node keeps its outgoing and incoming edges in insertion order
// (readers that want the newest first walk them backwards). Parallel edges and self-loops are
// kept as they are. Every walk here uses explicit work lists, never recursion.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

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
  // A new node weighted with the operator's index; running out of 32-bit numbers stops.
  std::uint32_t add_node(OperatorIndex op);
  // An edge between two existing nodes (a missing node stops); returns its edge number.
  std::uint32_t add_edge(std::uint32_t from, std::uint32_t to, ir_common::TensorIndex tensor,
                         std::uint64_t position);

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
  std::vector<OperatorIndex> weights_;
  std::vector<std::vector<std::uint32_t>> outgoing_;
  std::vector<std::vector<std::uint32_t>> incoming_;
  std::vector<DependencyEdge> edges_;
  std::unordered_map<OperatorIndex, std::uint32_t> nodes_;
};

}  // namespace npu::ir
