#pragma once
// The texts of the graph's own failures and stops, in one place; {} stand for the values shown.

#include <string_view>

namespace npu::ir::graph_messages {

inline constexpr std::string_view kNoOperator = "no operator#{} exists.";
inline constexpr std::string_view kOutputsLength =
    "Length of indices should match number of operator's outputs";
inline constexpr std::string_view kRegisteredTwice =
    "Should use handle_operator_mutation() for mutated operator.";
inline constexpr std::string_view kConnectorName = "connector";
inline constexpr std::string_view kTooManyNodes =
    "the dependency graph has no node number left for operator {}";

}  // namespace npu::ir::graph_messages
