#pragma once
// LIR programs of both levels holding every record kind: tensors with data, page and address
// maps, lifetimes, debug records, every resource instruction, and graph-holding operators both
// among the external operators (their data goes to the container's table) and inside
// instructions (their data stays in the JSON text).

#include <cstdint>
#include <utility>
#include <vector>

#include "container/lir/lir_program.h"
#include "ir/graph/graph.h"
#include "ir/graph/stored_form.h"

namespace npu::container::lir_samples {

inline ir_common::TensorLike bytes_tensor(std::vector<std::uint8_t> bytes) {
  ir_common::TensorLike tensor = ir_common::TensorLike::from_sizes(
      {bytes.size()}, ir_common::ElementType(ir_common::ElementKind::Bool));
  tensor.buffer = ir_common::Buffer::from_vec(std::move(bytes));
  return tensor;
}

inline ir_common::TensorIndex ti(std::uint64_t n) { return ir_common::TensorIndex{n}; }

inline ir::Operator noop(std::uint64_t in, std::uint64_t out) {
  return ir::Operator{"noop", ir::kind::Noop{ti(in), ti(out)}};
}

// A SubGraph operator whose graph holds two tensors of data (the first `first_byte`).
inline ir::Operator sub_graph(std::uint8_t first_byte) {
  ir::SerializedGraph stored;
  stored.tensors.push(bytes_tensor({first_byte, 2, 3}));
  stored.tensors.push(bytes_tensor({4}));
  stored.inputs = {ti(0)};
  stored.outputs = {ti(1)};
  stored.operators.add_operator(noop(0, 1));
  ir::Graph graph = ir::Graph::from_serialized(std::move(stored));
  return ir::Operator{"sub", ir::kind::SubGraph{{ti(0)}, {ti(1)}, std::move(graph)}};
}

template <class I>
LirExecution<I> execution(std::vector<I> instructions) {
  LirExecution<I> e;
  e.instructions = std::move(instructions);
  e.lifetimes = {LifetimeRange{3, 9}, LifetimeRange{7, 3}};
  e.debug_info = ExecutionDebugInfo{{4, 5}};
  e.address_map.sram.address_map = {{0, SramAddress{16}}, {2, SramAddress{32}}};
  e.address_map.trf.address_map = {{1, isa::HalfKind::SecondHalf}};
  e.address_map.vrf.address_map = {{2, VrfAddress{8}}};
  e.address_map.spm.address_map = {{0, SpmAddress{1}}};
  e.tensor_to_page_map = {{3, IndexedMap{{{2, 5}, {10, 20}}}}, {0, IndexedMap{}}};
  e.base_physical_page = 12;
  e.outputs = {ti(2)};
  return e;
}

template <class I>
LirProgram<I> program(std::vector<LirExecution<I>> executions) {
  LirProgram<I> p;
  p.tensors.push(bytes_tensor({1, 2, 3, 4}));
  p.tensors.push(bytes_tensor({}));
  p.tensors.push(bytes_tensor({250, 251}));
  p.inputs = {ti(0)};
  p.outputs = {ti(2)};
  p.dram_weight_tensors = {ti(1)};
  p.dram_address_map.address_map = {{0, 4096}, {2, 8192}};
  p.executions = std::move(executions);
  p.external_operators.add_operator(noop(0, 1));
  p.external_operators.add_operator(sub_graph(9));
  return p;
}

inline Lir lir() {
  return program<ir::Operator>(
      {execution<ir::Operator>({noop(0, 2), sub_graph(77)}), execution<ir::Operator>({})});
}

inline std::vector<ResourceInstruction> every_resource_instruction() {
  namespace r = resource;
  using ir::SyncKind;
  return {
      {r::Instruction{sub_graph(66), 12, 3, {1, 2}}},
      {r::Instruction{noop(0, 1), 0, std::nullopt, {}}},
      {r::Wait{std::nullopt, WaitTarget{wait_target::MainContext{}}}},
      {r::Wait{4, WaitTarget{wait_target::Dma{7}}}},
      {r::Commit{7}},
      {r::PageTableUpdate{IndexedMap{{{0, 64}, {1, 65}}}}},
      {r::LoadSfr{noop(1, 2), std::nullopt}},
      {r::InlineCode{{{ti(5), ir_common::MemoryKind::Sram}}, "x"}},
      {r::InvalidateCache{3}},
      {r::SyncRelease{SyncKind::Core, 4}},
      {r::SyncAcquire{SyncKind::Cluster, 2}},
      {r::ClusterWait{SyncTarget{sync_target::Tensor{4}}}},
      {r::SyncSend{SyncKind::Cluster, SyncTarget{sync_target::Instruction{9}}}},
      {r::SyncRecv{SyncKind::CoreCluster, SyncTarget{sync_target::Tensor{0}}}},
      {r::SyncBarrier{SyncKind::CoreCluster}},
  };
}

inline ResourceLir resource_lir() {
  return program<ResourceInstruction>({execution(every_resource_instruction())});
}

}  // namespace npu::container::lir_samples
