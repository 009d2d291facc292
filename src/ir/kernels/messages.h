#pragma once
// The texts of the kernel vocabulary's error reports.

#include <string_view>

namespace npu::ir::kernel_message {

// ALUs and element classes.
inline constexpr std::string_view kNotAluId = "{} is not alu id";
inline constexpr std::string_view kNotSupported = "not supported";

// The einsum stage's reduce check and output shape.
inline constexpr std::string_view kDpeReduceMode = "DPE allows only add and max for reducing";
inline constexpr std::string_view kAxisTagNotLabelStride = "axis_tag should be label_stride";
inline constexpr std::string_view kReducedTagsMissing = "reduced tags should exist";
inline constexpr std::string_view kReduceElementType = "unsupported element type for reduce";
inline constexpr std::string_view kInvalidIndex = "invalid index";

}  // namespace npu::ir::kernel_message
