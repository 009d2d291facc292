// The operands that tensor-unit programs use as scratchpads, which the graph keeps apart from
// ordinary tensors. Only commands and tensor-unit programs have them: a command's context names
// them and a LowLevelTuOps reserves the last operands of each unit's group.
#include <string>
#include <type_traits>
#include <variant>

#include "ir/graph/graph.h"
#include "ir/ops/messages.h"
#include "ir/ops/operator.h"

namespace npu::ir {

namespace {

using ir_common::TensorIndex;

// Commands read their scratchpads from their context, whose type comes with the command model; a
// LowLevelTuOps holds no tensor unit before the tensor-unit model does, so it has no group yet.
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
