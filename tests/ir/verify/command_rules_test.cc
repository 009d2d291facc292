// The rules of the NPU command operators over the command fixtures (eight slices; the bare
// execution fetches 128 Float32 elements and commits them to SRAM): the operand rules of each
// command, the command model's failure under the record's alternate debug form, and a
// CorvaneCommandSpec's failure under two operator contexts.
#include "ir/verify/command_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "container/velmora_ir.h"
#include "ir/graph/stored_form.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/ir/ops/command/command_kind_fixtures.h"
#include "tests/ir/verify/verify_fixtures.h"
#include "tests/tu/commit/commit_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

namespace cf = command_fixtures;
using ir_common::BufferShape;
using tu::CommandContext;
using tu::CommandOutputs;
using tu::SharedOutput;

// Messages from the outermost to the innermost; empty for success.
std::vector<std::string> cmd_chain(const base::Status& status) {
  // A status carries an error only when it failed, so success has to be tested before error() is
  // read.
  return status ? std::vector<std::string>{} : status.error().chain();
}

// The tensor is taken by value, so the caller's copy keeps its memory; shape and element type pass
// through unchanged.
TensorLike in_memory(TensorLike tensor, MemoryKind memory) {
  tensor.buffer_type = memory;
  return tensor;
}

// An SRAM tensor of 16 x rows elements.
TensorLike sram(std::uint64_t rows, ElementKind kind = ElementKind::Float32) {
  // With 16 elements a row, sram(8) holds the 128 elements of the bare fetch. That is why 8 rows
  // is the matching input size throughout the execution cases.
  return in_memory(lowered(rows, kind), MemoryKind::Sram);
}

// The other members of the context keep their defaults. Cases that need a shared output or a
// scalar operand set it on the returned value.
CommandContext inputs_context(std::vector<std::uint64_t> sram_inputs) {
  CommandContext context;
  context.sram_inputs = vts(std::move(sram_inputs));
  return context;
}

// The second and third members, the vacc outputs and the branch log, stay empty; cases about those
// build CommandOutputs themselves.
CommandOutputs main_output(std::uint64_t index) { return CommandOutputs{vt(index), {}, {}}; }

// One row of a table: the indices in context and outputs are looked up in tensors, so an index
// left out of the map is itself a test of the missing-tensor report.
struct CommandCase {
  const char* what;
  TensorLikeMap tensors;
  Command command;
  CommandContext context;
  CommandOutputs outputs;
  std::vector<std::string> expected;  // the chain; empty for success
};

// Compares the complete chain, so a case fails on a wrong message and also on a context message
// added or lost around the right one.
void expect_command_cases(const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    EXPECT_EQ(cmd_chain(verify_corvane_command(c.tensors, c.command, c.context, c.outputs)),
              c.expected)
        << c.what;
  }
}

// The fixtures' configuration on the architecture the commit unit's check knows.
config::Config command_rule_config() {
  config::Config config = cf::command_config();
  config.architecture_id = tu::cu_fixtures::cu_config().architecture_id;
  return config;
}

// GoogleTest builds a new fixture object for each test, so the override is in place before the
// body starts and lasts as long as that object. Tests that need other settings put a further
// override on top within their own scope.
class CommandRuleTest : public ::testing::Test {
  config::ScopedConfigOverride config_{command_rule_config()};
};

// ---- Every command: the shared output ----

TEST_F(CommandRuleTest, SharedOutputMemory) {
  // Void brings no operand demands of its own, as the last case of ConcatStoresAndVoid shows with
  // no tensors at all. The outcomes here therefore depend on the shared output alone.
  const Command void_command{command::Void{cf::void_command()}};
  // Points at tensor 1 with offset 0 and varies only the declared memory, which is then held
  // against the tensor's own buffer type.
  auto shared = [](MemoryKind declared) {
    CommandContext context;
    context.shared_output = SharedOutput{vt(1), {0}, declared};
    return context;
  };
  const std::string mismatch = "shared output buffer type should be same as the tensor buffer type";
  // The rule is not plain equality: Dram declared over an Sram tensor is accepted, while Vrf over
  // Sram and Spm over Dram are refused. The last case has no tensor 1, and the lookup failure is
  // reported in place of a mismatch.
  expect_command_cases({
      {"declared Dram over an Sram tensor",
       tensors_at({{1, sram(4)}}),
       void_command,
       shared(MemoryKind::Dram),
       {},
       {}},
      {"declared Vrf over an Sram tensor",
       tensors_at({{1, sram(4)}}),
       void_command,
       shared(MemoryKind::Vrf),
       {},
       {mismatch}},
      {"declared Spm over a Dram tensor",
       tensors_at({{1, plain({4})}}),
       void_command,
       shared(MemoryKind::Spm),
       {},
       {mismatch}},
      {"Spm over Spm",
       tensors_at({{1, in_memory(plain({4}), MemoryKind::Spm)}}),
       void_command,
       shared(MemoryKind::Spm),
       {},
       {}},
      {"a missing shared tensor before any command rule",
       tensors_at({}),
       void_command,
       shared(MemoryKind::Sram),
       {},
       {"no tensor exists for 1"}},
  });
}

// ---- TuExec ----

Command tu_exec(std::function<void(CommandTuExec&)> edit = [](CommandTuExec&) {}) {
  // The edit works on a fresh copy of the fixture before it is wrapped, so changes made for one
  // case cannot reach another. The default edit leaves the bare execution as it is.
  CommandTuExec exec = cf::bare_tu_exec();
  edit(exec);
  return Command{command::TuExec{std::move(exec)}};
}

