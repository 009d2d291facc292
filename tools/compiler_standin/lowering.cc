// Reading the model and writing it back at the requested level.
#include "tools/compiler_standin/lowering.h"

#include <span>

#include "base/checked.h"
#include "container/velmora_ir.h"

namespace npu::standin {
namespace {

Lowering refused(bridge_proto::CompileErrorKind kind, std::string why) {
  Lowering result;
  result.error = kind;
  result.why = std::move(why);
  return result;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Tensor indices as the protocol's 32-bit numbers; false when one does not fit.
bool narrow_indices(const std::vector<ir_common::TensorIndex>& indices, std::vector<std::uint32_t>& out) {
  out.clear();
  for (ir_common::TensorIndex index : indices) {
    auto value = base::try_narrow<std::uint32_t>(index.value);
    if (!value) return false;
    out.push_back(*value);
  }
  return true;
}

// The DFG's tensors, inputs and outputs, and one execution holding its operators in order.
container::Lir lir_of(const ir::Graph& graph) {
  container::LirExecution<ir::Operator> execution;
  for (const auto& [index, op] : graph.operators) execution.instructions.push_back(op);
  execution.outputs = graph.outputs;
  container::Lir lir;
  lir.tensors = graph.tensors;
  lir.inputs = graph.inputs;
  lir.outputs = graph.outputs;
  lir.executions.push_back(std::move(execution));
  return lir;
}

}  // namespace

void read_model_ends(std::string_view model, std::vector<std::uint32_t>& inputs,
                     std::vector<std::uint32_t>& outputs) {
  inputs.clear();
  outputs.clear();
  auto read = container::VelmoraIR::from_bytes(bytes_of(model));
  if (!read) return;
  const auto* graph = std::get_if<ir::Graph>(&read->value);
  if (graph == nullptr || !narrow_indices(graph->inputs, inputs) || !narrow_indices(graph->outputs, outputs)) {
    inputs.clear();
    outputs.clear();
  }
}

Lowering lower_model(std::string_view model, std::string_view target_ir) {
  if (model.empty()) return refused(bridge_proto::EMPTY_INPUT_FILE, "the model is empty");
  auto read = container::VelmoraIR::from_bytes(bytes_of(model));
  if (!read) return refused(bridge_proto::INVALID_FORMAT, "the model is no IR container: " + read.error().message());
  const auto* graph = std::get_if<ir::Graph>(&read->value);
  if (graph == nullptr) return refused(bridge_proto::INVALID_MODEL, "the model is not a DFG");
  Lowering result;
  if (!narrow_indices(graph->inputs, result.inputs) || !narrow_indices(graph->outputs, result.outputs)) {
    return refused(bridge_proto::INVALID_MODEL, "a tensor index of the model exceeds 32 bits");
  }
  if (target_ir == "dfg") {
    auto bytes = read->to_bytes();
    if (!bytes) return refused(bridge_proto::COMPILATION, "writing the DFG failed: " + bytes.error().message());
    result.output.assign(bytes->begin(), bytes->end());
    result.ok = true;
    return result;
  }
  if (target_ir == "lir") {
    auto bytes = container::VelmoraIR{lir_of(*graph)}.to_bytes();
    if (!bytes) return refused(bridge_proto::COMPILATION, "writing the LIR failed: " + bytes.error().message());
    result.output.assign(bytes->begin(), bytes->end());
    result.ok = true;
    return result;
  }
  if (target_ir == "edf") {
    return refused(bridge_proto::COMPILATION, "the container library cannot write the edf level yet");
  }
  return refused(bridge_proto::BAD_USER_COMMAND, "the target IR \"" + std::string(target_ir) + "\" is not lir, edf or dfg");
}

}  // namespace npu::standin
