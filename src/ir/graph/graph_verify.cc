// The whole-graph check: tensors, lists, the reachable operators against the graph and the
// relations, the unreachable ones' invalidity, the graph's sources, and acyclicity, in that
// order; the first failure is the result. Every walk has a fixed order (index order, list
// order, the output walker's order or the group's insertion order), so the failure reported is
// the same on every run.

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/check.h"
#include "base/dense_index_map.h"
#include "base/debug.h"
#include "ir/graph/dependency_graph.h"
#include "ir/graph/messages.h"
#include "ir/graph/output_walker.h"
#include "ir/verify/verify_operator.h"

namespace npu::ir {

namespace {

namespace msg = graph_messages;

bool carries_data(const ir_common::TensorLike& tensor) { return tensor.buffer.size() != 0; }

bool names_operator(const std::vector<OperatorIndex>& list, OperatorIndex op) {
  return std::find(list.begin(), list.end(), op) != list.end();
}

// Tests 5.2 to 5.4: the relations of a reachable operator.
base::Status check_reachable_relations(const Graph& graph, OperatorIndex index,
                                       const Operator& op) {
  for (const ir_common::TensorIndex output : op.option.outputs()) {
    const std::optional<OperatorIndex> producer = graph.producer(output);
    if (producer != index) {
      NPU_BAIL(msg::kInvalidProducer, output.value, base::debug_string(producer));
    }
  }
  for (const ir_common::TensorIndex input : op.option.inputs()) {
    const std::vector<OperatorIndex>& consumers = graph.consumers(input);
    if (!names_operator(consumers, index)) {
      NPU_BAIL(msg::kInvalidConsumer, input.value, index.value, base::debug_string(consumers));
    }
  }
  if (!graph.is_valid_operator(index)) NPU_BAIL(msg::kShouldBeValid, index.value);
  return {};
}

// Tests 6.1 and 6.2: an unreachable operator is nobody's consumer and invalid.
base::Status check_unreachable(const Graph& graph, OperatorIndex index, const Operator& op) {
  for (const ir_common::TensorIndex input : op.option.inputs()) {
    const std::vector<OperatorIndex>& consumers = graph.consumers(input);
    if (names_operator(consumers, index)) {
      NPU_BAIL(msg::kInvalidConsumer, input.value, index.value, base::debug_string(consumers));
    }
  }
  if (graph.is_valid_operator(index)) NPU_BAIL(msg::kShouldBeInvalid, index.value);
  return {};
}

// Test 7: what a reachable operator reads from outside the graph, leaving out its scratchpads,
// is a graph input or carries data. A missing source is reported, not a stop: graphs read from
// bytes arrive here.
base::Status check_sources(const Graph& graph, const Operator& op,
                           const base::DenseIndexSet<ir_common::TensorIndex>& graph_inputs) {
  const std::vector<ir_common::TensorIndex> exempt = NPU_TRY(op.option.scratchpads());
  for (const ir_common::TensorIndex input : op.option.inputs()) {
    if (std::find(exempt.begin(), exempt.end(), input) != exempt.end()) continue;
    if (graph.producer(input)) continue;
    const ir_common::TensorLike* tensor = NPU_TRY(graph.try_get(input));
    if (!carries_data(*tensor) && !graph_inputs.contains(input)) {
      NPU_BAIL(msg::kBadSource, input.value);
    }
  }
  return {};
}

}  // namespace

base::Status Graph::verify() const {
  for (const auto& [index, tensor] : tensors.inner.map) {
    NPU_TRY(tensor.check_per_tensor_quantization().with_context(
        [&] { return fmt::format(msg::kTensorInvalid, index.value); }));
  }
  for (const ir_common::TensorIndex input : inputs) {
    if (!tensors.inner.map.contains(input)) NPU_BAIL(msg::kInputMissing, input.value);
  }
  for (const ir_common::TensorIndex output : outputs) {
    const auto* found = tensors.inner.map.find_value(output);
    if (found == nullptr) NPU_BAIL(msg::kOutputMissing, output.value);
    if (!producer(output) && !is_graph_input(output) && !carries_data(*found)) {
      NPU_BAIL(msg::kOutputUnfed, output.value);
    }
  }
  for (const ir_common::TensorIndex hidden : hidden_outputs) {
    if (!tensors.inner.map.contains(hidden)) NPU_BAIL(msg::kHiddenOutputMissing, hidden.value);
  }

  std::vector<OperatorIndex> reachable;
  OutputWalker walker = output_walker();
  while (const std::optional<OperatorIndex> op = walker.next()) reachable.push_back(*op);
  for (const OperatorIndex index : reachable) {
    const Operator& op = operator_at(index);
    NPU_TRY(wrap_verification_error(verify_operator_kind(*this, op), *this, op)
                .with_context([&] { return fmt::format(msg::kOperatorInvalid, op.name, index.value); }));
    NPU_TRY(check_reachable_relations(*this, index, op));
  }
  base::DenseIndexSet<OperatorIndex> reached(operators.size());
  for (const OperatorIndex index : reachable) reached.insert(index);
  for (const auto& [index, op] : operators) {
    if (!reached.contains(index)) NPU_TRY(check_unreachable(*this, index, op));
  }
  base::DenseIndexSet<ir_common::TensorIndex> graph_inputs;
  for (const ir_common::TensorIndex input : inputs) graph_inputs.insert(input);
  for (const OperatorIndex index : reachable) {
    NPU_TRY(check_sources(*this, operator_at(index), graph_inputs));
  }

  if (to_directed_graph().is_cyclic()) NPU_BAIL(msg::kCyclic);
  return {};
}

}  // namespace npu::ir