// The bare execution's main result, as a tensor of the shape it is computed with.
TensorLike tu_exec_result() {
  // Taking the shape from the fixture itself keeps this tensor in step with what the command
  // computes, whatever that shape is.
  return in_memory(shaped(cf::bare_tu_exec().output_shape), MemoryKind::Sram);
}

// Covers the number of SRAM inputs, their volume, the type of a scalar operand, the stacked result
// and the command model's own check. Cases about inputs mostly leave the outputs empty, so that no
// output comparison can interfere.
TEST_F(CommandRuleTest, TuExecOperands) {
  const std::string one_input =
      "only one sram input should be given to a non-interleaving FetchSequencer";
  const std::string volume =
      "sram input shape volume of TuExec should either match that of FetchSequencer input shape "
      "or broadcasted shape";
  const std::string scalar = "Only i32 and f32 is allowed";
  // The count is captured by value because the returned edit runs after this lambda has returned.
  auto num_exec = [](std::uint64_t n) { return [n](CommandTuExec& c) { c.num_exec = n; }; };
  CommandContext with_scalar = inputs_context({1});
  // Tensor 3 is the scalar operand. It comes on top of the valid input 1, so a refusal in those
  // cases is about the scalar's element type.
  with_scalar.ve_rhs_scalar_reg_srams = {vt(3)};
  const TensorLikeMap sound = tensors_at({{1, sram(8)}, {2, tu_exec_result()}});
  // Four executions stack their results along one more axis.
  CommandTuExec four = cf::bare_tu_exec();
  // The expected shape is asked of the command with num_exec set, and the cases below compare it
  // with what verification computes for the same count.
  four.num_exec = 4;
  const TensorLike stacked =
      in_memory(shaped(four.output_tensors().value().main_output->shape), MemoryKind::Sram);
  // If stacking left the volume unchanged, the four-execution case would pass even with num_exec
  // ignored, so the difference is checked first.
  ASSERT_NE(ir_common::volume(stacked.shape), ir_common::volume(tu_exec_result().shape));
  // The input has 32 x 16 = 512 elements, which is four fetches of 128.
  const TensorLikeMap four_execs = tensors_at({{1, sram(32)}, {2, stacked}});
  CommandTuExec dual = cf::bare_tu_exec();
  // This context makes the command model refuse the execution. The assertion below confirms it,
  // since error() may be read only from a failed status.
  dual.context = tu::ExecutionContext::main(true);
  const base::Status dual_check = dual.verify();
  ASSERT_FALSE(dual_check.has_value());
  // With num_exec 4 and a fetch of 128, an input may hold 128 elements, one fetch reused by the
  // executions, or 4 x 128 = 512. The 16-row input has 256 and matches neither. For num_exec 2^60
  // the product is 2^67, which must be reported as too large before it can wrap and be compared.
  expect_command_cases({
      {"one fetch of 128 elements", sound, tu_exec(), inputs_context({1}), main_output(2), {}},
      {"two inputs to a non-interleaving fetch",
       tensors_at({{1, sram(8)}, {2, sram(8)}}),
       tu_exec(),
       inputs_context({1, 2}),
       {},
       {one_input}},
      {"no input", sound, tu_exec(), inputs_context({}), {}, {one_input}},
      {"one input to an interleaving fetch",
       sound,
       tu_exec([](CommandTuExec& c) {
         // std::get throws unless the sequencer holds the Base alternative, so this edit relies on
         // the bare fixture using that form.
         std::get<tu::fetch_sequencer_kind::Base>(c.fetch_unit.fetch_sequencer.value)
             .inner.interleave = true;
       }),
       inputs_context({1}),
       {},
       {"two sram inputs should be given to an interleaving FetchSequencer"}},
      {"a multi-shape fetch has no interleave flag",
       sound,
       tu_exec([](CommandTuExec& c) {
         // Assigning Multi replaces the Base alternative together with its interleave flag, so
         // neither the one-input nor the two-input rule can be chosen.
         c.fetch_unit.fetch_sequencer.value = tu::fetch_sequencer_kind::Multi{};
       }),
       inputs_context({1}),
       {},
       {"the sram inputs of a TuExec fetching through a MultiShapeFetchSequencer cannot be "
        "checked: it has no interleave flag"}},
      {"an input of one fetch, four executions",
       tensors_at({{1, sram(8)}}),
       tu_exec(num_exec(4)),
       inputs_context({1}),
       {},
       {}},
      {"an input of four fetches",
       tensors_at({{1, sram(32)}}),
       tu_exec(num_exec(4)),
       inputs_context({1}),
       {},
       {}},
      {"an input of two fetches",
       tensors_at({{1, sram(16)}}),
       tu_exec(num_exec(4)),
       inputs_context({1}),
       {},
       {volume}},
      {"num_exec times the fetch past 64 bits",
       tensors_at({{1, sram(8)}}),
       tu_exec(num_exec(std::uint64_t{1} << 60)),
       inputs_context({1}),
       {},
       {"num_exec (1152921504606846976) times the FetchSequencer output volume (128) does not fit "
        "in 64 bits"}},
      {"a missing input",
       tensors_at({}),
       tu_exec(),
       inputs_context({1}),
       {},
       {"no tensor exists for 1"}},
      {"a Bfloat16 scalar operand",
       tensors_at({{1, sram(8)}, {3, sram(1, ElementKind::Bfloat16)}}),
       tu_exec(),
       with_scalar,
       {},
       {scalar}},
      {"a RawInt8 scalar operand",
       tensors_at({{1, sram(8)}, {3, sram(1, ElementKind::RawInt8)}}),
       tu_exec(),
       with_scalar,
       {},
       {scalar}},
      {"an Int32 scalar operand",
       tensors_at({{1, sram(8)}, {3, sram(1, ElementKind::Int32)}}),
       tu_exec(),
       with_scalar,
       {},
       {}},
      {"a RawInt32 scalar operand",
       tensors_at({{1, sram(8)}, {3, sram(1, ElementKind::RawInt32)}}),
       tu_exec(),
       with_scalar,
       {},
       {}},
      {"the stacked result of four executions",
       four_execs,
       tu_exec(num_exec(4)),
       inputs_context({1}),
       main_output(2),
       {}},
      {"the command model's check, under the record",
       sound,
       Command{command::TuExec{dual}},
       inputs_context({1}),
       main_output(2),
       {base::debug_string(dual, true), dual_check.error().message()}},
  });
}

