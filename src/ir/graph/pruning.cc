// Pruning a graph: removing the operators its outputs and hidden outputs do not need, nested
// graphs first, then the tensors nothing names; and rebuilding the producer and consumer
// relations from the operators that remain. Tensors may not be removed under a checkpoint, so
// both removals stop on a checkpointed graph.

#include <algorithm>
#include <string>
#include <vector>

#include "base/dense_index_map.h"
#include "base/panic.h"
#include "base/prefetch.h"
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

bool holds_nested_graph(const OperatorKind& kind) {
  return kind.is<kind::SubGraph>() || kind.is<kind::Repeat>() ||
         kind.is<kind::RepeatedContraction>() || kind.is<kind::RepeatOverSplit>();
}

base::DenseIndexSet<ir_common::TensorIndex> tensor_index_set(
    const std::vector<ir_common::TensorIndex>& indices) {
  base::DenseIndexSet<ir_common::TensorIndex> set;
  for (const ir_common::TensorIndex index : indices) set.insert(index);
  return set;
}

void assert_not_checkpointed(const Graph& graph) {
  NPU_ASSERT_TEXT(!graph.checkpointed(), std::string(graph_messages::kNotCheckpointed));
}

// How many operators or tensors ahead the bulk walks below fetch what they will read.
constexpr std::uint64_t kFetchAhead = 8;

// The operators the outputs and hidden outputs need, and the tensors still named once the
// others are gone, in one walk that visits each operator once. The walk stops at tensors that
// carry data or are graph inputs: an operator whose output holds data is kept only when another
// path needs it. Writers are taken in a sweep from the highest operator index down, so a graph
// built in index order is read in one direction, the next operator fetched while this one is
// handled, rather than by chasing each producer in turn; a writer at or above the sweep (one
// rewired to read a later operator) is taken at once.
class NeededOperators {
 public:
  explicit NeededOperators(const Graph& graph)
      : graph_(graph),
        graph_inputs_(tensor_index_set(graph.inputs)),
        reached_(graph.operators.size()),
        named_(graph.tensors.size()),
        // Operators are numbered densely from 0; far indices a stored form may hold are taken at
        // once instead of stretching the sweep.
        position_(std::min<std::uint64_t>(graph.operators.next_operator_index,
                                          2 * graph.operators.size() + 1024)),
        pending_(static_cast<std::size_t>(position_)) {
    for (const ir_common::TensorIndex output : graph.output_tensors()) {
      named_.insert(output);
      need(output);
    }
    for (const ir_common::TensorIndex input : graph.inputs) named_.insert(input);
    take_found_above();
    bool took_last = false;
    while (position_ > 0) {
      --position_;
      // Along a run of needed operators the next ones are fetched while this one is taken.
      if (took_last && position_ >= kFetchAhead) {
        if (const Operator* ahead = graph.operators.find(OperatorIndex{position_ - kFetchAhead})) {
          base::prefetch_object(*ahead);
        }
      }
      took_last = pending_[static_cast<std::size_t>(position_)];
      if (took_last) take(OperatorIndex{position_});
      take_found_above();
    }
  }

  const base::DenseIndexSet<OperatorIndex>& reached() const { return reached_; }
  // The reached operators that hold a nested graph, by ascending index.
  std::vector<OperatorIndex> reached_nested() const {
    std::vector<OperatorIndex> sorted = reached_nested_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  const base::DenseIndexSet<ir_common::TensorIndex>& named() const { return named_; }

 private:
  void need(ir_common::TensorIndex tensor) {
    if (graph_.get(tensor).buffer.size() != 0 || graph_inputs_.contains(tensor)) return;
    const std::optional<OperatorIndex> writer = graph_.producer(tensor);
    if (!writer || reached_.contains(*writer)) return;
    if (writer->value < position_) {
      pending_[static_cast<std::size_t>(writer->value)] = true;
    } else {
      found_above_.push_back(*writer);
    }
  }
  void take(OperatorIndex index) {
    if (!reached_.insert(index)) return;
    const OperatorKind& kind = graph_.operator_at(index).option;
    if (holds_nested_graph(kind)) reached_nested_.push_back(index);
    operands_.clear();
    kind.append_inputs(operands_);
    for (const ir_common::TensorIndex input : operands_) {
      named_.insert(input);
      need(input);
    }
    operands_.clear();
    kind.append_outputs(operands_);
    for (const ir_common::TensorIndex output : operands_) named_.insert(output);
  }
  void take_found_above() {
    while (!found_above_.empty()) {
      const OperatorIndex index = found_above_.back();
      found_above_.pop_back();
      take(index);
    }
  }

  const Graph& graph_;
  const base::DenseIndexSet<ir_common::TensorIndex> graph_inputs_;
  base::DenseIndexSet<OperatorIndex> reached_;
  base::DenseIndexSet<ir_common::TensorIndex> named_;
  std::uint64_t position_;     // writers below it wait for the sweep
  std::vector<bool> pending_;  // by operator index below the sweep's start
  std::vector<OperatorIndex> found_above_;
  std::vector<OperatorIndex> reached_nested_;
  std::vector<ir_common::TensorIndex> operands_;
};

// Removes the tensors outside `named` with their relation entries; returns how many. Relations
// rebuilt from operators whose operands are all named hold none of them, and are left alone.
std::uint64_t remove_tensors_not_named(Graph& graph,
                                       const base::DenseIndexSet<ir_common::TensorIndex>& named,
                                       bool relations_hold_only_named) {
  auto& map = graph.tensors.inner.map;
  // The keys alone are walked: a kept tensor is not read. Destroying a tensor reads all of it, so
  // the one a few places ahead is fetched meanwhile.
  return map.erase_keys_if([&](ir_common::TensorIndex index) {
    if (named.contains(index)) return false;
    if (const ir_common::TensorLike* ahead = map.find_value({index.value + kFetchAhead})) {
      base::prefetch_object(*ahead);
    }
    if (!relations_hold_only_named) {
      graph.producer_map.erase(index);
      graph.consumer_map.erase(index);
    }
    return true;
  });
}

}  // namespace

