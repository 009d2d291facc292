// The printed forms of NPU commands (the kind's name, then the payload's lines for executions,
// register-file loads, copies and concatenations) and the debug forms with their hand-written
// members.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/debug.h"
#include "ir/ops/command/command.h"
#include "tests/ir/ops/command/command_fixtures.h"

namespace npu::ir {
namespace {

using command_fixtures::command_fixture_text;

std::string printed(const Command& command) { return fmt::format("{}", command); }

// Splits at newlines and keeps what follows the last one, so "a\n" gives "a" and an empty string,
// and an empty text gives one empty line. Tests use that last empty element to see that a text
// ends with a newline.
std::vector<std::string> printed_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Compares whole lines, indentation included, so "to Vrf" does not match a line that merely
// contains it.
bool has_line(const std::string& text, std::string_view line) {
  for (const std::string& each : printed_lines(text)) {
    if (each == line) return true;
  }
  return false;
}

// Four kinds print nothing but their name, and the exact comparison also rules out a newline after
// it. The others continue on the next line. A new kind without a payload form has to be added to
// name_alone.
TEST(CommandPrint, KindsPrintedByNameAlone) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  for (const auto& [file, command] : command_fixtures::every_command()) {
    const std::string text = printed(command);
    const bool name_alone = std::holds_alternative<command::StoVrf>(command.value) ||
                            std::holds_alternative<command::StoTab>(command.value) ||
                            std::holds_alternative<command::ParallelMemSet>(command.value) ||
                            std::holds_alternative<command::Void>(command.value);
    // The expected name comes from the kind's own description, so the printer and describe() have
    // to agree.
    const std::string name = std::visit(
        [](const auto& kind) { return std::string(kind.describe().name); }, command.value);
    if (name_alone) {
      EXPECT_EQ(text, name) << file;
    } else {
      EXPECT_EQ(text.substr(0, name.size() + 1), name + "\n") << file;
    }
  }
}

// The flit values 32, 3 and 4 differ from one another, so a swap in the pruning line would show.
TEST(CommandPrint, StoTrfLines) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  tu::LoadTensorRegisterFile load = tu::trf_fixtures::trf_load({}, 2);
  load.load_register_file.write_to_rf.flit_size = 32;
  load.load_register_file.write_to_rf.write_valid_flits_per_period = 3;
  load.load_register_file.write_to_rf.write_flits_per_period = 4;
  load.output_shape = tu::fn_fixtures::fn_input_shape(16);
  const std::vector<std::string> lines = printed_lines(printed({command::StoTrf{{load}}}));
  // Four lines of content plus the empty one after the final newline. The check stops the test
  // before the indexing below could run past the end.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "StoTrf");
  EXPECT_EQ(lines[1],
            "fn_shape: " + ir_common::to_string(load.load_register_file.write_to_rf.source_shape) +
                ", f32");
  EXPECT_EQ(lines[2], "interleaving_flit_count: 2, flit(32) pruning: valid(3) / period(4)");
  // The shape is formatted by the same function the printer is compared with, so this pins the
  // label and the place of the line, not the form of a shape.
  EXPECT_EQ(lines[3], "output_shape: " + ir_common::to_string(load.output_shape));
  EXPECT_EQ(lines[4], "");
}

