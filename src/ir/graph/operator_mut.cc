/*
 * Changes an operator in place and then brings the graph's producer and consumer relations into
 * line. set_kind and set_outputs hand the operands from before the change to
 * handle_operator_mutation, while set_input adjusts the consumer lists itself. Handles come from
 * operator_mut for an existing operator or from copy_operator for a newly added one.
 */
#include "ir/graph/operator_mut.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ir/graph/messages.h"

namespace npu::ir {

void OperatorMut::set_kind(OperatorKind kind) {
  Operator& op = graph_->operators.get_mut(index_);
  // Both lists are taken before the kind is replaced; afterwards the operator no longer tells
  // which tensors it used to name.
  const std::vector<ir_common::TensorIndex> previous_inputs = op.option.inputs();
  const std::vector<ir_common::TensorIndex> previous_outputs = op.option.outputs();
  op.option = std::move(kind);
  graph_->handle_operator_mutation(index_, previous_inputs, previous_outputs);
}

base::Status OperatorMut::set_input(std::uint64_t position, ir_common::TensorIndex tensor) {
  Operator& op = graph_->operators.get_mut(index_);
  // Reading the old operand first makes a bad position return here, before anything is written.
  const ir_common::TensorIndex old = NPU_TRY(op.option.input(position));
  NPU_TRY(op.option.set_input(position, tensor));
  if (graph_->is_needed(index_)) {
    const std::vector<OperatorIndex>& list = graph_->consumers(tensor);
    // An operator that reads the tensor at two positions is still listed once.
    if (std::find(list.begin(), list.end(), index_) == list.end()) {
      // Noted before the push_back, which may add to the very list that `list` refers to.
      const bool had_consumers = !list.empty();
      graph_->top_consumers(tensor).push_back(index_);
      if (!had_consumers) {
        // With its first consumer the tensor becomes needed, so validation starts from the
        // operator that writes it.
        if (const std::optional<OperatorIndex> writer = graph_->producer(tensor)) {
          graph_->validate_from(*writer);
        }
      }
    }
  }
  const std::vector<ir_common::TensorIndex> now = graph_->operator_at(index_).option.inputs();
  // With inputs (t1, t1), setting position 0 to t2 leaves t1 at position 1, so t1 keeps this
  // consumer.
  if (std::find(now.begin(), now.end(), old) == now.end()) graph_->remove_consumer(old, index_);
  return {};
}

base::Status OperatorMut::set_outputs(std::span<const ir_common::TensorIndex> tensors) {
  Operator& op = graph_->operators.get_mut(index_);
  const std::vector<ir_common::TensorIndex> previous_inputs = op.option.inputs();
  const std::vector<ir_common::TensorIndex> previous_outputs = op.option.outputs();
  // Compared before the loop, so a list of the wrong length replaces no output.
  if (tensors.size() != previous_outputs.size()) {
    return base::make_error(std::string(graph_messages::kOutputsLength));
  }
  for (std::size_t k = 0; k < tensors.size(); ++k) NPU_TRY(op.option.set_output(k, tensors[k]));
  graph_->handle_operator_mutation(index_, previous_inputs, previous_outputs);
  return {};
}

base::Result<OperatorMut> Graph::operator_mut(OperatorIndex index) {
  if (!operators.contains(index)) {
    return base::make_error(fmt::format(graph_messages::kNoOperator, index.value));
  }
  return OperatorMut(*this, index);
}

base::Result<OperatorMut> Graph::copy_operator(OperatorIndex index) {
  Operator copy = operator_at(index);
  const OperatorIndex added = NPU_TRY(add_operator(std::move(copy)));
  return OperatorMut(*this, added);
}

}  // namespace npu::ir
