// Adding tensors and operators to a graph, and the propagation that keeps the producer and
// consumer relations and every operator's validity right after each change.
//
// Validity follows need: an operator is needed when it is still the producer of an output that
// is used (a graph output, a hidden output or a tensor with consumers) and that is not a graph
// input. Invalidation spares an operator that is still needed, so an operator with several
// outputs stays valid while any of them is read. The work lists are explicit stacks.

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/panic.h"
#include "ir/graph/messages.h"
#include "ir/graph/operator_mut.h"
#include "ir/verify/verify_operator.h"

namespace npu::ir {

namespace {

bool lists_operator(const std::vector<OperatorIndex>& list, OperatorIndex op) {
  return std::find(list.begin(), list.end(), op) != list.end();
}

// Removes the first occurrence by moving the last element into its place.
void remove_first_occurrence(std::vector<OperatorIndex>& list, OperatorIndex op) {
  const auto it = std::find(list.begin(), list.end(), op);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

bool lists_tensor(const std::vector<ir_common::TensorIndex>& list,
                  ir_common::TensorIndex tensor) {
  return std::find(list.begin(), list.end(), tensor) != list.end();
}

}  // namespace

bool Graph::is_graph_input(ir_common::TensorIndex tensor) const {
  return lists_tensor(inputs, tensor);
}

bool Graph::is_output_or_hidden(ir_common::TensorIndex tensor) const {
  return lists_tensor(outputs, tensor) || lists_tensor(hidden_outputs, tensor);
}

bool Graph::is_needed(OperatorIndex index) const {
  for (const ir_common::TensorIndex output : operator_at(index).option.outputs()) {
    if (producer(output) != index || is_graph_input(output)) continue;
    if (is_output_or_hidden(output) || !consumers(output).empty()) return true;
  }
  return false;
}

std::vector<OperatorIndex>& Graph::top_consumers(ir_common::TensorIndex tensor) {
  // find_value, not find: an iterator to an entry the slots grew past would walk the empty slots
  // after it.
  if (auto* found = consumer_map.find_value(tensor)) return *found;
  return consumer_map.emplace(tensor, consumers(tensor)).first->second;
}

ir_common::TensorIndex Graph::add_tensor(ir_common::TensorLike tensor) {
  return tensors.push(std::move(tensor));
}

base::Result<ir_common::TensorIndex> Graph::try_add_tensor(ir_common::TensorLike tensor) {
  return add_tensor(std::move(tensor));
}

base::Result<OperatorIndex> Graph::add_operator(Operator op) {
  NPU_TRY(wrap_verification_error(verify_operator_kind(tensors, op), tensors, op));
  const OperatorIndex index = operators.add_operator(std::move(op));
  register_operator(index);
  return index;
}

base::Result<OperatorIndex> Graph::add_operator(OperatorKind kind) {
  return add_operator(Operator{std::string(), std::move(kind)});
}

base::Result<OperatorIndex> Graph::add_connector(ir_common::TensorIndex input,
                                                 ir_common::TensorIndex output) {
  return add_operator(
      Operator{std::string(graph_messages::kConnectorName), kind::Noop{input, output}});
}

void Graph::register_operator(OperatorIndex index) {
  const std::vector<ir_common::TensorIndex> written = operator_at(index).option.outputs();
  std::vector<std::optional<OperatorIndex>> former;
  former.reserve(written.size());
  for (const ir_common::TensorIndex output : written) {
    former.push_back(producer(output));
    producer_map[output] = index;
  }
  validate_from(index);
  for (const std::optional<OperatorIndex>& previous : former) {
    if (!previous) continue;
    if (*previous == index) base::panic(std::string(graph_messages::kRegisteredTwice));
    invalidate_from(*previous);
  }
}

void Graph::validate_from(OperatorIndex index) {
  std::vector<OperatorIndex> work{index};
  while (!work.empty()) {
    const OperatorIndex current = work.back();
    work.pop_back();
    if (!is_needed(current)) continue;
    for (const ir_common::TensorIndex input : operator_at(current).option.inputs()) {
      const std::vector<OperatorIndex>& list = consumers(input);
      if (lists_operator(list, current)) continue;
      if (list.empty()) {
        if (const std::optional<OperatorIndex> writer = producer(input)) work.push_back(*writer);
      }
      top_consumers(input).push_back(current);
    }
  }
}

void Graph::invalidate_from(OperatorIndex index) {
  std::vector<OperatorIndex> work{index};
  while (!work.empty()) {
    const OperatorIndex current = work.back();
    work.pop_back();
    if (is_needed(current)) continue;
    for (const ir_common::TensorIndex input : operator_at(current).option.inputs()) {
      const std::vector<OperatorIndex>& list = consumers(input);
      if (!lists_operator(list, current)) continue;
      const bool was_last = list.size() == 1;
      remove_first_occurrence(top_consumers(input), current);
      if (was_last && !is_output_or_hidden(input)) {
        if (const std::optional<OperatorIndex> writer = producer(input)) work.push_back(*writer);
      }
    }
  }
}

void Graph::remove_consumer(ir_common::TensorIndex tensor, OperatorIndex index) {
  if (!lists_operator(consumers(tensor), index)) return;
  std::vector<OperatorIndex>& list = top_consumers(tensor);
  // Every occurrence: a rebuilt relation lists an operator once per position it reads.
  std::erase(list, index);
  if (list.empty() && !is_output_or_hidden(tensor)) {
    if (const std::optional<OperatorIndex> writer = producer(tensor)) invalidate_from(*writer);
  }
}

void Graph::handle_operator_mutation(OperatorIndex index,
                                     const std::vector<ir_common::TensorIndex>& previous_inputs) {
  handle_operator_mutation(index, previous_inputs, {});
}

void Graph::handle_operator_mutation(OperatorIndex index,
                                     const std::vector<ir_common::TensorIndex>& previous_inputs,
                                     const std::vector<ir_common::TensorIndex>& previous_outputs) {
  const Operator& op = operator_at(index);
  const std::vector<ir_common::TensorIndex> written = op.option.outputs();
  std::vector<OperatorIndex> displaced;
  for (const ir_common::TensorIndex output : written) {
    const std::optional<OperatorIndex> previous = producer(output);
    if (previous && *previous != index) displaced.push_back(*previous);
    producer_map[output] = index;
  }
  // A tensor the operator no longer writes stops naming it as producer. An entry that a
  // checkpoint layer also holds cannot be hidden without a rollback mark, so it stays.
  for (const ir_common::TensorIndex output : previous_outputs) {
    if (lists_tensor(written, output)) continue;
    const OperatorIndex* producer = producer_map.find_value(output);
    if (producer == nullptr || *producer != index) continue;
    const bool in_checkpoint = std::any_of(
        checkpoints.begin(), checkpoints.end(),
        [&](const Checkpoint& layer) { return layer.producer_map.contains(output); });
    if (!in_checkpoint) producer_map.erase(output);
  }
  validate_from(index);
  std::vector<ir_common::TensorIndex> now = op.option.inputs();
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  for (const ir_common::TensorIndex input : previous_inputs) {
    if (!std::binary_search(now.begin(), now.end(), input)) remove_consumer(input, index);
  }
  // The outputs it lost may have been the only ones it was needed for.
  invalidate_from(index);
  for (const OperatorIndex previous : displaced) invalidate_from(previous);
}

}  // namespace npu::ir