// Optional lines appear when their value departs from the plain case: the bare fixture has
// num_exec 1 and prints no such line, while 0 is printed. The omitted value is therefore 1 and not
// zero.
TEST(CommandPrint, TuExecOptionalLines) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  const CommandTuExec bare = command_fixtures::bare_tu_exec();
  const std::string bare_text = fmt::format("{}", bare);
  EXPECT_EQ(bare_text.find("num_exec"), std::string::npos);
  EXPECT_EQ(bare_text.find("loop_axes"), std::string::npos);
  EXPECT_TRUE(bare_text.ends_with("\ncontext: Main dual:false, id: Id(3)\n")) << bare_text;

  CommandTuExec zero = bare;
  zero.num_exec = 0;
  // The axes print in the order given, W before H, and not sorted by label.
  zero.loop_axes = {{ir_common::AxisTag::labelled("W"), 4}, {ir_common::AxisTag::labelled("H"), 2}};
  const std::vector<std::string> lines = printed_lines(fmt::format("{}", zero));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "num_exec: 0");
  EXPECT_EQ(lines[1], "loop_axes: [W=4, H=2]");

  struct CommitCase {
    CommitTo commit_to;
    std::string line;
  };
  const std::vector<CommitCase> commits = {
      {{commit_to::None{}}, "All filtered"},
      {{commit_to::Vrf{{1, 2, 3, 4}}}, "to Vrf"},
      {bare.commit_to, "commit_unit:"},
  };
  // An execution that commits nowhere or to the VRF has a single line for it, and the other target
  // opens a commit_unit block. The search for "to Vrf:" makes sure that the VRF line does not
  // become the heading of a block.
  for (const CommitCase& c : commits) {
    CommandTuExec command = bare;
    command.commit_to = c.commit_to;
    const std::string text = fmt::format("{}", command);
    EXPECT_TRUE(has_line(text, c.line)) << text;
    EXPECT_EQ(text.find("to Vrf:"), std::string::npos);
  }
}

// The whole text is compared with a stored fixture, so a change to any block of the execution's
// form has to be made in tu_exec_full.txt too.
TEST(CommandPrint, TuExecWithEveryBlock) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  EXPECT_EQ(printed({command::TuExec{command_fixtures::full_tu_exec()}}),
            command_fixture_text("tu_exec_full.txt"));
}

// A value that cannot be derived prints its error in its place, and the lines after it follow.
TEST(CommandPrint, UnderivableValuesPrintPlaceholders) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  CommandTuExec command = command_fixtures::full_tu_exec();
  // The full fixture must hold a Base sequencer here and a global adder tree below, since both are
  // accessed without a check.
  auto& fetch = std::get<tu::fetch_sequencer_kind::Base>(command.fetch_unit.fetch_sequencer.value);
  fetch.inner.is_main_context = true;
  fetch.inner.fetch_size_mode = {tu::fetch_size_mode::TargetTailAlignment{3}};
  // An empty input shape is the second thing that cannot be derived, placed in another block to
  // show that one error does not end the printing.
  command.global_adder_tree->input_shape = {};
  const std::string text = fmt::format("{}", command);
  const std::vector<std::string> lines = printed_lines(text);
  // Finding the line by its label keeps the test independent of where it stands and of the wording
  // of the error, of which just the opening is pinned.
  const auto fetch_size = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("fetch_size: ");
  });
  ASSERT_NE(fetch_size, lines.end()) << text;
  EXPECT_TRUE(fetch_size->starts_with("fetch_size: <error: ")) << *fetch_size;
  const auto tree = std::find(lines.begin(), lines.end(), "global_adder_tree:");
  ASSERT_NE(tree, lines.end()) << text;
  // The adder tree's error takes the place of the block's content, on the line after its heading.
  EXPECT_TRUE((tree + 1)->starts_with("<error: ")) << *(tree + 1);
  // The text still closes with the context line, which proves that printing went on past both
  // errors.
  EXPECT_TRUE(text.ends_with(", id: Random\n")) << text;
}

