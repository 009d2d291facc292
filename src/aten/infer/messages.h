#pragma once
// The messages of the aten output-shape inference. Sizes and size lists print in their debug
// form ("[2, 3]"); the operator in "not yet implemented" prints in its compact debug form.

#include <string_view>

namespace npu::aten::infer::messages {

// ---- Frame and shared rules ----
inline constexpr std::string_view kInputCount = "could not convert slice to array";
inline constexpr std::string_view kNotYetImplemented = "not yet implemented: {}";
inline constexpr std::string_view kUndeterminedSizes =
    "Undetermined DynamicShape does not have sizes.";
inline constexpr std::string_view kSymbolicSizes =
    "not implemented: Unimplemented for DynamicStridedShape";
inline constexpr std::string_view kNoConcreteSizes = "not implemented: sizes of {}";
// Two size lists: a comma and two spaces between them; three: the third after one space.
inline constexpr std::string_view kIncompatibleShapes2 = "incompatible shapes: {},  {}";
inline constexpr std::string_view kIncompatibleShapes3 = "incompatible shapes: {},  {}, {}";
// Copy: self, then src.
inline constexpr std::string_view kIncompatibleShape = "incompatible shape: {}, {}";
// A reduction without keepdim that names one axis twice.
inline constexpr std::string_view kRepeatedDim = "dim {} appears multiple times in the list of dims";

// ---- Sliding windows (convolution and pooling) ----
// Operator, attribute, spatial axis.
inline constexpr std::string_view kEmptyWindowList = "{} {} is empty (spatial axis {})";
inline constexpr std::string_view kZeroStride = "{} stride ({}) is 0 on spatial axis {}";
inline constexpr std::string_view kNegativeWindowEntry = "{} {} ({}) should not be negative";
inline constexpr std::string_view kConvRank =
    "Convolution input ({}) and weight ({}) should have at least 2 dimensions";
inline constexpr std::string_view kConvWeightRank =
    "Convolution weight ({}) has fewer dimensions than input ({})";
inline constexpr std::string_view kConvChannels =
    "input_shape[1] ({}) != filter_shape[1] * *groups as usize ({})";
inline constexpr std::string_view kConvTransposedChannels =
    "input_shape[1] ({}) != filter_shape[0] ({})";
// groups, the weight axis, its size.
inline constexpr std::string_view kConvGroupsOverflow =
    "Convolution groups ({}) times filter_shape[{}] ({}) does not fit 64 bits";
inline constexpr std::string_view kConvSizeOverflow =
    "Convolution output size does not fit 64 bits on spatial axis {}: input {}, kernel {}, "
    "stride {}, padding {}, dilation {}, output_padding {}";
inline constexpr std::string_view kConvNegativeSize =
    "Convolution output size ({}) is negative on spatial axis {}";
inline constexpr std::string_view kPoolRank = "{} input ({}) should have at least {} dimensions";
// Also a window larger than the padded input.
inline constexpr std::string_view kPoolWindowDoesNotFit =
    "{} window does not fit spatial axis {}: input {}, kernel_size {}, stride {}, padding {}, "
    "dilation {}";

// ---- Adaptive pooling ----
inline constexpr std::string_view kAdaptive1dOutputSize =
    "AdaptiveAvgPool1d output_size should have 1 element";
inline constexpr std::string_view kAdaptive2dOutputSize =
    "AdaptiveAvgPool2d output_size should have 1 or 2 elements";
inline constexpr std::string_view kAdaptive3dOutputSize =
    "AdaptiveAvgPool3d output_size should have 1 or 3 elements";
inline constexpr std::string_view kAdaptive1dInput =
    "AdaptiveAvgPool1d input should have 2 or 3 dimensions";
inline constexpr std::string_view kAdaptive2dInput =
    "AdaptiveAvgPool2d input should have 3 or 4 dimensions";
inline constexpr std::string_view kAdaptive3dInput =
    "AdaptiveAvgPool3d input should have 4 or 5 dimensions";

// ---- Matrix products ----
inline constexpr std::string_view kLhsRank = "lhs_shape.len() ({}) != {} ({})";
inline constexpr std::string_view kRhsRank = "rhs_shape.len() ({}) != {} ({})";
inline constexpr std::string_view kMmInner = "lhs_shape[1] ({}) != rhs_shape[0] ({})";
inline constexpr std::string_view kBmmInner = "lhs_shape[2] ({}) != rhs_shape[1] ({})";
inline constexpr std::string_view kBmmBatch = "lhs_shape[0] ({}) != rhs_shape[0] ({})";

// ---- Constant padding ----
inline constexpr std::string_view kPadTooLong =
    "Length of pad should be no more than twice the number of dimensions of the input";
// The pair, the dimension, its size.
inline constexpr std::string_view kPadOutOfRange =
    "ConstantPadNd pad ({}, {}) on dimension {} of size {} gives no valid size";

}  // namespace npu::aten::infer::messages
