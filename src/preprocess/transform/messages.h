#pragma once
// The texts of the common transformers' failures, in one place.

#include <string_view>

namespace npu::preprocess::transform_messages {

inline constexpr std::string_view kCatOutputs = "Outputs of cat should be one";
inline constexpr std::string_view kAllTensorsEmpty = "Unexpected: all tensors are empty";
inline constexpr std::string_view kDifferentShape = "Different input and output shape";

}  // namespace npu::preprocess::transform_messages