std::vector<OperatorIndex> nested_graph_operators(const OperatorGroup& group) {
  std::vector<OperatorIndex> found;
  for (const auto& [index, op] : group) {
    if (holds_nested_graph(op.option)) found.push_back(index);
  }
  return found;
}

namespace {

void prune_nested_graphs(OperatorGroup& group, const std::vector<OperatorIndex>& holders) {
  for (const OperatorIndex index : holders) {
    pruned_nested_graph(group.get_mut(index).option)->remove_unused();
  }
}

}  // namespace

std::uint64_t Graph::remove_unused() {
  // Nested graphs are pruned first, also when this graph's own pruning then stops.
  if (checkpointed()) prune_nested_graphs(operators, nested_graph_operators(operators));
  assert_not_checkpointed(*this);

  // Which operators stay does not depend on what their nested graphs hold, so only the nested
  // graphs of the operators that stay are pruned: the others go whole. This graph changes only
  // after them, so a nested graph that stops leaves it as it was.
  NeededOperators needed(*this);
  prune_nested_graphs(operators, needed.reached_nested());
  const base::DenseIndexSet<OperatorIndex>& reached = needed.reached();
  // Every reached index is in the group: as many reached as held means nothing goes.
  const bool removes_operators = reached.size() != operators.size();
  if (removes_operators) {
    operators.retain(
        [&](OperatorIndex index, const Operator&) { return reached.contains(index); });
    rebuild_producer_map();
    rebuild_maps();
  }
  return remove_tensors_not_named(*this, needed.named(), removes_operators);
}

std::uint64_t Graph::remove_unused_tensors() {
  assert_not_checkpointed(*this);
  base::DenseIndexSet<ir_common::TensorIndex> named(tensors.size());
  for (const ir_common::TensorIndex output : output_tensors()) named.insert(output);
  for (const ir_common::TensorIndex input : inputs) named.insert(input);
  std::vector<ir_common::TensorIndex> operands;
  for (const auto& [index, op] : operators) {
    operands.clear();
    op.option.append_inputs(operands);
    op.option.append_outputs(operands);
    for (const ir_common::TensorIndex operand : operands) named.insert(operand);
  }
  return remove_tensors_not_named(*this, named, false);
}

void Graph::rebuild_producer_map() {
  std::vector<OperatorIndex> order;
  order.reserve(operators.size());
  for (const auto& [index, op] : operators) order.push_back(index);
  std::sort(order.begin(), order.end());
  producer_map.clear();
  std::vector<ir_common::TensorIndex> written;
  for (const OperatorIndex index : order) {
    written.clear();
    operator_at(index).option.append_outputs(written);
    for (const ir_common::TensorIndex output : written) producer_map[output] = index;
  }
}

void Graph::rebuild_maps() {
  ConsumerMap rebuilt;
  const base::DenseIndexSet<ir_common::TensorIndex> graph_inputs = tensor_index_set(inputs);
  base::DenseIndexSet<OperatorIndex> visited(operators.size());
  std::vector<ir_common::TensorIndex> stack = output_tensors();
  std::vector<ir_common::TensorIndex> read;
  while (!stack.empty()) {
    const ir_common::TensorIndex tensor = stack.back();
    stack.pop_back();
    const std::optional<OperatorIndex> writer = producer(tensor);
    if (!writer || !visited.insert(*writer)) continue;
    read.clear();
    operator_at(*writer).option.append_inputs(read);
    // Every position counts: an operator reading a tensor twice is listed twice.
    for (const ir_common::TensorIndex input : read) {
      if (!graph_inputs.contains(input)) stack.push_back(input);
      rebuilt[input].push_back(*writer);
    }
  }
  consumer_map = std::move(rebuilt);
}

}  // namespace npu::ir
