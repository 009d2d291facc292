// The consistency check of a tensor-unit execution command, on small commands built from the
// bare fixture: a fetch unit of 8 slices x C 2 x 8 Float32 elements (512 bytes) and an SRAM
// commit of the same stream that takes part in the check (tail alignment 8).
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ir/ops/command/command_tu_exec.h"
#include "ir/ops/command/tu_exec_stages.h"
#include "ir_common/multi_shape/convert.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/ir_common/multi_shape/class_fixtures.h"
#include "tests/tu/compute/compute_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::MultiShape;
using tu::fn_fixtures::fn_input_shape;

// "OK"; for a size mismatch the two stages' expressions, "producer -> consumer" (a printed
// multi-shape may span lines; each stage's own line holds ", type "); else the whole message.
std::string check_outcome(const CommandTuExec& command) {
  // A failing status is reduced to the part a table can state briefly. A size mismatch becomes "A
  // -> B", while other errors, such as a channel or context message, come back unchanged, so a row
  // can expect either form.
  const base::Status status = command.verify();
  if (status.has_value()) return "OK";
  const std::string& message = status.error().message();
  if (!message.starts_with("incompatible shape\n")) return message;
  std::vector<std::string> expressions;
  std::size_t start = 0;
  // The search starts at 0 so that the first test of the loop passes. On the last line find gives
  // npos, substr clamps the length to the rest of the text, and the loop ends before the wrapped
  // start is used.
  for (std::size_t end = 0; end != std::string::npos; start = end + 1) {
    end = message.find('\n', start);
    const std::string line = message.substr(start, end - start);
    if (line.find(", type ") != std::string::npos) {
      // The cut is at colon plus space, so the "::" inside "MultiShape::from(...)" does not end
      // the expression early.
      expressions.push_back(line.substr(0, line.find(": ")));
    }
  }
  // A message that does not yield exactly two expressions is returned whole, so that the failed
  // expectation shows its text instead of a half-parsed pair.
  return expressions.size() == 2 ? expressions[0] + " -> " + expressions[1] : message;
}

// A pass over the stream that keeps it: no nodes, or nodes with the stored output shape.
VePass check_pass(std::vector<VePassNode> nodes = {}) {
  // Input and output are both 8 x 2 x 8 Float32, 512 bytes, so inserting this pass into the bare
  // command leaves both neighbouring comparisons equal. A case then edits one side to break one
  // chosen pair.
  VePass pass;
  pass.input_shape = fn_input_shape();
  pass.input_element_type = ElementType(ElementKind::Float32);
  pass.output_shape = fn_input_shape();
  pass.output_element_type = ElementType(ElementKind::Float32);
  pass.nodes = std::move(nodes);
  return pass;
}

// As the node of a pass, this makes the pass end in the vector register file, which the pass-end
// cases pair with a Vrf or an Sram commit.
VePassNode check_write_vrf() { return {AluId{0}, {pass_op::WriteVrf{}}, {}}; }

void check_fetch_context(CommandTuExec& command, bool is_main) {
  // std::get throws when the sequencer is not the Base alternative, so this cannot follow
  // check_multi_fetch on the same command.
  std::get<tu::fetch_sequencer_kind::Base>(command.fetch_unit.fetch_sequencer.value)
      .inner.is_main_context = is_main;
}

// The multi-shape fetch sequencer of the same stream, which has no context flag.
void check_multi_fetch(CommandTuExec& command) {
  // The output shape is set to the stream's own, so the comparison with the network input still
  // agrees and a case that uses this sequencer reaches the context check.
  tu::MultiShapeFetchSequencer multi = tu::fu_fixtures::fu_multi();
  multi.output_shape = fn_input_shape();
  command.fetch_unit.fetch_sequencer = {tu::fetch_sequencer_kind::Multi{std::move(multi)}};
}

