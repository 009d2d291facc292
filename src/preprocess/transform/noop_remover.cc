/*
 * Asks is_noop about one operator and, if it agrees, replaces the uses of its first output with
 * its input #0; any other operator leaves the graph unchanged.
 */
#include "preprocess/transform/noop_remover.h"

namespace npu::preprocess {

void NoopRemover::fmt(base::DebugFormatter& f) const { f.write("NoopRemover"); }

base::Status NoopRemover::transform(ir::Graph& graph, ir::OperatorIndex op) const {
  const ir::OperatorKind& kind = graph.operator_at(op).option;
  if (!NPU_TRY(kind.is_noop(graph))) return {};
  const ir_common::TensorIndex output = kind.first_output();
  const ir_common::TensorIndex input = NPU_TRY(kind.input(0));
  return graph.replace_all_uses(output, input);
}

}  // namespace npu::preprocess
