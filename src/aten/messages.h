#pragma once
// The messages of the aten operator model that are its own (the resolution of symbolic sizes
// reports the symbolic sizes' own "SymExpr is not a constant").

#include <string_view>

namespace npu::aten::messages {

// to_copy_variant of a view-like variant whose copying twin is not built.
inline constexpr std::string_view kUnimplemented = "unimplemented";

// ---- The ExpandCopy check ----
inline constexpr std::string_view kExpandCopyInputs = "ExpandCopy should have 1 input";
inline constexpr std::string_view kExpandCopyOutputs = "ExpandCopy should have 1 output";
// The two element types in their debug form.
inline constexpr std::string_view kExpandCopyElementType =
    "ExpandCopy should preserve element type: &input.element_type ({}) != &output.element_type "
    "({})";
inline constexpr std::string_view kExpandCopyDecreasesRank =
    "ExpandCopy should not decrease the dimension";
inline constexpr std::string_view kExpandCopySizeRank =
    "ExpandCopy size and output should have the same dimensions: size_dim ({}) != output_dim ({})";
// size entry, output size, again both.
inline constexpr std::string_view kExpandCopyNewAxis =
    "Invalid ExpandCopy sizes at new axis: operation {}, output {}: *s_axis ({}) != o_axis as i64 "
    "({})";
// The per-axis text: axis, input size, size entry, output size; the details below follow it.
inline constexpr std::string_view kExpandCopyAxis =
    "Invalid ExpandCopy sizes at axis {}: input {}, operation {}, output {}";
inline constexpr std::string_view kExpandCopyKeptSize = ": i_axis ({}) != o_axis ({})";
inline constexpr std::string_view kExpandCopyRequestedSize = ": s_axis ({}) != o_axis as i64 ({})";
inline constexpr std::string_view kExpandCopyRequestedSymSize =
    ": s_axis ({}) != isize::try_from(o_axis)? as i64 ({})";

}  // namespace npu::aten::messages
