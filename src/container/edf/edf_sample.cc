/*
 * Builds a deterministic graph in which the Npu nodes come first and the Cpu nodes follow, each
 * linked to the next by one shared tensor. sample_edf drives the work: it picks a seed byte per
 * node, has the builder for that node's kind start its buffers with the seed, and adds the
 * placeholder the node writes. The helpers share no state, so equal counts give equal graphs.
 */
#include "container/edf/edf_sample.h"

#include <utility>
#include <vector>

#include "base/checked.h"
#include "ir/graph/graph.h"
#include "ir/graph/stored_form.h"
#include "ir/ops/operator.h"

namespace npu::container {

namespace {

using ir_common::TensorIndex;

ir_common::TensorLike edf_sample_tensor(std::vector<std::uint8_t> bytes) {
  ir_common::TensorLike tensor = ir_common::TensorLike::from_sizes(
      {bytes.size()}, ir_common::ElementType(ir_common::ElementKind::RawUint8));
  tensor.buffer = ir_common::Buffer::from_vec(std::move(bytes));
  return tensor;
}

BinaryBlock edf_sample_block(BlockKind kind, std::vector<std::uint8_t> bytes) {
  // Read before the move below, which gives the bytes away.
  const std::uint64_t size = bytes.size();
  return BinaryBlock{size, kind, ir_common::Buffer::from_vec(std::move(bytes))};
}

// `seed` makes each node's bytes its own.
EdfNodeKind edf_sample_npu(std::uint8_t seed) {
  LirBinary binary;
  binary.binary = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{seed, 0xA0, 0xA1, 0xA2});
  binary.binary_size_in_inst_mem = 64;
  binary.io_blocks = {edf_sample_block(BlockKind::NpuDram, {seed, 0, 0, 0})};
  binary.inputs = {TensorBlockLocation{TensorIndex{0}, 0, 0, 4}};
  binary.sram_stack_size = 256;
  binary.instruction_stack_size = 32;

  edf_node_kind::Npu npu;
  npu.binaries = {std::move(binary)};
  npu.io_blocks = {edf_sample_block(BlockKind::NpuDram, {seed, 1, 2, 3}),
                   edf_sample_block(BlockKind::NpuSram, {seed, 4})};
  npu.inputs = {TensorBlockLocation{TensorIndex{0}, 0, 0, 4}};
  // The last numbers here and in the input, 2 and 4, match the byte counts of the io blocks above;
  // change them together.
  npu.outputs = {TensorBlockLocation{TensorIndex{1}, 1, 0, 2}};
  npu.weight_block = edf_sample_block(BlockKind::NpuDram, {seed, 9, 9});
  return EdfNodeKind{std::move(npu)};
}

ir::Operator edf_sample_noop(std::uint64_t in, std::uint64_t out) {
  return ir::Operator{"noop", ir::kind::Noop{TensorIndex{in}, TensorIndex{out}}};
}

EdfNodeKind edf_sample_cpu(std::uint8_t seed) {
  ir::SerializedGraph stored;
  stored.tensors.push(edf_sample_tensor({seed, 7, 7}));
  stored.tensors.push(edf_sample_tensor({seed}));
  stored.inputs = {TensorIndex{0}};
  stored.outputs = {TensorIndex{1}};
  stored.operators.add_operator(edf_sample_noop(0, 1));
  ir::Graph nested = ir::Graph::from_serialized(std::move(stored));

  Lir program;
  program.tensors.push(edf_sample_tensor({seed, 1, 2, 3}));
  program.tensors.push(edf_sample_tensor({seed, 5}));
  program.inputs = {TensorIndex{0}};
  program.outputs = {TensorIndex{1}};
  program.dram_address_map.address_map = {{0, 4096}, {1, 8192}};
  program.external_operators.add_operator(edf_sample_noop(0, 1));
  // Indices 0 and 1 in the SubGraph name this program's tensors; the nested graph has its own
  // tensors 0 and 1.
  program.external_operators.add_operator(ir::Operator{
      "sub", ir::kind::SubGraph{{TensorIndex{0}}, {TensorIndex{1}}, std::move(nested)}});
  return EdfNodeKind{edf_node_kind::Cpu{std::move(program)}};
}

}  // namespace

EdfGraph sample_edf(std::uint64_t npu_nodes, std::uint64_t cpu_nodes) {
  const std::uint64_t count = base::add(npu_nodes, cpu_nodes);
  EdfGraph graph;
  // Placeholder 0 is the graph's input and no node writes it, so it is pushed before the loop;
  // each pass then adds placeholder k + 1.
  graph.placeholders.push(edf_sample_tensor({0xE0, 0xE1}));
  for (std::uint64_t k = 0; k < count; ++k) {
    // Seeds run from 0x20 to 0xDF, so they never equal the 0xE0 that starts placeholder 0. They
    // repeat after 192 nodes: k = 191 gives 0xDF, k = 192 gives 0x20 again.
    const auto seed = static_cast<std::uint8_t>(0x20 + k % 0xC0);
    EdfNodeKind kind = k < npu_nodes ? edf_sample_npu(seed) : edf_sample_cpu(seed);
    graph.nodes.push_back(EdfNode{std::move(kind), {TensorIndex{k}}, {TensorIndex{k + 1}}});
    graph.placeholders.push(edf_sample_tensor({seed, 0xE2}));
  }
  graph.inputs = {TensorIndex{0}};
  // With no nodes count is 0, and placeholder 0 is both input and output.
  graph.outputs = {TensorIndex{count}};
  return graph;
}

}  // namespace npu::container
