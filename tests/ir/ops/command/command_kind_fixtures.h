#pragma once
// CorvaneCommand operators over the command fixtures: a command with the context and outputs the
// caller names, and the tensors numbered so that a misplaced operand shows.

#include <utility>

#include "ir/ops/command/command.h"
#include "ir/ops/operator.h"
#include "tu/records/command_context.h"
#include "tu/records/command_outputs.h"

namespace npu::ir::command_fixtures {

inline ir_common::TensorIndex ct(std::uint64_t n) { return ir_common::TensorIndex{n}; }

inline OperatorKind command_kind(Command command, tu::CommandContext context = {},
                                 tu::CommandOutputs outputs = {}) {
  return kind::CorvaneCommand{std::move(command), std::move(context), std::move(outputs)};
}

// A spec around the kind, with a TRF mode.
inline OperatorKind command_spec(OperatorKind command) {
  return kind::CorvaneCommandSpec{isa::HalfKind::SecondHalf, std::move(command)};
}

// A context naming every role once: sram_inputs 1 and 2, trf 3, ve_rhs_scalar_reg_srams 4,
// ve_rhs_vrfs 5, ve_rhs_vacc 6, lookup_table 7, fetch_custom_base 8, commit_custom_base 9,
// custom_snoop_bitmap 10, custom_padding 11, branch_log 12, vrf_cache_scratchpad 13, the shared
// output 14 (in DRAM at offset 2) and zero_points 15.
inline tu::CommandContext full_context() {
  tu::CommandContext context;
  context.sram_inputs = {ct(1), ct(2)};
  context.trf = ct(3);
  context.ve_rhs_scalar_reg_srams = {ct(4)};
  context.ve_rhs_vrfs = {ct(5)};
  context.ve_rhs_vacc = ct(6);
  context.lookup_table = {ct(7)};
  context.fetch_custom_base = ct(8);
  context.commit_custom_base = ct(9);
  context.custom_snoop_bitmap = {ct(10)};
  context.custom_padding = ct(11);
  context.branch_log = ct(12);
  context.vrf_cache_scratchpad = ct(13);
  context.shared_output = tu::SharedOutput{ct(14), {2}, ir_common::MemoryKind::Dram};
  context.zero_points = ct(15);
  return context;
}

// main_output 20, vacc_outputs 21 and 22, branch_log_output 23.
inline tu::CommandOutputs full_outputs() { return {ct(20), {ct(21), ct(22)}, ct(23)}; }

}  // namespace npu::ir::command_fixtures
