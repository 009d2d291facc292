#include "preprocess/transform/runner.h"

#include "ir/graph/graph_logging.h"

namespace npu::preprocess {

namespace {

constexpr std::string_view kRemoveUnusedTitle = "remove_unused";

}  // namespace

base::Status GraphTransformerRunner::run(ir::Graph& graph) const {
  std::vector<ir::OperatorIndex> work = ir::operators_since_checkpoint(graph);
  log(graph);
  while (!work.empty()) NPU_TRY(graph.transform_round(*this, work));
  if (remove_unused) {
    graph.remove_unused();
    log(graph, kRemoveUnusedTitle);
  }
  return {};
}

base::Status GraphTransformerRunner::apply(ir::Graph& graph, ir::OperatorIndex op) const {
  if (!graph.is_valid_operator(op)) return {};
  for (std::size_t k = 0; k < transformers.size(); ++k) {
    const std::size_t before = graph.operators.size();
    NPU_TRY(transformers[k]->transform(graph, op));
    if (graph.operators.size() != before) log(graph, transformers[k]->name());
    // Validity only decides whether the next transformer runs: after the last it is not asked.
    const bool last = k + 1 == transformers.size();
    if (!last && !graph.is_valid_operator(op)) return {};
  }
  return {};
}

void GraphTransformerRunner::log(const ir::Graph& graph,
                                 std::optional<std::string_view> title) const {
  if (!logger) return;
  if (title) {
    ir::log_graph_with_title(*logger, graph, *title);
  } else {
    ir::log_graph(*logger, graph);
  }
}

}  // namespace npu::preprocess
