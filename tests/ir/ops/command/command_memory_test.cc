// Where a CorvaneCommand's operands live, which of them share storage with its first output, how
// much memory it needs, and which operands are scratchpads; a CorvaneCommandSpec answers for the
// command it wraps, and malformed commands from outside are reported, never stopped.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tests/ir/memory_fixtures.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/ir/ops/command/command_kind_fixtures.h"

namespace npu::ir::memory_testing {
namespace {

using command_fixtures::command_kind;
using command_fixtures::command_spec;
using command_fixtures::ct;
using command_fixtures::full_context;
using command_fixtures::full_outputs;

// The bare execution with its commit target swapped, so a changed output kind in a test can come
// from nothing but commit_to.
Command tu_exec_committing(CommitTo target) {
  CommandTuExec exec = command_fixtures::bare_tu_exec();
  exec.commit_to = std::move(target);
  return {command::TuExec{std::move(exec)}};
}

// output_buffer_type is the memory a Void reports for its main output: MemoryKind::Dram here makes
// tensor 20 read as "20:Dram" in the kinds test, and makes the output count towards the DRAM
// requirement in the aliasing test.
Command void_in(MemoryKind memory) {
  CommandVoid command = command_fixtures::void_command();
  command.output_buffer_type = memory;
  return {command::Void{command}};
}

// The execution with its fetch in indirect-loop mode over the given index lists.
Command indirect_tu_exec(std::vector<std::vector<std::uint16_t>> lists) {
  // std::get needs the bare fixture to hold a Base fetch sequencer and throws
  // std::bad_variant_access if it holds another alternative.
  CommandTuExec exec = command_fixtures::bare_tu_exec();
  auto& fetch = std::get<tu::fetch_sequencer_kind::Base>(exec.fetch_unit.fetch_sequencer.value);
  // The {0} refers to list 0 of the lists passed in, so {{0, 1}} or {{0}} gives a loop that can be
  // laid out, while an empty argument leaves the reference with nothing behind it. The scratchpad
  // tests use both situations.
  fetch.inner.fetch_mode.value = tu::fetch_mode::IndirectLoop{
      ir_common::AxisTag::labelled("I"), tu::IndirectIndices{{0}, std::move(lists)}};
  return {command::TuExec{std::move(exec)}};
}

// The offsets pair up with the context's sram_inputs by position and are byte positions inside the
// output: {0, 64} puts the first input at 0 and the second at 64. Their number is not checked
// here, which lets a test build a mismatch.
Command concat_at(std::vector<std::uint64_t> offsets) {
  CommandConcat concat = command_fixtures::concat();
  concat.offsets = std::move(offsets);
  return {command::Concat{concat}};
}

// The main output's memory depends on the command, and for an execution on its commit target. A
// target of None still answers Sram, so a caller gets a kind for tensor 20 even when nothing is
// committed.
TEST(CommandMemoryKinds, MainOutputByCommand) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  struct Case {
    const char* what;
    Command command;
    std::string outputs;  // main_output 20, vacc_outputs 21 and 22, branch_log_output 23
  };
  // The accumulators and the branch log keep these kinds in all the cases of the table, so a case
  // spells out the kind of tensor 20 alone.
  const std::string rest = " 21:VAcc 22:VAcc 23:Vrf";
  const std::vector<Case> cases = {
      {"TuExec to the TRF", {command::TuExec{command_fixtures::full_tu_exec()}}, "20:Trf" + rest},
      {"TuExec to the VRF", tu_exec_committing({commit_to::Vrf{}}), "20:Vrf" + rest},
      {"TuExec to SRAM", {command::TuExec{command_fixtures::bare_tu_exec()}}, "20:Sram" + rest},
      {"TuExec committing nowhere", tu_exec_committing({commit_to::None{}}), "20:Sram" + rest},
      {"Void in its own memory", void_in(MemoryKind::Dram), "20:Dram" + rest},
  };
  for (const Case& c : cases) {
    const OperatorKind kind = command_kind(c.command, {}, full_outputs());
    EXPECT_EQ(map_text(kind.output_buffer_types().value()), c.outputs) << c.what;
    EXPECT_EQ(map_text(command_spec(kind).output_buffer_types().value()), c.outputs) << c.what;
  }
  // Every fixture: the load commands fill their register file, the rest write SRAM.
  const std::map<std::string, std::string> main_kind = {{"tu_exec_bare.json", "Sram"},
                                                        {"tu_exec_full.json", "Trf"},
                                                        {"sto_trf.json", "Trf"},
                                                        {"sto_vrf.json", "Vrf"},
                                                        {"sto_tab.json", "Sram"},
                                                        {"parallel_copy.json", "Sram"},
                                                        {"parallel_memset.json", "Sram"},
                                                        {"concat.json", "Sram"},
                                                        {"void.json", "Vrf"}};
  // The outputs name just tensor 20, so the expected text is one entry. The lookup with at()
  // throws for a fixture that has no row in main_kind, so a new command fixture needs a row above.
  for (const auto& [name, command] : command_fixtures::every_command()) {
    const OperatorKind kind = command_kind(command, {}, {ct(20), {}, std::nullopt});
    EXPECT_EQ(map_text(kind.output_buffer_types().value()), "20:" + main_kind.at(name)) << name;
  }
  // A vector load with a branch log: both in the VRF.
  const OperatorKind sto_vrf =
      command_kind({command::StoVrf{command_fixtures::sto_vrf()}}, {}, {ct(20), {}, ct(23)});
  EXPECT_EQ(map_text(sto_vrf.output_buffer_types().value()), "20:Vrf 23:Vrf");
}

// Tensor 14 takes its memory from the SharedOutput that names it, Dram, and not from the Void,
// which is in SRAM here. That also makes it the one entry of dram_inputs. The other kinds follow
// from the role a tensor plays.
TEST(CommandMemoryKinds, InputsInContextFieldOrder) {
  const OperatorKind kind = command_kind(void_in(MemoryKind::Sram), full_context(), {});
  const std::string expected =
      "1:Sram 2:Sram 3:Trf 4:Sram 5:Vrf 6:VAcc 7:Sram 8:Sram 9:Sram 10:Sram 11:Sram 12:Vrf "
      "13:Vrf 14:Dram 15:Sram";
  EXPECT_EQ(map_text(kind.input_buffer_types().value()), expected);
  EXPECT_EQ(map_text(command_spec(kind).input_buffer_types().value()), expected);
  EXPECT_EQ(list_text(kind.dram_inputs().value()), "14");
}

// Eight slices in two clusters: a shared offset unit of 4 x 2 x 8 = 64 bytes.
config::Config two_cluster_config() {
  config::Config c = config_with_page_size(8);  // pages of 8 x 4 x 2 = 64 bytes
  c.num_slices = 4;
  c.num_clusters = 2;
  return c;
}

// Offsets are relative to the first output at 0, and a shared output's offset counts backwards in
// units of 64 bytes: 2 becomes -128 and -1 becomes 64. The requirement is the length of the span
// covering the output and its aliases in the memory asked for.
TEST(CommandAliasing, ConcatInputsAndSharedOutputs) {
  config::ScopedConfigOverride scope(two_cluster_config());
  // Tensors 0..3 of 64, 64, 128 and 512 bytes.
  const ir_common::TensorLikeMap tensors = byte_tensors({64, 64, 128, 512});
  tu::CommandContext concat_inputs;
  concat_inputs.sram_inputs = {ct(0), ct(1)};
  // The context is taken by value, so concat_inputs stays without a shared output for the cases
  // that need it that way.
  auto with_shared = [](tu::CommandContext context, std::int64_t offset, MemoryKind memory) {
    context.shared_output = tu::SharedOutput{ct(3), {offset}, memory};
    return context;
  };
  // Tensor 2, of 128 bytes, is the output that the offsets below are measured from.
  const tu::CommandOutputs output{ct(2), {}, std::nullopt};
  struct Case {
    const char* what;
    OperatorKind kind;
    MemoryKind memory;
    std::string offsets;
    std::uint64_t requirement;
  };
  // The spans, worked out: an input of 64 bytes at 128 ends at 192, past the output's 128. The
  // shared tensor at 64 ends at 64 + 512 = 576. A concat writes SRAM, so its DRAM requirement is 0
  // although the shared output still has a DRAM offset. A shared output in the VRF is no alias
  // when DRAM is asked for, which leaves the output's own 128.
  const std::vector<Case> cases = {
      // The inputs lie inside the output and are not counted again: 128, not 256.
      {"concat in SRAM", command_kind(concat_at({0, 64}), concat_inputs, output), MemoryKind::Sram,
       "0:0 1:64", 128},
      {"concat reaching past its output", command_kind(concat_at({0, 128}), concat_inputs, output),
       MemoryKind::Sram, "0:0 1:128", 192},
      {"concat, shared output in DRAM",
       command_kind(concat_at({0, 64}), with_shared(concat_inputs, 2, MemoryKind::Dram), output),
       MemoryKind::Dram, "3:-128", 0},
      // 512 bytes from -128: the output (128 bytes at 0) lies inside.
      {"void, shared output in DRAM",
       command_kind(void_in(MemoryKind::Dram), with_shared({}, 2, MemoryKind::Dram), output),
       MemoryKind::Dram, "3:-128", 512},
      {"void, shared output in the VRF, asked for DRAM",
       command_kind(void_in(MemoryKind::Dram), with_shared({}, 2, MemoryKind::Vrf), output),
       MemoryKind::Dram, "", 128},
      {"void, negative offset",
       command_kind(void_in(MemoryKind::Sram), with_shared({}, -1, MemoryKind::Sram), output),
       MemoryKind::Sram, "3:64", 576},
  };
  for (const Case& c : cases) {
    // The wrapped command must give the same offsets and sizes as the plain one, since the spec
    // passes the question on.
    for (const OperatorKind& kind : {c.kind, command_spec(c.kind)}) {
      auto offsets = kind.aliased_tensor_offsets(tensors, c.memory);
      ASSERT_TRUE(offsets.has_value()) << c.what << ": " << offsets.error().to_string();
      EXPECT_EQ(map_text(offsets.value()), c.offsets) << c.what;
      auto requirement = kind.memory_requirement(tensors, c.memory);
      ASSERT_TRUE(requirement.has_value()) << c.what << ": " << requirement.error().to_string();
      EXPECT_EQ(requirement.value(), c.requirement) << c.what;
    }
  }
}

// These mistakes must come back as errors from both queries, because the requirement is built on
// the same offsets. The message keeps the CorvaneCommand prefix even when the question goes
// through a spec.
TEST(CommandAliasing, MalformedCommandsAreReported) {
  config::ScopedConfigOverride scope(two_cluster_config());
  const ir_common::TensorLikeMap tensors = byte_tensors({64, 64, 128, 512});
  tu::CommandContext two_inputs;
  two_inputs.sram_inputs = {ct(0), ct(1)};
  // This context is later paired with two offsets for its two inputs, so the shared output in SRAM
  // is the sole mistake. The same concat with a shared output in DRAM is accepted in the test
  // above.
  tu::CommandContext shared_in_sram = two_inputs;
  shared_in_sram.shared_output = tu::SharedOutput{ct(3), {0}, MemoryKind::Sram};
  tu::CommandContext far_shared;
  // The maximum divided by 8 is 2^60 - 1. Times 8 it would still fit, at 2^63 - 8, but times the
  // 64-byte unit it is 2^66 - 64, so the error shows that the whole product is range checked.
  far_shared.shared_output =
      tu::SharedOutput{ct(3), {std::numeric_limits<std::int64_t>::max() / 8}, MemoryKind::Dram};
  const tu::CommandOutputs output{ct(2), {}, std::nullopt};
  struct Case {
    const char* what;
    OperatorKind kind;
    MemoryKind memory;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"offsets and inputs differ", command_kind(concat_at({0}), two_inputs, output),
       MemoryKind::Sram, "CorvaneCommand: Concat has 2 sram_inputs with 1 offsets"},
      {"concat sharing an SRAM output", command_kind(concat_at({0, 64}), shared_in_sram, output),
       MemoryKind::Sram, "CorvaneCommand: shared_output should not be used in Corvane::Concat"},
      {"shared offset beyond 64 bits", command_kind(void_in(MemoryKind::Dram), far_shared, output),
       MemoryKind::Dram,
       "CorvaneCommand: the byte offset of operand 3 is beyond the signed 64-bit range"},
  };
  for (const Case& c : cases) {
    for (const OperatorKind& kind : {c.kind, command_spec(c.kind)}) {
      auto offsets = kind.aliased_tensor_offsets(tensors, c.memory);
      ASSERT_TRUE(offsets.is_error()) << c.what;
      EXPECT_EQ(offsets.error().message(), c.message) << c.what;
      auto requirement = kind.memory_requirement(tensors, c.memory);
      ASSERT_TRUE(requirement.is_error()) << c.what;
      EXPECT_EQ(requirement.error().message(), c.message) << c.what;
    }
  }
}

