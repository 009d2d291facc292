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

// ---- Creation ----
// The operator in its debug form.
inline constexpr std::string_view kInputsMustBeEmpty = "Input tensors of `{}` must be empty";
inline constexpr std::string_view kScalarTensorInputs =
    "Input tensors of `Aten::ScalarTensor` must be empty";
inline constexpr std::string_view kStartNotInt = "start should be an integer";
inline constexpr std::string_view kEndNotInt = "end should be an integer";
inline constexpr std::string_view kStepNotInt = "step should be an integer";
inline constexpr std::string_view kArangeZeroStep = "arange step should not be 0";
// start, end, step.
inline constexpr std::string_view kArangeBoundsAgainstStep =
    "arange bounds inconsistent with step sign: start {}, end {}, step {}";

// ---- Views and layout ----
inline constexpr std::string_view kViewManyMinusOne =
    "View size should have at most one value of -1";
inline constexpr std::string_view kViewElementCount =
    "View size should have the same number of elements as the input tensor: input_size ({}) != "
    "size.iter().copied().product::<i64>() as usize ({})";
// The size list (and the input sizes where given).
inline constexpr std::string_view kViewProductOverflow = "View size {} has a product beyond 64 bits";
inline constexpr std::string_view kElementCountOverflow =
    "input sizes {} have an element count beyond 64 bits";
inline constexpr std::string_view kViewZeroKnownProduct =
    "View size {} leaves nothing to infer its -1 from: the other sizes multiply to 0";
inline constexpr std::string_view kViewIndivisible =
    "View size {} cannot hold the {} elements of the input: they are not a multiple of {}";
// The size list, its length, the input rank.
inline constexpr std::string_view kExpandTooShort =
    "Expand size {} has {} entries, fewer than the input's {} dimensions";
// The dims list, the position, the entry, the input rank.
inline constexpr std::string_view kPermuteAxis =
    "Permute dims {} at position {}: axis {} is not an axis of a {}-dimensional input";
// The dims list, its length, the input rank.
inline constexpr std::string_view kPermuteTooLong =
    "Permute dims {} has {} entries, more than the input's {} dimensions";
inline constexpr std::string_view kTCopyRank = "TCopy input should have 1 or 2 dimensions";

// ---- Slicing and splitting ----
// The operator's name.
inline constexpr std::string_view kSliceZeroStep = "{} step should not be 0";
inline constexpr std::string_view kSplitZeroSize = "SplitCopyTensor split_size should not be 0";
// The number of pieces, the bound.
inline constexpr std::string_view kSplitTooManyPieces =
    "SplitCopyTensor would give {} pieces, more than {}";

// ---- Joining ----
inline constexpr std::string_view kCatInputs = "Input tensors of `Aten::Cat` must be empty";
inline constexpr std::string_view kCatNoTensors = "Cat tensors should not be empty";
// The tensor index, its sizes, the axis.
inline constexpr std::string_view kAxisBeyondRank = "tensor {} of sizes {} has no axis {}";
// The axis.
inline constexpr std::string_view kAxisSumOverflow =
    "the sizes along axis {} add up to more than 64 bits";

// ---- Advanced indexing ----
// The list of index size lists.
inline constexpr std::string_view kIncompatibleIndexShapes = "incompatible shapes: {}";
// The list length, the input rank.
inline constexpr std::string_view kTooManyIndices =
    "IndexTensor indices has {} entries, more than the input's {} dimensions";

// ---- Symbolic sizes ----
// An integer view size against a symbolic element count: the count, the size product.
inline constexpr std::string_view kSymIntViewElementCount =
    "View size should have the same number of elements as the input tensor: input_size ({}) != "
    "size.iter().cloned().product::<i64>().into() ({})";
// A symbolic view size: the element count, the size product.
inline constexpr std::string_view kSymViewElementCount =
    "View size should have the same number of elements as the input tensor: input_size ({}) != "
    "size.iter().cloned().product::<SymExpr>() ({})";
// The element count, the product of the sizes other than -1.
inline constexpr std::string_view kCannotExactDiv = "Cannot exact_div {} by {}";
// The input's symbolic sizes, the operator.
inline constexpr std::string_view kSliceSymbolicAxis =
    "not implemented for symbolic input shape {}, self : {}";
// The slice's axis, its size.
inline constexpr std::string_view kSliceNegativeAxisSize =
    "slice axis {} has the negative size {}";

}  // namespace npu::aten::infer::messages
