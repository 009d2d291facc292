#pragma once
// The texts of the common transformers' failures, in one place.

#include <string_view>

namespace npu::preprocess::transform_messages {

inline constexpr std::string_view kCatOutputs = "Outputs of cat should be one";
inline constexpr std::string_view kAllTensorsEmpty = "Unexpected: all tensors are empty";
// Beneath kAllTensorsEmpty: the FX node the Cat was imported from (its operator's name when its
// output tells none).
inline constexpr std::string_view kEmptyCatOrigin =
    "the model's node {} (aten::cat) joins only empty tensors: leave the cat out, or give it a "
    "tensor with elements";
inline constexpr std::string_view kDifferentShape = "Different input and output shape";

}  // namespace npu::preprocess::transform_messages
