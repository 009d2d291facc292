// The tensors a tensor-unit execution is expected to produce, from small commands built on the
// bare fixture (fetch unit and an SRAM commit of 8 slices x C 2 x 8 Float32 elements).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "ir/ops/command/command_tu_exec.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/ir_common/multi_shape/class_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::MemoryKind;
using ir_common::TensorLike;

// Defaults to no branches, as the nodes here other than the filter need none. The ALU number is
// the same throughout, since the expected tensors follow from the operation.
VePassNode outputs_node(PassOp op, std::vector<VePassBranch> branches = {}) {
  return {AluId{0}, std::move(op), std::move(branches)};
}

// The two parameters are what decides the output of a final reduction: whether it stores at all,
// and if so whether the stream still flows on in Snoop mode or stops in Blocking mode.
VePassNode outputs_reduce(bool store, VeStoreMode mode) {
  return outputs_node(
      {pass_op::LocalReduce{{VeLocalReduceOp::LocalReduceAddF}, {"C"}, store, mode}});
}

// The bitmap is the filter's single validity branch. With 0 no element counts as valid and a final
// filter leaves no main output; 1 keeps the stream going.
VePassNode outputs_filter(std::uint8_t bitmap) {
  return outputs_node(
      {pass_op::Filter{}},
      {VePassBranch{std::nullopt, std::nullopt, {valid_branch::ValidBitmap{bitmap}}}});
}

// A pass over the command's stream whose output shape and Int8 type are stored, so that only
// its last node matters.
VePass outputs_pass(std::vector<VePassNode> nodes) {
  VePass pass;
  pass.input_shape = tu::fn_fixtures::fn_input_shape();
  pass.input_element_type = ElementType(ElementKind::Float32);
  pass.output_shape = pass.input_shape;
  // 128 Int8 elements are 128 bytes, against 512 for the Sram commit. The outputs are still
  // produced for such a command, so output_tensors does not depend on the stage sizes agreeing.
  pass.output_element_type = ElementType(ElementKind::Int8);
  pass.nodes = std::move(nodes);
  return pass;
}

// The bare command with a Bfloat16 fetch network, so that every destination's element type is
// told apart: the commit unit and the fetch sequencer give Float32, the register-file write
// RawInt8, the pass Int8.
CommandTuExec outputs_command() {
  CommandTuExec command = command_fixtures::bare_tu_exec();
  command.fetch_unit.fetch_network.element_type = ElementType(ElementKind::Bfloat16);
  return command;
}

commit_to::Trf outputs_trf_write() {
  tu::WriteToRegisterFile write = tu::fu_fixtures::fu_write();
  // The type is set on the write itself because that is where a Trf commit takes the type of its
  // main output from.
  write.element_type = ElementType(ElementKind::RawInt8);
  return {{write, 4, tu::fn_fixtures::fn_input_shape()}};
}

class TuExecOutputsTest : public ::testing::Test {
  // Held as a member so that the override spans the whole test body, including the building of the
  // commands.
  config::ScopedConfigOverride config_{command_fixtures::command_config()};
};

