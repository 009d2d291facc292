#pragma once
// CompiledGraph: the value in which compile returns an IR, with the caller's tag. The IR never
// changes after creation. Graphs handed in with memory lent by PyTorch get owned copies first,
// so a later change of a parameter's storage cannot reach the returned graph.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "container/velmora_ir.h"
#include "ir/graph/graph.h"

namespace npu::driver {

class CompiledGraph {
 public:
  // A DFG result: every lent block of the graph's tensors copied once into owned memory
  // (tensors that shared a block share the copy).
  static CompiledGraph from_dfg(ir::Graph dfg, std::optional<std::string> tag);
  // An IR that owns its memory already (what the external compiler returned).
  static CompiledGraph from_ir(container::VelmoraIR ir, std::optional<std::string> tag) {
    return CompiledGraph(std::move(ir), std::move(tag));
  }
  // The value read from container bytes; unreadable bytes are the error "fail to deserialize: "
  // with the reader's message.
  static base::Result<CompiledGraph> deserialize(std::span<const std::uint8_t> bytes,
                                                 std::string tag);

  // Whether the IR is an EDF, and its tasks: every node, its Npu nodes, its Cpu nodes (each one
  // walk of the node list); none for any other level.
  bool is_edf() const;
  std::optional<std::uint64_t> task_num() const;
  std::optional<std::uint64_t> npu_task_num() const;
  std::optional<std::uint64_t> cpu_task_num() const;

  // The container, checked and ready to be written into the caller's memory (the tag is not
  // part of it), or "fail to serialize: " with the writer's message.
  base::Result<container::PreparedContainer> serialize() const;

  const container::VelmoraIR& ir() const { return ir_; }
  const std::optional<std::string>& tag() const { return tag_; }

 private:
  CompiledGraph(container::VelmoraIR ir, std::optional<std::string> tag)
      : ir_(std::move(ir)), tag_(std::move(tag)) {}

  container::VelmoraIR ir_;
  std::optional<std::string> tag_;
};

// Replaces every buffer over lent (foreign) memory by an owned copy, one copy per block.
void own_lent_memory(ir::Graph& graph);

}  // namespace npu::driver
