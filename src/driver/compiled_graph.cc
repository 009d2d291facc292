/*
 * Wraps an IR value with its tag, counts EDF tasks, and converts to and from container bytes,
 * adding its own context to container errors. A DFG passed to from_dfg goes through
 * own_lent_memory before it is wrapped; from_ir and deserialize do not take that step.
 */
#include "driver/compiled_graph.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "driver/messages.h"

namespace npu::driver {

void own_lent_memory(ir::Graph& graph) {
  std::map<const ir_common::BufferStorage*, ir_common::Buffer> copies;
  for (auto& [index, tensor] : graph.tensors.inner.map) {
    const ir_common::BufferStorage* block = &tensor.buffer.storage();
    if (!block->is_foreign()) continue;
    auto found = copies.find(block);
    if (found == copies.end()) {
      // This handle refers to the same lent block until make_mut gives it memory of its own.
      ir_common::Buffer owned = tensor.buffer;
      owned.make_mut();
      found = copies.emplace(block, std::move(owned)).first;
    }
    // The shared copy carries the size of the tensor that made it, so each tensor's own size is
    // read before the assignment and put back after. If the first tensor on a block has size 64
    // and the second 16, the second takes the same copy and keeps 16.
    const std::size_t size = tensor.buffer.size();
    tensor.buffer = found->second;
    tensor.buffer.set_size(size);
  }
}

CompiledGraph CompiledGraph::from_dfg(ir::Graph dfg, std::optional<std::string> tag) {
  own_lent_memory(dfg);
  return CompiledGraph(container::VelmoraIR{std::move(dfg)}, std::move(tag));
}

namespace {

// The nodes of an EDF value for which `counts` holds; none for another level.
template <class Pred>
std::optional<std::uint64_t> count_edf_nodes(const container::VelmoraIR& ir, Pred counts) {
  const auto* edf = std::get_if<container::EdfGraph>(&ir.value);
  // An empty optional means the value is no EDF; an EDF without nodes gives 0.
  if (edf == nullptr) return std::nullopt;
  return static_cast<std::uint64_t>(std::count_if(edf->nodes.begin(), edf->nodes.end(), counts));
}

}  // namespace

bool CompiledGraph::is_edf() const { return std::holds_alternative<container::EdfGraph>(ir_.value); }

std::optional<std::uint64_t> CompiledGraph::task_num() const {
  return count_edf_nodes(ir_, [](const container::EdfNode&) { return true; });
}

std::optional<std::uint64_t> CompiledGraph::npu_task_num() const {
  return count_edf_nodes(ir_, [](const container::EdfNode& node) { return node.kind.is_npu(); });
}

std::optional<std::uint64_t> CompiledGraph::cpu_task_num() const {
  return count_edf_nodes(ir_, [](const container::EdfNode& node) { return node.kind.is_cpu(); });
}

base::Result<CompiledGraph> CompiledGraph::deserialize(std::span<const std::uint8_t> bytes,
                                                       std::string tag) {
  auto ir = container::VelmoraIR::from_bytes(bytes);
  if (ir.is_error()) return base::make_error(fmt::format(messages::kDeserialize, ir.error().message()));
  return CompiledGraph(std::move(ir).value(), std::move(tag));
}

base::Result<container::PreparedContainer> CompiledGraph::serialize() const {
  // ir_ is const here, so the overload that works on a copy is chosen and the graph can be
  // serialized again.
  auto prepared = ir_.prepare_container();
  if (prepared.is_error()) {
    return base::make_error(fmt::format(messages::kSerialize, prepared.error().message()));
  }
  return prepared;
}

}  // namespace npu::driver
