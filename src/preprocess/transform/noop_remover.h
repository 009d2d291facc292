#pragma once
// NoopRemover: routes the readers of an operator that passes its input #0 through unchanged
// (OperatorKind::is_noop) to that input. Every reader is replaced by a copy reading the input and
// the output's places among the graph outputs and hidden outputs go to the input; the no-op
// itself stays, unread, for the runner's final removal.

#include "preprocess/transform/graph_transformer.h"

namespace npu::preprocess {

class NoopRemover final : public GraphTransformer {
 public:
  void fmt(base::DebugFormatter& f) const override;
  base::Status transform(ir::Graph& graph, ir::OperatorIndex op) const override;
};

}  // namespace npu::preprocess
