// A CorvaneCommand operator of every command kind, and a CorvaneCommandSpec holding one: written
// and read back equal, copied independently, displayed, coloured in the graphviz dump and shown in
// the DFG text with its command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/graph/graphviz_operator.h"
#include "ir/graph/print/operator_text.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/ir/ops/command/command_kind_fixtures.h"

namespace npu::ir::testing {
namespace {

using command_fixtures::command_kind;
using command_fixtures::command_spec;
using command_fixtures::ct;
using command_fixtures::full_context;
using command_fixtures::full_outputs;

// The round-trip test compares this text as well as the operator, so it depends on the writer
// giving the same text for equal operators.
std::string operator_text(const Operator& op) {
  base::JsonWriter w;
  op.serialize(w);
  return w.take();
}

// Reading has two stages, JSON text to value and value to operator. The returned error type
// belongs to the second, so it speaks of the operator's structure and not of JSON syntax.
base::Result<Operator, base::FromValueError> read_operator(const std::string& text) {
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  return Operator::from_value(*value);
}

// Equality alone could miss a part that the comparison ignores, so the operator read back is also
// serialized again, debug printed and displayed, and each text must match the one from the built
// operator.
TEST(CommandOperatorForms, EveryCommandRoundTrips) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  for (const auto& [name, command] : command_fixtures::every_command()) {
    const OperatorKind kind = command_kind(command, full_context(), full_outputs());
    for (const Operator& op : {Operator{name, kind}, Operator{name, command_spec(kind)}}) {
      const std::string text = operator_text(op);
      auto read = read_operator(text);
      ASSERT_TRUE(read.has_value()) << name << "\n" << base::debug_string(read.error());
      EXPECT_EQ(*read, op) << name;
      EXPECT_EQ(operator_text(*read), text) << name;
      // The reader's boxes print and compare like the built ones.
      EXPECT_EQ(base::debug_string(*read), base::debug_string(op)) << name;
      std::string read_display;
      std::string built_display;
      display(read_display, *read);
      display(built_display, op);
      EXPECT_EQ(read_display, built_display) << name;
    }
    // The CorvaneCommandSpec answers for its command.
    const OperatorKind spec = command_spec(kind);
    // The wrapper adds no operands of its own: inputs, outputs, memory kinds and scratchpads are
    // those of the command inside, for all command fixtures.
    EXPECT_EQ(spec.inputs(), kind.inputs()) << name;
    EXPECT_EQ(spec.outputs(), kind.outputs()) << name;
    EXPECT_EQ(spec.output_buffer_types().value(), kind.output_buffer_types().value()) << name;
    EXPECT_EQ(spec.scratchpads().value(), kind.scratchpads().value()) << name;
  }
}

TEST(CommandOperatorForms, ReaderNamesTheFailingParts) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  const std::string good =
      operator_text(Operator{"c", command_kind({command::Void{command_fixtures::void_command()}},
                                               full_context(), full_outputs())});
  // Changes the first occurrence in a copy of the good text. The expectation names a piece that is
  // not there, which happens if the writer's spacing or the fixture's tensor numbers change. The
  // lambda returns a std::string by value, so the reference that replace yields to the local text
  // does not escape.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string text;
    std::string part;  // a piece of the error's debug form
  };
  // The removed pieces include their trailing comma, so the text stays valid JSON and the failure
  // comes from the operator reader and not from the parser.
  const std::vector<Case> cases = {
      {"an unknown command", replaced(R"({"Void":)", R"({"Halt":)"), "UnknownEnumVariant"},
      {"a context without sram_inputs", replaced(R"("sram_inputs":[1,2],)", ""), "sram_inputs"},
      {"outputs without their accumulators", replaced(R"("vacc_outputs":[21,22],)", ""),
       "vacc_outputs"},
  };
  for (const Case& c : cases) {
    auto read = read_operator(c.text);
    ASSERT_TRUE(read.is_error()) << c.what;
    EXPECT_NE(base::debug_string(read.error()).find(c.part), std::string::npos)
        << c.what << ": " << base::debug_string(read.error());
  }
}

// The command sits behind several boxes: the spec's inner operator, then the context, the outputs
// and the command itself. A copy has to duplicate all of them, or an edit through the copy would
// show in the original.
TEST(CommandOperatorForms, CopiesAreEqualAndIndependent) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  const OperatorKind original = command_spec(command_kind(
      {command::TuExec{command_fixtures::full_tu_exec()}}, full_context(), full_outputs()));
  OperatorKind copy = original;
  EXPECT_EQ(copy, original);
  // The copy is edited in three separate boxes, so sharing any one of them is caught by the checks
  // on the original below.
  auto& command = *copy.get_if<kind::CorvaneCommandSpec>()->inner->get_if<kind::CorvaneCommand>();
  command.context->trf = ct(99);
  command.outputs->vacc_outputs.clear();
  std::get<command::TuExec>(command.inner->value).inner.num_exec = 1;
  EXPECT_NE(copy, original);
  const auto& kept =
      *original.get_if<kind::CorvaneCommandSpec>()->inner->get_if<kind::CorvaneCommand>();
  EXPECT_EQ(kept.context->trf, ct(3));
  EXPECT_EQ(kept.outputs->vacc_outputs.size(), 2u);
  // 8 is the fixture's own num_exec, and the copy now holds 1.
  EXPECT_EQ(std::get<command::TuExec>(kept.inner->value).inner.num_exec, 8u);
}

// The display form names the command and not the operator kind, whereas the DFG call name is the
// kind's. The two must not be swapped.
TEST(CommandOperatorForms, DisplayColourAndText) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  const Operator void_op{"a", command_kind({command::Void{command_fixtures::void_command()}})};
  std::string shown;
  display(shown, void_op);
  EXPECT_EQ(shown, "Corvane::Void\nname: a\n");

  // Kind position 21, then the command's position.
  const OperatorKind exec = command_kind({command::TuExec{command_fixtures::bare_tu_exec()}});
  const OperatorKind other_exec =
      command_kind({command::TuExec{command_fixtures::full_tu_exec()}}, full_context());
  // The colour depends on the two positions and not on the payload: a bare and a full execution
  // share (21, 0), and a Void has (21, 7).
  EXPECT_EQ(node_colour(exec), node_colour(21, 0));
  EXPECT_EQ(node_colour(other_exec), node_colour(exec));
  EXPECT_EQ(node_colour(void_op.option), node_colour(21, 7));
  EXPECT_NE(node_colour(void_op.option), node_colour(exec));
  // Having no command position must differ from position 0, so an absent position cannot simply be
  // treated as zero.
  EXPECT_NE(node_colour(exec), node_colour(21, std::nullopt));

  // The DFG text: the kind's call name, and the command's alternate form one level in.
  EXPECT_EQ(operator_call_name(void_op), "CorvaneCommand");
  const std::optional<std::string> details = operator_details(void_op);
  ASSERT_TRUE(details.has_value());
  // Just the beginning is pinned, up to num_cycle, which is 100 in the fixture. Members printed
  // after it can change without touching this test.
  const std::string head =
      "inner:\n    Void {\n        inner: CommandVoid {\n            num_cycle: 100,\n";
  EXPECT_EQ(details->substr(0, head.size()), head) << *details;
}

}  // namespace
}  // namespace npu::ir::testing
