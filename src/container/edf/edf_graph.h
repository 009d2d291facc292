#pragma once
// EdfGraph: the payload of the Edf level, the compiled model as the external compiler returns
// it. Each node is either work for the NPU, carried as compiled binaries with their memory
// blocks, or work left to the host, carried as a Lir-level program. The system never builds one
// on the compile road: it reads it from the compiler's container, counts its tasks and writes it
// back.
//
// JSON: {"nodes":[...],"inputs":[...],"outputs":[...],"placeholders":{"inner":{...}}}; a node is
// {"kind":...,"inputs":[...],"outputs":[...]} with the kind {"Npu":{...}} or {"Cpu":<program>}.
// Absent blocks are written as null and null reads as absent; every key is required. A kind
// object holding both names reads as Npu.
//
// Tensor data: only the programs of Cpu nodes have theirs moved into the container's table, one
// child per Cpu node keyed by the node's position. Npu blocks and the placeholders keep their
// bytes in the JSON text. Copies share tensor data and binary bytes.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "container/dfg_payloads.h"
#include "container/lir/binary.h"
#include "container/lir/lir_program.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/nested_buffer_map.h"
#include "ir_common/types/tensor_index.h"

namespace npu::container {

namespace edf_node_kind {

// Compiled NPU work. `inputs` and `outputs` say where each tensor lies in `io_blocks`.
struct Npu {
  std::vector<LirBinary> binaries;
  std::vector<BinaryBlock> io_blocks;
  std::vector<TensorBlockLocation> inputs;
  std::vector<TensorBlockLocation> outputs;
  std::optional<BinaryBlock> weight_block = std::nullopt;
  std::optional<BinaryBlock> sram_heap_block = std::nullopt;
  std::optional<BinaryBlock> dram_stack_block = std::nullopt;

  bool operator==(const Npu&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Npu>("Npu", field("binaries", &Npu::binaries),
                       field("io_blocks", &Npu::io_blocks), field("inputs", &Npu::inputs),
                       field("outputs", &Npu::outputs), field("weight_block", &Npu::weight_block),
                       field("sram_heap_block", &Npu::sram_heap_block),
                       field("dram_stack_block", &Npu::dram_stack_block));
  }
};

// Work left to the host: a Lir-level program.
struct Cpu {
  Lir program;

  bool operator==(const Cpu&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Cpu>("Cpu", field("0", &Cpu::program));
  }
};

}  // namespace edf_node_kind

struct EdfNodeKind {
  std::variant<edf_node_kind::Npu, edf_node_kind::Cpu> value;

  bool is_npu() const { return std::holds_alternative<edf_node_kind::Npu>(value); }
  bool is_cpu() const { return std::holds_alternative<edf_node_kind::Cpu>(value); }

  bool operator==(const EdfNodeKind&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<EdfNodeKind>(field("value", &EdfNodeKind::value));
  }
};

struct EdfNode {
  EdfNodeKind kind;
  std::vector<ir_common::TensorIndex> inputs;
  std::vector<ir_common::TensorIndex> outputs;

  bool operator==(const EdfNode&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<EdfNode>("EdfNode", field("kind", &EdfNode::kind),
                           field("inputs", &EdfNode::inputs), field("outputs", &EdfNode::outputs));
  }
};

struct EdfGraph {
  // A node's position is its node index.
  std::vector<EdfNode> nodes;
  std::vector<ir_common::TensorIndex> inputs;
  std::vector<ir_common::TensorIndex> outputs;
  // The tensors the indices above and the nodes' indices name.
  ir_common::TensorLikeMap placeholders;

  // Moves the data of every Cpu node's program out (take_from_program), each under its node's
  // position; the result's own buffers are always empty.
  ir_common::NestedBufferMap take_buffers();
  // Gives each child to the program of the Cpu node at its key, in ascending key order; the
  // first failure is returned. Own buffers fail "Condition failed: `buffers.is_empty()`" and a
  // key naming no node "no node exists for N", both before any data moves; a key naming an Npu
  // node fails "Node N is not a graph" with the children of lower keys already placed.
  base::Status put_buffers(ir_common::NestedBufferMap map);

  // Placeholders compare by their data's bytes.
  bool operator==(const EdfGraph& other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<EdfGraph>("EdfGraph", field("nodes", &EdfGraph::nodes),
                            field("inputs", &EdfGraph::inputs),
                            field("outputs", &EdfGraph::outputs),
                            field("placeholders", &EdfGraph::placeholders));
  }
};

// Debug, JSON and reader forms compiled once (edf_graph.cc).
NPU_DECLARE_FORMS(EdfNodeKind)
NPU_DECLARE_FORMS(EdfNode)
NPU_DECLARE_FORMS(EdfGraph)

}  // namespace npu::container
