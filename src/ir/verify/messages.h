#pragma once
// The texts of operator verification's own failures and of its failure report, in one place;
// {} stand for the values shown.

#include <string_view>

namespace npu::ir::verify_messages {

// Pre-checks of every operator.
inline constexpr std::string_view kNotLowered = "low level operators should use lowered tensors";
inline constexpr std::string_view kOutputNotEmpty = "output tensor({}) should have the empty buffer";

// Convolution output tail: actual, then expected.
inline constexpr std::string_view kConvOutputShape = "output shape({}) should be {}";

// Shared operand checks.
inline constexpr std::string_view kSameElementType =
    "tensor{}({}) should have the same type with that of tensor{}({})";
inline constexpr std::string_view kSameDimension =
    "tensor{}({}) should have a same dimension with that of tensor{}({})";
// A shape that has no padded sizes to compare: the tensor index and the shape's kind.
inline constexpr std::string_view kNoPaddedSizes =
    "tensor{} has a {} shape, whose padded sizes cannot be compared";

// Convolution quantisation.
inline constexpr std::string_view kBiasNotI32 = "bias should be a type of i32";
inline constexpr std::string_view kScaleCounts =
    "filter_scales.len() ({}) != bias_scales.len() ({})";
inline constexpr std::string_view kBiasZeroPoint = "bias zero point should be a zero";
inline constexpr std::string_view kPerChannelInput =
    "implementation for verifying between per_channel input and bias";
// A per-tensor input (no axes) holding other than one parameter: its element type, debug form.
inline constexpr std::string_view kPerTensorInputParameters =
    "per-tensor convolution input {} should hold exactly one quantization parameter";
inline constexpr std::string_view kBiasScale =
    "bias scale({}) should be input scale({}) * filter scale({})";

// The failure report.
inline constexpr std::string_view kVerificationFailed = "verification of operator failed:\n";

}  // namespace npu::ir::verify_messages