// A filter that lets no branch through leaves no main result; a written log leaves the branch
// log.
Command tu_exec_logging_filter() {
  // The pass is built inside the edit and moved into the command, so the rest of the bare
  // execution, its fetch included, stays as in the other cases.
  return tu_exec([](CommandTuExec& c) {
    VePass pass;
    pass.input_shape = tu::fn_fixtures::fn_input_shape();
    pass.input_element_type = ir_common::ElementType(ElementKind::Float32);
    // Input and output agree in shape and type, so the filter is the sole reason for the missing
    // main result.
    pass.output_shape = pass.input_shape;
    pass.output_element_type = ir_common::ElementType(ElementKind::Float32);
    // The bitmap 0 has no bit set, so the single filter node has no valid branch to pass on. The
    // test that uses this command asserts that main_output is then empty.
    pass.nodes = {
        VePassNode{AluId{0},
                   {pass_op::Filter{}},
                   {VePassBranch{std::nullopt, std::nullopt, {valid_branch::ValidBitmap{0}}}}}};
    // Without the log the command would have neither a main result nor a branch log, and there
    // would be nothing to compare by role.
    pass.write_log = true;
    c.pass_op = std::move(pass);
  });
}

// Declared and computed outputs are matched main with main and log with log, and a role that is
// present on one side alone is not compared. Matching by position would set the declared main
// output against the computed log.
TEST_F(CommandRuleTest, TuExecOutputsPairedByRole) {
  const Command logging = tu_exec_logging_filter();
  // The expected tensors come from the command's own output_tensors(), so the cases do not repeat
  // its shape arithmetic.
  const TuExecOutputTensors produced =
      std::get<command::TuExec>(logging.value).inner.output_tensors().value();
  // These two assertions fix the situation the later cases rely on: no main result to compare, and
  // a log that is there to be read.
  ASSERT_FALSE(produced.main_output.has_value());
  ASSERT_TRUE(produced.branch_log_output.has_value());
  const TensorLike log = in_memory(shaped(produced.branch_log_output->shape), MemoryKind::Vrf);
  const TensorLike other = sram(1);
  // The mismatch cases mean something only if this 16-element tensor differs in volume from the
  // log.
  ASSERT_NE(ir_common::volume(other.shape), ir_common::volume(log.shape));
  const std::string result_mismatch =
      "TuExec output shapes(" + ir_common::to_string(tu_exec_result().shape) +
      ") should match output tensor shapes (" + ir_common::to_string(other.shape) + ")";
  const std::string log_mismatch = "TuExec output shapes(" + ir_common::to_string(log.shape) +
                                   ") should match output tensor shapes (" +
                                   ir_common::to_string(other.shape) + ")";
  // Volume decides, not layout: sram(8) passes as the main output because it also holds 128
  // elements. For the logging command, tensor 2 has a foreign volume in both cases and causes no
  // report; the outcome changes only when tensor 3 is no longer the log. A declared vacc output is
  // likewise passed over when the command computes none.
  expect_command_cases({
      {"a main output of another volume",
       tensors_at({{1, sram(8)}, {2, other}}),
       tu_exec(),
       inputs_context({1}),
       main_output(2),
       {result_mismatch}},
      {"a result of another layout and the same volume",
       tensors_at({{1, sram(8)}, {2, sram(8)}}),
       tu_exec(),
       inputs_context({1}),
       main_output(2),
       {}},
      {"a declared main output meets no computed one, the logs are compared",
       tensors_at({{1, sram(8)}, {2, other}, {3, log}}),
       logging,
       inputs_context({1}),
       CommandOutputs{vt(2), {}, vt(3)},
       {}},
      {"a branch log of another volume",
       tensors_at({{1, sram(8)}, {2, other}, {3, other}}),
       logging,
       inputs_context({1}),
       CommandOutputs{vt(2), {}, vt(3)},
       {log_mismatch}},
      {"declared vacc outputs meet none computed",
       tensors_at({{1, sram(8)}, {4, other}}),
       tu_exec(),
       inputs_context({1}),
       CommandOutputs{std::nullopt, {vt(4)}, std::nullopt},
       {}},
  });
}