// The order of the lists is part of the result: the snoop bitmap comes first, then the two custom
// bases, the padding and the zero points, with the lookup table last. The full list is the
// compile-time list followed by the runtime one, which here is tensor 13.
TEST(CommandScratchpads, OnlyAnExecutionHasThem) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  // The context: lookup_table 7, fetch_custom_base 8, commit_custom_base 9, custom_snoop_bitmap
  // 10, custom_padding 11, vrf_cache_scratchpad 13, zero_points 15.
  struct Case {
    const char* what;
    Command command;
    std::string compile_time;
    std::string all;
  };
  // The lookup table, tensor 7, counts as a scratchpad when the fetch loops indirectly and is left
  // out for the bare execution, even though the context names it in both cases. The commands that
  // are not executions get empty lists from the same full context.
  const std::vector<Case> cases = {
      {"execution fetching a tensor",
       {command::TuExec{command_fixtures::bare_tu_exec()}},
       "10 8 9 11 15",
       "10 8 9 11 15 13"},
      {"execution looping indirectly", indirect_tu_exec({{0, 1}}), "10 8 9 11 15 7",
       "10 8 9 11 15 7 13"},
      {"void", void_in(MemoryKind::Sram), "", ""},
      {"vector load", {command::StoVrf{command_fixtures::sto_vrf()}}, "", ""},
      {"concat", concat_at({0, 16}), "", ""},
  };
  for (const Case& c : cases) {
    const OperatorKind kind = command_kind(c.command, full_context(), full_outputs());
    for (const OperatorKind& each : {kind, command_spec(kind)}) {
      EXPECT_EQ(list_text(each.compile_time_scratchpads().value()), c.compile_time) << c.what;
      EXPECT_EQ(list_text(each.scratchpads().value()), c.all) << c.what;
    }
  }
  // A tensor named twice is listed once.
  tu::CommandContext twice;
  // The repeat occurs within one role and again across two roles. Both are merged because they are
  // all compile-time scratchpads; a repeat between the compile-time and the runtime list is an
  // error instead, as the next test shows.
  twice.custom_snoop_bitmap = {ct(4), ct(4)};
  twice.custom_padding = ct(4);
  EXPECT_EQ(list_text(command_kind(indirect_tu_exec({{0}}), twice).scratchpads().value()), "4");
}

