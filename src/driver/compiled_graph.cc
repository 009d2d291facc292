#include "driver/compiled_graph.h"

#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>

#include "driver/messages.h"

namespace npu::driver {

void own_lent_memory(ir::Graph& graph) {
  std::map<const ir_common::BufferStorage*, ir_common::Buffer> copies;
  for (auto& [index, tensor] : graph.tensors.inner.map) {
    const ir_common::BufferStorage* block = &tensor.buffer.storage();
    if (!block->is_foreign()) continue;
    auto found = copies.find(block);
    if (found == copies.end()) {
      ir_common::Buffer owned = tensor.buffer;
      owned.make_mut();
      found = copies.emplace(block, std::move(owned)).first;
    }
    const std::size_t size = tensor.buffer.size();
    tensor.buffer = found->second;
    tensor.buffer.set_size(size);
  }
}

CompiledGraph CompiledGraph::from_dfg(ir::Graph dfg, std::optional<std::string> tag) {
  own_lent_memory(dfg);
  return CompiledGraph(container::VelmoraIR{std::move(dfg)}, std::move(tag));
}

base::Result<CompiledGraph> CompiledGraph::deserialize(std::span<const std::uint8_t> bytes,
                                                       std::string tag) {
  auto ir = container::VelmoraIR::from_bytes(bytes);
  if (ir.is_error()) return base::make_error(fmt::format(messages::kDeserialize, ir.error().message()));
  return CompiledGraph(std::move(ir).value(), std::move(tag));
}

base::Result<std::vector<std::uint8_t>> CompiledGraph::serialize() const {
  auto bytes = ir_.to_bytes();
  if (bytes.is_error()) return base::make_error(fmt::format(messages::kSerialize, bytes.error().message()));
  return bytes;
}

}  // namespace npu::driver