// ---- ParallelCopy ----

BufferShape copy_shape() {
  // Axes count from 0 through the groups in order: K 0, P 1, A 2, H 3, W 4, C 5. A slice holds 1 x
  // 8 x 2 x 4 = 64 elements, the A, H, W and C sizes multiplied, and the tail of 4 already meets
  // its alignment of 4.
  return {{{{AxisTag::labelled("K"), 1}}},
          {{{AxisTag::labelled("P"), 8}}},
          {{{AxisTag::labelled("A"), 1}, {AxisTag::labelled("H"), 8}, {AxisTag::labelled("W"), 2}}},
          {{{AxisTag::labelled("C"), 4}}},
          4};
}

// Changes the last tail axis of a copy and leaves the alignment alone. The tail must have at least
// one axis, since back() on an empty list is undefined.
BufferShape with_tail(BufferShape shape, std::uint64_t size) {
  shape.tail_shape.inner.back().size = size;
  return shape;
}

// An SRAM tensor holding the shape's memory layout as a projection of the given tail alignment.
TensorLike projected(const BufferShape& shape, std::uint64_t alignment) {
  // The alignment is overwritten after the conversion, so a projection can carry a value, such as
  // 0, that differs from that of the shape it came from.
  ir_common::ProjectionShape projection = ir_common::to_projection(shape);
  projection.tail_shape_alignment = alignment;
  return in_memory(shaped(projection), MemoryKind::Sram);
}

// One partition and four positions of H moved two steps on: safe unless the input lies in the
// output's buffer at the same place.
CommandParallelCopy copy_command() {
  CommandParallelCopy command;
  command.input_shape = copy_shape();
  command.output_shape = copy_shape();
  command.element_type = ir_common::ElementType(ElementKind::Float32);
  command.partitioning_axis = ir_common::AxisIndex{1};
  command.in_slice_axis = ir_common::AxisIndex{3};
  // The first triple is for the partitioning axis P: from 0 to 0, length 1. The second is for H:
  // from 0 to 2, length 4, so positions 0 to 3 land on 2 to 5. Source and target share 2 and 3,
  // which is what matters once input and output lie in one buffer.
  command.range_from_input = {{0, 0, 1}, {0, 2, 4}};
  return command;
}

// The operand count is checked, then slice volumes, then the copy's own check, which is told
// whether the input shares the output's buffer and at what offset. The expected texts with shapes
// are built from the same helpers as the tensors.
TEST_F(CommandRuleTest, ParallelCopy) {
  const Command copy{command::ParallelCopy{copy_command()}};
  const TensorLike slice_of_64 = in_memory(shaped(copy_shape()), MemoryKind::Sram);
  const TensorLikeMap tensors = tensors_at({{1, slice_of_64}, {2, slice_of_64}});
  // Makes tensor 1 both the SRAM input and the shared output; offset and declared memory are what
  // the cases vary.
  auto sharing_input = [](MemoryKind memory, std::int64_t offset) {
    CommandContext context = inputs_context({1});
    context.shared_output = SharedOutput{vt(1), {offset}, memory};
    return context;
  };
  // Slices beyond 64 bits: 2^32 x 2^32 elements, which wrap to the 0 of an empty slice.
  BufferShape huge = copy_shape();
  // The true volume is at least 2^64, one more than 64 bits can count, so an unchecked product
  // would come out as 0.
  huge.in_slice_shape.inner = {{AxisTag::labelled("H"), std::uint64_t{1} << 32},
                               {AxisTag::labelled("W"), std::uint64_t{1} << 32}};
  const TensorLike huge_slice = in_memory(shaped(huge), MemoryKind::Sram);
  BufferShape empty = copy_shape();
  // H of size 0 gives a real volume of 0, equal to the wrapped one. Paired with the huge command
  // shape, an unchecked comparison would accept the two as the same.
  empty.in_slice_shape.inner = {{AxisTag::labelled("H"), 0}};
  const TensorLike empty_slice = in_memory(shaped(empty), MemoryKind::Sram);
  CommandParallelCopy huge_input_copy = copy_command();
  huge_input_copy.input_shape = huge;
  // The expected cause is taken from the command itself, called as for an input in the output's
  // buffer at offset 0. Reading error() here relies on that call failing.
  const std::string overwritten = copy_command().verify(true, 0).error().message();
  const std::string in_place = base::debug_string(copy_command(), true);
  // plain({64}) has 64 elements but no slices, so a matching total is not enough. With alignment 0
  // a tail of 3 gives 8 x 2 x 3 = 48 elements against 64; rounding that tail up to 4 would hide
  // the difference. Of the shared inputs, the one at offset 0 in SRAM is refused, while offset -2
  // and a declared Dram both pass.
  expect_command_cases({
      {"one input and one output", tensors, copy, inputs_context({1}), main_output(2), {}},
      {"no main output, whatever the vacc outputs",
       tensors,
       copy,
       inputs_context({1}),
       CommandOutputs{std::nullopt, {vt(2)}, std::nullopt},
       {"parallel copy should have single sram input and single sram output"}},
      {"two inputs",
       tensors,
       copy,
       inputs_context({1, 2}),
       main_output(2),
       {"parallel copy should have single sram input and single sram output"}},
      {"an input without slices",
       tensors_at({{1, plain({64})}, {2, slice_of_64}}),
       copy,
       inputs_context({1}),
       main_output(2),
       {"input_shape ([K=1] | [P=8] | [A=1, H=8, W=2] | [C=4](4)) of parallel copy command and "
        "input tensor (" +
        base::debug_string(plain({64}).shape) + ") should have same slice volume"}},
      {"an output of another slice volume",
       tensors_at({{1, slice_of_64}, {2, sram(5)}}),
       copy,
       inputs_context({1}),
       main_output(2),
       {"output_shape ([K=1] | [P=8] | [A=1, H=8, W=2] | [C=4](4)) of parallel copy command and "
        "output tensor (" +
        base::debug_string(sram(5).shape) + ") should have same slice volume"}},
      {"an input projection of tail alignment 0 counts its tail unrounded",
       tensors_at({{1, projected(copy_shape(), 0)}, {2, slice_of_64}}),
       copy,
       inputs_context({1}),
       main_output(2),
       {}},
      {"an input projection of tail alignment 0 and another slice volume",
       tensors_at({{1, projected(with_tail(copy_shape(), 3), 0)}, {2, slice_of_64}}),
       copy,
       inputs_context({1}),
       main_output(2),
       {"input_shape ([K=1] | [P=8] | [A=1, H=8, W=2] | [C=4](4)) of parallel copy command and "
        "input tensor (" +
        base::debug_string(projected(with_tail(copy_shape(), 3), 0).shape) +
        ") should have same slice volume"}},
      {"an input whose slice volume is beyond 64 bits",
       tensors_at({{1, huge_slice}, {2, slice_of_64}}),
       copy,
       inputs_context({1}),
       main_output(2),
       {"the slice volume of tensor1 cannot be counted",
        "the in-slice volume of " + ir_common::to_string(huge_slice.shape) +
            " does not fit in 64 bits"}},
      {"a command shape whose slice volume wraps to the tensor's 0",
       tensors_at({{1, empty_slice}, {2, slice_of_64}}),
       Command{command::ParallelCopy{huge_input_copy}},
       inputs_context({1}),
       main_output(2),
       {"the slice volume of parallel copy shape (" +
        base::debug_string(huge_input_copy.input_shape) + ") is a size beyond 64 bits"}},
      {"the input in the output's SRAM buffer, where the copy overwrites it",
       tensors,
       copy,
       sharing_input(MemoryKind::Sram, 0),
       main_output(2),
       {in_place, overwritten}},
      {"the input two H steps before the output",
       tensors,
       copy,
       sharing_input(MemoryKind::Sram, -2),
       main_output(2),
       {}},
      {"a shared input in DRAM gives the copy no offset",
       tensors,
       copy,
       sharing_input(MemoryKind::Dram, 0),
       main_output(2),
       {}},
  });
}

