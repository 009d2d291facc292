// The preprocessing driver's steps (preprocess_dfg.h).

#include "preprocess/driver/preprocess_dfg.h"

#include <memory>

#include "aten/aten.h"
#include "preprocess/custom_types/custom_tensor_inference.h"
#include "preprocess/rewrite/aten_rewriter.h"
#include "preprocess/rewrite/pattern_walks.h"
#include "preprocess/transform/empty_tensor_remover.h"
#include "preprocess/transform/runner.h"
#include "preprocess/unstride/unstride.h"

namespace npu::preprocess {

namespace {

// Steps 1 to 3: an in-place write whose result nothing reads stays a hidden output; one that
// is read is kept alive by its reader.
void keep_index_put_results(ir::Graph& graph) {
  // The operators are collected into a list first, so the graph is not changed while its operators
  // are being walked.
  for (const ir::OperatorIndex index : collect_index_put_operators(graph)) {
    graph.add_hidden_output(graph.operator_at(index).option.first_output());
  }
  graph.remove_unused();
  // A copy, because remove_hidden_output changes the list this loop would otherwise walk. It
  // covers the hidden outputs the graph had before as well as those added above.
  const std::vector<ir_common::TensorIndex> pinned = graph.hidden_outputs;
  for (const ir_common::TensorIndex tensor : pinned) {
    // Tested only after the removal, when readers that led to no output are gone; a dead reader
    // would otherwise unpin the write.
    if (!graph.consumers(tensor).empty()) graph.remove_hidden_output(tensor);
  }
}

}  // namespace

std::vector<ir::OperatorIndex> collect_index_put_operators(const ir::Graph& graph) {
  std::vector<ir::OperatorIndex> found;
  for (const auto& [index, op] : graph.operators) {
    if (is_aten<aten::op::IndexPut>(op)) found.push_back(index);
  }
  return found;
}

base::Status run_empty_tensor_remover(ir::Graph& graph) {
  GraphTransformerRunner runner;
  runner.transformers.push_back(std::make_unique<EmptyTensorRemover>());
  // Operators that lose their last use through the transformer are dropped in the same run.
  runner.remove_unused = true;
  return runner.run(graph);
}

base::Status preprocess_dfg(ir::Graph& graph) {
  // Must come first: the later passes remove unused parts, and an unread in-place write would be
  // lost with them.
  keep_index_put_results(graph);
  NPU_TRY(unstride_graph(graph));
  NPU_TRY(custom_tensor_inference(graph));
  NPU_TRY(run_empty_tensor_remover(graph));
  NPU_TRY(rewrite_aten_ops(graph));
  return graph.verify();
}

}  // namespace npu::preprocess