tu::CommitUnit& check_commit(CommandTuExec& command) {
  // The reference points into the command's variant. It needs an Sram commit, since std::get
  // throws otherwise, and it must not be kept across an assignment to commit_to.
  return std::get<commit_to::Sram>(command.commit_to.value).commit_unit;
}

tu::GlobalAdderTree check_adder_tree(const MultiShape& input) {
  tu::GlobalAdderTree tree;
  // The tree stores a buffer shape, so the multi-shape is converted first. The value() call relies
  // on the given shape being convertible, which holds for the shapes used here.
  tree.input_shape = ir_common::buffer_shape_from_multi_shape(input).value();
  tree.element_type = ElementType(ElementKind::Float32);
  return tree;
}

tu::CastCompaction check_cast() {
  // Only the output type is stored. The input type needed for the size comparison is derived from
  // it, which works for Bfloat16 and is refused for Float32 in a case below.
  return {fn_input_shape(), ElementType(ElementKind::Bfloat16), 1, {}};
}

class TuExecCheckTest : public ::testing::Test {
  // GoogleTest builds a new fixture object for each test, so the override is constructed before
  // the test body runs and destroyed after it.
  config::ScopedConfigOverride config_{command_fixtures::command_config()};
};

// Each row changes a command that otherwise passes, so that the reported pair tells which two
// stages were put next to each other. The rows cover the fetch side, the optional blocks between
// network and commit, and the commit's own two comparisons.
TEST_F(TuExecCheckTest, StagesComparedInChainOrder) {
  struct Case {
    const char* name;
    std::function<void(CommandTuExec&)> edit;
    // The text check_outcome must return: "OK", a producer and consumer pair, or a complete
    // message.
    std::string outcome;
  };
  const Case cases[] = {
      {"bare command", [](CommandTuExec&) {}, "OK"},
      {"fetch sequencer against the network input",
       [](CommandTuExec& c) { c.fetch_unit.fetch_network.input_shape = fn_input_shape(4); },
       "self.fetch_unit.fetch_sequencer().output_shape() -> "
       "MultiShape::from(self.fetch_unit.fetch_network().input_shape_as_buffer_shape())"},
      {"only a fetch unit: the network output is compared with nothing",
       [](CommandTuExec& c) {
         // Without a commit or a block behind the network, neither its output nor the declared
         // output has a partner. The sizes 256 and 128 differ from each other and from the 512 of
         // the input side, so a comparison with any of them would show up as a mismatch.
         c.commit_to = {commit_to::None{}};
         c.fetch_unit.fetch_network.output_shape = fn_input_shape(4);
         c.output_shape = fn_input_shape(2);
       },
       "OK"},
      {"a committing unit takes the network output",
       [](CommandTuExec& c) { c.fetch_unit.fetch_network.output_shape = fn_input_shape(4); },
       "self.fetch_unit.fetch_network().output_shape().clone() -> "
       "commit_unit.input_shape().clone()"},
      {"and its output must hold the declared output",
       [](CommandTuExec& c) { c.output_shape = fn_input_shape(4); },
       "commit_unit.output_shape().clone() -> self.output_shape().clone()"},
      {"alignment 0 skips both commit comparisons",
       [](CommandTuExec& c) {
         // Both commit comparisons are made wrong here, 256 against 512 bytes at the input and 512
         // against 128 at the output. The result is OK because an alignment of 0 takes both of
         // them out of the check.
         check_commit(c).output_tail_shape_alignment = 0;
         c.fetch_unit.fetch_network.output_shape = fn_input_shape(4);
         c.output_shape = fn_input_shape(2);
       },
       "OK"},
      {"a register-file commit declares nothing to compare",
       [](CommandTuExec& c) {
         // The declared output is 128 bytes against a 512-byte stream, which an Sram commit with a
         // nonzero alignment would report.
         c.commit_to = {commit_to::Trf{{tu::fu_fixtures::fu_write(), 4, fn_input_shape()}}};
         c.output_shape = fn_input_shape(2);
       },
       "OK"},
      {"a pass without adder tree takes the first stage",
       [](CommandTuExec& c) {
         // With no adder tree in between, the pass input is paired directly with the network
         // output, 512 against 256 bytes.
         c.pass_op = check_pass();
         c.pass_op->input_shape = fn_input_shape(4);
       },
       "self.fetch_unit.fetch_network().output_shape().clone() -> ve_pass.input_shape().clone()"},
      {"the pass output against the commit input",
       [](CommandTuExec& c) {
         // The shape stays the same and only the type narrows: 128 elements of 2 bytes give 256
         // against the 512 of the commit input.
         c.pass_op = check_pass();
         c.pass_op->output_element_type = ElementType(ElementKind::Bfloat16);
       },
       "ve_pass.output_shape()? -> commit_unit.input_shape().clone()"},
      {"the adder tree between the stream and the pass",
       [](CommandTuExec& c) {
         // The tree matches the network output, so that pair passes and the tree takes over as
         // producer for the pass, whose input is too small.
         c.global_adder_tree = check_adder_tree(fn_input_shape());
         c.pass_op = check_pass();
         c.pass_op->input_shape = fn_input_shape(4);
       },
       "MultiShape::from(global_adder_tree.output_shape()?.clone()) -> "
       "ve_pass.input_shape().clone()"},
      {"equal byte sizes of different shapes and types pass",
       [](CommandTuExec& c) {
         // Only byte counts are compared: 8 x 2 x 32 elements of one byte make 512, as do the
         // stream's 8 x 2 x 8 elements of four. The pass still gives out Float32, so the commit
         // side agrees too.
         c.global_adder_tree = check_adder_tree(fn_input_shape(32));
         c.global_adder_tree->element_type = ElementType(ElementKind::RawInt8);
         c.pass_op = check_pass();
         c.pass_op->input_shape = fn_input_shape(32);
         c.pass_op->input_element_type = ElementType(ElementKind::RawInt8);
       },
       "OK"},
      {"cast compaction after the pass",
       [](CommandTuExec& c) {
         // Only the pass output shrinks, to 256 bytes. Its input still matches the network, so the
         // first disagreement lies between the pass and the cast.
         c.pass_op = check_pass();
         c.pass_op->output_shape = fn_input_shape(4);
         c.cast_compaction = check_cast();
       },
       "ve_pass.output_shape()? -> cast_compaction.input_shape().clone()"},
      {"cast compaction's output against the commit input",
       [](CommandTuExec& c) {
         // The cast's input still agrees with the network output, so the check gets past it and
         // reports the pair behind the cast.
         c.cast_compaction = check_cast();
         check_commit(c).input_shape = fn_input_shape(4);
       },
       "cast_compaction.output_shape()?.clone() -> commit_unit.input_shape().clone()"},
      {"a cast compaction whose input type cannot be derived",
       [](CommandTuExec& c) {
         // This error comes from deriving the type, not from comparing sizes, so it lacks the
         // "incompatible shape" prefix and check_outcome passes it on whole.
         c.cast_compaction = check_cast();
         c.cast_compaction->output_element_type = ElementType(ElementKind::Float32);
       },
       "unsupported output element type f32"},
      {"a stage whose byte size overflows",
       [](CommandTuExec& c) {
         // The shape has 2^62 x 4 = 2^64 elements, one more than 64 bits can hold. The error names
         // the single stage that could not be counted instead of a pair.
         c.pass_op = check_pass();
         c.pass_op->input_shape =
             ir_common::testing::in_slice({ir_common::testing::plain("A", std::uint64_t{1} << 62),
                                           ir_common::testing::plain("B", 4)});
       },
       "size of ve_pass.input_shape().clone() in bytes cannot be counted (beyond 64 bits or an "
       "empty unslide window)"},
      {"the transpose engine before the commit",
       [](CommandTuExec& c) {
         // Only the engine's output is changed, to 256 bytes, so the pair that fails is the one
         // between the engine and the commit input of 512.
         c.transpose_engine = tu::unit_fixtures::full_unit().transpose_engine;
         c.transpose_engine->output_shape = fn_input_shape(4);
       },
       "transpose_engine.output_shape().clone() -> commit_unit.input_shape().clone()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a new bare command, so edits of one row cannot leak into the next.
    CommandTuExec command = command_fixtures::bare_tu_exec();
    c.edit(command);
    // The copy is taken after the edit and compared after the check, so a verify that changed the
    // command in passing would fail the row.
    const CommandTuExec before = command;
    EXPECT_EQ(check_outcome(command), c.outcome);
    EXPECT_EQ(command, before);
  }
}

// check_outcome drops the printed shapes and the byte counts, so the complete message text is
// pinned here once, down to its line breaks and the space before the first count.
TEST_F(TuExecCheckTest, SizeMessageByteForByte) {
  CommandTuExec command = command_fixtures::bare_tu_exec();
  command.fetch_unit.fetch_network.input_shape = fn_input_shape(4);
  // The expected shapes come from the command itself and are printed with to_string, so this test
  // fixes the message layout and not the way a shape is printed.
  const MultiShape fetched = *command.fetch_unit.fetch_sequencer.output_shape().value();
  // The network input is taken through its buffer shape and back, as the expression in the message
  // says, because the printed form is that of the converted shape.
  const MultiShape network = ir_common::from_buffer_shape(
      command.fetch_unit.fetch_network.input_shape_as_buffer_shape().value());
  const base::Status status = command.verify();
  // Must stop the test on success, since the next statement reads the error.
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(
      status.error().message(),
      "incompatible shape\n"
      "self.fetch_unit.fetch_sequencer().output_shape(): " +
          ir_common::to_string(fetched) +
          ", type f32\n"
          "MultiShape::from(self.fetch_unit.fetch_network().input_shape_as_buffer_shape()): " +
          ir_common::to_string(network) + ", type f32\n 512 vs. 256");
}

// Exercises the counting and pairing functions directly, without a command around them, so that
// shapes no real stage would carry can be counted too.
TEST_F(TuExecCheckTest, StageSizes) {
  using ir_common::testing::in_slice;
  using ir_common::testing::plain;
  // The label matters only in error messages, so one fixed letter serves the stages whose message
  // is not examined.
  const auto stage = [](MultiShape shape, ElementKind kind) {
    return TuExecStage{"s", std::move(shape), ElementType(kind)};
  };
  // The shapes and types differ but the sizes agree: 2 x 4 x 4 bytes and 8 x 4 x 1 byte are both
  // 32.
  EXPECT_TRUE(
      check_tu_exec_stages(stage(in_slice({plain("A", 2), plain("B", 4)}), ElementKind::Float32),
                           stage(in_slice({plain("A", 8), plain("B", 4)}), ElementKind::RawInt8))
          .has_value());
  struct Case {
    ElementKind kind;
    std::uint64_t bytes;
  };
  // Seven elements make the rounding visible: 7 x 4 bits = 28 bits, which is 3.5 bytes and counts
  // as 4. RawInt5 also gives 4, where 35 bits would need 5, and RawInt9 gives 7, so these two are
  // counted at 4 and 8 bits an element.
  for (const Case& c :
       {Case{ElementKind::RawInt4, 4}, Case{ElementKind::Int4, 4}, Case{ElementKind::RawInt5, 4},
        Case{ElementKind::RawInt9, 7}, Case{ElementKind::Bfloat16, 14}}) {
    EXPECT_EQ(tu_exec_stage_bytes(stage(in_slice({plain("A", 7)}), c.kind)).value(), c.bytes);
  }

  // A wrapped count could equal its neighbour's: 2^62 x 2^2 elements of one byte wrap to 0.
  const std::uint64_t big = std::uint64_t{1} << 62;
  const auto wrapped =
      tu_exec_stage_bytes({"huge.input_shape()", in_slice({plain("A", big), plain("B", 4)}),
                           ElementType(ElementKind::Int8)});
  ASSERT_TRUE(wrapped.is_error());
  EXPECT_EQ(wrapped.error().message(),
            "size of huge.input_shape() in bytes cannot be counted (beyond 64 bits or an empty "
            "unslide window)");
  // Here the element count 2^62 still fits; it is the step to bytes, times 4, that reaches 2^64.
  // Both multiplications therefore have to be guarded.
  const auto widened =
      tu_exec_stage_bytes(stage(in_slice({plain("A", big)}), ElementKind::Float32));
  EXPECT_TRUE(widened.is_error());
  // A stage that cannot be counted makes the comparison itself an error, so callers do not have to
  // count the stages beforehand.
  EXPECT_TRUE(
      check_tu_exec_stages(stage(in_slice({plain("A", big), plain("B", 4)}), ElementKind::Int8),
                           stage(in_slice({}), ElementKind::Int8))
          .is_error());

  // Packs with padding and unslid windows count as the landed measure does, wrapping aside.
  using ir_common::MultiShapeAxis;
  const MultiShapeAxis padded =
      MultiShapeAxis::pack(ir_common::PaddedAxes{1, {plain("A", 3), plain("B", 5)}, 2});
  const MultiShapeAxis unslid = MultiShapeAxis::unslide(
      {ir_common::UnSlideWindow{plain("K", 3), 2}, ir_common::UnSlideWindow{plain("L", 4), 1}});
  for (const MultiShape& shape : {in_slice({padded, plain("C", 3)}), in_slice({unslid, padded})}) {
    SCOPED_TRACE(ir_common::to_string(shape));
    // The expected value comes from size_in_bytes and not from a literal, so the two ways of
    // counting are held to each other for axes nested inside packs and windows.
    EXPECT_EQ(tu_exec_stage_bytes(stage(shape, ElementKind::Float32)).value(),
              ir_common::size_in_bytes(shape, ElementType(ElementKind::Float32)));
  }
  // The overflow sits inside one packed axis, with no padding, so the guard must also cover the
  // product taken within a pack and not just the one across axes.
  const MultiShapeAxis huge_pack =
      MultiShapeAxis::pack(ir_common::PaddedAxes{0, {plain("A", big), plain("B", 4)}, 0});
  EXPECT_TRUE(tu_exec_stage_bytes(stage(in_slice({huge_pack}), ElementKind::Int8)).is_error());
  // A window over an axis of size 0 is refused as an error instead of being given some byte count;
  // the message for uncountable sizes mentions this reason as well.
  const MultiShapeAxis empty_window =
      MultiShapeAxis::unslide({ir_common::UnSlideWindow{plain("K", 0), 2}});
  EXPECT_TRUE(tu_exec_stage_bytes(stage(in_slice({empty_window}), ElementKind::Int8)).is_error());

  // The stage list leaves a last stage without partner alone.
  TuExecStageList stages;
  // The sizes are 8, 8 and 3 bytes. Stages pair up as first with second, third with fourth, so the
  // 3 has no partner. Comparing each stage with the one before it would put 8 against 3 and fail.
  // A producer must therefore be pushed directly before its consumer.
  stages.push(stage(in_slice({plain("A", 2)}), ElementKind::Float32));
  stages.push(stage(in_slice({plain("A", 8)}), ElementKind::Int8));
  stages.push(stage(in_slice({plain("A", 3)}), ElementKind::Int8));
  EXPECT_TRUE(stages.compare_pairs().has_value());
}

// Covers the rules that do not depend on sizes: the channel count, the agreement of pass end and
// commit, the blocks allowed after a register-file write, and one context for all units. The edits
// keep the sizes in step so that these rules are what decides the outcome.
TEST_F(TuExecCheckTest, ChannelsPassEndAndContexts) {
  struct Case {
    const char* name;
    std::function<void(CommandTuExec&)> edit;
    std::string outcome;
  };
  // These two messages recur in several rows; they tell apart a disagreement between pass and
  // commit from a block that is left enabled behind a register-file write.
  const std::string pass_end = "PassEnd and CommitTo should be set to vrf at the same time";
  const std::string after_pass = "components after VePass should be disabled when PassEnd is Vrf";
  const Case cases[] = {
      {"dual channel against one",
       [](CommandTuExec& c) { c.context = tu::ExecutionContext::main(true); },
       "Dual channel usage should be consistent throughout CommandTuExec (tu_exec: 2, "
       "fetch_network: 1)"},
      {"dual channel against two",
       [](CommandTuExec& c) {
         // A dual-channel main context counts as 2, so the network must be raised from its 1
         // channel to agree.
         c.context = tu::ExecutionContext::main(true);
         c.fetch_unit.fetch_network.num_channels = 2;
       },
       "OK"},
      {"a sub context counts one channel",
       [](CommandTuExec& c) {
         // The reverse of the first row: a sub context counts as 1, so a network with 2 channels
         // no longer fits.
         c.context = tu::ExecutionContext::sub();
         c.fetch_unit.fetch_network.num_channels = 2;
       },
       "Dual channel usage should be consistent throughout CommandTuExec (tu_exec: 1, "
       "fetch_network: 2)"},
      {"sram commit after a register-file write",
       [](CommandTuExec& c) { c.pass_op = check_pass({check_write_vrf()}); }, pass_end},
      {"vrf commit after a register-file write",
       [](CommandTuExec& c) {
         // Pass and commit both name the register file, so the requirement that they do so
         // together is met.
         c.pass_op = check_pass({check_write_vrf()});
         c.commit_to = {commit_to::Vrf{}};
       },
       "OK"},
      {"vrf commit after a pass that keeps its stream",
       [](CommandTuExec& c) {
         // A pass without nodes does not end in the register file, so the rule also fails in this
         // direction. It needs a pass to fail: the row with a Vrf commit and no pass is accepted.
         c.pass_op = check_pass();
         c.commit_to = {commit_to::Vrf{}};
       },
       pass_end},
      {"vrf commit without pass", [](CommandTuExec& c) { c.commit_to = {commit_to::Vrf{}}; }, "OK"},
      {"vrf commit without pass but a cast compaction",
       [](CommandTuExec& c) {
         // The pass is absent, yet the Vrf commit alone is enough to forbid the blocks that would
         // come after it.
         c.commit_to = {commit_to::Vrf{}};
         c.cast_compaction = check_cast();
       },
       after_pass},
      {"vrf commit after a register-file write, then a transpose engine",
       [](CommandTuExec& c) {
         // Pass end and commit agree here, so the first rule is satisfied and the refusal comes
         // from the engine behind the register-file write.
         c.pass_op = check_pass({check_write_vrf()});
         c.commit_to = {commit_to::Vrf{}};
         c.transpose_engine = tu::unit_fixtures::full_unit().transpose_engine;
       },
       after_pass},
      {"a sub command committing in a main context",
       [](CommandTuExec& c) {
         // The printed list holds, in order, the command, the fetch sequencer, the adder tree, the
         // transpose engine and the commit. None stands for a unit that is absent or has no flag.
         // Here the commit keeps its main context while the command is a sub one.
         c.context = tu::ExecutionContext::sub();
         check_multi_fetch(c);
       },
       "CommandTuExec: each unit should have consistent context(is_main_context_infos: "
       "[Some(false), None, None, None, Some(true)])"},
      {"every unit in a sub context, the fetch sequencer without a value",
       [](CommandTuExec& c) {
         // The list has no Some(true) left: command, tree and commit are all in a sub context, and
         // the sequencer's None agrees with either value.
         c.context = tu::ExecutionContext::sub();
         check_multi_fetch(c);
         check_commit(c).execution_context = tu::ExecutionContext::sub();
         c.global_adder_tree = check_adder_tree(fn_input_shape());
         c.global_adder_tree->context = tu::ExecutionContext::sub();
       },
       "OK"},
      {"a main adder tree in a sub command",
       [](CommandTuExec& c) {
         // Everything but the tree is moved to a sub context; the tree keeps the main context it
         // is built with, which shows as Some(true) in third place.
         c.context = tu::ExecutionContext::sub();
         check_fetch_context(c, false);
         check_commit(c).execution_context = tu::ExecutionContext::sub();
         c.global_adder_tree = check_adder_tree(fn_input_shape());
       },
       "CommandTuExec: each unit should have consistent context(is_main_context_infos: "
       "[Some(false), Some(false), Some(true), None, Some(false)])"},
      {"a fetch sequencer in a sub context under a main command",
       [](CommandTuExec& c) { check_fetch_context(c, false); },
       "CommandTuExec: each unit should have consistent context(is_main_context_infos: "
       "[Some(true), Some(false), None, None, Some(true)])"},
      {"a sub transpose engine without commit",
       [](CommandTuExec& c) {
         // Dropping the commit turns the last entry into None and leaves the engine's output
         // without a partner, so only the engine's own context, in fourth place, disagrees.
         c.commit_to = {commit_to::None{}};
         c.transpose_engine = tu::unit_fixtures::full_unit().transpose_engine;
         c.transpose_engine->context = tu::ExecutionContext::sub();
       },
       "CommandTuExec: each unit should have consistent context(is_main_context_infos: "
       "[Some(true), Some(true), None, Some(false), None])"},
      {"the multi-shape fetch sequencer under a main command",
       [](CommandTuExec& c) { check_multi_fetch(c); }, "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandTuExec command = command_fixtures::bare_tu_exec();
    c.edit(command);
    const CommandTuExec before = command;
    EXPECT_EQ(check_outcome(command), c.outcome);
    EXPECT_EQ(command, before);
  }
}

// The worked feed buffer and dot-product engine over the eight slices, the engine taking what
// the feed buffer gives (960 Int8 bytes in, 245760 out) and a register-file sequencer of as many
// bytes as the engine's filter; the fetch network gives 960 Float32 bytes. Nothing is committed.
CommandTuExec check_operation_command() {
  // Builds a command with an operation unit whose inputs all agree, as the base that the rows of
  // the next test disturb one at a time.
  CommandTuExec command = command_fixtures::bare_tu_exec();
  command.commit_to = {commit_to::None{}};
  // 8 x 2 x 15 Float32 elements are 240 x 4 = 960 bytes, the size the feed buffer takes in.
  command.fetch_unit.fetch_network.output_shape = fn_input_shape(15);
  const ir_common::TagSize slices{ir_common::AxisTag::labelled("P"), 8};
  // Copies the fixture's unit, so the edits below stay local until the finished unit is stored in
  // the command.
  tu::OperationUnit op = *tu::unit_fixtures::full_unit().operation_unit;
  op.feed_buffer.input_shape.partitioning_shape.inner = {slices};
  // Has to come after the feed buffer's partitioning is set, because the engine input is derived
  // from the feed buffer's output at this moment.
  op.dot_product_engine.input_shape = op.feed_buffer.output_shape().value();
  // An alias into the local unit; the shape and the axes must be edited before the unit is copied
  // into the command, or the command would keep the old ones.
  ir_common::BufferShape& trf_source = op.tensor_register_file_sequencer.sequencer.source_shape;
  trf_source.partitioning_shape.inner = {slices};
  trf_source.cluster_shape.inner = {};
  op.tensor_register_file_sequencer.sequencer.projection.axes = {
      tu::fetch_fixtures::fx_axis("A", 960, 32), tu::fetch_fixtures::fx_axis("B", 32, 1)};
  command.operation_unit = op;
  return command;
}

// The operation unit has three inputs to check: network to feed buffer, feed buffer to engine, and
// register file to filter. Its output then becomes the producer for whatever block comes next, in
// place of the network output.
TEST_F(TuExecCheckTest, OperationUnitInputsComparedAtOnce) {
  struct Case {
    const char* name;
    std::function<void(CommandTuExec&)> edit;
    std::string outcome;
  };
  const Case cases[] = {
      {"every input agrees", [](CommandTuExec&) {}, "OK"},
      {"the network output against the feed buffer",
       [](CommandTuExec& c) { c.fetch_unit.fetch_network.output_shape = fn_input_shape(); },
       "self.fetch_unit.fetch_network().output_shape().clone() -> "
       "MultiShape::from(feed_buffer.input_shape().clone())"},
      {"the feed buffer against the engine input",
       [](CommandTuExec& c) {
         // Puts back the engine's own input shape, which no longer follows the eight-slice feed
         // buffer output, and leaves the other two inputs alone.
         c.operation_unit->dot_product_engine.input_shape =
             tu::compute_fixtures::worked_engine().input_shape;
       },
       "MultiShape::from(feed_buffer.output_shape()) -> "
       "MultiShape::from(dot_product_engine.input_shape().clone())"},
      {"the register-file sequencer against the filter",
       [](CommandTuExec& c) {
         // Shrinks the sequencer's output only. The filter shape comes from the engine and does
         // not follow, so the third input disagrees.
         c.operation_unit->tensor_register_file_sequencer.sequencer.projection.axes[0].size = 64;
       },
       "MultiShape::from(tensor_register_file_sequencer.output_shape()?) -> "
       "MultiShape::from(dot_product_engine.filter_shape())"},
      {"the engine output heads the chain",
       [](CommandTuExec& c) { c.global_adder_tree = check_adder_tree(fn_input_shape()); },
       "MultiShape::from(dot_product_engine.output_shape()) -> "
       "MultiShape::from(global_adder_tree.input_shape().clone())"},
      {"and is compared only when a block follows",
       [](CommandTuExec& c) { c.fetch_unit.fetch_network.num_channels = 2; },
       "Dual channel usage should be consistent throughout CommandTuExec (tu_exec: 1, "
       "fetch_network: 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandTuExec command = check_operation_command();
    c.edit(command);
    const CommandTuExec before = command;
    EXPECT_EQ(check_outcome(command), c.outcome);
    EXPECT_EQ(command, before);
  }
}

// One command carries two disagreements, and the order in which they surface shows which check
// runs first.
TEST_F(TuExecCheckTest, HangCheckBeforeTheAdderTreeStages) {
  CommandTuExec command = command_fixtures::bare_tu_exec();
  command.fetch_unit.fetch_network.broadcast_kind = {
      tu::broadcast_kind::TransposedDim1Broadcast{18, 1, 1, {}}};
  // The tree's input disagrees with the stream, which the hang check precedes.
  command.global_adder_tree = check_adder_tree(fn_input_shape(4));
  EXPECT_EQ(check_outcome(command),
            "large continuous flits (18) which are not broadcasted to next slice will cause "
            "TensorUnit hang");
  // Lowers the volume by one in the same command. At 17 the hang check lets it through, so 18 is
  // the smallest volume refused in this setup, and the tree's 256 bytes against the stream's 512
  // are reported next.
  std::get<tu::broadcast_kind::TransposedDim1Broadcast>(
      command.fetch_unit.fetch_network.broadcast_kind.value)
      .dim0_volume = 17;
  EXPECT_EQ(check_outcome(command),
            "self.fetch_unit.fetch_network().output_shape().clone() -> "
            "MultiShape::from(global_adder_tree.input_shape().clone())");
}

}  // namespace
}  // namespace npu::ir
