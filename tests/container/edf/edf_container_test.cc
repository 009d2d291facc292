// EDF graphs in the IR container: round trips with their data, the root map of an EDF without
// Cpu nodes, and the committed fixture container, rebuilt and compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "container/edf/edf_sample.h"
#include "container/velmora_ir.h"
#include "tests/container/lir/lir_samples.h"
#include "tests/support/committed_fixture.h"

namespace npu::container {
namespace {

using ir_common::TensorIndex;

edf_node_kind::Npu& npu_of(EdfGraph& graph, std::size_t node) {
  return std::get<edf_node_kind::Npu>(graph.nodes.at(node).kind.value);
}

// Npu nodes with no optional block and with all three; a Cpu node holding the full sample Lir
// (instructions with graphs, page maps, a SubGraph among its external operators).
EdfGraph edf_of_every_shape() {
  EdfGraph graph = sample_edf(2, 2);
  npu_of(graph, 0).weight_block.reset();
  npu_of(graph, 1).sram_heap_block = BinaryBlock{
      3, BlockKind::NpuSram, ir_common::Buffer::from_vec(std::vector<std::uint8_t>{5, 6, 7})};
  npu_of(graph, 1).dram_stack_block = BinaryBlock{0, BlockKind::NpuInstruction, {}};
  graph.nodes.at(3).kind = EdfNodeKind{edf_node_kind::Cpu{lir_samples::lir()}};
  return graph;
}

TEST(EdfContainerTest, GraphsRoundTripWithTheirData) {
  struct Case {
    const char* what;
    EdfGraph graph;
  };
  const Case cases[] = {
      {"no nodes", EdfGraph{}},
      {"only Npu", sample_edf(3, 0)},
      {"only Cpu", sample_edf(0, 2)},
      {"every shape", edf_of_every_shape()},
  };
  for (const Case& c : cases) {
    const VelmoraIR ir{c.graph};
    auto bytes = ir.to_bytes();
    ASSERT_TRUE(bytes.has_value()) << c.what << ": " << bytes.error().message();
    auto read = VelmoraIR::from_bytes(*bytes);
    ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().message();
    ASSERT_TRUE(std::holds_alternative<EdfGraph>(read->value)) << c.what;
    const EdfGraph& back = std::get<EdfGraph>(read->value);
    EXPECT_TRUE(back == c.graph) << c.what;
    EXPECT_EQ(read->to_bytes().value(), *bytes) << c.what;
  }
}

TEST(EdfContainerTest, DataComesBackFromTableAndText) {
  const EdfGraph graph = edf_of_every_shape();
  const std::vector<std::uint8_t> bytes = VelmoraIR{graph}.to_bytes().value();
  const EdfGraph back = std::get<EdfGraph>(VelmoraIR::from_bytes(bytes).value().value);
  // From the table: a Cpu program's tensor and its SubGraph's tensor.
  const auto& program = std::get<edf_node_kind::Cpu>(back.nodes.at(2).kind.value).program;
  EXPECT_EQ(program.tensors.get(TensorIndex{0}).buffer.as_bytes().size(), 4u);
  // From the text: placeholders and Npu blocks.
  EXPECT_EQ(back.placeholders.get(TensorIndex{1}).buffer.as_bytes().size(), 2u);
  const auto& npu = std::get<edf_node_kind::Npu>(back.nodes.at(1).kind.value);
  EXPECT_EQ(npu.sram_heap_block->buffer.as_bytes().size(), 3u);
  // Writing leaves the caller's value its data.
  const auto& written = std::get<edf_node_kind::Cpu>(graph.nodes.at(2).kind.value).program;
  EXPECT_EQ(written.tensors.get(TensorIndex{0}).buffer.size(), 4u);
}

TEST(EdfContainerTest, OnlyNpuNodesLeaveAnEmptyRootMap) {
  const std::vector<std::uint8_t> bytes = VelmoraIR{sample_edf(3, 0)}.to_bytes().value();
  std::uint64_t text_size = 0;
  ASSERT_GE(bytes.size(), 8u);
  std::memcpy(&text_size, bytes.data(), 8);  // little-endian, as is this machine
  ASSERT_EQ(bytes.size(), 8 + text_size + 16);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 16, bytes.end()),
            std::vector<std::uint8_t>(16, 0));
}

std::string edf_fixture_path() { return std::string(NPU_TEST_DATA_DIR) + "/edf_container.bin"; }

// The committed fixture is sample_edf(3, 2)'s container; NPU_WRITE_FIXTURES=1 rewrites it.
TEST(EdfContainerTest, FixtureIsTheSampleContainer) {
  const std::vector<std::uint8_t> bytes = VelmoraIR{sample_edf(3, 2)}.to_bytes().value();
  ::npu::testing::expect_committed_fixture(edf_fixture_path(), bytes);
}

}  // namespace
}  // namespace npu::container
