#include "preprocess/unstride/embedding_bag_offsets.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "ir/graph/operator_mut.h"
#include "ir_common/tensor/shape_queries.h"
#include "preprocess/unstride/messages.h"

namespace npu::preprocess {

namespace {

constexpr std::size_t kOffset2bag = 1;

bool is_read(const ir::Graph& graph, ir_common::TensorIndex tensor) {
  const std::vector<ir_common::TensorIndex> outputs = graph.output_tensors();
  return !graph.consumers(tensor).empty() ||
         std::find(outputs.begin(), outputs.end(), tensor) != outputs.end();
}

// Whether the operator at `index` is an embedding bag whose offset2bag its operands no longer
// give; the sizes they give then.
base::Result<std::optional<std::vector<std::uint64_t>>> refitted_offsets(
    const ir::Graph& graph, ir::OperatorIndex index) {
  const auto* op = graph.operator_at(index).option.get_if<ir::kind::Aten>();
  if (op == nullptr || op->inner->get_if<aten::op::EmbeddingBag>() == nullptr ||
      op->outputs.size() <= kOffset2bag) {
    return std::optional<std::vector<std::uint64_t>>();
  }
  auto sizes = NPU_TRY(op->inner->infer_output_shapes(op->inputs, graph));
  const ir_common::TensorLike& recorded = *NPU_TRY(graph.try_get(op->outputs[kOffset2bag]));
  if (sizes.size() <= kOffset2bag || ir_common::sizes(recorded.shape) == sizes[kOffset2bag]) {
    return std::optional<std::vector<std::uint64_t>>();
  }
  return std::optional<std::vector<std::uint64_t>>(std::move(sizes[kOffset2bag]));
}

}  // namespace

base::Status refit_embedding_bag_offsets(ir::Graph& graph) {
  std::vector<ir::OperatorIndex> valid;
  for (const auto& [index, op] : graph.operators) {
    if (graph.is_valid_operator(index)) valid.push_back(index);
  }
  bool refitted = false;
  for (const ir::OperatorIndex index : valid) {
    const std::optional<std::vector<std::uint64_t>> sizes = NPU_TRY(refitted_offsets(graph, index));
    if (!sizes) continue;
    const ir::Operator& op = graph.operator_at(index);
    std::vector<ir_common::TensorIndex> outputs = op.option.outputs();
    if (is_read(graph, outputs[kOffset2bag])) {
      return base::make_error(
          fmt::format(fmt::runtime(unstride_messages::kOffset2bagRead), op.name));
    }
    ir_common::TensorLike empty = graph.get(outputs[kOffset2bag]);
    empty.shape = ir_common::UnlabeledShape{*sizes};
    empty.buffer.take();
    outputs[kOffset2bag] = graph.add_tensor(std::move(empty));
    NPU_TRY(NPU_TRY(graph.operator_mut(index)).set_outputs(outputs));
    refitted = true;
  }
  if (refitted) graph.remove_unused_tensors();
  return {};
}

}  // namespace npu::preprocess
