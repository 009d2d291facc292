// Rewiring a graph: redirecting every use of a tensor to another, editing the outputs and
// hidden outputs, and appending a second graph. Each call goes through the insertion and
// propagation routines, so the relations and every operator's validity stay right; a tensor
// that loses its last use invalidates its producer, which an operator with several outputs
// survives while another of them is used.

#include <algorithm>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "ir/graph/operator_mut.h"

namespace npu::ir {

namespace {

std::vector<ir_common::TensorIndex>::iterator first_of(std::vector<ir_common::TensorIndex>& list,
                                                       ir_common::TensorIndex tensor) {
  return std::find(list.begin(), list.end(), tensor);
}

// The new index of a tensor of the appended graph; one it does not hold is a broken invariant.
ir_common::TensorIndex renumbered(
    const std::map<ir_common::TensorIndex, ir_common::TensorIndex>& renumbering,
    ir_common::TensorIndex tensor) {
  const auto it = renumbering.find(tensor);
  NPU_ASSERT(it != renumbering.end());
  return it->second;
}

}  // namespace

base::Status Graph::replace_all_uses(ir_common::TensorIndex a, ir_common::TensorIndex b) {
  if (a == b) return {};
  // One copy per reader, however many positions it reads `a` at.
  std::vector<OperatorIndex> readers;
  for (const OperatorIndex reader : consumers(a)) {
    if (std::find(readers.begin(), readers.end(), reader) == readers.end()) {
      readers.push_back(reader);
    }
  }
  for (const OperatorIndex reader : readers) {
    OperatorMut copy = NPU_TRY(copy_operator(reader));
    const std::vector<ir_common::TensorIndex> read = copy.deref().option.inputs();
    for (std::uint64_t position = 0; position < read.size(); ++position) {
      if (read[position] == a) NPU_TRY(copy.set_input(position, b));
    }
  }
  replace_output(a, b);
  replace_hidden_output(a, b);
  return {};
}

void Graph::replace_output(ir_common::TensorIndex a, ir_common::TensorIndex b) {
  const auto at = first_of(outputs, a);
  if (at == outputs.end()) return;
  *at = b;
  if (!is_output_or_hidden(a) && consumers(a).empty()) {
    if (const std::optional<OperatorIndex> writer = producer(a)) invalidate_from(*writer);
  }
  if (const std::optional<OperatorIndex> writer = producer(b)) validate_from(*writer);
}

void Graph::replace_hidden_output(ir_common::TensorIndex a, ir_common::TensorIndex b) {
  const auto at = first_of(hidden_outputs, a);
  if (at == hidden_outputs.end()) return;
  *at = b;
  if (!is_output_or_hidden(a) && consumers(a).empty()) {
    if (const std::optional<OperatorIndex> writer = producer(a)) invalidate_from(*writer);
  }
  if (const std::optional<OperatorIndex> writer = producer(b)) validate_from(*writer);
}

std::uint64_t Graph::add_hidden_output(ir_common::TensorIndex tensor) {
  const std::uint64_t position = hidden_outputs.size();
  hidden_outputs.push_back(tensor);
  if (const std::optional<OperatorIndex> writer = producer(tensor)) validate_from(*writer);
  return position;
}

void Graph::remove_hidden_output(ir_common::TensorIndex tensor) {
  const auto at = first_of(hidden_outputs, tensor);
  if (at == hidden_outputs.end()) return;
  hidden_outputs.erase(at);
  if (is_output_or_hidden(tensor) || !consumers(tensor).empty()) return;
  if (const std::optional<OperatorIndex> writer = producer(tensor)) invalidate_from(*writer);
}

AppendedGraph Graph::append_graph(Graph other) {
  AppendedGraph appended;
  for (auto& [index, tensor] : other.tensors.inner.map) {
    appended.tensors.emplace(index, add_tensor(std::move(tensor)));
  }
  // The lists come first, so the operators writing them are valid once registered.
  const auto append_list = [&](std::vector<ir_common::TensorIndex>& to,
                               const std::vector<ir_common::TensorIndex>& from) {
    for (const ir_common::TensorIndex tensor : from) {
      to.push_back(renumbered(appended.tensors, tensor));
    }
  };
  append_list(inputs, other.inputs);
  append_list(outputs, other.outputs);
  append_list(hidden_outputs, other.hidden_outputs);
  for (auto it = other.operators.operators.begin(); it != other.operators.operators.end(); ++it) {
    Operator op = std::move(it.value());
    for (ir_common::TensorIndex& operand : op.option.inputs_mut()) {
      operand = renumbered(appended.tensors, operand);
    }
    for (ir_common::TensorIndex& operand : op.option.outputs_mut()) {
      operand = renumbered(appended.tensors, operand);
    }
    const OperatorIndex added = operators.add_operator(std::move(op));
    register_operator(added);
    appended.operators.emplace(it->first, added);
  }
  return appended;
}

}  // namespace npu::ir
