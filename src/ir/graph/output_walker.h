#pragma once
// OutputWalker: the walk over the operators that the graph's outputs and hidden outputs need,
// directly or through other operators; the walk that defines which operators are reachable.
//
// The state is a stack of tensors, first the outputs then the hidden outputs, and the set of
// visited operators. Each step pops tensors until one has a producer not yet visited, marks it,
// pushes its inputs that are not graph inputs in operand order and yields it: a depth-first
// order, last pushed first, each operator once. Graph inputs stop the walk, but an output that
// is also a graph input starts on the stack and so is followed to its producer. The walker reads
// the graph it was made from; changing that graph during the walk is not supported.

#include <optional>
#include <vector>

#include "base/dense_index_map.h"
#include "ir/graph/graph.h"

namespace npu::ir {

class OutputWalker {
 public:
  explicit OutputWalker(const Graph& graph);

  // The next reachable operator, or none when the walk is over.
  std::optional<OperatorIndex> next();

 private:
  const Graph* graph_;
  std::vector<ir_common::TensorIndex> stack_;
  base::DenseIndexSet<OperatorIndex> visited_;
  base::DenseIndexSet<ir_common::TensorIndex> graph_inputs_;
};

}  // namespace npu::ir