// Two things decide the main output: the last node of the pass can suppress it or move it to the
// accumulator, and otherwise the commit destination sets its memory and element type.
TEST_F(TuExecOutputsTest, MainOutputByLastNodeAndDestination) {
  struct Case {
    const char* name;
    std::function<void(CommandTuExec&)> edit;
    // Absent when no main output is expected.
    std::optional<ElementKind> element_kind;
    // The default lets rows without a main output leave the memory out; it is not looked at for
    // them.
    MemoryKind memory = MemoryKind::Sram;
  };
  const Case cases[] = {
      {"sram commit", [](CommandTuExec&) {}, ElementKind::Float32, MemoryKind::Sram},
      {"trf commit", [](CommandTuExec& c) { c.commit_to = {outputs_trf_write()}; },
       ElementKind::RawInt8, MemoryKind::Trf},
      {"vrf commit without pass", [](CommandTuExec& c) { c.commit_to = {commit_to::Vrf{}}; },
       ElementKind::Bfloat16, MemoryKind::Vrf},
      {"vrf commit after a pass",
       [](CommandTuExec& c) {
         c.commit_to = {commit_to::Vrf{}};
         // A filter is not a register-file write, so the tensor is described by the Vrf commit,
         // with the pass's stored Int8 in place of the network's Bfloat16.
         c.pass_op = outputs_pass({outputs_filter(1)});
       },
       ElementKind::Int8, MemoryKind::Vrf},
      {"no commit", [](CommandTuExec& c) { c.commit_to = {commit_to::None{}}; },
       ElementKind::Float32, MemoryKind::Sram},
      {"snooping reduction",
       [](CommandTuExec& c) {
         // A storing reduction in Snoop mode takes precedence over the Sram commit: the main
         // output moves to VAcc, and its type is not the pass's Int8.
         c.pass_op = outputs_pass({outputs_reduce(true, VeStoreMode::Snoop)});
       },
       ElementKind::Float32, MemoryKind::VAcc},
      {"blocking reduction",
       [](CommandTuExec& c) {
         c.pass_op = outputs_pass({outputs_reduce(true, VeStoreMode::Blocking)});
       },
       std::nullopt},
      {"reduction without store",
       [](CommandTuExec& c) {
         // Blocking mode has no effect without a store, so the Sram commit determines the output
         // as if the pass were not there.
         c.pass_op = outputs_pass({outputs_reduce(false, VeStoreMode::Blocking)});
       },
       ElementKind::Float32, MemoryKind::Sram},
      {"filter of bitmap 0",
       [](CommandTuExec& c) { c.pass_op = outputs_pass({outputs_filter(0)}); }, std::nullopt},
      {"filter of bitmap 0 not last",
       [](CommandTuExec& c) {
         // The same filter that removes the output in the row above is harmless here, because a
         // WriteCache node follows and only the last node is consulted.
         c.pass_op = outputs_pass({outputs_filter(0), outputs_node({pass_op::WriteCache{}})});
       },
       ElementKind::Float32, MemoryKind::Sram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandTuExec command = outputs_command();
    c.edit(command);
    const CommandTuExec before = command;
    auto outputs = command.output_tensors();
    // Stops the test on an error, since the lines below dereference the result.
    ASSERT_TRUE(outputs.has_value()) << outputs.error().to_string();
    EXPECT_EQ(command, before);
    // No pass in the table writes a log, so there is no branch log, and even the VAcc row reports
    // its tensor as the main output and not in vacc_outputs.
    EXPECT_TRUE(outputs->vacc_outputs.empty());
    EXPECT_FALSE(outputs->branch_log_output.has_value());
    if (!c.element_kind) {
      EXPECT_FALSE(outputs->main_output.has_value());
      continue;
    }
    ASSERT_TRUE(outputs->main_output.has_value());
    const TensorLike& main = *outputs->main_output;
    // The shape is the command's declared output in every row; destination and last node change
    // just the type and the memory.
    EXPECT_EQ(main.shape, ir_common::TensorShape(command.output_shape));
    EXPECT_EQ(main.element_type, ElementType(*c.element_kind));
    EXPECT_EQ(main.buffer_type, c.memory);
    // The tensor is a description only: its buffer stays empty.
    EXPECT_EQ(main.buffer.size(), 0u);
  }
}

// With 4 executions the main output gains an axis "exec" of size 4, placed in front of the
// in-slice axes, while the partitioning axes stay as they were.
TEST_F(TuExecOutputsTest, ExecutionsStackAlongAnExecAxis) {
  CommandTuExec command = outputs_command();
  command.num_exec = 4;
  auto outputs = command.output_tensors();
  ASSERT_TRUE(outputs.has_value()) << outputs.error().to_string();
  ASSERT_TRUE(outputs->main_output.has_value());
  // The shape is a variant; get_if gives null for another alternative, which the assertion turns
  // into a failure before the pointer is used.
  const auto* shape = std::get_if<ir_common::shape_kind::Kind<ir_common::MultiShape>>(
      &outputs->main_output->shape.value);
  ASSERT_NE(shape, nullptr);
  const ir_common::AxisList& in_slice =
      ir_common::axes(shape->inner, ir_common::AxisClass::InSlice);
  const ir_common::AxisList& before =
      ir_common::axes(command.output_shape, ir_common::AxisClass::InSlice);
  // Checked before the front element and the range from begin() + 1 are read, which need at least
  // one axis.
  ASSERT_EQ(in_slice.size(), before.size() + 1);
  EXPECT_EQ(in_slice.front(), ir_common::from_tag_size({ir_common::AxisTag::labelled("exec"), 4}));
  EXPECT_EQ(ir_common::AxisList(in_slice.begin() + 1, in_slice.end()), before);
  EXPECT_EQ(ir_common::axes(shape->inner, ir_common::AxisClass::Partitioning),
            ir_common::axes(command.output_shape, ir_common::AxisClass::Partitioning));

  // Without an in-slice class there is nowhere to put the axis.
  command.output_shape.shape.erase(ir_common::AxisClass::InSlice);
  auto refused = command.output_tensors();
  ASSERT_TRUE(refused.is_error());
  EXPECT_EQ(refused.error().message(),
            "main output of 4 executions needs an InSlice class for its exec axis in output "
            "shape " +
                ir_common::to_string(command.output_shape));
  // A single execution adds no axis, so the same shape without an in-slice class is accepted
  // again.
  command.num_exec = 1;
  EXPECT_TRUE(command.output_tensors().has_value());
}

TEST_F(TuExecOutputsTest, RegisterFileWriteAndBranchLog) {
  CommandTuExec command = outputs_command();
  command.num_exec = 4;
  command.commit_to = {commit_to::Vrf{}};
  command.pass_op = outputs_pass({outputs_node({pass_op::WriteVrf{}})});
  command.pass_op->write_log = true;
  // Differs from the command's declared output, 4 against 8 elements in the last axis, so the
  // assertions can tell which of the two shapes the tensor takes.
  command.pass_op->output_shape = tu::fn_fixtures::fn_input_shape(4);
  auto outputs = command.output_tensors();
  ASSERT_TRUE(outputs.has_value()) << outputs.error().to_string();

  // The pass's own register-file tensor: its shape, no exec axis.
  ASSERT_TRUE(outputs->main_output.has_value());
  // The first value() unwraps the result and the second the optional inside it, which is filled
  // because the pass ends in a register-file write.
  const TensorLike expected = command.pass_op->vrf_output().value().value();
  EXPECT_EQ(outputs->main_output->shape, expected.shape);
  EXPECT_EQ(outputs->main_output->shape,
            ir_common::TensorShape(tu::fn_fixtures::fn_input_shape(4)));
  EXPECT_EQ(outputs->main_output->element_type, ElementType(ElementKind::Int8));
  EXPECT_EQ(outputs->main_output->buffer_type, MemoryKind::Vrf);

  ASSERT_TRUE(outputs->branch_log_output.has_value());
  const TensorLike& log = *outputs->branch_log_output;
  // The log follows the pass's output converted to a buffer shape, with RawInt4 elements whatever
  // type the pass gives, and like the main output it gets no exec axis.
  EXPECT_EQ(log.shape, ir_common::TensorShape(command.pass_op->output_buffer_shape().value()));
  EXPECT_EQ(log.element_type, ElementType(ElementKind::RawInt4));
  EXPECT_EQ(log.buffer_type, MemoryKind::Vrf);
  EXPECT_EQ(log.buffer.size(), 0u);
}

TEST_F(TuExecOutputsTest, DerivationFailuresAreReports) {
  // A Vrf commit whose pass does not write the register file and whose type cannot be derived.
  CommandTuExec command = outputs_command();
  command.commit_to = {commit_to::Vrf{}};
  // Exp on a Bfloat16 input with no stored output type leaves the type to be derived, and that
  // fails. With the stored Int8 of outputs_pass the derivation would not be needed.
  command.pass_op = outputs_pass({outputs_node({pass_op::Unary{VeUnaryOp::Exp}})});
  command.pass_op->input_element_type = ElementType(ElementKind::Bfloat16);
  command.pass_op->output_element_type.reset();
  auto refused = command.output_tensors();
  ASSERT_TRUE(refused.is_error());
  EXPECT_EQ(refused.error().message(),
            "element type of the main output committed to Vrf cannot be derived from the pass");
  // message() holds only the outer report; the underlying cause is found in the full text from
  // to_string().
  EXPECT_NE(refused.error().to_string().find("not supported"), std::string::npos);

  // The branch log's shape must convert to a buffer shape.
  command = outputs_command();
  command.pass_op = outputs_pass({});
  command.pass_op->write_log = true;
  // A shape made of the TrfMacRows class alone has no buffer shape. The main output is not
  // affected, as it uses the command's declared shape, so the failure comes from the log.
  command.pass_op->output_shape = ir_common::testing::shape_of(
      {{ir_common::AxisClass::TrfMacRows, {ir_common::testing::plain("M", 3)}}});
  const auto conversion = command.pass_op->output_buffer_shape();
  // Establishes that the conversion itself fails, so that there is an error to compare with;
  // output_tensors must hand on that message unchanged.
  ASSERT_TRUE(conversion.is_error());
  auto unconvertible = command.output_tensors();
  ASSERT_TRUE(unconvertible.is_error());
  EXPECT_EQ(unconvertible.error().message(), conversion.error().message());
}

}  // namespace
}  // namespace npu::ir
