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

// ---- Pooling gradients ----
// The operator, the operand (grad_output or indices), its sizes, self sizes.
inline constexpr std::string_view kBackwardOperandRank = "{} {} sizes {} should have the rank of self {}";
inline constexpr std::string_view kPoolBackwardSelfRank = "{} self sizes {} should have 3 or 4 dimensions";
// The operator, the operand, its sizes, the axis.
inline constexpr std::string_view kPoolBackwardEmptyAxis = "{} {} sizes {} are empty on axis {}";
// The operator, the attribute, its list.
inline constexpr std::string_view kPoolListLength = "{} {} {} should have 1 or 2 entries";
// The operator, kernel_size and dilation (then padding and kernel_size), the spatial axis.
inline constexpr std::string_view kPoolKernelDilation =
    "{} kernel_size {} and dilation {} should be above 0 (spatial axis {})";
inline constexpr std::string_view kPoolPaddingHalfKernel =
    "{} padding {} should be at most half of kernel_size {} (spatial axis {})";
inline constexpr std::string_view kPoolZeroDivisor = "{} divisor_override should not be 0";
// The operator, the operand, its sizes, the pooled sizes, self sizes.
inline constexpr std::string_view kPoolBackwardSizes =
    "{} {} sizes {} should be {}, the pooled sizes of self {}";
// The operator, grad_output sizes, self sizes.
inline constexpr std::string_view kAdaptiveBackwardLeading =
    "{} grad_output sizes {} should share the batch and channel sizes of self {}";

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

// ---- Same sizes, broadcasting and reductions of the remaining variants ----
// The operator, the attribute, the dims list.
inline constexpr std::string_view kRepeatedDims = "{} {} {} names an axis twice";
// Roll: shifts, dims.
inline constexpr std::string_view kRollLengths =
    "Roll shifts {} and dims {} should have the same length (one shift without dims)";
// The operator, its self sizes, index sizes, src sizes (or "none"), dim.
inline constexpr std::string_view kScatterRank =
    "{} index sizes {} should have the rank of self {} and src {}";
inline constexpr std::string_view kScatterIndexTooLarge =
    "{} index sizes {} exceed self {} or src {} on an axis (dim {})";

// ---- Normalisation ----
// normalized_shape, the input sizes.
inline constexpr std::string_view kLayerNormShape =
    "NativeLayerNorm normalized_shape {} should be a non-empty tail of the input sizes {}";
// The input sizes, then n, c, hxw and group.
inline constexpr std::string_view kGroupNormSizes =
    "NativeGroupNorm input sizes {} do not match n {}, c {}, hxw {}";
inline constexpr std::string_view kGroupNormGroups =
    "NativeGroupNorm group {} should be positive and divide the channel count c {}";
// The operator, the input sizes.
inline constexpr std::string_view kBatchNormRank =
    "{} input sizes {} should have at least 2 dimensions";
// The operator, the operand (running statistics, weight or bias), its sizes, the sizes it
// should have.
inline constexpr std::string_view kNormOperandSizes = "{} {} sizes {} should be {}";

// ---- Matrix products and distances ----
// The operator, mat1 (batch1) sizes, mat2 (batch2) sizes.
inline constexpr std::string_view kProductRanks = "{} operands {} and {} should have rank {}";
// The operator, the two operands' sizes, the two inner sizes.
inline constexpr std::string_view kProductInner =
    "{} operands {} and {} cannot be multiplied: inner sizes {} and {} differ";
inline constexpr std::string_view kProductBatch = "{} batch sizes {} and {} differ";
// The operator, self sizes, the product's sizes.
inline constexpr std::string_view kProductSelf =
    "{} self sizes {} do not broadcast to the product sizes {}";
// x1 and x2 sizes.
inline constexpr std::string_view kCdistSizes =
    "CdistForward x1 {} and x2 {} should have at least 2 dimensions and equal last sizes";

// ---- Indexing and layout ----
// The operator, the attribute or operand, its sizes (or value), what it should be.
inline constexpr std::string_view kOperandRank = "{} {} sizes {} should have {} dimensions";
inline constexpr std::string_view kEmbeddingBagMode = "EmbeddingBag mode {} should be 0, 1 or 2";
inline constexpr std::string_view kEmbeddingBagWeightsMode =
    "EmbeddingBag per_sample_weights need mode 0 (sum), not mode {}";
// per_sample_weights sizes, indices sizes.
inline constexpr std::string_view kEmbeddingBagWeights =
    "EmbeddingBag per_sample_weights sizes {} should be the sizes of indices {}";
inline constexpr std::string_view kEmbeddingBagOffsets =
    "EmbeddingBag offsets {} hold no bag with include_last_offset";
inline constexpr std::string_view kNegativeAttribute = "{} {} ({}) should not be negative";
// SelectInt: index, dim, the axis size.
inline constexpr std::string_view kSelectIndex =
    "SelectInt index {} is out of range for dim {} of size {}";
// Topk: k, dim, the axis size.
inline constexpr std::string_view kTopkK = "Topk k {} is out of range for dim {} of size {}";
// UnbindCopyInt: dim, its size, the bound.
inline constexpr std::string_view kUnbindTooMany =
    "UnbindCopyInt dim {} would give {} outputs, more than {}";
// Repeat: repeats, the input sizes.
inline constexpr std::string_view kRepeatTooShort =
    "Repeat repeats {} has fewer entries than the input sizes {}";
// The operator, size, stride.
inline constexpr std::string_view kStrideLength =
    "{} size {} and stride {} should have the same length";
inline constexpr std::string_view kSizeOverflow = "{} sizes {} times {} do not fit 64 bits";

// ---- Resampling and padding ----
// upscale_factor, the input sizes.
inline constexpr std::string_view kPixelShuffle =
    "PixelShuffle upscale_factor {} should be positive and its square divide the channels of {}";
// input and grid sizes.
inline constexpr std::string_view kGridSampler =
    "GridSampler2d input {} and grid {} should be [N, C, H, W] and [N, H, W, 2]";
// The attribute, its list.
inline constexpr std::string_view kCol2imList = "Col2im {} {} should have 2 entries";
// The input sizes, the kernel product, the block count.
inline constexpr std::string_view kCol2imInput =
    "Col2im input sizes {} should be [N, C * {}, {}] or [C * {}, {}]";
// The operator, output_size, scale_factors.
inline constexpr std::string_view kUpsampleArgs =
    "{} needs exactly one of output_size {} and scale_factors {}, of 2 entries";
// The operator, the input sizes, the output size it gives.
inline constexpr std::string_view kUpsampleSizes =
    "{} input sizes {} give the output sizes {}: every size should be above 0";
// The operator, padding, the input sizes.
inline constexpr std::string_view kPadLength = "{} padding {} does not fit the input sizes {}";
inline constexpr std::string_view kReflectionPadTooLarge =
    "{} padding {} should be less than the padded sizes of the input {}";
inline constexpr std::string_view kPadEmptyOutput = "{} padding {} leaves no element of the input {}";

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