// The bitmap prints as 32 binary digits with bit 0 on the right, so 101 at the end means bits 0
// and 2. A range shows source and destination with the same length: (2..6) -> (0..4) is 4 long,
// from 2 to 0. Neither text ends with a newline.
TEST(CommandPrint, ParallelCopyAndConcat) {
  const std::string copy = printed({command::ParallelCopy{command_fixtures::parallel_copy()}});
  EXPECT_EQ(copy,
            "ParallelCopy\n"
            "partitioning_axis: 0\n"
            "in_slice_axis: 1\n"
            "cluster_disable_bitmap: 00000000000000000000000000000101\n"
            "range_from_input: partitioning_range: (2..6) -> (0..4), in_slice_range: (0..16) -> "
            "(0..16)\n"
            "ranges_from_output: [partitioning_range: (0..4) -> (4..8), in_slice_range: (2..6) -> "
            "(0..4), partitioning_range: (1..2) -> (1..2), in_slice_range: (0..8) -> (8..16)]");
  CommandParallelCopy full_mask = command_fixtures::parallel_copy();
  full_mask.cluster_disable_bitmap = 0xffffffff;
  // The members are source start, destination start and length. The source end would be UINT64_MAX
  // + 1, and the expected text shows it held at the maximum instead of wrapping to 0, while the
  // destination prints as (0..1).
  full_mask.range_from_input.partitioning_range = {UINT64_MAX, 0, 1};
  const std::string full_text = fmt::format("{}", full_mask);
  EXPECT_TRUE(has_line(full_text, "cluster_disable_bitmap: " + std::string(32, '1')));
  EXPECT_NE(full_text.find("(18446744073709551615..18446744073709551615) -> (0..1)"),
            std::string::npos);

  EXPECT_EQ(printed({command::Concat{command_fixtures::concat()}}),
            "Concat\naxis: 2\noffsets: [0, 16]");
}

TEST(CommandDebug, HandWrittenMembers) {
  config::Config config = command_fixtures::command_config();
  // The widths are set to different values because the debug form of vrf_address prints an
  // alignment; the 32 expected there equals the fetch network width and not the SRAM access width.
  config.fetch_network_width = 32;
  config.sram_access_width = 8;
  config::ScopedConfigOverride scope(config);
  const std::string sto_vrf = base::debug_string(command_fixtures::sto_vrf());
  EXPECT_NE(sto_vrf.find("vrf_address: AlignedNum(alignment: 32, inner: UInt30(5)), "),
            std::string::npos);

  const ParallelCopyRanges ranges = command_fixtures::parallel_copy().range_from_input;
  const std::string text =
      "partitioning_range: (2..6) -> (0..4), in_slice_range: (0..16) -> (0..16)";
  // The ranges have a form of their own that stays on one line, so the alternate form must not
  // spread it over several.
  EXPECT_EQ(base::debug_string(ranges), text);
  EXPECT_EQ(base::debug_string(ranges, true), text);

  const std::string memset = base::debug_string(*command_fixtures::parallel_memsets()[2]);
  EXPECT_NE(memset.find("in_slice_axis: Tail(AxisIndex(1)), "), std::string::npos) << memset;
  // The closing brace is part of the search, which pins value as the last member.
  EXPECT_NE(memset.find("value: Custom(0x7f) }"), std::string::npos) << memset;
  // 39 is the length of the literal on the next line, so the two have to change together.
  EXPECT_EQ(base::debug_string(command::Concat{command_fixtures::concat()}).substr(0, 39),
            "Concat { inner: CommandConcat { output_");
}

// The alternate form, the context line of a failed check: one member per line, the output shape
// in its display form.
TEST(CommandDebug, TuExecAlternateForm) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  const CommandTuExec command = command_fixtures::bare_tu_exec();
  const std::string text = base::debug_string(command, true);
  // The nested unit opens on the same line as its member, and its own members follow one level
  // further in.
  EXPECT_TRUE(text.starts_with("CommandTuExec {\n    fetch_unit: FetchUnit {\n")) << text;
  EXPECT_TRUE(has_line(text, "    operation_unit: None,")) << text;
  EXPECT_TRUE(
      has_line(text, "    output_shape: " + ir_common::to_string(command.output_shape) + ","))
      << text;
  EXPECT_TRUE(has_line(text, "    num_exec: 1,")) << text;
  // fill_output_zero closes the form, and a member added after it would have to be reflected here.
  EXPECT_TRUE(text.ends_with("    fill_output_zero: false,\n}")) << text;
}

}  // namespace
}  // namespace npu::ir
