#include "preprocess/transform/redundancy_remover.h"

#include "ir/graph/operator_mut.h"

namespace npu::preprocess {

void RedundancyRemover::fmt(base::DebugFormatter& f) const { f.write("RedundancyRemover"); }

base::Status RedundancyRemover::transform(ir::Graph& graph, ir::OperatorIndex op) const {
  // The predicate is asked first: it is cheaper than the producer lookup and most operators
  // fail it.
  const ir::Operator& current = graph.operator_at(op);
  if (!predicate_(current)) return {};
  const ir::Operator* producer = graph.producer_of_input(current, 0);
  if (producer == nullptr || !predicate_(*producer)) return {};
  const ir_common::TensorIndex source = NPU_TRY(producer->option.input(0));
  ir::OperatorMut copy = NPU_TRY(graph.copy_operator(op));
  return copy.set_input(0, source);
}

}  // namespace npu::preprocess
