#pragma once
// The messages of the aten operator model that are its own (the resolution of symbolic sizes
// reports the symbolic sizes' own "SymExpr is not a constant").

#include <string_view>

namespace npu::aten::messages {

// to_copy_variant of a view-like variant whose copying twin is not built.
inline constexpr std::string_view kUnimplemented = "unimplemented";

}  // namespace npu::aten::messages
