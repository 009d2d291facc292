// Reading the model and writing it back at the requested level.
#include "tools/compiler_standin/lowering.h"

#include <span>

#include "base/checked.h"
#include "container/edf/edf_sample.h"
#include "container/velmora_ir.h"

namespace npu::standin {
namespace {

// Leaves `ok` false and the output and indices empty, so a refusal carries nothing of a partly
// built result.
Lowering refused(bridge_proto::CompileErrorKind kind, std::string why) {
  Lowering result;
  result.error = kind;
  result.why = std::move(why);
  return result;
}

// A view only: the bytes belong to the caller and must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Tensor indices as the protocol's 32-bit numbers; false when one does not fit.
bool narrow_indices(const std::vector<ir_common::TensorIndex>& indices, std::vector<std::uint32_t>& out) {
  out.clear();
  for (ir_common::TensorIndex index : indices) {
    auto value = base::try_narrow<std::uint32_t>(index.value);
    // On failure `out` still holds the indices before the bad one, so callers must clear or drop
    // it. 4294967295 is the largest index that passes.
    if (!value) return false;
    out.push_back(*value);
  }
  return true;
}

// The DFG's tensors, inputs and outputs, and one execution holding its operators in order.
container::Lir lir_of(const ir::Graph& graph) {
  container::LirExecution<ir::Operator> execution;
  // Only the operators are kept; their own indices are dropped, so the map's iteration order
  // becomes the instruction order.
  for (const auto& [index, op] : graph.operators) execution.instructions.push_back(op);
  execution.outputs = graph.outputs;
  container::Lir lir;
  lir.tensors = graph.tensors;
  lir.inputs = graph.inputs;
  lir.outputs = graph.outputs;
  lir.executions.push_back(std::move(execution));
  return lir;
}

// The tensors the EDF's indices name, without their data: the program keeps the data.
ir_common::TensorLikeMap placeholders_of(const container::Lir& program) {
  ir_common::TensorLikeMap placeholders;
  auto copy_one = [&](ir_common::TensorIndex index) {
    auto found = program.tensors.inner.map.find(index);
    // An index that names no tensor is skipped without an error, so the result can hold fewer
    // entries than there are inputs and outputs.
    if (found == program.tensors.inner.map.end()) return;
    // Works on a copy, so emptying the buffer leaves the program's own tensor as it was. A tensor
    // that is both input and output is simply written twice with the same content.
    ir_common::TensorLike tensor = found->second;
    tensor.buffer = ir_common::Buffer();
    placeholders.inner.map.insert_or_assign(index, std::move(tensor));
  };
  for (ir_common::TensorIndex index : program.inputs) copy_one(index);
  for (ir_common::TensorIndex index : program.outputs) copy_one(index);
  return placeholders;
}

// One Cpu node holding the program, reading its inputs and writing its outputs.
container::EdfGraph edf_of(container::Lir program) {
  container::EdfGraph edf;
  edf.inputs = program.inputs;
  edf.outputs = program.outputs;
  edf.placeholders = placeholders_of(program);
  container::EdfNode node;
  node.inputs = program.inputs;
  node.outputs = program.outputs;
  // The program is moved away here, so everything taken from it, the placeholders included, has to
  // be read above.
  node.kind = container::EdfNodeKind{container::edf_node_kind::Cpu{std::move(program)}};
  edf.nodes.push_back(std::move(node));
  return edf;
}

// The container's bytes as the answer's output.
Lowering written(Lowering result, const container::VelmoraIR& ir, std::string_view level) {
  auto bytes = ir.to_bytes();
  if (!bytes) {
    return refused(bridge_proto::COMPILATION,
                   "writing the " + std::string(level) + " failed: " + bytes.error().message());
  }
  result.output.assign(bytes->begin(), bytes->end());
  result.ok = true;
  return result;
}

}  // namespace

void read_model_ends(std::string_view model, std::vector<std::uint32_t>& inputs,
                     std::vector<std::uint32_t>& outputs) {
  inputs.clear();
  outputs.clear();
  auto read = container::VelmoraIR::from_bytes(bytes_of(model));
  if (!read) return;
  const auto* graph = std::get_if<ir::Graph>(&read->value);
  // The second list may fail after the first was filled, so both are cleared: callers get both
  // lists complete or both empty. Failure isn't reported, because an echo or a reply file is sent
  // even for a model that can't be read.
  if (graph == nullptr || !narrow_indices(graph->inputs, inputs) || !narrow_indices(graph->outputs, outputs)) {
    inputs.clear();
    outputs.clear();
  }
}

// The checks run in a fixed order that decides which error is reported: empty model, unreadable
// container, wrong kind of model, oversized index, and last an unknown target. An LIR model with
// an unknown target is thus answered INVALID_MODEL, not BAD_USER_COMMAND.
Lowering lower_model(std::string_view model, std::string_view target_ir,
                     const std::optional<EdfNodeCounts>& edf_nodes) {
  if (model.empty()) return refused(bridge_proto::EMPTY_INPUT_FILE, "the model is empty");
  auto read = container::VelmoraIR::from_bytes(bytes_of(model));
  if (!read) return refused(bridge_proto::INVALID_FORMAT, "the model is no IR container: " + read.error().message());
  const bool to_edf = target_ir == "edf";
  const auto* graph = std::get_if<ir::Graph>(&read->value);
  // Stays null for every target but "edf". Past the next check a non-edf target therefore has a
  // graph, which the "lir" branch relies on when it dereferences it.
  const auto* program = to_edf ? std::get_if<container::Lir>(&read->value) : nullptr;
  if (graph == nullptr && program == nullptr) {
    return refused(bridge_proto::INVALID_MODEL, to_edf ? "the model is neither a DFG nor an LIR" : "the model is not a DFG");
  }
  Lowering result;
  const auto& inputs = graph != nullptr ? graph->inputs : program->inputs;
  const auto& outputs = graph != nullptr ? graph->outputs : program->outputs;
  if (!narrow_indices(inputs, result.inputs) || !narrow_indices(outputs, result.outputs)) {
    return refused(bridge_proto::INVALID_MODEL, "a tensor index of the model exceeds 32 bits");
  }
  // Encodes the container that was read rather than returning the request's bytes.
  if (target_ir == "dfg") return written(std::move(result), *read, "DFG");
  if (target_ir == "lir") return written(std::move(result), container::VelmoraIR{lir_of(*graph)}, "LIR");
  if (!to_edf) {
    return refused(bridge_proto::BAD_USER_COMMAND, "the target IR \"" + std::string(target_ir) + "\" is not lir, edf or dfg");
  }
  // Only an "edf" target gets this far. The sample replaces the output alone: the model must still
  // have passed the checks above, and the answer's indices remain the model's, not the sample's.
  if (edf_nodes) {
    return written(std::move(result), container::VelmoraIR{container::sample_edf(edf_nodes->npu, edf_nodes->cpu)}, "EDF");
  }
  // Both pointers look into `read`, which is const through them, so the program is built or copied
  // here before edf_of takes it over.
  container::Lir lir = graph != nullptr ? lir_of(*graph) : *program;
  return written(std::move(result), container::VelmoraIR{edf_of(std::move(lir))}, "EDF");
}

}  // namespace npu::standin
