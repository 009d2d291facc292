#pragma once
// GraphTransformerRunner: applies a list of transformers to the operators of a graph in
// checkpointed rounds until a round adds no operator. The first round visits the operators
// added since the newest checkpoint (all of them without one), each later round those the
// previous round added. A failing round is rolled back and its error returned unchanged, so the
// graph keeps the changes of the rounds before it. The round itself is the graph's
// (Graph::transform_round); the runner is what it applies to each operator.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ir/graph/graph.h"
#include "preprocess/transform/graph_transformer.h"
#include "utils/graph_logger.h"

namespace npu::preprocess {

class GraphTransformerRunner final : public ir::RoundRunner {
 public:
  // Tried on each operator in list order.
  std::vector<std::unique_ptr<GraphTransformer>> transformers;
  // Absent: nothing is logged.
  std::optional<utils::GraphLogger> logger;
  // Remove what the outputs no longer need once after the last round; the graph must then hold
  // no checkpoint.
  bool remove_unused = false;

  // Runs rounds until one adds no operator, then removes unused parts when asked. On failure the
  // graph holds the changes of the completed rounds.
  base::Status run(ir::Graph& graph) const;
  // Tries every transformer on the operator, stopping once it is no longer valid; an operator
  // that is not valid is passed over.
  base::Status apply(ir::Graph& graph, ir::OperatorIndex op) const override;
  // Appends the graph to the logger under the title, "DFG" when none is given.
  void log(const ir::Graph& graph, std::optional<std::string_view> title = std::nullopt) const;
};

}  // namespace npu::preprocess
