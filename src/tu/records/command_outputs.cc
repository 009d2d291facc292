/*
 * Lists a command's output tensors and maps each to its memory kind. Both listings go through
 * for_each_output, so they share one order; buffer_types walks the same fields itself and must be
 * kept in step with it.
 */
#include "tu/records/command_outputs.h"

#include "base/forms_impl.h"

namespace npu::tu {

using ir_common::MemoryKind;
using ir_common::TensorIndex;

// The references point into this object, so resizing vacc_outputs or resetting an optional leaves
// them dangling.
std::vector<std::reference_wrapper<const TensorIndex>> CommandOutputs::iter() const {
  std::vector<std::reference_wrapper<const TensorIndex>> out;
  for_each_output(*this, [&out](const TensorIndex& index) { out.emplace_back(index); });
  return out;
}

std::vector<std::reference_wrapper<TensorIndex>> CommandOutputs::iter_mut() {
  std::vector<std::reference_wrapper<TensorIndex>> out;
  for_each_output(*this, [&out](TensorIndex& index) { out.emplace_back(index); });
  return out;
}

BufferTypeMap CommandOutputs::buffer_types(MemoryKind main_kind) const {
  BufferTypeMap map;
  // With no main output, main_kind goes unused.
  if (main_output) map.insert_or_assign(*main_output, main_kind);
  for (const TensorIndex& index : vacc_outputs) map.insert_or_assign(index, MemoryKind::VAcc);
  if (branch_log_output) map.insert_or_assign(*branch_log_output, MemoryKind::Vrf);
  return map;
}

base::Result<CommandOutputs, base::FromValueError> CommandOutputs::from_value(
    const base::JsonValue& value) {
  return base::from_value<CommandOutputs>(value);
}

NPU_DEFINE_FORMS(CommandOutputs)

}  // namespace npu::tu
