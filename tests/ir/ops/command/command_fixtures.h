#pragma once
// NPU commands of every kind built from the tensor-unit fixtures, each optional block present and
// each union variant used somewhere; the JSON files beside this header (NPU_COMMAND_FIXTURE_DIR)
// hold their stored forms, so that later checks can start from a valid record.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/from_value.h"
#include "ir/ops/command/command.h"
#include "tests/ir/kernels/ve_pass/ve_pass_fixtures.h"
#include "tests/tu/unit/unit_fixtures.h"

namespace npu::ir::command_fixtures {

using ir_common::AxisIndex;
using ir_common::AxisTag;
using ir_common::ElementKind;
using ir_common::ElementType;

inline std::string command_fixture_text(std::string_view name) {
  const std::string path = std::string(NPU_COMMAND_FIXTURE_DIR) + "/" + std::string(name);
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A stored form kept in a file, without its line breaks: the writer's compact text.
inline std::string command_fixture_json(std::string_view name) {
  std::string compact;
  for (char c : command_fixture_text(name)) {
    if (c != '\n' && c != '\r') compact += c;
  }
  return compact;
}

// The fixtures' configuration: eight slices with the widths the tensor-unit blocks expect.
inline config::Config command_config() { return tu::unit_fixtures::unit_config(); }

inline VePass command_pass() {
  const std::string text = ve_pass_fixtures::fixture_text("ve_pass_full.json");
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value());
  auto pass = base::from_value<VePass>(*value);
  EXPECT_TRUE(pass.has_value());
  return pass.has_value() ? *pass : VePass{};
}

// Fetch unit and commit only: one execution, no loop axes, main context without dual channel.
inline CommandTuExec bare_tu_exec() {
  const tu::TensorUnit unit = tu::unit_fixtures::minimal_unit(8);
  CommandTuExec command;
  command.fetch_unit = {{tu::fetch_sequencer_kind::Base{unit.fetch_sequencer}}, unit.fetch_network};
  command.commit_to = {commit_to::Sram{unit.commit_unit}};
  command.output_shape = tu::fn_fixtures::fn_input_shape();
  command.context = tu::ExecutionContext::main(false);
  command.context_id = tu::ContextId::id(3);
  return command;
}

// Every optional block present, committed to the tensor register file.
inline CommandTuExec full_tu_exec() {
  const tu::TensorUnit unit = tu::unit_fixtures::full_unit();
  CommandTuExec command = bare_tu_exec();
  command.operation_unit = unit.operation_unit;
  command.global_adder_tree = unit.global_adder_tree;
  command.pass_op = command_pass();
  command.cast_compaction = unit.cast_compaction;
  command.transpose_engine = unit.transpose_engine;
  command.commit_to = {
      commit_to::Trf{{tu::fu_fixtures::fu_write(), 4, tu::fn_fixtures::fn_input_shape()}}};
  command.context = tu::ExecutionContext::main(true);
  command.context_id = tu::ContextId::random();
  command.num_exec = 8;
  command.loop_axes = {{AxisTag::labelled("W"), 4}, {AxisTag::labelled("H"), 2}};
  command.fill_output_zero = true;
  return command;
}

inline CommandStoVrf sto_vrf() {
  CommandStoVrf command;
  command.fetch_sequencer = tu::unit_fixtures::unit_fetch();
  command.fetch_network = tu::fn_fixtures::fn_network({tu::broadcast_kind::Direct{}});
  command.fn_output_shape = tu::fn_fixtures::fn_input_shape();
  command.vrf_element_type = ElementType(ElementKind::Int8);
  command.vrf_address = {UInt30{5}};
  command.write_skip_flit_count = 1;
  command.write_row_stride = 2;
  command.write_row_offset = 3;
  command.write_row_count = 4;
  command.output_shape = tu::fn_fixtures::fn_input_shape();
  command.execution_context = tu::ExecutionContext::sub();
  return command;
}

inline CommandStoTab sto_tab() {
  return {tu::unit_fixtures::unit_fetch(),
          tu::fn_fixtures::fn_network({tu::broadcast_kind::Direct{}}),
          tu::unit_fixtures::unit_commit(8), 2, ElementType(ElementKind::Int8)};
}

inline CommandParallelCopy parallel_copy() {
  CommandParallelCopy command;
  command.input_shape = tu::unit_fixtures::unit_fetch().sequencer.source_shape;
  command.output_shape = command.input_shape;
  command.element_type = ElementType(ElementKind::Float32);
  command.partitioning_axis = AxisIndex{0};
  command.in_slice_axis = AxisIndex{1};
  command.cluster_disable_bitmap = 0b101;
  command.range_from_input = {{2, 0, 4}, {0, 0, 16}};
  command.ranges_from_output = {{{0, 4, 4}, {2, 0, 4}}, {{1, 1, 1}, {0, 8, 8}}};
  return command;
}

// An absent entry, a head fill of zeros and a tail fill of a custom pattern, then the minimum.
inline std::vector<std::optional<CommandParallelMemSet>> parallel_memsets() {
  CommandParallelMemSet head;
  head.shape = tu::unit_fixtures::unit_fetch().sequencer.source_shape;
  head.element_type = ElementType(ElementKind::Float32);
  head.partitioning_axis = AxisIndex{0};
  head.in_slice_axis = {slice_end::Head{AxisIndex{1}}};
  head.ranges = {{{0, 8}, {0, 1}, ir_common::PadValue::zero()}};
  CommandParallelMemSet tail = head;
  tail.in_slice_axis = {slice_end::Tail{AxisIndex{1}}};
  tail.ranges = {{{0, 4}, {2, 2}, ir_common::PadValue::custom(0x7f)},
                 {{4, 4}, {0, 8}, ir_common::PadValue::min()}};
  return {std::nullopt, head, tail};
}

inline CommandConcat concat() {
  return {tu::unit_fixtures::unit_fetch().sequencer.source_shape,
          ElementType(ElementKind::Float32),
          AxisIndex{2},
          {0, 16}};
}

inline CommandVoid void_command() {
  CommandVoid command;
  command.num_cycle = 100;
  command.output_shape.tail_shape = {{{AxisTag::labelled("C"), 8, 1}}, 0};
  command.output_shape.tail_shape_alignment = 8;
  command.output_buffer_type = ir_common::MemoryKind::Vrf;
  command.output_element_type = ElementType(ElementKind::Int8);
  command.execution_context = tu::ExecutionContext::sub();
  return command;
}

// Each command under the name of its fixture file.
inline std::vector<std::pair<std::string, Command>> every_command() {
  return {
      {"tu_exec_bare.json", {command::TuExec{bare_tu_exec()}}},
      {"tu_exec_full.json", {command::TuExec{full_tu_exec()}}},
      {"sto_trf.json",
       {command::StoTrf{{tu::trf_fixtures::trf_load({{AxisTag::labelled("R"), 2}}, 2,
                                                    tu::ExecutionContext::sub())}}}},
      {"sto_vrf.json", {command::StoVrf{sto_vrf()}}},
      {"sto_tab.json", {command::StoTab{sto_tab()}}},
      {"parallel_copy.json", {command::ParallelCopy{parallel_copy()}}},
      {"parallel_memset.json", {command::ParallelMemSet{parallel_memsets()}}},
      {"concat.json", {command::Concat{concat()}}},
      {"void.json", {command::Void{void_command()}}},
  };
}

}  // namespace npu::ir::command_fixtures
