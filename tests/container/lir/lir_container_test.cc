// LIR levels in the IR container: both levels through the bytes with their data, the nesting of
// that data, and the committed fixture container, rebuilt and compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "base/json_writer.h"
#include "container/framing.h"
#include "container/lir/program_buffers.h"
#include "container/velmora_ir.h"
#include "tests/container/lir/lir_samples.h"
#include "tests/support/committed_fixture.h"

namespace npu::container {
namespace {

using lir_samples::ti;

template <class Program>
void expect_round_trip(const Program& program) {
  const VelmoraIR ir{program};
  auto bytes = ir.to_bytes();
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
  auto read = VelmoraIR::from_bytes(*bytes);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  ASSERT_TRUE(std::holds_alternative<Program>(read->value));
  EXPECT_TRUE(std::get<Program>(read->value) == program);
  EXPECT_EQ(read->to_bytes().value(), *bytes);
}

TEST(LirContainerTest, BothLevelsRoundTripWithTheirData) {
  const Lir lir = lir_samples::lir();
  expect_round_trip(lir);
  expect_round_trip(lir_samples::resource_lir());
  expect_round_trip(Lir{});
  // Writing leaves the caller's value its data.
  EXPECT_EQ(lir.tensors.get(ti(0)).buffer.size(), 4u);
}

TEST(LirContainerTest, TakesProgramTensorsAndExternalGraphsOnly) {
  ResourceLir program = lir_samples::resource_lir();
  const ir_common::NestedBufferMap taken = take_from_program(program);
  ASSERT_EQ(taken.buffers.size(), 3u);
  EXPECT_EQ(taken.buffers.at(0).size(), 4u);
  EXPECT_EQ(program.tensors.get(ti(0)).buffer.size(), 0u);
  // Operator 1 of the external operators holds a graph; operator 0 does not.
  ASSERT_EQ(taken.children.size(), 1u);
  EXPECT_EQ(taken.children.at(1).buffers.at(0).size(), 3u);

  // The graph inside an instruction keeps its data in the text: 66 is its first byte.
  const std::string text = base::to_json_string(program);
  EXPECT_NE(text.find(R"("buffer":[66,2,3])"), std::string::npos);
  EXPECT_EQ(text.find(R"("buffer":[9,2,3])"), std::string::npos);

  ASSERT_TRUE(put_into_program(program, ir_common::NestedBufferMap(taken)).has_value());
  EXPECT_TRUE(program == lir_samples::resource_lir());
}

TEST(LirContainerTest, PutBackRefusesMapsThatDoNotFit) {
  struct Case {
    ir_common::NestedBufferMap map;
    std::string message;
  };
  ir_common::NestedBufferMap unknown_tensor;
  unknown_tensor.buffers.emplace(8, ir_common::Buffer());
  ir_common::NestedBufferMap not_a_graph;
  not_a_graph.children.emplace(0, ir_common::NestedBufferMap());
  std::vector<Case> cases;
  cases.push_back({std::move(unknown_tensor), "no tensor exists for 8"});
  cases.push_back({std::move(not_a_graph), "O#0 does not have a graph"});
  for (Case& c : cases) {
    Lir program = lir_samples::lir();
    auto put = put_into_program(program, std::move(c.map));
    ASSERT_TRUE(put.is_error()) << c.message;
    EXPECT_EQ(put.error().message(), c.message);
  }
}

std::string fixture_path() { return std::string(NPU_TEST_DATA_DIR) + "/lir_container.bin"; }

// The committed fixture is the sample Lir's container; NPU_WRITE_FIXTURES=1 rewrites it.
TEST(LirContainerTest, FixtureIsTheSampleContainer) {
  const std::vector<std::uint8_t> bytes = VelmoraIR{lir_samples::lir()}.to_bytes().value();
  ::npu::testing::expect_committed_fixture(fixture_path(), bytes);
}

}  // namespace
}  // namespace npu::container