// ---- ParallelMemSet, Concat, the stores, Void ----

// Fills of one partition range along an in-slice axis; a fill naming an in-slice axis as its
// partitioning axis is refused.
CommandParallelMemSet memset_fill(std::uint8_t partitioning_axis) {
  // Counting from 0, the axes are K 0, P 1, Q 2, H 3, W 4 and C 5. The tests pass 1 for a sound
  // fill on P, and 3 or 0 for fills that fail.
  CommandParallelMemSet fill;
  fill.shape = {{{{AxisTag::labelled("K"), 1}}},
                {{{AxisTag::labelled("P"), 4}, {AxisTag::labelled("Q"), 2}}},
                {{{AxisTag::labelled("H"), 3}, {AxisTag::labelled("W"), 2}}},
                {{{AxisTag::labelled("C"), 10}}},
                16};
  fill.element_type = ir_common::ElementType(ElementKind::Int8);
  fill.partitioning_axis = ir_common::AxisIndex{partitioning_axis};
  fill.in_slice_axis = {slice_end::Head{ir_common::AxisIndex{3}}};
  // The ranges run over 0 to 4 on the partitioning axis and 0 to 3 on H, which are the full sizes
  // of P and H. They fit as written when the partitioning axis is 1.
  fill.ranges = {{{0, 4}, {0, 3}, ir_common::PadValue::zero()}};
  return fill;
}

// A memset takes no SRAM input and writes into a shared output in SRAM; after that its fills are
// verified in order, with absent entries skipped.
TEST_F(CommandRuleTest, ParallelMemSet) {
  const CommandParallelMemSet broken = memset_fill(3);
  const std::string broken_cause = broken.verify().error().message();
  CommandParallelMemSet also_broken = memset_fill(0);
  // Both fills are refused, and their messages must differ. Otherwise the last case could not tell
  // whether the first failure or a later one was reported.
  ASSERT_NE(also_broken.verify().error().message(), broken_cause);
  const Command fills{command::ParallelMemSet{{std::nullopt, memset_fill(1), memset_fill(1)}}};
  // A sound fill and an absent entry come before the two failing ones, so the check has to go past
  // both before it reports.
  const Command failing{
      command::ParallelMemSet{{memset_fill(1), std::nullopt, broken, also_broken}}};
  auto shared = [](MemoryKind memory) {
    CommandContext context;
    context.shared_output = SharedOutput{vt(1), {0}, memory};
    return context;
  };
  CommandContext with_input = shared(MemoryKind::Sram);
  // Adds an input to a context that is otherwise accepted, so the refusal is about the input
  // alone.
  with_input.sram_inputs = {vt(2)};
  const TensorLikeMap tensors = tensors_at({{1, sram(8)}, {2, sram(8)}});
  // The Dram case gets beyond the general shared-output rule, which accepts Dram declared over an
  // Sram tensor, and is then refused by the memset rule with the same text as a missing shared
  // output. An empty list of fills is valid. The failing case expects the record of one fill, not
  // of the whole command.
  expect_command_cases({
      {"fills and an absent entry", tensors, fills, shared(MemoryKind::Sram), {}, {}},
      {"no fills", tensors, Command{command::ParallelMemSet{}}, shared(MemoryKind::Sram), {}, {}},
      {"an SRAM input", tensors, fills, with_input, {}, {"memset does not get a sram input"}},
      {"no shared output", tensors, fills, {}, {}, {"memset gets a shared output"}},
      {"a shared output in DRAM",
       tensors,
       fills,
       shared(MemoryKind::Dram),
       {},
       {"memset gets a shared output"}},
      {"the first failing fill, printed alone",
       tensors,
       failing,
       shared(MemoryKind::Sram),
       {},
       {base::debug_string(broken, true), broken_cause}},
  });
}

