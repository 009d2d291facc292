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

// Primitive operators: the common beginning and the output-shape comparison (actual, then
// expected sizes).
inline constexpr std::string_view kPrimitiveNotUnlabeled =
    "input/output shape for primitive operators should be unlabeled shape";
inline constexpr std::string_view kPrimitiveElementType =
    "input/output type for primitive operators should be raw integer / float / bool";
inline constexpr std::string_view kPrimitiveOperandCount = "could not convert slice to array";
inline constexpr std::string_view kPrimitiveOutputShape =
    "wrong output tensor shape: output_shape ({}) != expected_output_shape ({})";
// Primitive operators: the rules of one operation.
inline constexpr std::string_view kPrimitiveInputNotFloat = "input tensor should be float type";
inline constexpr std::string_view kPrimitiveOutputNotFloat = "output tensor should be float type";
inline constexpr std::string_view kPrimitiveInputNotF32 = "input tensor should be f32";
inline constexpr std::string_view kPrimitiveOutputNotI32 = "output tensor should be i32";
inline constexpr std::string_view kPrimitiveAxisOutOfRange = "axis out of range";
inline constexpr std::string_view kPrimitiveNegativeStep = "step < 0 cases are not supported yet";
inline constexpr std::string_view kPrimitiveSliceIndex = "slice index error";
// Reshape: the `sizes` as unsigned sizes, then the output's sizes twice; then both volumes.
inline constexpr std::string_view kPrimitiveReshapeSizes =
    "reshape_sizes ({}) != output_tensor.shape.to_sizes() ({})";
inline constexpr std::string_view kPrimitiveReshapeVolume =
    "input_tensor.shape.volume() ({}) != output_tensor.shape.volume() ({})";
// Permute: the sorted permutation against 0..len; then its length against the input's ndim.
inline constexpr std::string_view kPrimitivePermutation =
    "wrong permutation input: sorted_perm ({}) != expected_perm ({})";
inline constexpr std::string_view kPrimitivePermutationLength =
    "permutation.len() ({}) != input_shapes[0].ndim() ({})";
inline constexpr std::string_view kPrimitiveReduceKind = "unsupported operator for reduce";
inline constexpr std::string_view kPrimitiveIndexType = "indices must be i32 or i64 type";
inline constexpr std::string_view kPrimitiveSparseAxis =
    "sparse axis({}) out of range (indices shape: {})";
inline constexpr std::string_view kPrimitiveIndicesDimension =
    "input/indices shapes should have same dimension";
inline constexpr std::string_view kPrimitiveIndicesExceedInput =
    "index.size(d) <= input.size(d) for all dimensions d != axis should be satisfied";
inline constexpr std::string_view kPrimitiveUpdatesShape =
    "updates_shape ({}) != expected_updates_shape ({})";
inline constexpr std::string_view kPrimitiveConditionNotBool = "condition tensor should be bool type";
inline constexpr std::string_view kPrimitiveConcatEmpty = "input of concatenation should not be empty";
inline constexpr std::string_view kPrimitiveConcatType =
    "input/output type of concatenation should be same";
inline constexpr std::string_view kPrimitiveConcatDimension =
    "input/output shapes should have same dimension";
inline constexpr std::string_view kPrimitiveConcatSizes =
    "input/output dimensions except concatenation axis should have same length";
// Mul and Sub widening: the operation, then index(type) of left, right and output.
inline constexpr std::string_view kPrimitiveIncompatibleWidening =
    "Incompatible {} input element_types {}({}), {}({}) and output element_type {}({})";

// The failure report.
inline constexpr std::string_view kVerificationFailed = "verification of operator failed:\n";

}  // namespace npu::ir::verify_messages
