// Checkpoints of a graph: taking one moves the relations aside as a layer, a rollback drops
// what lies above the saved counts and puts the layer back, a commit merges the top layer into
// it. A transformation round is one checkpoint, committed or rolled back.

#include <utility>

#include "base/panic.h"
#include "ir/graph/graph.h"

namespace npu::ir {

void Graph::checkpoint() {
  Checkpoint saved;
  saved.num_tensors = tensors.size();
  saved.next_operator_index = operators.next_operator_index;
  saved.inputs = inputs;
  saved.outputs = outputs;
  saved.hidden_outputs = hidden_outputs;
  saved.producer_map = std::exchange(producer_map, {});
  saved.consumer_map = std::exchange(consumer_map, {});
  checkpoints.push_back(std::move(saved));
}

void Graph::rollback() {
  NPU_ASSERT(!checkpoints.empty());
  Checkpoint saved = std::move(checkpoints.back());
  checkpoints.pop_back();
  // New tensors take indices above all others and none is removed under a checkpoint, so the
  // tensors past the saved count are exactly those added since.
  tensors.truncate(saved.num_tensors);
  operators.rollback_to(saved.next_operator_index);
  inputs = std::move(saved.inputs);
  outputs = std::move(saved.outputs);
  hidden_outputs = std::move(saved.hidden_outputs);
  producer_map = std::move(saved.producer_map);
  consumer_map = std::move(saved.consumer_map);
}

void Graph::commit() {
  NPU_ASSERT(!checkpoints.empty());
  Checkpoint saved = std::move(checkpoints.back());
  checkpoints.pop_back();
  // Entries of the top layer win, an emptied consumer list included.
  for (auto& [tensor, op] : producer_map) saved.producer_map[tensor] = op;
  for (auto& [tensor, list] : consumer_map) saved.consumer_map[tensor] = std::move(list);
  producer_map = std::move(saved.producer_map);
  consumer_map = std::move(saved.consumer_map);
}

base::Status Graph::transform_round(const RoundRunner& runner, std::vector<OperatorIndex>& work) {
  checkpoint();
  const std::vector<OperatorIndex> round = std::exchange(work, {});
  for (const OperatorIndex op : round) {
    base::Status applied = runner.apply(*this, op);
    if (!applied) {
      rollback();
      return applied;
    }
  }
  work = operators_since_checkpoint(*this);
  commit();
  return {};
}

std::vector<OperatorIndex> operators_since_checkpoint(const Graph& graph) {
  const std::uint64_t first =
      graph.checkpoints.empty() ? 0 : graph.checkpoints.back().next_operator_index;
  std::vector<OperatorIndex> added;
  for (const auto& [index, op] : graph.operators) {
    if (index.value >= first) added.push_back(index);
  }
  return added;
}

}  // namespace npu::ir
