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
// A Cat whose kept inputs must be cast to its output's type, which has no aten name.
inline constexpr std::string_view kCatCastType =
    "the kept inputs of a cat cannot be cast to its output's type {}, which has no aten name";

}  // namespace npu::preprocess::transform_messages
