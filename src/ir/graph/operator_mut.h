#pragma once
// OperatorMut: a short-lived handle {graph, operator index} through which one operator of a
// graph is changed so that the graph's producer and consumer relations and the validity of its
// operators follow the change. It borrows the graph: no other change of the graph may happen
// while it is in use.

#include <cstdint>
#include <span>

#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::ir {

class OperatorMut {
 public:
  OperatorMut(Graph& graph, OperatorIndex index) : graph_(&graph), index_(index) {}

  OperatorIndex index() const { return index_; }
  const Operator& deref() const { return graph_->operator_at(index_); }

  // Replaces the kind (attributes and operands); the name stays. Does not verify or fail.
  void set_kind(OperatorKind kind);
  // Sets one input; a bad position is the operator model's error and changes nothing. A needed
  // operator becomes a consumer of the new tensor and leaves the old one's list when it no
  // longer reads it anywhere; an invalid one only changes its operand.
  base::Status set_input(std::uint64_t position, ir_common::TensorIndex tensor);
  // Sets every output, k-th from the k-th tensor, and makes the operator their producer. A list
  // of another length fails with "Length of indices should match number of operator's outputs"
  // and changes nothing.
  base::Status set_outputs(std::span<const ir_common::TensorIndex> tensors);

 private:
  Graph* graph_;
  OperatorIndex index_;
};

}  // namespace npu::ir
