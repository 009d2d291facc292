// The consistency check of a tensor-unit execution command: the fetch stage and the operation
// unit's inputs are compared at once, the hang check runs, the later blocks' streams are listed in
// chain order and compared pairwise after the channel rule; then the pass end, the commit
// destination and the blocks' contexts must agree. The first failing rule is returned.
#include <fmt/format.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/check.h"
#include "base/debug.h"
#include "ir/ops/command/command_tu_exec.h"
#include "ir/ops/command/tu_exec_messages.h"
#include "ir/ops/command/tu_exec_stages.h"
#include "ir_common/multi_shape/convert.h"

namespace npu::ir {
namespace {

namespace msg = tu_exec_message;
using ir_common::MultiShape;
using ir_common::try_from_buffer_shape;

// Names the same stream in two places: as producer for the feed buffer, and as head of the stage
// list when there is no operation unit. Stages keep only a view of the text, which a literal
// outlives.
constexpr std::string_view kFetchNetworkOutput =
    "self.fetch_unit.fetch_network().output_shape().clone()";

// Reduces the context variant to one bit, so two contexts that are both something other than Main
// count as equal in the comparison of contexts.
bool tu_exec_is_main(const tu::ExecutionContext& context) {
  return std::holds_alternative<tu::execution_context::Main>(context.value);
}

// Compares what the sequencer emits with what the network takes in. Both sides are brought to
// MultiShape because a stage holds that form. This pair is settled at once and never enters the
// stage list.
base::Status tu_exec_check_fetch(const tu::FetchUnit& fetch_unit) {
  const tu::FetchNetwork& network = fetch_unit.fetch_network;
  auto fetched = NPU_TRY(fetch_unit.fetch_sequencer.output_shape());
  ir_common::BufferShape network_input = NPU_TRY(network.input_shape_as_buffer_shape());
  MultiShape network_multi = NPU_TRY(try_from_buffer_shape(network_input));
  // The comparison is by bytes, not by axes or element type: 64 elements of Int4 fill 32 bytes and
  // so match 32 elements of a one-byte type.
  return check_tu_exec_stages(
      {"self.fetch_unit.fetch_sequencer().output_shape()", *fetched,
       fetch_unit.fetch_sequencer.output_element_type()},
      {"MultiShape::from(self.fetch_unit.fetch_network().input_shape_as_buffer_shape())",
       std::move(network_multi), network.element_type});
}

// The operation unit's three inputs are compared at once; the dot-product engine's output then
// heads the stage list.
base::Status tu_exec_check_operation_unit(TuExecStageList& stages, const tu::FetchNetwork& network,
                                          const tu::OperationUnit& unit) {
  // Three pairs are settled here in order: network to feed buffer, feed buffer to engine, register
  // file to the engine's filter. The filter comes from the register file and not from the fetch
  // stream, so it has no place in the linear chain.
  const tu::FeedBuffer& feed_buffer = unit.feed_buffer;
  const tu::DotProductEngine& engine = unit.dot_product_engine;
  const tu::TensorRegisterFileSequencer& trf = unit.tensor_register_file_sequencer;
  MultiShape feed_input = NPU_TRY(try_from_buffer_shape(feed_buffer.input_shape));
  NPU_TRY(
      check_tu_exec_stages({kFetchNetworkOutput, network.output_shape, network.element_type},
                           {"MultiShape::from(feed_buffer.input_shape().clone())",
                            std::move(feed_input), feed_buffer.element_type}));
  MultiShape fed = NPU_TRY(try_from_buffer_shape(NPU_TRY(feed_buffer.output_shape())));
  MultiShape engine_input = NPU_TRY(try_from_buffer_shape(engine.input_shape));
  NPU_TRY(check_tu_exec_stages({"MultiShape::from(feed_buffer.output_shape())", std::move(fed),
                                feed_buffer.element_type},
                               {"MultiShape::from(dot_product_engine.input_shape().clone())",
                                std::move(engine_input), engine.input_element_type}));
  MultiShape trf_output = NPU_TRY(try_from_buffer_shape(NPU_TRY(trf.output_shape())));
  ir_common::ElementType trf_type = NPU_TRY(trf.output_element_type());
  MultiShape filter = NPU_TRY(try_from_buffer_shape(NPU_TRY(engine.filter_shape())));
  NPU_TRY(check_tu_exec_stages({"MultiShape::from(tensor_register_file_sequencer.output_shape()?)",
                                std::move(trf_output), std::move(trf_type)},
                               {"MultiShape::from(dot_product_engine.filter_shape())",
                                std::move(filter), engine.filter_element_type}));
  MultiShape output = NPU_TRY(try_from_buffer_shape(NPU_TRY(engine.output_shape())));
  // Only the engine's output is pushed. The list pairs entries by position, so it must hold
  // exactly one entry, an output without its consumer, when the later blocks start to append.
  stages.push({"MultiShape::from(dot_product_engine.output_shape())", std::move(output),
               NPU_TRY(engine.output_element_type())});
  return {};
}

// The optional blocks between the first stage and the commit, each appending its input and
// its output.
base::Status tu_exec_push_blocks(TuExecStageList& stages, const CommandTuExec& command) {
  // Each present block must push exactly two entries, input before output. With one head in the
  // list, inputs then land on odd positions and outputs on even ones. With only an adder tree and
  // an aligned SRAM commit, the list is head, tree input, tree output, commit input, giving the
  // pairs (0,1) and (2,3). An absent block pushes nothing, so its neighbours meet directly.
  if (const auto& tree = command.global_adder_tree) {
    MultiShape output = NPU_TRY(try_from_buffer_shape(NPU_TRY(tree->output_shape())));
    MultiShape input = NPU_TRY(try_from_buffer_shape(tree->input_shape));
    stages.push({"MultiShape::from(global_adder_tree.input_shape().clone())", std::move(input),
                 tree->element_type});
    stages.push({"MultiShape::from(global_adder_tree.output_shape()?.clone())", std::move(output),
                 tree->element_type});
  }
  // The output shape and type are derived before either push, so a pass that cannot supply them
  // ends the check with its own error and not with a size mismatch.
  if (const auto& pass = command.pass_op) {
    ir_common::MultiShape output = NPU_TRY(pass->effective_output_shape());
    ir_common::ElementType output_type = NPU_TRY(pass->effective_output_element_type());
    stages.push({"ve_pass.input_shape().clone()", pass->input_shape, pass->input_element_type});
    stages.push({"ve_pass.output_shape()?", std::move(output), std::move(output_type)});
  }
  // Here the input's element type is the derived one and the output's is stored, since the cast
  // may change the type between its two sides.
  if (const auto& cast = command.cast_compaction) {
    ir_common::ElementType input_type = NPU_TRY(cast->input_element_type());
    ir_common::MultiShape output = NPU_TRY(cast->output_shape());
    stages.push(
        {"cast_compaction.input_shape().clone()", cast->input_shape, std::move(input_type)});
    stages.push(
        {"cast_compaction.output_shape()?.clone()", std::move(output), cast->output_element_type});
  }
  if (const auto& transpose = command.transpose_engine) {
    stages.push({"transpose_engine.input_shape().clone()", transpose->input_shape,
                 transpose->element_type});
    stages.push({"transpose_engine.output_shape().clone()", transpose->output_shape,
                 transpose->element_type});
  }
  return {};
}

// Only an SRAM commit that aligns its output tail takes part: its input closes the list and its
// output must hold what the command declares.
base::Status tu_exec_check_commit(TuExecStageList& stages, const CommandTuExec& command) {
  const auto* sram = std::get_if<commit_to::Sram>(&command.commit_to.value);
  // On this early return the list ends with the output of the last present block, which has no
  // partner and is not compared. The declared output shape is not compared here either.
  if (sram == nullptr || sram->commit_unit.output_tail_shape_alignment == 0) return {};
  const tu::CommitUnit& commit = sram->commit_unit;
  stages.push({"commit_unit.input_shape().clone()", commit.input_shape, commit.input_element_type});
  // This pair is compared immediately, before the list is, so a commit output that disagrees with
  // the command is reported ahead of a mismatch between earlier blocks.
  return check_tu_exec_stages(
      {"commit_unit.output_shape().clone()", commit.output_shape, commit.output_element_type()},
      {"self.output_shape().clone()", command.output_shape,
       NPU_TRY(command.output_element_type())});
}

// The two counts must be equal; a network that provides more channels than the context uses is
// refused too.
base::Status tu_exec_check_channels(const CommandTuExec& command) {
  const std::uint64_t used = command.context.num_channels();
  const std::uint64_t provided = command.fetch_unit.fetch_network.num_channels;
  if (used == provided) return {};
  NPU_BAIL(fmt::runtime(msg::kDualChannel), used, provided);
}

// A pass writing the vector register file and a commit to it come together, and nothing may
// stand between such a pass and its commit.
base::Status tu_exec_check_pass_end(const CommandTuExec& command) {
  const bool commits_to_vrf = std::holds_alternative<commit_to::Vrf>(command.commit_to.value);
  const bool pass_ends_in_vrf =
      command.pass_op && std::holds_alternative<pass_end::Vrf>(command.pass_op->pass_end().value);
  // With neither side naming the register file there is nothing to match, and the blocks after the
  // pass are unrestricted.
  if (!commits_to_vrf && !pass_ends_in_vrf) return {};
  // Past the return above at least one side is Vrf. A pass ending in Vrf without a Vrf commit
  // fails, and so does a Vrf commit after a pass that ends elsewhere. A Vrf commit with no pass at
  // all goes on to the next rule.
  if (!commits_to_vrf || (command.pass_op && !pass_ends_in_vrf)) {
    NPU_BAIL(fmt::runtime(msg::kPassEndCommitTo));
  }
  // This also holds for a Vrf commit without a pass: neither a cast nor a transpose may be
  // present.
  if (command.cast_compaction || command.transpose_engine) {
    NPU_BAIL(fmt::runtime(msg::kComponentsAfterVrfPass));
  }
  return {};
}

base::Status tu_exec_check_contexts(const CommandTuExec& command) {
  // Slots have fixed meanings: command, fetch sequencer, adder tree, transpose engine, SRAM
  // commit. The first two are always filled; the others stay empty when the block is absent or the
  // commit goes elsewhere. The whole vector is printed on failure, so the slot order is what a
  // reader of the message sees.
  std::vector<std::optional<bool>> is_main{
      tu_exec_is_main(command.context),
      command.fetch_unit.fetch_sequencer.is_main_context(),
      std::nullopt,
      std::nullopt,
      std::nullopt,
  };
  if (command.global_adder_tree) is_main[2] = tu_exec_is_main(command.global_adder_tree->context);
  if (command.transpose_engine) is_main[3] = tu_exec_is_main(command.transpose_engine->context);
  if (const auto* sram = std::get_if<commit_to::Sram>(&command.commit_to.value)) {
    is_main[4] = tu_exec_is_main(sram->commit_unit.execution_context);
  }
  for (const std::optional<bool>& entry : is_main) {
    // Empty slots are skipped, and front() can be dereferenced because the command's own context
    // always fills it. With true, true, empty, false, empty the fourth slot fails.
    if (entry && *entry != *is_main.front()) {
      NPU_BAIL(fmt::runtime(msg::kInconsistentContext), base::debug_string(is_main));
    }
  }
  return {};
}

}  // namespace

// Since the first error ends the check, the order of the calls decides which message is seen when
// several rules are broken. The stage list lives only for this call and must get its head before
// any block is pushed.
base::Status CommandTuExec::verify() const {
  NPU_TRY(tu_exec_check_fetch(fetch_unit));
  TuExecStageList stages;
  const tu::FetchNetwork& network = fetch_unit.fetch_network;
  if (operation_unit) {
    NPU_TRY(tu_exec_check_operation_unit(stages, network, *operation_unit));
  } else {
    // Without an operation unit the network's output is the head itself, so the list starts with
    // one entry on both branches.
    stages.push({kFetchNetworkOutput, network.output_shape, network.element_type});
  }
  NPU_TRY(tu::tensor_unit_hang_check(network, global_adder_tree, operation_unit));
  NPU_TRY(tu_exec_push_blocks(stages, *this));
  NPU_TRY(tu_exec_check_commit(stages, *this));
  NPU_TRY(tu_exec_check_channels(*this));
  // Pairs are compared only once every stage is listed, so a failed hang check or unequal channel
  // counts are reported before a size mismatch between later blocks.
  NPU_TRY(stages.compare_pairs());
  NPU_TRY(tu_exec_check_pass_end(*this));
  return tu_exec_check_contexts(*this);
}

}  // namespace npu::ir
