#pragma once
// The tensors an NPU command reads, each in the role in which the hardware reads it. The operator
// holding the command lists them as its inputs in one fixed order, which is not the order of the
// fields; each role also fixes the memory the tensor lives in.

#include <functional>
#include <optional>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/types/tensor_index.h"
#include "tu/records/buffer_type_map.h"
#include "tu/records/shared_output.h"

namespace npu::tu {

struct CommandContext {
  using Index = ir_common::TensorIndex;
  using IndexList = std::vector<Index>;
  using OptIndex = std::optional<Index>;

  IndexList sram_inputs;
  OptIndex trf;
  IndexList ve_rhs_scalar_reg_srams;
  IndexList ve_rhs_vrfs;
  OptIndex ve_rhs_vacc;
  IndexList lookup_table;
  OptIndex fetch_custom_base;
  OptIndex commit_custom_base;
  IndexList custom_snoop_bitmap;
  OptIndex custom_padding;
  OptIndex branch_log;
  OptIndex vrf_cache_scratchpad;
  std::optional<SharedOutput> shared_output;
  OptIndex zero_points;

  // Calls f on each operand field in the operator's input order: sram_inputs,
  // ve_rhs_scalar_reg_srams, trf, ve_rhs_vrfs, lookup_table, fetch_custom_base,
  // commit_custom_base, custom_snoop_bitmap, custom_padding, ve_rhs_vacc, branch_log,
  // vrf_cache_scratchpad, the shared output's tensor, zero_points; absent ones take no place.
  // Self is CommandContext or const CommandContext, and f gets references of its constness.
  template <class Self, class F>
  static void for_each_input(Self& self, F&& f);

  // The operator's inputs, in the order of for_each_input.
  std::vector<Index> inputs() const;
  // References to the same fields in the same order, for replacing an input in place.
  std::vector<std::reference_wrapper<Index>> inputs_mut();

  // Each tensor's memory, fields inserted in declaration order and lists in list order: SRAM,
  // except trf (Trf), ve_rhs_vrfs, branch_log and vrf_cache_scratchpad (Vrf), ve_rhs_vacc (VAcc)
  // and the shared output's tensor (its own buffer_type). A tensor named twice takes the later
  // kind.
  BufferTypeMap buffer_types() const;

  // The operands a tensor-unit execution uses as compile-time scratchpads: custom_snoop_bitmap,
  // then each present fetch_custom_base, commit_custom_base, custom_padding and zero_points, then
  // lookup_table when the execution's fetch runs an indirect loop. Only an execution command has
  // them; the caller decides.
  std::vector<Index> compile_time_scratchpads(bool indirect_loop) const;

  static base::Result<CommandContext, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const CommandContext&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = CommandContext;
    return record<C>(
        "CommandContext", field("sram_inputs", &C::sram_inputs), field("trf", &C::trf),
        field("ve_rhs_scalar_reg_srams", &C::ve_rhs_scalar_reg_srams),
        field("ve_rhs_vrfs", &C::ve_rhs_vrfs), field("ve_rhs_vacc", &C::ve_rhs_vacc),
        field("lookup_table", &C::lookup_table), field("fetch_custom_base", &C::fetch_custom_base),
        field("commit_custom_base", &C::commit_custom_base),
        field("custom_snoop_bitmap", &C::custom_snoop_bitmap),
        field("custom_padding", &C::custom_padding), field("branch_log", &C::branch_log),
        field("vrf_cache_scratchpad", &C::vrf_cache_scratchpad),
        field("shared_output", &C::shared_output), field("zero_points", &C::zero_points));
  }
};

NPU_DECLARE_FORMS(CommandContext)

template <class Self, class F>
void CommandContext::for_each_input(Self& self, F&& f) {
  auto each = [&f](auto& list) {
    for (auto& index : list) f(index);
  };
  auto present = [&f](auto& operand) {
    if (operand) f(*operand);
  };
  each(self.sram_inputs);
  each(self.ve_rhs_scalar_reg_srams);
  present(self.trf);
  each(self.ve_rhs_vrfs);
  each(self.lookup_table);
  present(self.fetch_custom_base);
  present(self.commit_custom_base);
  each(self.custom_snoop_bitmap);
  present(self.custom_padding);
  present(self.ve_rhs_vacc);
  present(self.branch_log);
  present(self.vrf_cache_scratchpad);
  if (self.shared_output) f(self.shared_output->inner);
  present(self.zero_points);
}

}  // namespace npu::tu
