// The operands of a CorvaneCommand: its context's roles in the operator's input order, its
// outputs in theirs, and single writes that reach the field the reads name; a CorvaneCommandSpec
// answers for the command it wraps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/graph/graph.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/ir/ops/command/command_kind_fixtures.h"

namespace npu::ir::testing {
namespace {

using command_fixtures::command_kind;
using command_fixtures::command_spec;
using command_fixtures::ct;
using command_fixtures::full_context;
using command_fixtures::full_outputs;
using Indices = std::vector<ir_common::TensorIndex>;

// Builds the expected operand lists from plain numbers, keeping their order, since the tests
// compare positions and not just membership.
Indices ids(std::initializer_list<std::uint64_t> values) {
  Indices out;
  for (std::uint64_t v : values) out.push_back(ct(v));
  return out;
}

Command void_command() { return {command::Void{command_fixtures::void_command()}}; }

// The expected lists are also the bounds for the writes: the test overwrites each listed position
// and then tries the one just past the end.
struct CommandOperandCase {
  std::string what;
  OperatorKind kind;
  Indices inputs;
  Indices outputs;
};

// Operand positions are dense, so a role that is not set takes no position: with two inputs and
// trf alone, trf is input 2, while with every role set it is input 3, behind the scalar registers.
TEST(CommandOperands, RoleOrderNotFieldOrder) {
  tu::CommandContext two_inputs_and_trf;
  two_inputs_and_trf.sram_inputs = {ct(1), ct(2)};
  two_inputs_and_trf.trf = ct(3);
  // scalar registers before trf, ve_rhs_vacc after custom_padding, the shared output's tensor.
  const Indices every_role = ids({1, 2, 4, 3, 5, 7, 8, 9, 10, 11, 6, 12, 13, 14, 15});
  const std::vector<CommandOperandCase> cases = {
      {"nothing named", command_kind(void_command()), {}, {}},
      {"two inputs and trf, three outputs",
       command_kind(void_command(), two_inputs_and_trf, {ct(7), {ct(8)}, ct(9)}), ids({1, 2, 3}),
       ids({7, 8, 9})},
      {"every role", command_kind(void_command(), full_context(), full_outputs()), every_role,
       ids({20, 21, 22, 23})},
      {"accumulators only",
       command_kind(void_command(), {}, {std::nullopt, {ct(5), ct(6)}, {}}),
       {},
       ids({5, 6})},
      {"a spec around every role",
       command_spec(command_kind(void_command(), full_context(), full_outputs())), every_role,
       ids({20, 21, 22, 23})},
  };
  for (const CommandOperandCase& c : cases) {
    EXPECT_EQ(c.kind.inputs(), c.inputs) << c.what;
    EXPECT_EQ(c.kind.outputs(), c.outputs) << c.what;
    // The write goes to a fresh copy for each position, with a number no fixture uses. Comparing
    // the whole list then shows a write that landed in the wrong position, and the other side's
    // list shows one that crossed between inputs and outputs.
    for (std::size_t p = 0; p < c.inputs.size(); ++p) {
      OperatorKind changed = c.kind;
      ASSERT_TRUE(changed.set_input(p, ct(900)).has_value()) << c.what;
      Indices expected = c.inputs;
      expected[p] = ct(900);
      EXPECT_EQ(changed.inputs(), expected) << c.what << " input " << p;
      EXPECT_EQ(changed.input(p).value(), ct(900)) << c.what;
      EXPECT_EQ(changed.outputs(), c.outputs) << c.what;
    }
    for (std::size_t p = 0; p < c.outputs.size(); ++p) {
      OperatorKind changed = c.kind;
      ASSERT_TRUE(changed.set_output(p, ct(800)).has_value()) << c.what;
      Indices expected = c.outputs;
      expected[p] = ct(800);
      EXPECT_EQ(changed.outputs(), expected) << c.what << " output " << p;
      EXPECT_EQ(changed.inputs(), c.inputs) << c.what;
    }
    // The size of the list is the first invalid index, which is 0 for the case that names nothing.
    // The failed write must also leave the operator equal to the one it was copied from.
    OperatorKind past = c.kind;
    EXPECT_EQ(past.set_input(c.inputs.size(), ct(1)).error().message(),
              "invalid input index#" + std::to_string(c.inputs.size()));
    EXPECT_EQ(past.output(c.outputs.size()).error().message(),
              "invalid output index#" + std::to_string(c.outputs.size()));
    EXPECT_EQ(past, c.kind) << c.what;
  }
}

// The test above reads back through inputs() and outputs(), so reads and writes that shared a
// wrong order would still agree. Here the fields themselves are inspected after the write.
TEST(CommandOperands, WritesReachTheNamedField) {
  OperatorKind kind = command_kind(void_command(), full_context(), {std::nullopt, {ct(21)}, {}});
  // Position 3 is trf, position 10 ve_rhs_vacc, position 13 the shared output's tensor.
  ASSERT_TRUE(kind.set_input(3, ct(30)).has_value());
  ASSERT_TRUE(kind.set_input(10, ct(31)).has_value());
  ASSERT_TRUE(kind.set_input(13, ct(32)).has_value());
  // Without a main output, output 0 is the first accumulator.
  ASSERT_TRUE(kind.set_output(0, ct(33)).has_value());
  // The payload is looked at directly; context and outputs are reached through their boxes.
  const auto& command = *kind.get_if<kind::CorvaneCommand>();
  EXPECT_EQ(command.context->trf, ct(30));
  EXPECT_EQ(command.context->ve_rhs_vacc, ct(31));
  EXPECT_EQ(command.context->shared_output->inner, ct(32));
  EXPECT_EQ(command.outputs->vacc_outputs, ids({33}));
  // The write to output 0 must fill the accumulator and not create a main output that was absent
  // before.
  EXPECT_EQ(command.outputs->main_output, std::nullopt);
}

}  // namespace
}  // namespace npu::ir::testing
