#pragma once
// The aten rewriter's own failures; {} stand for the actual and the expected input count.

#include <string_view>

namespace npu::preprocess::rewrite_messages {

inline constexpr std::string_view kSubInputCount = "inputs.len() ({}) != 2 ({})";
inline constexpr std::string_view kWhereInputCount = "inputs.len() ({}) != 3 ({})";

}  // namespace npu::preprocess::rewrite_messages
