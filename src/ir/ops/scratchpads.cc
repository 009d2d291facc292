// The operands that tensor-unit programs use as scratchpads, which the graph keeps apart from
// ordinary tensors. Only tensor-unit executions and programs have them: an execution command's
// context names them and a LowLevelTuOps reserves the last operands of each unit's group.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "base/check.h"
#include "base/checked.h"
#include "ir/graph/graph.h"
#include "ir/ops/command/command.h"
#include "ir/ops/messages.h"
#include "ir/ops/operator.h"
#include "tu/records/command_context.h"
#include "tu/unit/tensor_unit.h"

namespace npu::ir {

namespace {

using ir_common::TensorIndex;

// The inputs are one group per unit, in unit order; each group ends with the unit's side inputs.
base::Result<std::vector<TensorIndex>> tu_ops_scratchpads(const kind::LowLevelTuOps& k) {
  std::vector<TensorIndex> scratchpads;
  std::uint64_t end = 0;
  for (std::size_t unit = 0; unit < k.inner.size(); ++unit) {
    const tu::TensorUnit& tensor_unit = k.inner[unit].get();
    const std::uint64_t count = NPU_TRY(tensor_unit.input_count());
    const std::uint64_t side = NPU_TRY(tensor_unit.side_input_count());
    const std::optional<std::uint64_t> next = base::try_add(end, count);
    if (!next || *next > k.inputs.size()) {
      NPU_BAIL(fmt::runtime(messages::kUnitGroupPastInputs), unit,
               next ? fmt::format("{}", *next) : std::string("beyond 64 bits"), k.inputs.size());
    }
    end = *next;
    scratchpads.insert(scratchpads.end(),
                       k.inputs.begin() + static_cast<std::ptrdiff_t>(end - side),
                       k.inputs.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return scratchpads;
}

// Only a tensor-unit execution has scratchpads; null for the other commands.
const CommandTuExec* scratchpad_execution(const kind::CorvaneCommand& k) {
  const auto* exec = std::get_if<command::TuExec>(&k.inner->value);
  return exec != nullptr ? &exec->inner : nullptr;
}

// The context names the scratchpads; the lookup table is one only while the fetch loops
// indirectly, which the fetch sequencer decides for slot 0 like every slot.
base::Result<std::vector<TensorIndex>> command_compile_time_scratchpads(
    const kind::CorvaneCommand& k) {
  const CommandTuExec* exec = scratchpad_execution(k);
  if (exec == nullptr) return std::vector<TensorIndex>{};
  auto layout = exec->fetch_unit.fetch_sequencer.indirect_index_layout(0);
  if (layout.is_error()) {
    return std::move(layout).error().context(
        fmt::format(fmt::runtime(messages::kIndirectLoopUnknown), "CorvaneCommand"));
  }
  return k.context->compile_time_scratchpads(layout.value().has_value());
}

// The inner kind of a CorvaneCommandSpec, which must be a CorvaneCommand.
base::Result<const kind::CorvaneCommand*> scratchpad_spec_command(
    const kind::CorvaneCommandSpec& spec) {
  const auto* command = spec.inner->get_if<kind::CorvaneCommand>();
  if (command == nullptr) return base::make_error(std::string(messages::kSpecInnerNotCommand));
  return command;
}

template <class K>
base::Result<std::vector<TensorIndex>> kind_compile_time_scratchpads(const K& k) {
  if constexpr (std::is_same_v<K, kind::CorvaneCommand>) {
    return command_compile_time_scratchpads(k);
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommandSpec>) {
    return command_compile_time_scratchpads(*NPU_TRY(scratchpad_spec_command(k)));
  } else if constexpr (std::is_same_v<K, kind::LowLevelTuOps>) {
    return tu_ops_scratchpads(k);
  } else {
    return std::vector<TensorIndex>{};
  }
}

// The VRF cache of an execution, filled while the program runs.
template <class K>
base::Result<std::optional<TensorIndex>> kind_runtime_scratchpad(const K& k) {
  if constexpr (std::is_same_v<K, kind::CorvaneCommand>) {
    if (scratchpad_execution(k) == nullptr) return std::optional<TensorIndex>{};
    return k.context->vrf_cache_scratchpad;
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommandSpec>) {
    return kind_runtime_scratchpad(*NPU_TRY(scratchpad_spec_command(k)));
  } else {
    return std::optional<TensorIndex>{};
  }
}

}  // namespace

base::Result<std::vector<TensorIndex>> OperatorKind::compile_time_scratchpads() const {
  return std::visit([](const auto& k) { return kind_compile_time_scratchpads(k); }, value);
}

// Both sets, each tensor once in first-named order; a tensor cannot be in both.
base::Result<std::vector<TensorIndex>> OperatorKind::scratchpads() const {
  const std::vector<TensorIndex> compile_time = NPU_TRY(compile_time_scratchpads());
  const std::optional<TensorIndex> runtime =
      NPU_TRY(std::visit([](const auto& k) { return kind_runtime_scratchpad(k); }, value));
  std::vector<TensorIndex> all;
  for (const TensorIndex tensor : compile_time) {
    if (runtime == tensor) {
      return base::make_error(fmt::format(fmt::runtime(messages::kScratchpadsOverlap), name()));
    }
    if (std::find(all.begin(), all.end(), tensor) == all.end()) all.push_back(tensor);
  }
  if (runtime) all.push_back(*runtime);
  return all;
}

}  // namespace npu::ir