// Concat is judged by total volume: the inputs' elements added up must equal those of the main
// output. The table store has its own record verified, and Void needs nothing.
TEST_F(CommandRuleTest, ConcatStoresAndVoid) {
  const Command concat{command::Concat{cf::concat()}};
  const std::string volume = "concatenation of inputs should have same volume as output tensor";
  CommandStoTab broken_table = cf::sto_tab();
  // A commit size of 0 makes the store fail its own verification. The cause is read on the next
  // line from the same record, so the expected text follows that check.
  broken_table.commit_unit.commit_in_size = 0;
  const std::string table_cause = broken_table.verify().error().message();
  // Two inputs of 4 rows give 64 + 64 = 128 elements, the volume of 8 rows. With no inputs the sum
  // is 0, so an output of 0 rows is accepted and one of 1 row is not. A missing main output is an
  // error of its own, not a volume of 0.
  expect_command_cases({
      {"two inputs into their sum",
       tensors_at({{1, sram(4)}, {2, sram(4)}, {3, sram(8)}}),
       concat,
       inputs_context({1, 2}),
       main_output(3),
       {}},
      {"two inputs into less",
       tensors_at({{1, sram(4)}, {2, sram(4)}, {3, sram(4)}}),
       concat,
       inputs_context({1, 2}),
       main_output(3),
       {volume}},
      {"no inputs into an empty output",
       tensors_at({{3, sram(0)}}),
       concat,
       inputs_context({}),
       main_output(3),
       {}},
      {"no inputs into a non-empty output",
       tensors_at({{3, sram(1)}}),
       concat,
       inputs_context({}),
       main_output(3),
       {volume}},
      {"no main output",
       tensors_at({{1, sram(4)}}),
       concat,
       inputs_context({1}),
       {},
       {"a Concat command needs a main output to hold the concatenation of its sram inputs"}},
      {"a missing input",
       tensors_at({{3, sram(4)}}),
       concat,
       inputs_context({1}),
       main_output(3),
       {"no tensor exists for 1"}},
      {"a sound table store", tensors_at({}), Command{command::StoTab{cf::sto_tab()}}, {}, {}, {}},
      {"a table store refused by its commit unit",
       tensors_at({}),
       Command{command::StoTab{broken_table}},
       {},
       {},
       {base::debug_string(broken_table, true), table_cause}},
      {"Void", tensors_at({}), Command{command::Void{cf::void_command()}}, {}, {}, {}},
  });
}

// ---- CorvaneCommandSpec ----

OperatorKind spec(std::optional<isa::HalfKind> trf_mode, OperatorKind inner) {
  return kind::CorvaneCommandSpec{trf_mode, std::move(inner)};
}

// First a Noop is refused as the inner operator. Then a failing command is wrapped to show that
// its error passes through two operator contexts, the spec's outside and the command's inside.
TEST_F(CommandRuleTest, SpecVerifiesItsCommandAsAnOperator) {
  EXPECT_EQ(cmd_chain(verify_corvane_command_spec(tensors_at({}), isa::HalfKind::Full,
                                                  kind::Noop{vt(1), vt(2)})),
            std::vector<std::string>{"CorvaneCommandSpec should have CorvaneCommand as inner"});

  // A command refused for its shared output, wrapped and verified like any operator.
  CommandContext context;
  // Tensor 1 lies in SRAM, so declaring Vrf breaks the shared-output rule before Void has anything
  // to check.
  context.shared_output = SharedOutput{vt(1), {0}, MemoryKind::Vrf};
  const OperatorKind inner =
      cf::command_kind(Command{command::Void{cf::void_command()}}, context, main_output(2));
  const Operator outer{"spec", spec(std::nullopt, inner)};
  const TensorLikeMap tensors =
      tensors_at({{1, sram(4)}, {2, in_memory(lowered(4), MemoryKind::Vrf)}});
  // verify_operator_kind supplies the inner context and the cause; the outer context is added by
  // the wrap here, which gives a chain of three.
  const base::Status status =
      wrap_verification_error(verify_operator_kind(tensors, outer), tensors, outer);
  const std::vector<std::string> chain = cmd_chain(status);
  // An assertion that ends the test, because the three elements are indexed right after it.
  ASSERT_EQ(chain.size(), 3u);
  // The expected context is produced by wrapping a throwaway error for the same operator and
  // taking the outermost message, so its wording is not repeated here.
  EXPECT_EQ(chain[0],
            cmd_chain(wrap_verification_error(base::make_error("x"), tensors, outer)).front());
  // The command inside the spec has no name of its own, so its context message is that of an
  // operator with an empty name.
  const Operator unnamed{"", inner};
  EXPECT_EQ(chain[1],
            cmd_chain(wrap_verification_error(base::make_error("x"), tensors, unnamed)).front());
  EXPECT_EQ(chain[2], "shared output buffer type should be same as the tensor buffer type");
}

