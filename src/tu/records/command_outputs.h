#pragma once
// The tensors an NPU command writes: its main result, the vector accumulators it leaves, and the
// branch log of its vector engine.

#include <functional>
#include <optional>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/tensor_index.h"
#include "tu/records/buffer_type_map.h"

namespace npu::tu {

struct CommandOutputs {
  using Index = ir_common::TensorIndex;

  std::optional<Index> main_output;
  std::vector<Index> vacc_outputs;
  std::optional<Index> branch_log_output;

  // Calls f on main_output when present, each vacc_outputs entry, then branch_log_output when
  // present. Self is CommandOutputs or const CommandOutputs.
  template <class Self, class F>
  static void for_each_output(Self& self, F&& f);

  // The output tensors in that order; the operator's output list.
  std::vector<std::reference_wrapper<const Index>> iter() const;
  // The same as mutable references, to renumber the outputs in place.
  std::vector<std::reference_wrapper<Index>> iter_mut();

  // The main output in `main_kind` (the caller's choice, by command), vector accumulators in
  // VAcc, the branch log in Vrf; inserted in the order of iter, a tensor named twice taking the
  // later kind.
  BufferTypeMap buffer_types(ir_common::MemoryKind main_kind) const;

  static base::Result<CommandOutputs, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const CommandOutputs&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using O = CommandOutputs;
    return record<O>("CommandOutputs", field("main_output", &O::main_output),
                     field("vacc_outputs", &O::vacc_outputs),
                     field("branch_log_output", &O::branch_log_output));
  }
};

NPU_DECLARE_FORMS(CommandOutputs)

template <class Self, class F>
void CommandOutputs::for_each_output(Self& self, F&& f) {
  if (self.main_output) f(*self.main_output);
  for (auto& index : self.vacc_outputs) f(index);
  if (self.branch_log_output) f(*self.branch_log_output);
}

}  // namespace npu::tu
