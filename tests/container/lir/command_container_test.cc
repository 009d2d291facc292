// An LIR container whose program runs one CorvaneCommand of every command kind and a spec holding
// one: the committed fixture that the Python round trip through compile reads is this container,
// byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "container/velmora_ir.h"
#include "tests/container/lir/lir_samples.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/ir/ops/command/command_kind_fixtures.h"
#include "tests/support/committed_fixture.h"

namespace npu::container {
namespace {

Lir command_lir() {
  config::ScopedConfigOverride config(ir::command_fixtures::command_config());
  using ir::command_fixtures::command_kind;
  std::vector<ir::Operator> commands;
  for (const auto& [name, command] : ir::command_fixtures::every_command()) {
    commands.push_back(
        ir::Operator{name, command_kind(command, ir::command_fixtures::full_context(),
                                        ir::command_fixtures::full_outputs())});
  }
  commands.push_back(ir::Operator{
      "spec", ir::command_fixtures::command_spec(command_kind(
                  {ir::command::Void{ir::command_fixtures::void_command()}},
                  ir::command_fixtures::full_context(), ir::command_fixtures::full_outputs()))});
  return lir_samples::program<ir::Operator>({lir_samples::execution<ir::Operator>(commands)});
}

// NPU_WRITE_FIXTURES=1 rewrites the fixture.
TEST(CommandContainer, FixtureIsTheContainerOfTheProgram) {
  const std::vector<std::uint8_t> bytes = VelmoraIR{command_lir()}.to_bytes().value();
  const std::vector<std::uint8_t> committed = ::npu::testing::expect_committed_fixture(
      std::string(NPU_TEST_DATA_DIR) + "/lir_command_container.bin", bytes);
  auto read = VelmoraIR::from_bytes(committed);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->to_bytes().value(), bytes);
}

}  // namespace
}  // namespace npu::container