// A command that writes the tensor register file needs a mode, because the mode decides how much
// of the file counts as capacity. Commands that do not write it pass without one.
TEST_F(CommandRuleTest, SpecTrfCapacity) {
  const TensorLikeMap tensors =
      tensors_at({{1, sram(8)}, {2, in_memory(lowered(8), MemoryKind::Trf)}});
  // Builds the inner operator anew for each call. The output is tensor 2, which lies in Trf and
  // holds 8 x 16 = 128 elements, the volume of the bare execution's result.
  auto text = [&](std::optional<isa::HalfKind> mode, const Command& command,
                  CommandContext context) {
    return outcome(verify_corvane_command_spec(
        tensors, mode, cf::command_kind(command, std::move(context), main_output(2))));
  };
  const Command trf_exec = tu_exec([](CommandTuExec& c) {
    // Replaces the destination of the bare execution, so the SRAM commit of the fixture gives way
    // to a single register-file commit.
    c.commit_to = {
        commit_to::Trf{{tu::fu_fixtures::fu_write(), 4, tu::fn_fixtures::fn_input_shape()}}};
  });
  EXPECT_EQ(text(std::nullopt, trf_exec, inputs_context({1})),
            "CorvaneCommandSpec around TuExec committing to Trf needs a trf_mode for the tensor "
            "register file capacity check");
  // The bare execution commits to SRAM, so the missing mode goes unnoticed even though the
  // declared output tensor is in Trf. The destination of the command decides, not the tensor's
  // memory.
  EXPECT_EQ(text(std::nullopt, tu_exec(), inputs_context({1})), "");

  // The register-file load of the sub context, on corvane, writes 128 bytes: a register file of
  // 256 bytes holds it in either half, one of 128 bytes only whole.
  const Command store{
      command::StoTrf{{tu::trf_fixtures::trf_load({}, 0, tu::ExecutionContext::sub())}}};
  // A reference into store, valid as long as that command lives. It lets the test ask the load
  // directly for the answer the spec should give.
  const tu::LoadTensorRegisterFile& load =
      std::get<command::StoTrf>(store.value).inner.load_tensor_register_file;
  config::Config trf_config = tu::trf_fixtures::trf_load_config();
  trf_config.architecture_id = 1;
  for (const auto register_file_size : {256, 128}) {
    trf_config.register_file_size = register_file_size;
    // Built inside the loop after the size is set, so each round runs under its own register-file
    // size and the override ends with the round.
    config::ScopedConfigOverride scope(trf_config);
    // The missing mode is reported at both sizes, so it does not depend on whether the load would
    // fit.
    EXPECT_EQ(text(std::nullopt, store, {}),
              "CorvaneCommandSpec around StoTrf needs a trf_mode for the tensor register file "
              "capacity check");
    for (const isa::HalfKind mode :
         {isa::HalfKind::FirstHalf, isa::HalfKind::SecondHalf, isa::HalfKind::Full}) {
      const std::string capacity = outcome(load.check_capacity(mode));
      // Fixes the truth table apart from the wording. At 256 bytes a half is 128 and holds the
      // load, so the three modes pass. At 128 bytes a half is 64 and too small, so Full alone
      // passes.
      EXPECT_EQ(capacity.empty(), register_file_size == 256 || mode == isa::HalfKind::Full);
      // The spec must return the load's own message unchanged, or nothing where the load fits.
      EXPECT_EQ(text(mode, store, {}), capacity);
    }
  }

  // A vector register-file store needs no mode: 32-byte words and transfers, a 1024-byte file.
  config::Config vrf_config = cf::command_config();
  vrf_config.architecture_id = 1;
  vrf_config.sram_access_width = 32;
  vrf_config.fetch_network_width = 32;
  vrf_config.ve_register_file_size = 1024;
  // Stays in force to the end of the test, so a check that should run under the fixture's settings
  // has to come before this line.
  config::ScopedConfigOverride scope(vrf_config);
  CommandStoVrf vrf_store = cf::sto_vrf();
  vrf_store.vrf_address = {UInt30{0}};
  vrf_store.write_row_count = 4;
  vrf_store.fn_output_shape.tail_alignment = 32;
  // No mode is given and none is asked for, which separates this store from the StoTrf cases
  // above.
  EXPECT_EQ(text(std::nullopt, Command{command::StoVrf{vrf_store}}, {}), "");
}

// ---- Operators read back from stored bytes ----

