// Reading NPU commands: the union decided by declaration order, the memset list with its absent
// entries, the execution's nullable blocks and commit target, the memset's slice end; and every
// kind written and read back, against the stored forms kept beside the fixtures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json_writer.h"
#include "ir/ops/command/command.h"
#include "tests/ir/json_errors.h"
#include "tests/ir/kernels/kernel_fixtures.h"
#include "tests/ir/ops/command/command_fixtures.h"

namespace npu::ir::testing {
namespace {

using command_fixtures::command_fixture_json;
using kernel_fixtures::kernel_read;

// Reads commands, executions, slice ends and addresses from JSON text and compares most outcomes
// as strings, so that a value read and an error are checked in the same way. Many payloads are
// serialized from the shared fixtures and then wrapped or edited, which ties the cases to the
// compact text the writer produces. The tests of whole commands and executions that depend on the
// configuration hold a ScopedConfigOverride across both the writing and the reading. The last test
// goes the full way round: it writes the fixture commands, compares the text with the stored form
// and reads it back.
struct CommandReadCase {
  const char* what;
  std::string text;
  std::string expected;  // the debug form of the value, or of the error
};

// The text is taken by value and moved on, so calls can be nested to edit one payload twice, as
// the case with a bad num_exec and a bad fill_output_zero does.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  return ve_pass_fixtures::with_replaced(std::move(text), from, to);
}

// The kind's name of a read command, or the error's debug form.
std::string read_kind(const std::string& text) {
  // Parsing is kept apart from reading: text that is not JSON is a mistake in the case and fails
  // the test here, while an error of the reader is a legitimate outcome and is returned as text.
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that returns a
  // value, so this return is what keeps the empty result from being dereferenced.
  if (!value.has_value()) return "<unparsed>";
  auto read = Command::from_value(*value);
  if (!read.has_value()) return base::debug_string(read.error());
  return std::visit([](const auto& kind) { return std::string(kind.describe().name); },
                    read->value);
}

TEST(CommandRead, UnionVariants) {
  // Set before the payloads are built, so that the fixtures, their text and the reads below share
  // one configuration.
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  const std::string void_payload = base::to_json_string(command_fixtures::void_command());
  const std::string exec_payload = base::to_json_string(command_fixtures::bare_tu_exec());
  // The first case holds both Void and TuExec with Void written first, and still expects TuExec.
  // An error in the payload itself is reported bare, as for an array under Concat, while an error
  // below it is wrapped with the name of the field, as for the missing inner.
  const std::vector<CommandReadCase> cases = {
      {"declaration order decides, not key order",
       R"({"Void":{"inner":)" + void_payload + R"(},"TuExec":{"inner":)" + exec_payload + "}}",
       "TuExec"},
      {"other keys are ignored", R"({"Other":1,"Void":{"inner":)" + void_payload + "}}", "Void"},
      {"a kind named bare", R"("ParallelMemSet")", "MissingEnumVariantContent"},
      {"an unknown string", R"("Halt")", "UnknownEnumVariant"},
      {"no kind among the keys", R"({"Halt":{}})", "UnknownEnumVariant"},
      {"null", "null", invalid("enum variant")},
      {"a number", "7", invalid("enum variant")},
      {"an empty payload object", R"({"Concat":{}})", field_errors({{"inner", "MissingField"}})},
      {"a payload that is no object", R"({"Concat":[]})", invalid("object")},
      {"a memset list that is no array", R"({"ParallelMemSet":{"inner":{}}})",
       field_errors({{"inner", invalid("array")}})},
      {"an empty memset list", R"({"ParallelMemSet":{"inner":[]}})", "ParallelMemSet"},
  };
  for (const CommandReadCase& c : cases) {
    EXPECT_EQ(read_kind(c.text), c.expected) << c.what;
  }
}

TEST(CommandRead, MemSetListKeepsAbsentEntries) {
  // The second fixture entry is dereferenced here, so it has to be a present one; the same entry
  // serves as the text to read and as the value to compare with.
  const std::string entry = base::to_json_string(*command_fixtures::parallel_memsets()[1]);
  auto read = base::from_json_text<Command>(R"({"ParallelMemSet":{"inner":[null,)" + entry + "]}}");
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  const auto& list = std::get<command::ParallelMemSet>(read->value).inner;
  // The null counts as an entry and keeps its place, which gives two entries rather than one. The
  // assertion also guards the indexing that follows.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].has_value());
  EXPECT_EQ(list[1], command_fixtures::parallel_memsets()[1]);
  // A failing entry fails the list with its own error.
  EXPECT_EQ(kernel_read<Command>(R"({"ParallelMemSet":{"inner":[null,5]}})"),
            field_errors({{"inner", invalid("object")}}));
}

TEST(CommandRead, TuExecFields) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  const std::string exec = base::to_json_string(command_fixtures::bare_tu_exec());
  // Rebuilds the exact text of the commit_to field as it stands in exec, so that the cases can
  // swap the whole field for another.
  const std::string commit =
      R"("commit_to":)" + base::to_json_string(command_fixtures::bare_tu_exec().commit_to);
  auto read = base::from_json_text<CommandTuExec>(exec);
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  // The unedited text holds operation_unit as null and reads as absent; the first case below
  // removes the key altogether and gets MissingField instead.
  EXPECT_FALSE(read->operation_unit.has_value());