// Two failures with different reach: an overlap breaks the full list alone, while an indirect loop
// that cannot be derived breaks both lists.
TEST(CommandScratchpads, MalformedExecutionsAreReported) {
  config::ScopedConfigOverride scope(command_fixtures::command_config());
  tu::CommandContext overlapping;
  overlapping.custom_padding = ct(4);
  overlapping.vrf_cache_scratchpad = ct(4);
  const OperatorKind both = command_kind(indirect_tu_exec({{0}}), overlapping);
  // The compile-time list does not look at vrf_cache_scratchpad, so it still succeeds with tensor
  // 4 in both roles.
  EXPECT_TRUE(both.compile_time_scratchpads().has_value());
  EXPECT_EQ(both.scratchpads().error().message(),
            "CorvaneCommand: runtime scratchpads and compile time scratchpads don't overlap.");
  // The overlap message carries the name of the operator that was asked, unlike the loop error
  // below, which keeps the CorvaneCommand prefix through the spec.
  EXPECT_EQ(command_spec(both).scratchpads().error().message(),
            "CorvaneCommandSpec: runtime scratchpads and compile time scratchpads don't overlap.");

  // No index list serves slot 0: the loop cannot be laid out.
  const OperatorKind no_lists = command_kind(indirect_tu_exec({}), full_context());
  for (const OperatorKind& kind : {no_lists, command_spec(no_lists)}) {
    for (const auto& result : {kind.compile_time_scratchpads(), kind.scratchpads()}) {
      ASSERT_TRUE(result.is_error());
      EXPECT_EQ(result.error().message(),
                "CorvaneCommand: the indirect loop of the execution's fetch sequencer cannot be "
                "derived");
    }
  }
}

}  // namespace
}  // namespace npu::ir::memory_testing
