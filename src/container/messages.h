#pragma once
// The texts of the IR container's own failures, in one place; {} stand for the values shown.

#include <string_view>

namespace npu::container::messages {

// A level whose payload is not built yet.
inline constexpr std::string_view kLevelNotReadable =
    "the IR level {} cannot be read yet: its payload is not built";
// A clustered graph's data lacks the child of an operator group.
inline constexpr std::string_view kNoChildEntry = "no entry found for key";

}  // namespace npu::container::messages
