// Graph::create: the assembly of a checked graph from parts collected elsewhere (the import's
// cluster graphs). The operators are checked together by the whole-graph check, not one by one.
#include <algorithm>
#include <string>
#include <utility>

#include "ir/graph/graph.h"
#include "ir/graph/messages.h"

namespace npu::ir {

base::Result<Graph> Graph::create(ir_common::TensorLikeMap tensors, std::vector<Operator> ops,
                                  std::vector<ir_common::TensorIndex> inputs,
                                  std::vector<ir_common::TensorIndex> outputs) {
  Graph graph;
  graph.tensors = std::move(tensors);
  graph.inputs = std::move(inputs);
  graph.outputs = std::move(outputs);
  for (Operator& op : ops) {
    // Registration stops on an operator writing one tensor twice; parts made from outside data
    // are refused instead.
    std::vector<ir_common::TensorIndex> written = op.option.outputs();
    std::sort(written.begin(), written.end());
    if (std::adjacent_find(written.begin(), written.end()) != written.end()) {
      return base::make_error(std::string(graph_messages::kRegisteredTwice));
    }
    graph.register_operator(graph.operators.add_operator(std::move(op)));
  }
  NPU_TRY(graph.verify());
  return graph;
}

}  // namespace npu::ir
