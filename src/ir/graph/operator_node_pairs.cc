#include "ir/graph/operator_node_pairs.h"

#include <fmt/format.h>

namespace npu::ir {

std::string operator_node_name(std::string_view prefix, std::int32_t index) {
  return fmt::format("{}_operator{}", prefix, index);
}

std::optional<std::pair<std::string, std::string>> OperatorNodePairs::next() {
  if (!last_) {
    // The first pair needs two indices below the end; next_ + 1 cannot overflow then.
    if (next_ >= end_ || next_ + 1 >= end_) return std::nullopt;
    last_ = operator_node_name(prefix_, next_);
    ++next_;
  } else if (next_ >= end_) {
    return std::nullopt;
  }
  std::string newer = operator_node_name(prefix_, next_);
  ++next_;
  std::string older = std::exchange(*last_, newer);
  return std::pair{std::move(older), std::move(newer)};
}

}  // namespace npu::ir
