/*
 * Derives lists and a memory map from the operand fields of a command context. inputs and
 * inputs_mut share the walk of for_each_input, so position i in one names the same operand as
 * position i in the other. buffer_types and compile_time_scratchpads keep orders of their own and
 * must not be matched to inputs by position.
 */
#include "tu/records/command_context.h"

#include "base/forms_impl.h"

namespace npu::tu {

namespace {

using ir_common::MemoryKind;
using ir_common::TensorIndex;

void context_set_kind(BufferTypeMap& map, const std::vector<TensorIndex>& tensors,
                      MemoryKind memory) {
  for (const TensorIndex& tensor : tensors) map.insert_or_assign(tensor, memory);
}

// An absent operand leaves the map untouched.
void context_set_kind(BufferTypeMap& map, const std::optional<TensorIndex>& tensor,
                      MemoryKind memory) {
  if (tensor) map.insert_or_assign(*tensor, memory);
}

}  // namespace

std::vector<TensorIndex> CommandContext::inputs() const {
  std::vector<TensorIndex> out;
  for_each_input(*this, [&out](const TensorIndex& index) { out.push_back(index); });
  return out;
}

// The references point into this context's own fields, so they dangle once the context is
// destroyed or one of its lists reallocates.
std::vector<std::reference_wrapper<TensorIndex>> CommandContext::inputs_mut() {
  std::vector<std::reference_wrapper<TensorIndex>> out;
  for_each_input(*this, [&out](TensorIndex& index) { out.emplace_back(index); });
  return out;
}

BufferTypeMap CommandContext::buffer_types() const {
  // The order of these calls decides both the map's order and conflicts: a tensor in both
  // sram_inputs and trf keeps its first place but ends as Trf.
  BufferTypeMap map;
  context_set_kind(map, sram_inputs, MemoryKind::Sram);
  context_set_kind(map, trf, MemoryKind::Trf);
  context_set_kind(map, ve_rhs_scalar_reg_srams, MemoryKind::Sram);
  context_set_kind(map, ve_rhs_vrfs, MemoryKind::Vrf);
  context_set_kind(map, ve_rhs_vacc, MemoryKind::VAcc);
  context_set_kind(map, lookup_table, MemoryKind::Sram);
  context_set_kind(map, fetch_custom_base, MemoryKind::Sram);
  context_set_kind(map, commit_custom_base, MemoryKind::Sram);
  context_set_kind(map, custom_snoop_bitmap, MemoryKind::Sram);
  context_set_kind(map, custom_padding, MemoryKind::Sram);
  context_set_kind(map, branch_log, MemoryKind::Vrf);
  context_set_kind(map, vrf_cache_scratchpad, MemoryKind::Vrf);
  // The shared output is the one operand whose kind comes from the data instead of its role.
  if (shared_output) map.insert_or_assign(shared_output->inner, shared_output->buffer_type);
  context_set_kind(map, zero_points, MemoryKind::Sram);
  return map;
}

std::vector<TensorIndex> CommandContext::compile_time_scratchpads(bool indirect_loop) const {
  // Starts from a copy of the list, so the context is not changed. A tensor named in several roles
  // appears once for each.
  std::vector<TensorIndex> out = custom_snoop_bitmap;
  for (const auto* operand :
       {&fetch_custom_base, &commit_custom_base, &custom_padding, &zero_points}) {
    // operand points at an optional, so the first dereference tests presence and the second
    // reaches the tensor.
    if (*operand) out.push_back(**operand);
  }
  if (indirect_loop) out.insert(out.end(), lookup_table.begin(), lookup_table.end());
  return out;
}

base::Result<CommandContext, base::FromValueError> CommandContext::from_value(
    const base::JsonValue& value) {
  return base::from_value<CommandContext>(value);
}

NPU_DEFINE_FORMS(CommandContext)

}  // namespace npu::tu
