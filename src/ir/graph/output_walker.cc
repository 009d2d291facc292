/*
 * Walks back from the graph's outputs to the operators that produce them, one per call, and keeps
 * its progress in the stack and the visited set instead of recursing.
 */
#include "ir/graph/output_walker.h"

namespace npu::ir {

OutputWalker::OutputWalker(const Graph& graph)
    : graph_(&graph), stack_(graph.output_tensors()), visited_(graph.operators.size()) {
  for (const ir_common::TensorIndex input : graph.inputs) graph_inputs_.insert(input);
}

std::optional<OperatorIndex> OutputWalker::next() {
  while (!stack_.empty()) {
    const ir_common::TensorIndex tensor = stack_.back();
    stack_.pop_back();
    const std::optional<OperatorIndex> producer = graph_->producer(tensor);
    // insert is false for an operator already marked, so one reached through two of its outputs is
    // yielded once; a tensor without a producer is dropped.
    if (!producer || !visited_.insert(*producer)) continue;
    for (const ir_common::TensorIndex input : graph_->operator_at(*producer).option.inputs()) {
      if (!graph_inputs_.contains(input)) stack_.push_back(input);
    }
    return producer;
  }
  return std::nullopt;
}

OutputWalker Graph::output_walker() const { return OutputWalker(*this); }

}  // namespace npu::ir
