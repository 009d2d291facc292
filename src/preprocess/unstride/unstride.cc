#include "preprocess/unstride/unstride.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "aten/aten.h"
#include "ir/graph/operator_mut.h"
#include "ir_common/tensor/shape_queries.h"
#include "preprocess/transform/noop_remover.h"
#include "preprocess/transform/redundancy_remover.h"
#include "preprocess/transform/runner.h"
#include "preprocess/unstride/embedding_bag_offsets.h"
#include "preprocess/unstride/messages.h"
#include "preprocess/unstride/standard_tensor.h"

namespace npu::preprocess {

namespace {

using ir_common::TensorIndex;

// The graph's outputs and hidden outputs while the pass has set them aside.
struct SetAsideOutputs {
  std::vector<TensorIndex> outputs;
  std::vector<TensorIndex> hidden_outputs;
};

// Graph inputs, outputs and hidden outputs in their orders, then the tensors with data in index
// order; a tensor may be listed more than once.
std::vector<TensorIndex> unstride_boundary_list(const ir::Graph& graph,
                                                const SetAsideOutputs& aside) {
  std::vector<TensorIndex> boundary = graph.inputs;
  boundary.insert(boundary.end(), aside.outputs.begin(), aside.outputs.end());
  boundary.insert(boundary.end(), aside.hidden_outputs.begin(), aside.hidden_outputs.end());
  for (const auto& [index, tensor] : graph.tensors.inner.map) {
    if (tensor.buffer.checked_len() != 0) boundary.push_back(index);
  }
  return boundary;
}

base::Status unstride_boundary_tensors(ir::Graph& graph, const SetAsideOutputs& aside,
                                       ReplacementMap& replacements) {
  std::unordered_set<TensorIndex> output_set(aside.outputs.begin(), aside.outputs.end());
  output_set.insert(aside.hidden_outputs.begin(), aside.hidden_outputs.end());
  const std::unordered_set<TensorIndex> input_set(graph.inputs.begin(), graph.inputs.end());
  for (const TensorIndex tensor : unstride_boundary_list(graph, aside)) {
    const ir_common::TensorLike& boundary = *NPU_TRY(graph.try_get(tensor));
    const ir_common::TensorShape& shape = boundary.shape;
    if (shape.get_if<ir_common::StridedShape>() == nullptr) continue;
    if (ir_common::is_contiguous(shape)) {
      graph.get_mut(tensor).shape = ir_common::UnlabeledShape{ir_common::sizes(shape)};
      continue;
    }
    // A tensor that is both given to the graph (an input, or data) and an output is rebuilt as
    // an output; its chain still starts from it, since no operator writes it.
    const bool is_input = !output_set.contains(tensor);
    const bool given = input_set.contains(tensor) || boundary.buffer.checked_len() != 0;
    const std::optional<TensorIndex> replacement =
        NPU_TRY(!is_input && given ? get_standard_shape_of_pass_through_tensor(graph, tensor)
                                   : get_standard_shape_and_reverse_operators(graph, tensor, is_input));
    if (replacement) replacements[tensor] = *replacement;
  }
  return {};
}

TensorIndex replacement_or_self(const ReplacementMap& replacements, TensorIndex tensor) {
  const auto found = replacements.find(tensor);
  return found == replacements.end() ? tensor : found->second;
}

// A copy of the strided tensor with the plain shape of its sizes and no data.
TensorIndex add_plain_twin(ir::Graph& graph, const ir_common::TensorLike& strided) {
  ir_common::TensorLike twin = strided;
  twin.shape = ir_common::UnlabeledShape{ir_common::sizes(strided.shape)};
  twin.buffer.take();
  return graph.add_tensor(std::move(twin));
}

// Remaps the operator's operands, then turns an aten view into its copying twin.
base::Status unstride_operator(ir::Graph& graph, const ReplacementMap& replacements,
                               ir::OperatorIndex index) {
  std::vector<TensorIndex> inputs = graph.operator_at(index).option.inputs();
  std::vector<TensorIndex> outputs = graph.operator_at(index).option.outputs();
  for (TensorIndex& input : inputs) {
    input = NPU_TRY(unstride_operator_inputs(graph, replacements, input));
  }
  for (TensorIndex& output : outputs) {
    output = NPU_TRY(unstride_operator_outputs(graph, replacements, output));
  }
  ir::OperatorMut handle = NPU_TRY(graph.operator_mut(index));
  for (std::size_t i = 0; i < inputs.size(); ++i) NPU_TRY(handle.set_input(i, inputs[i]));
  NPU_TRY(handle.set_outputs(outputs));

  const auto* view = handle.deref().option.get_if<ir::kind::Aten>();
  if (view == nullptr) return {};
  std::optional<aten::Aten> twin = NPU_TRY(view->inner->to_copy_variant());
  if (!twin) return {};
  ir::kind::Aten copying{view->inputs, view->outputs, std::move(*twin)};
  handle.set_kind(std::move(copying));
  return {};
}

// Boundary tensors first, then the operators in their list's order.
base::Status unstride_tensors_and_operators(ir::Graph& graph, const SetAsideOutputs& aside,
                                            const std::vector<ir::OperatorIndex>& operators) {
  ReplacementMap replacements;
  NPU_TRY(unstride_boundary_tensors(graph, aside, replacements));
  for (const ir::OperatorIndex index : operators) {
    NPU_TRY(unstride_operator(graph, replacements, index));
  }
  return {};
}

// Rebuilding an output, or bridging an operator's output, displaces the operator as its writer
// until the operator is rewired; while the graph keeps validity current, that withdraws every
// operator upstream of it and then admits them again, so a chain costs quadratic time. With the
// outputs set aside nothing is needed and each change stays local; once they are back, on
// failure too, their writers are admitted again in one walk.
base::Status unstride_with_outputs_set_aside(ir::Graph& graph,
                                             const std::vector<ir::OperatorIndex>& operators) {
  SetAsideOutputs aside{std::exchange(graph.outputs, {}), std::exchange(graph.hidden_outputs, {})};
  graph.rebuild_maps();
  const base::Status status = unstride_tensors_and_operators(graph, aside, operators);
  graph.outputs = std::move(aside.outputs);
  graph.hidden_outputs = std::move(aside.hidden_outputs);
  for (const TensorIndex output : graph.output_tensors()) {
    if (const std::optional<ir::OperatorIndex> writer = graph.producer(output)) {
      graph.validate_from(*writer);
    }
  }
  return status;
}

bool is_reshape_operator(const ir::Operator& op) { return op.option.is<ir::kind::Reshape>(); }

}  // namespace

std::vector<ir::OperatorIndex> collect_unstride_operators(const ir::Graph& graph) {
  std::vector<ir::OperatorIndex> chosen;
  for (const auto& [index, op] : graph.operators) {
    const ir::OperatorKind& kind = op.option;
    if (kind.is<ir::kind::Aten>() || kind.is<ir::kind::Primitive>() ||
        kind.is<ir::kind::ModelRewriter>() || kind.is<ir::kind::ModelCompression>()) {
      chosen.push_back(index);
    }
  }
  return chosen;
}

base::Result<TensorIndex> unstride_operator_inputs(ir::Graph& graph,
                                                   const ReplacementMap& replacements,
                                                   TensorIndex input) {
  const ir_common::TensorLike* tensor = NPU_TRY(graph.try_get(input));
  if (tensor->shape.get_if<ir_common::StridedShape>() == nullptr) {
    return replacement_or_self(replacements, input);
  }
  const TensorIndex plain = add_plain_twin(graph, *tensor);
  NPU_TRY(graph.add_operator(ir::kind::Reshape{input, plain}));
  return plain;
}

base::Result<TensorIndex> unstride_operator_outputs(ir::Graph& graph,
                                                    const ReplacementMap& replacements,
                                                    TensorIndex output) {
  const ir_common::TensorLike* tensor = NPU_TRY(graph.try_get(output));
  if (tensor->shape.get_if<ir_common::StridedShape>() == nullptr) {
    if (tensor->shape.is_wrapped_scalar()) {
      return base::make_error(std::string(unstride_messages::kWrappedScalarOutput));
    }
    return replacement_or_self(replacements, output);
  }
  const TensorIndex plain = add_plain_twin(graph, *tensor);
  NPU_TRY(graph.add_operator(ir::kind::Reshape{plain, output}));
  return plain;
}

base::Status unstride_graph(ir::Graph& graph) {
  // Chosen before the graph changes: the operators added below are never remapped.
  const std::vector<ir::OperatorIndex> operators = collect_unstride_operators(graph);
  NPU_TRY(unstride_with_outputs_set_aside(graph, operators));

  GraphTransformerRunner cleanup;
  cleanup.transformers.push_back(std::make_unique<RedundancyRemover>(is_reshape_operator));
  cleanup.transformers.push_back(std::make_unique<NoopRemover>());
  cleanup.remove_unused = true;
  NPU_TRY(cleanup.run(graph));
  // On dense operands, with the reshape chains folded: an offset2bag's readers are then the
  // model's own.
  return refit_embedding_bag_offsets(graph);
}

}  // namespace npu::preprocess