  const std::vector<CommandReadCase> cases = {
      {"a nullable block must still be present", replaced(exec, R"("operation_unit":null,)", ""),
       field_errors({{"operation_unit", "MissingField"}})},
      {"all field errors are collected",
       replaced(replaced(exec, R"("num_exec":1)", R"("num_exec":-1)"),
                R"("fill_output_zero":false)", R"("fill_output_zero":0)"),
       field_errors({{"num_exec", "OutOfBounds"}, {"fill_output_zero", invalid("bool")}})},
      {"a None key reads None whatever its value",
       replaced(exec, commit, R"("commit_to":{"None":5})"), ""},
      {"a record target named bare", replaced(exec, commit, R"("commit_to":"Vrf")"),
       field_errors({{"commit_to", "MissingEnumVariantContent"}})},
      {"a record target without its field", replaced(exec, commit, R"("commit_to":{"Sram":{}})"),
       field_errors({{"commit_to", field_errors({{"commit_unit", "MissingField"}})}})},
  };
  for (const CommandReadCase& c : cases) {
    auto value = base::parse_json_text(c.text);
    ASSERT_TRUE(value.has_value()) << c.what;
    auto result = base::from_value<CommandTuExec>(*value);
    // An empty expectation stands for a successful read, and the cases that use it must end with a
    // commit target of None.
    if (c.expected.empty()) {
      ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error().to_string();
      EXPECT_EQ(result->commit_to, CommitTo{commit_to::None{}}) << c.what;
    } else {
      // The placeholder makes an unexpected success show up as a mismatch, without asking a
      // successful result for its error.
      EXPECT_EQ(result.has_value() ? "<read>" : base::debug_string(result.error()), c.expected)
          << c.what;
    }
  }
}

TEST(CommandRead, SliceEndAndVrfAddress) {
  const std::vector<CommandReadCase> cases = {
      {"head", R"({"Head":3})", "Head(AxisIndex(3))"},
      {"head is tried first", R"({"Tail":5,"Head":3})", "Head(AxisIndex(3))"},
      {"tail", R"({"Tail":255})", "Tail(AxisIndex(255))"},
      {"a variant named bare", R"("Head")", "MissingEnumVariantContent"},
      {"an axis index past 255", R"({"Tail":256})", "OutOfBounds"},
      {"a number", "3", invalid("enum variant")},
  };
  for (const CommandReadCase& c : cases) {
    EXPECT_EQ(kernel_read<SliceEnd>(c.text), c.expected) << c.what;
  }
  // The two widths are chosen so that the alignment equals neither: with 40 and 16 the expected 32
  // is the largest multiple of 16 that fits in 40. The JSON carries only inner, so the alignment
  // has to come from the configuration.
  config::Config config = command_fixtures::command_config();
  config.fetch_network_width = 40;
  config.sram_access_width = 16;
  config::ScopedConfigOverride scope(config);
  EXPECT_EQ(kernel_read<VrfAddress>(R"({"inner":5})"),
            "AlignedNum(alignment: 32, inner: UInt30(5))");
  // The largest value accepted is 4294967295, or 2^32 - 1; one more is reported as OutOfBounds
  // under the field inner.
  EXPECT_EQ(kernel_read<VrfAddress>(R"({"inner":4294967295})"),
            "AlignedNum(alignment: 32, inner: UInt30(4294967295))");
  EXPECT_EQ(kernel_read<VrfAddress>(R"({"inner":4294967296})"),
            field_errors({{"inner", "OutOfBounds"}}));
}

// Every kind written and read back equals the command written, and its stored form is the
// fixture file's text.
TEST(CommandRead, RoundTripsEveryKind) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  for (const auto& [file, command] : command_fixtures::every_command()) {
    const std::string text = base::to_json_string(command);
    // A differing stored form is recorded without stopping, so the read back is still tried for
    // the same command.
    EXPECT_EQ(text, command_fixture_json(file)) << file;
    auto read = base::from_json_text<Command>(text);
    ASSERT_TRUE(read.has_value()) << file << ": " << read.error().to_string();
    EXPECT_EQ(*read, command) << file;
  }
}

}  // namespace
}  // namespace npu::ir::testing
