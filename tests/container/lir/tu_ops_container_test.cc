// An LIR container whose program runs a tensor-unit operator of a minimal and an every-block
// unit: the committed fixture the Python round trip reads is this container, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "container/velmora_ir.h"
#include "tests/container/lir/lir_samples.h"
#include "tests/support/committed_fixture.h"
#include "tests/tu/unit/unit_fixtures.h"

namespace npu::container {
namespace {

Lir tu_ops_lir() {
  config::ScopedConfigOverride config(tu::unit_fixtures::unit_config());
  ir::kind::LowLevelTuOps ops;
  ops.inputs = {lir_samples::ti(0)};
  ops.output = lir_samples::ti(2);
  ops.inner.emplace_back(tu::unit_fixtures::minimal_unit());
  ops.inner.emplace_back(tu::unit_fixtures::full_unit());
  return lir_samples::program<ir::Operator>({lir_samples::execution<ir::Operator>(
      {ir::Operator{"tu_ops", ir::OperatorKind(std::move(ops))}})});
}

// NPU_WRITE_FIXTURES=1 rewrites the fixture.
TEST(TuOpsContainer, FixtureIsTheContainerOfTheProgram) {
  const std::vector<std::uint8_t> bytes = VelmoraIR{tu_ops_lir()}.to_bytes().value();
  const std::vector<std::uint8_t> committed = ::npu::testing::expect_committed_fixture(
      std::string(NPU_TEST_DATA_DIR) + "/lir_tu_ops_container.bin", bytes);
  auto read = VelmoraIR::from_bytes(committed);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->to_bytes().value(), bytes);
}

}  // namespace
}  // namespace npu::container
