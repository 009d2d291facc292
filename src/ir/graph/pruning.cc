// Pruning a graph: removing the operators its outputs and hidden outputs do not need, nested
// graphs first, then the tensors nothing names; and rebuilding the producer and consumer
// relations from the operators that remain. Tensors may not be removed under a checkpoint, so
// both removals stop on a checkpointed graph.

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/panic.h"
#include "ir/graph/graph.h"
#include "ir/graph/messages.h"

namespace npu::ir {

namespace {

// The nested graph of a kind that holds one the pruning recurses into, or null.
Graph* pruned_nested_graph(OperatorKind& kind) {
  if (auto* k = kind.get_if<kind::SubGraph>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::Repeat>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::RepeatedContraction>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::RepeatOverSplit>()) return &k->inner.get();
  return nullptr;
}

void assert_not_checkpointed(const Graph& graph) {
  NPU_ASSERT_TEXT(!graph.checkpointed(), std::string(graph_messages::kNotCheckpointed));
}

}  // namespace

std::vector<OperatorIndex> nested_graph_operators(const OperatorGroup& group) {
  std::vector<OperatorIndex> found;
  for (const auto& [index, op] : group) {
    const OperatorKind& kind = group.get(index).option;
    if (kind.is<kind::SubGraph>() || kind.is<kind::Repeat>() ||
        kind.is<kind::RepeatedContraction>() || kind.is<kind::RepeatOverSplit>()) {
      found.push_back(index);
    }
  }
  return found;
}

std::uint64_t Graph::remove_unused() {
  for (const OperatorIndex index : nested_graph_operators(operators)) {
    pruned_nested_graph(operators.get_mut(index).option)->remove_unused();
  }
  assert_not_checkpointed(*this);

  // The walk stops at tensors that carry data or are graph inputs: an operator whose output
  // holds data is kept only when another path needs it.
  const std::unordered_set<ir_common::TensorIndex> graph_inputs(inputs.begin(), inputs.end());
  std::unordered_set<OperatorIndex> reached;
  reached.reserve(operators.size());
  const std::vector<ir_common::TensorIndex> start = output_tensors();
  std::deque<ir_common::TensorIndex> queue(start.begin(), start.end());
  while (!queue.empty()) {
    const ir_common::TensorIndex tensor = queue.front();
    queue.pop_front();
    if (get(tensor).buffer.size() != 0 || graph_inputs.contains(tensor)) continue;
    const std::optional<OperatorIndex> writer = producer(tensor);
    if (!writer || !reached.insert(*writer).second) continue;
    for (const ir_common::TensorIndex input : operator_at(*writer).option.inputs()) {
      queue.push_back(input);
    }
  }
  const std::size_t before = operators.size();
  operators.retain([&](OperatorIndex index, const Operator&) { return reached.contains(index); });
  if (operators.size() != before) {
    rebuild_producer_map();
    rebuild_maps();
  }
  return remove_unused_tensors();
}

std::uint64_t Graph::remove_unused_tensors() {
  assert_not_checkpointed(*this);
  // The named indices sorted, then one merge walk over the map in index order.
  std::vector<ir_common::TensorIndex> named = output_tensors();
  named.insert(named.end(), inputs.begin(), inputs.end());
  for (const auto& [index, op] : operators) {
    const std::vector<ir_common::TensorIndex> op_inputs = op.option.inputs();
    const std::vector<ir_common::TensorIndex> op_outputs = op.option.outputs();
    named.insert(named.end(), op_inputs.begin(), op_inputs.end());
    named.insert(named.end(), op_outputs.begin(), op_outputs.end());
  }
  std::sort(named.begin(), named.end());
  auto next_named = named.begin();
  std::uint64_t removed = 0;
  for (auto it = tensors.inner.map.begin(); it != tensors.inner.map.end();) {
    while (next_named != named.end() && *next_named < it->first) ++next_named;
    if (next_named != named.end() && *next_named == it->first) {
      ++it;
      continue;
    }
    producer_map.erase(it->first);
    consumer_map.erase(it->first);
    it = tensors.inner.map.erase(it);
    ++removed;
  }
  return removed;
}

void Graph::rebuild_producer_map() {
  std::vector<OperatorIndex> order;
  order.reserve(operators.size());
  for (const auto& [index, op] : operators) order.push_back(index);
  std::sort(order.begin(), order.end());
  producer_map.clear();
  for (const OperatorIndex index : order) {
    for (const ir_common::TensorIndex output : operator_at(index).option.outputs()) {
      producer_map[output] = index;
    }
  }
}

void Graph::rebuild_maps() {
  ConsumerMap rebuilt;
  const std::unordered_set<ir_common::TensorIndex> graph_inputs(inputs.begin(), inputs.end());
  std::unordered_set<OperatorIndex> visited;
  visited.reserve(operators.size());
  std::vector<ir_common::TensorIndex> stack = output_tensors();
  while (!stack.empty()) {
    const ir_common::TensorIndex tensor = stack.back();
    stack.pop_back();
    const std::optional<OperatorIndex> writer = producer(tensor);
    if (!writer || !visited.insert(*writer).second) continue;
    // Every position counts: an operator reading a tensor twice is listed twice.
    for (const ir_common::TensorIndex input : operator_at(*writer).option.inputs()) {
      if (!graph_inputs.contains(input)) stack.push_back(input);
      rebuilt[input].push_back(*writer);
    }
  }
  consumer_map = std::move(rebuilt);
}

}  // namespace npu::ir
