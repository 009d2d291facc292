#pragma once
// The names of consecutive operator nodes of a graphviz cluster, one pair at a time: the cluster
// writer chains a marked drawing's operator nodes with them (graphviz_cluster.cc).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace npu::ir {

// "<prefix>_operator<i>", i in decimal with "-" before a negative value.
std::string operator_node_name(std::string_view prefix, std::int32_t index);

// The pairs (name of i, name of i + 1) for i from `first` while i + 1 is below `end`, built on
// request. A range of fewer than two indices yields none. Every name is a new text, so a caller
// may keep a pair after asking for the next. The prefix is borrowed.
class OperatorNodePairs {
 public:
  OperatorNodePairs(std::string_view prefix, std::int32_t first, std::int32_t end)
      : prefix_(prefix), next_(first), end_(end) {}

  std::optional<std::pair<std::string, std::string>> next();

 private:
  std::string_view prefix_;
  // The next index to name; below end_ while names remain.
  std::int32_t next_;
  std::int32_t end_;
  // The newer name of the last pair, which the next pair starts with.
  std::optional<std::string> last_;
};

inline OperatorNodePairs operator_node_pairs(std::string_view prefix, std::int32_t first,
                                             std::int32_t end) {
  return OperatorNodePairs(prefix, first, end);
}

}  // namespace npu::ir