// The operator written as JSON, edited, and read back; verified against the tensors.
std::string stored_outcome(const Operator& op, const TensorLikeMap& tensors,
                           const std::string& from = "", const std::string& to = "") {
  // With an empty from the text is read back as written. Otherwise the first occurrence is
  // replaced, so the pattern must be specific enough to hit the intended field first.
  std::string text = base::to_json_string(op);
  if (!from.empty()) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // An absent pattern has already failed the expectation above; the guard is still needed
    // because replace() throws for a position of npos.
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value());
  // The fatal ASSERT macros cannot be used in a function that returns a value, so the failure is
  // recorded above and the function leaves here before the empty result is dereferenced.
  if (!value.has_value()) return "unreadable";
  auto read = Operator::from_value(*value);
  // The streamed message is evaluated only when the expectation fails, so error() is not read from
  // a successful result.
  EXPECT_TRUE(read.has_value()) << base::debug_string(read.error());
  if (!read.has_value()) return "unreadable";
  return outcome(verify_operator_kind(tensors, *read));
}

// Values that arrive through stored text can be ones the builders would not produce, such as a
// huge count or a null output. Verification has to answer them with an error and not end the
// program.
TEST_F(CommandRuleTest, StoredOperatorsAnswerWithoutStopping) {
  const Operator exec{"exec", cf::command_kind(tu_exec(), inputs_context({1}), main_output(2))};
  const TensorLikeMap tensors = tensors_at({{1, sram(8)}, {2, tu_exec_result()}});
  EXPECT_EQ(stored_outcome(exec, tensors), "");
  // The new count is 2^64 - 1, the largest that still reads as a 64-bit number, and times 128 it
  // overflows. The comma in the pattern makes it match the whole value 1, not the start of a
  // longer number.
  EXPECT_EQ(stored_outcome(exec, tensors, "\"num_exec\":1,", "\"num_exec\":18446744073709551615,"),
            "num_exec (18446744073709551615) times the FetchSequencer output volume (128) does not "
            "fit in 64 bits");
  EXPECT_EQ(stored_outcome(exec, tensors_at({{2, tu_exec_result()}})), "no tensor exists for 1");

  // A fetch of no elements refuses a non-empty input.
  const Operator empty_fetch{"exec", cf::command_kind(tu_exec([](CommandTuExec& c) {
                                                        // One axis of size 0 brings the whole fetch volume
                                                        // to 0. Tensor 1 has 128 elements, which equals
                                                        // neither 0 nor num_exec times 0.
                                                        std::get<tu::fetch_sequencer_kind::Base>(
                                                            c.fetch_unit.fetch_sequencer.value)
                                                            .inner.sequencer.projection.axes[0]
                                                            .size = 0;
                                                      }),
                                                      inputs_context({1}), main_output(2))};
  EXPECT_EQ(stored_outcome(empty_fetch, tensors),
            "sram input shape volume of TuExec should either match that of FetchSequencer input "
            "shape or broadcasted shape");

  // One input of 8 rows into an output of 8 rows: the concatenation of a single tensor is accepted
  // when the volumes agree.
  const Operator concat{"concat", cf::command_kind(Command{command::Concat{cf::concat()}},
                                                   inputs_context({1}), main_output(2))};
  EXPECT_EQ(stored_outcome(concat, tensors_at({{1, sram(8)}, {2, sram(8)}})), "");
  // The null is read back as an absent main output, so the operator still parses and the refusal
  // comes from the Concat rule.
  EXPECT_EQ(stored_outcome(concat, tensors_at({{1, sram(8)}, {2, sram(8)}}), "\"main_output\":2",
                           "\"main_output\":null"),
            "a Concat command needs a main output to hold the concatenation of its sram inputs");
}

// A DFG holding an execution command goes through the container bytes and verifies as it was
// written; with num_exec past any volume it is read back and refused, not stopped.
TEST_F(CommandRuleTest, CommandGraphThroughContainerBytes) {
  // The count 1 is the sound graph. With 2^60 the product is 2^67; the graph is otherwise
  // identical, so the count alone explains the different result.
  for (const std::uint64_t num_exec : {std::uint64_t{1}, std::uint64_t{1} << 60}) {
    SerializedGraph stored;
    // Indices follow the order of the pushes: the input becomes tensor 0 and the result tensor 1.
    // The graph's inputs and outputs and the operator's operands below depend on that order.
    stored.tensors.push(sram(8));
    stored.tensors.push(tu_exec_result());
    stored.inputs = {vt(0)};
    stored.outputs = {vt(1)};
    const Command command = tu_exec([num_exec](CommandTuExec& c) { c.num_exec = num_exec; });
    stored.operators.add_operator(
        Operator{"exec", cf::command_kind(command, inputs_context({0}), main_output(1))});
    // The serialized graph is moved from here and must not be used again in this round.
    const container::VelmoraIR ir{Graph::from_serialized(std::move(stored))};
    auto bytes = ir.to_bytes();
    ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
    auto read = container::VelmoraIR::from_bytes(*bytes);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    // The pointer refers into read, so read has to outlive its use. A null pointer would mean the
    // container came back holding something other than a Graph.
    const auto* graph = std::get_if<Graph>(&read->value);
    ASSERT_NE(graph, nullptr);
    const base::Status verified = graph->verify();
    if (num_exec == 1) {
      EXPECT_TRUE(verified.has_value()) << verified.error().to_string();
    } else {
      // Must stop the test on an unexpected success, since the next statement reads error().
      ASSERT_FALSE(verified.has_value());
      // Graph verification puts its own context around the failure, so the cause is the innermost
      // message, at the back of the chain.
      EXPECT_EQ(verified.error().chain().back(),
                "num_exec (1152921504606846976) times the FetchSequencer output volume (128) does "
                "not fit in 64 bits");
    }
  }
}

}  // namespace
}  // namespace npu::ir::verify_testing
