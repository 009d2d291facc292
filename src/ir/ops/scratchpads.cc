// The operands that tensor-unit programs use as scratchpads, which the graph keeps apart from
// ordinary tensors. Only commands and tensor-unit programs have them: a command's context names
// them and a LowLevelTuOps reserves the last operands of each unit's group.
#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <variant>

#include "base/check.h"
#include "base/checked.h"
#include "ir/graph/graph.h"
#include "ir/ops/messages.h"
#include "ir/ops/operator.h"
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

// Commands read their scratchpads from their context, whose type comes with the command model.
template <class K>
base::Result<std::vector<TensorIndex>> kind_compile_time_scratchpads(const K& k) {
  if constexpr (std::is_same_v<K, kind::CorvaneCommand>) {
    return base::make_error(std::string(messages::kCommandOperandsUnknown));
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommandSpec>) {
    const OperatorKind& inner = k.inner.get();
    if (!inner.is<kind::CorvaneCommand>()) {
      return base::make_error(std::string(messages::kSpecInnerNotCommand));
    }
    return inner.compile_time_scratchpads();
  } else if constexpr (std::is_same_v<K, kind::LowLevelTuOps>) {
    return tu_ops_scratchpads(k);
  } else {
    return std::vector<TensorIndex>{};
  }
}

}  // namespace

base::Result<std::vector<TensorIndex>> OperatorKind::compile_time_scratchpads() const {
  return std::visit([](const auto& k) { return kind_compile_time_scratchpads(k); }, value);
}

// The runtime scratchpad is a command's VRF cache, read from the same context: until commands
// exist, every scratchpad is a compile-time one.
base::Result<std::vector<TensorIndex>> OperatorKind::scratchpads() const {
  return compile_time_scratchpads();
}

}  // namespace npu::ir
