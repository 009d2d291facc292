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

// Graph-level kinds. The equality forms print "<left text> (<left>) != <right text> (<right>)";
// the texts below are their left and right sides.
inline constexpr std::string_view kNoopShape =
    "input shape({}) should be the same as output shape({})";
inline constexpr std::string_view kReshapeShape = "invalid shape: {}, {}";
inline constexpr std::string_view kInputsLen = "inputs.len()";
inline constexpr std::string_view kOutputsLen = "outputs.len()";
inline constexpr std::string_view kInnerInputsLen = "inner.inputs.len()";
inline constexpr std::string_view kInnerOutputsLen = "inner.outputs.len()";
inline constexpr std::string_view kSubGraphShapeSentence = "tensor shape of subgraph should be same";
inline constexpr std::string_view kSubGraphOuterShape = "&tensors.try_get(tensor_index)?.shape";
inline constexpr std::string_view kSubGraphInnerShape =
    "&inner.tensors.try_get(inner_tensor_index)?.shape";
inline constexpr std::string_view kSubGraphTypeSentence = "tensor type of subgraph should be same";
inline constexpr std::string_view kSubGraphOuterType =
    "&tensors.try_get(tensor_index)?.element_type";
inline constexpr std::string_view kSubGraphInnerType =
    "&inner.tensors.try_get(inner_tensor_index)?.element_type";
inline constexpr std::string_view kViewRemainder =
    "offset_in_bytes % config::global_config().size_dram_bulk()";
// A configuration may carry a DRAM bulk size of 0, which no offset can be aligned to.
inline constexpr std::string_view kViewZeroBulk =
    "size_dram_bulk of the target configuration is 0, so offset_in_bytes ({}) cannot be aligned "
    "to it";
inline constexpr std::string_view kRepeatInputMultiple =
    "input length({}) should be a multiple of subgraph input length({})";
inline constexpr std::string_view kRepeatOutputMultiple =
    "output length({}) should be a multiple of subgraph output length({})";
inline constexpr std::string_view kRepeatInputQuotient = "inputs.len() / inner.inputs.len()";
inline constexpr std::string_view kRepeatOutputQuotient = "outputs.len() / inner.outputs.len()";
inline constexpr std::string_view kRepeatCount = "repeat_count";
inline constexpr std::string_view kRepeatShape = "&tensor.shape";
inline constexpr std::string_view kRepeatReferenceShape = "&subgraph_input_outputs[index].shape";
inline constexpr std::string_view kRepeatType = "&tensor.element_type";
inline constexpr std::string_view kRepeatReferenceType =
    "&subgraph_input_outputs[index].element_type";
inline constexpr std::string_view kContractionInputCount = "inputs.len() >= 2";
inline constexpr std::string_view kContractionDescriptors =
    "all_same_descriptor(inputs, inner.inputs, output, inner.outputs[0])";
inline constexpr std::string_view kSplitOperand = "tensor_shape.is_strided() || tensor_shape.is_split()";
inline constexpr std::string_view kConvScaleCounts =
    "the numbers of quantization parameters of filter and bias should match";
inline constexpr std::string_view kAtenShapes =
    "Aten {}'s expected output shapes({}) should be equal to actual output shapes({})";
// The operator, the output's position and tensor, its element type, the type the operator's
// type rule gives it, the operands' element types (own inputs, then the attributes' tensors).
inline constexpr std::string_view kAtenResultType =
    "Aten {}'s output {} (tensor {}) holds {}, but the operator computes {} from operands of {}";
// An inner graph without outputs has no first output to compare.
inline constexpr std::string_view kNoInnerOutput = "the inner graph has no output";

// Shape questions a kind cannot answer: the tensor index, the shape's kind.
inline constexpr std::string_view kNoSizes = "tensor{} has a {} shape, whose sizes cannot be read";
inline constexpr std::string_view kNoVolume =
    "tensor{} has a {} shape, whose element count cannot be read";
// An element count the checked arithmetic refuses: the tensor index, the shape's kind, the reason
// (a size beyond 64 bits, an UnSlide window that spans nothing).
inline constexpr std::string_view kUncountedVolume =
    "tensor{} has a {} shape, whose element count cannot be counted: {}";
inline constexpr std::string_view kSizesBeyond64Bits =
    "the sizes of {} multiply to a size beyond 64 bits";
inline constexpr std::string_view kNoLayoutAnswer =
    "tensor{} has a {} shape, whose layout cannot be told standard or not";

// Custom operators of a rewritten or compressed model.
// An operand list of the wrong length (custom and primitive operators).
inline constexpr std::string_view kSliceToArray = "could not convert slice to array";
inline constexpr std::string_view kGatherDim =
    "dim should be in the range of [0, ndim), but got {} and {}";
inline constexpr std::string_view kGatherIndexType = "the element type of index should be i32, but got {}";
inline constexpr std::string_view kSelectAxis =
    "axis should be less than the number of dimensions of input, but got {} and {}";
inline constexpr std::string_view kSelectIndexCount = "only one index should be provided, but got {}";
inline constexpr std::string_view kSelectIndexShape = "the shape of index should be 1D, but got {}";
inline constexpr std::string_view kSelectGroups =
    "the volume of index({}) should be divisible by index_group_size, but got {} and {}";
// A group size of 0 divides nothing: the index tensor and its element count.
inline constexpr std::string_view kSelectZeroGroup =
    "index_group_size is 0, so the volume of index({}) ({}) cannot be divided into groups";
inline constexpr std::string_view kSelectOutput = "the shape of output should be {}, but got {}";
inline constexpr std::string_view kCastInInput =
    "the input element type({}) for type_emulation_in should not be float64";
inline constexpr std::string_view kCastInOutput =
    "the output element type({}) for type_emulation_in should be float64 or float32";
inline constexpr std::string_view kCastInInt4Input =
    "{} is not supported for type_emulation_in with cast_type RawInt4";
inline constexpr std::string_view kCastInType = "{} is not supported for type_emulation_in";
inline constexpr std::string_view kCastOutInput =
    "the input element type({}) for type_emulation_out should be float64 or float32";
inline constexpr std::string_view kCastOutOutput =
    "the output element type({}) for type_emulation_out should be f32 or i32";
inline constexpr std::string_view kFxpInput = "the input element type({}) for fp_to_fxp should be float32";
inline constexpr std::string_view kOutputNotI32 = "output tensor should be i32";
inline constexpr std::string_view kFp8Input =
    "the input element type({}) for fp32_to_fp8e4 should be float32";
inline constexpr std::string_view kFp8Output =
    "the output element type({}) for fp32_to_fp8e4 should be raw_int8 or float8e4m3";

// The 4-bit emulation shapes: sizes as bracketed lists.
inline constexpr std::string_view kInt4Layout = "the input and output tensor should be standard layout";
inline constexpr std::string_view kInt4Last =
    "the last dimension of output shape({}) should be twice of the last dimension of input "
    "shape({}) for type_emulation_in with cast_type RawInt4";
inline constexpr std::string_view kInt4Same =
    "the input shape({}) and output shape({}) should be the same for type_emulation_in with "
    "cast_type RawInt4";
// Which side ("input" or "output"), then its shape: a shape the check cannot read.
inline constexpr std::string_view kInt4NoLayoutAnswer =
    "the {} shape({}) cannot be told standard layout or not for type_emulation_in with cast_type "
    "RawInt4";
inline constexpr std::string_view kInt4NoLastSize =
    "the {} shape({}) has no last dimension for type_emulation_in with cast_type RawInt4";

// Primitive operators: the common beginning and the output-shape comparison (actual, then
// expected sizes).
inline constexpr std::string_view kPrimitiveNotUnlabeled =
    "input/output shape for primitive operators should be unlabeled shape";
inline constexpr std::string_view kPrimitiveElementType =
    "input/output type for primitive operators should be raw integer / float / bool";
inline constexpr std::string_view kPrimitiveOutputShape =
    "wrong output tensor shape: output_shape ({}) != expected_output_shape ({})";
// Primitive operators: the rules of one operation.
inline constexpr std::string_view kPrimitiveInputNotFloat = "input tensor should be float type";
inline constexpr std::string_view kPrimitiveOutputNotFloat = "output tensor should be float type";
inline constexpr std::string_view kPrimitiveInputNotF32 = "input tensor should be f32";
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

// Low-level copy, restride, synchronisation and tail-crop kinds. The equality forms print
// "<left text> (<left>) != <right text> (<right>)".
inline constexpr std::string_view kTypecastShape = "shape mismatch";
// The restride's sorted original shapes, the tail crop's buffer shapes.
inline constexpr std::string_view kInputOutputShapes = "input_shape ({}) != output_shape ({})";
inline constexpr std::string_view kRestrideStrideOrder =
    "as a convention, StridedShape used for Restride must be sorted by stride";
inline constexpr std::string_view kSyncShapes =
    "tensors.try_get(input)?.shape ({}) != tensors.try_get(output)?.shape ({})";
inline constexpr std::string_view kScratchPadShape =
    "shape mismatch: input_shape ({}) != output_shape ({})";
inline constexpr std::string_view kScratchPadElementType =
    "element_type mismatch: input_element_type ({}) != output_element_type ({})";
inline constexpr std::string_view kScratchPadVolume =
    "input volume must be smaller than 128 KB but {} KB";
inline constexpr std::string_view kNotBufferConvertible =
    "TensorShape should be convertible to BufferShape";
inline constexpr std::string_view kTailCropSliceBytes =
    "Condition failed: `tensors.try_get(input)?\n.element_type.size_in_bytes_with_length(input_shape.slice_volume()) <=\nu16::MAX as usize`";
inline constexpr std::string_view kTailCropTailVolumes =
    "Condition failed: `input_tail_volume >= output_tail_volume`";
inline constexpr std::string_view kTailCropOffsetCount =
    "input_shape.volume() / input_tail_volume ({}) != offsets.len() ({})";
inline constexpr std::string_view kTailCropInputTailAxes =
    "input_shape.tail_shape().ndim() ({}) != 1 (1)";
inline constexpr std::string_view kTailCropOutputTailAxes =
    "output_shape.tail_shape().ndim() ({}) != 1 (1)";
inline constexpr std::string_view kTailCropOffsets =
    "Condition failed: `offsets.iter().all(|&offset| offset + output_valid_size <= input_valid_size)`";
// Sizes a record may carry that no byte count or quotient can be formed from: the tensor index
// (and its element type or shape kind).
inline constexpr std::string_view kNoByteSize =
    "tensor{} has the element type {}, which has no byte size";
inline constexpr std::string_view kSizeOverflow =
    "the volume or byte size of tensor{} does not fit in 64 bits";
inline constexpr std::string_view kTailCropZeroTail =
    "the aligned tail volume of tensor{} is 0, so its volume cannot be divided into tails";
// Low-level cut, mask, pad, join and transpose kinds.
inline constexpr std::string_view kLowLevelSliceTargetAxis =
    "slice target axis({}) should be major axis in input shape({})";
inline constexpr std::string_view kLowLevelSliceShapeKinds = "unsupported shape for LowLevelSlice";
inline constexpr std::string_view kLowLevelSliceIncluded =
    "sliced output should be included in the input";
// Input and output with different axis counts: both shapes.
inline constexpr std::string_view kLowLevelSliceAxisCount =
    "input shape({}) and output shape({}) of LowLevelSlice should have the same number of axes";
inline constexpr std::string_view kLowLevelTrimSame = "input/output should be same.";
inline constexpr std::string_view kLowLevelTrimKinds = "unsupported input/output shapes";
inline constexpr std::string_view kLowLevelTrimSize = "invalid trim size({} > {})";
// Mask and last-mask: both shapes (display, or buffer forms).
inline constexpr std::string_view kLowLevelMaskShapes =
    "input shape({}) should be the same as output shape({})";
inline constexpr std::string_view kLowLevelMaskUnsupported = "unsupported tensor shape({})";
inline constexpr std::string_view kLowLevelMaskInSlice = "invalid input in-slice shape({})";
inline constexpr std::string_view kLowLevelMaskPartitioning =
    "invalid input partitioning shape({})";
inline constexpr std::string_view kLowLevelMaskRanges = "invalid ranges({})";
inline constexpr std::string_view kLowLevelLastMaskBuffer =
    "TensorShape should be convertible to BufferShape";
inline constexpr std::string_view kLowLevelLastMaskTail =
    "LowLevelLastMask: exactly one tail axis should exist";
inline constexpr std::string_view kLowLevelLastMaskZeroAlignment =
    "LowLevelLastMask: tail_shape_alignment should not be 0";
inline constexpr std::string_view kLowLevelLastMaskRange =
    "LowLevelLastMask: offset + size ({}) should not exceed last_axis size ({})";
inline constexpr std::string_view kLowLevelConcatEmpty = "inputs of concatenation should not be empty";
inline constexpr std::string_view kLowLevelJoinEmpty = "input of concatenation should not be empty";
inline constexpr std::string_view kLowLevelConcatMajor =
    "concatenated axis({}) should be major axis in output shape({})";
inline constexpr std::string_view kLowLevelConcatNdimSentence =
    "input shapes should have same dimension";
inline constexpr std::string_view kLowLevelConcatNdimLeft = "reset_input_tensor.shape.ndim()";
inline constexpr std::string_view kLowLevelConcatNdimRight = "ndim";
inline constexpr std::string_view kLowLevelConcatSizeSentence =
    "input dimensions except concatenation axis should have same length";
inline constexpr std::string_view kLowLevelConcatSizeLeft = "expected[AxisIndex::from(n)]";
inline constexpr std::string_view kLowLevelConcatSizeRight =
    "reset_input_tensor.shape[AxisIndex::from(n)]";
inline constexpr std::string_view kLowLevelConcatOutput = "output shape({}) of Concatenation should be {}";
// An operand whose kind has no sizes by position: the tensor index and the shape's kind.
inline constexpr std::string_view kLowLevelConcatNotPositional =
    "tensor{} has a {} shape, whose sizes cannot be concatenated by position";
// The expected shape whose aligned tail leaves 64 bits.
inline constexpr std::string_view kLowLevelConcatPaddedOverflow =
    "padded sizes of the concatenated shape({}) exceed 64 bits";
inline constexpr std::string_view kLowLevelInputToBuffer =
    "input_shape({}) should be convertible to buffer shape";
inline constexpr std::string_view kLowLevelOutputToBuffer =
    "output_shape({}) should be convertible to buffer shape";
inline constexpr std::string_view kLowLevelIntraPadSame =
    "LowLevelIntraPad input_shape({}) == output_shape({})";
inline constexpr std::string_view kLowLevelIntraPadOne =
    "Only one output_pad axis is allowed, since there is a bug at dunmark codegen";
inline constexpr std::string_view kLowLevelIntraPadInSlice =
    "output_pad({}) should be in in-slice axes(output shape: {})";
inline constexpr std::string_view kLowLevelIntraPadValid =
    "output_pad({}) should be valid with input({}) and output({})";
inline constexpr std::string_view kLowLevelTransposePartitioning =
    "partitioning shape should be same to use `LowLevelTranspose2`";
inline constexpr std::string_view kLowLevelTransposeInputPartitioning =
    "input_shape.partitioning_shape()";
inline constexpr std::string_view kLowLevelTransposeOutputPartitioning =
    "output_shape.partitioning_shape()";
inline constexpr std::string_view kLowLevelTransposeInputSlice = "invalid input slice";
inline constexpr std::string_view kLowLevelTransposeOutputSlice = "invalid output slice";
inline constexpr std::string_view kLowLevelTransposeAxes =
    "in-slice axes should be same to use `LowLevelTranspose2`";
inline constexpr std::string_view kLowLevelTransposeInputAxes = "input_in_slice_tail_shape";
inline constexpr std::string_view kLowLevelTransposeOutputAxes = "output_in_slice_tail_shape";
// The counts of the tags that occur more than once among each side's in-slice and tail axes.
inline constexpr std::string_view kLowLevelTransposeInputRepeats = "input_repeated_axis_counts";
inline constexpr std::string_view kLowLevelTransposeOutputRepeats = "output_repeated_axis_counts";
inline constexpr std::string_view kLowLevelTransposeInputTails = "input_shape.tail_shape().len()";
inline constexpr std::string_view kLowLevelTransposeOutputTails = "output_shape.tail_shape().len()";
inline constexpr std::string_view kLowLevelTransposeOne = "1";
inline constexpr std::string_view kLowLevelTransposeOffset = "*offset";
inline constexpr std::string_view kLowLevelTransposeZero = "0";
inline constexpr std::string_view kLowLevelTransposeTailSliceSize =
    "slice size should be smaller than axis size";
inline constexpr std::string_view kLowLevelTransposeBroadcast =
    "broadcast_axes({}) should not contain input_tail_axes({})";
// A sum or product of operator fields or sizes beyond 64 bits: what it is, then both operands.
inline constexpr std::string_view kLowLevelSumOverflow = "{}: {} + {} exceeds 64 bits";
inline constexpr std::string_view kLowLevelProductOverflow = "{}: {} x {} exceeds 64 bits";

// Lowering and unlowering (Lower, Unlower, LowLevelLower, LowLevelUnlower, DmaCommandSramToSpm).
inline constexpr std::string_view kInvalidOutputShape = "invalid output shape: {}";
inline constexpr std::string_view kInvalidInputShape = "invalid input shape: {}";
inline constexpr std::string_view kLoweringNotOrig =
    "Lowering to MultiShape requires all axes to be Orig";
// An Orig axis whose tag has no label stride: the axis in debug form.
inline constexpr std::string_view kOrigWithoutLabelStride =
    "a lowered Orig axis needs a label-stride tag: {}";
inline constexpr std::string_view kSplitAxisNotLabelStride =
    "Condition failed: `axis.tag.is_label_stride()`";
// The unlowered tensor's shape, then its original strided form.
inline constexpr std::string_view kOriginalStrideOne =
    "original shape ({}, strided: {}) should have stride 1";
// Current stride, then the piece's tag stride.
inline constexpr std::string_view kLowerStrideChain = "current_stride ({}) != stride ({})";
inline constexpr std::string_view kUnlowerStrideChain =
    "current_stride ({}) != axis.tag.stride() ({})";
// The label, then the current stride and the piece's size whose product overflows.
inline constexpr std::string_view kStrideChainOverflow =
    "the lowered extent of label {} overflows: {} * {}";
inline constexpr std::string_view kLabelNotInInput = "cannot find label {} in input shape";
inline constexpr std::string_view kLoweredTooSmall = "lowered size is smaller than original size";
inline constexpr std::string_view kAxesNotLowered = "some axes are not lowered";
// The projection and its restrided copy, then the two normalised lists.
inline constexpr std::string_view kProjectionStrides =
    "Unsupported strides for ProjectionShape at Lower/Unlower.\n{} vs {}: projection_original "
    "({}) != projection_restrided ({})";
inline constexpr std::string_view kSequencerStride = "Sequencer stride should be fit in i32";
inline constexpr std::string_view kTailNotContinuous = "All tail axes should be continuous";
// The limits in debug form, then the output's original strided form.
inline constexpr std::string_view kInvalidLimits =
    "invalid limits for output shape(limits: {}, output_shape: {})";

// Repartitions, halo exchange and index-driven DMA. Shapes print in their debug form.
inline constexpr std::string_view kNoBufferShape = "cannot get BufferShape";
inline constexpr std::string_view kTailAlignmentZero =
    "cannot merge the axes of a buffer shape whose tail alignment is 0 (shape: {})";
inline constexpr std::string_view kClusterShapesDiffer =
    "input_shape.cluster_shape() ({}) != output_shape.cluster_shape() ({})";
inline constexpr std::string_view kRepartitionLabelCount =
    "unable to perform aligned repartition(\ninput: {},\noutput: {}\n)";
inline constexpr std::string_view kRepartitionUnknownLabel =
    "unable to perform aligned repartition: unknown label in output shape(\ninput: {},\noutput: "
    "{}\n)";
inline constexpr std::string_view kRepartitionNotAligned =
    "unable to perform aligned repartition: axis may not be aligned(\ninput: {},\noutput: {}\n)";
inline constexpr std::string_view kRepartitionNotFactorizable =
    "unable to perform aligned repartition: shapes are not factorizable(\ninput: {},\noutput: "
    "{}\n)";
// The factorisation's limits: the label, then the shape holding the axis.
inline constexpr std::string_view kRepartitionUnstridedAxis =
    "cannot factorize axis {} of label {}: its tag has no stride (shape: {})";
inline constexpr std::string_view kRepartitionOverflow =
    "axis sizes of label {} overflow 64 bits (shape: {})";
inline constexpr std::string_view kOnlyPtInput =
    "currently, only PT is supported (axis: {}, input_shape: {})";
inline constexpr std::string_view kOnlyPtOutput =
    "currently, only PT is supported (axis: {}, output_shape: {})";
inline constexpr std::string_view kShapesIncompatible =
    "shapes should be compatible (input: {}, output: {})";
inline constexpr std::string_view kSingleDimSizes =
    "Condition failed: `if label0 == *label\n{ original_axis_size <= input_size && input_size <= "
    "output_size } else\n{ input_size == output_size }`";
inline constexpr std::string_view kOutputInnerNotAligned =
    "output inner axis should be aligned by sram access width (output: {})";
// The alignment step's limits: the element type, then the width in bytes.
inline constexpr std::string_view kNoWholeElements =
    "element type {} does not fill sram_access_width ({} bytes) with whole elements";
inline constexpr std::string_view kHaloTagWithoutStride =
    "halo exchange needs a strided tag on axis {} (shape: {})";
inline constexpr std::string_view kHaloNotCompact =
    "input shape should be in the form of compact lowered projection (shape: {})";
inline constexpr std::string_view kHaloFramePerPartition =
    "frame per partition should be greater or equal to its compact version (frame per partition: "
    "{}, compact: {})";
inline constexpr std::string_view kHaloNotSameProjection =
    "input and output shape should be in same lowered projection (input: {}, output: {})";
inline constexpr std::string_view kHaloNotSlide =
    "output shape should be in the form of slide lowered projection (shape: {})";
inline constexpr std::string_view kDmaIndexNotI32 = "index tensor should have i32.";
inline constexpr std::string_view kDmaFourBitData =
    "TODO: support indirect dma with 4 bits data type (OPT-1215)";
inline constexpr std::string_view kDmaNoBitWidth =
    "indirect dma needs a data element type with a bit width, not {}";
inline constexpr std::string_view kDmaSplitVolume =
    "Condition failed: `split_table_shape.volume() <= table_shape.volume()`";
inline constexpr std::string_view kDmaSplitAxisCount =
    "split_table_shape has {} axes but the table has {}";
inline constexpr std::string_view kDmaAxisTag = "axis.tag";
inline constexpr std::string_view kDmaSplitAxisTag = "split_axis.tag";
inline constexpr std::string_view kDmaAxisStride = "axis.stride";
inline constexpr std::string_view kDmaSplitAxisStride = "split_axis.stride";
inline constexpr std::string_view kDmaSplitAxisSize =
    "Condition failed: `axis.size >= split_axis.size`";
inline constexpr std::string_view kDmaLoweredSmaller =
    "lowered axis ({}) size is smaller than unlowered axis size ({})";
inline constexpr std::string_view kDmaValuesEmpty = "values shape should be not empty";
inline constexpr std::string_view kDmaValuesTailStride = "values_tail_axis.stride";
// Concatenation, coalesce, slice, gather, scatter, einsum, convolution and unpack.
// A shape kind without sizes by position or padded sizes: the tensor index and the kind.
inline constexpr std::string_view kNoPositionalSizes =
    "tensor{} has a {} shape, which has no sizes by axis position";
inline constexpr std::string_view kConcatEmpty = "input of concatenation should not be empty";
inline constexpr std::string_view kConcatDimension = "input shapes should have same dimension";
inline constexpr std::string_view kConcatAxis = "invalid axis for concatenation";
inline constexpr std::string_view kConcatSizes =
    "input dimensions except concatenation axis should have same length";
// The sizes on the axis add up past 64 bits.
inline constexpr std::string_view kConcatOverflow =
    "the sizes on the concatenation axis overflow 64 bits";
inline constexpr std::string_view kConcatOutput = "output shape({}) of Concatenation should be {}";
inline constexpr std::string_view kCoalesceEmpty = "input of coalesce should not be empty";
inline constexpr std::string_view kCoalesceAlign = "Given offset should align dram bulk size.";
inline constexpr std::string_view kCoalesceRange = "input must be within the range of output";
// The output's element type, debug form.
inline constexpr std::string_view kCoalesceNoByteSize =
    "coalesce output element type {} has no byte size, so its offsets cannot be aligned";
inline constexpr std::string_view kCoalesceBytesOverflow =
    "the byte size of offset {} overflows 64 bits";
inline constexpr std::string_view kCoalesceZeroBulk =
    "size_dram_bulk of the target configuration is 0, so no coalesce offset can be aligned to it";
inline constexpr std::string_view kSliceDimensions = "invalid dimensions";
inline constexpr std::string_view kSliceInclusion = "sliced output should be included in the input";
inline constexpr std::string_view kSliceNotImplemented =
    "not implemented: input_element_type: {}, output_element_type: {}";
inline constexpr std::string_view kSliceQuantAxes =
    "the quantization axes, {}, for Slice's input tensor at index {} are different from the "
    "quantization axes, {}, for its output tensor at index {}";
inline constexpr std::string_view kSlicePerTensor =
    "the per-tensor quantization parameters, {}, for Slice's input tensor at index {} are "
    "different from the quantization parameters, {}, for its output tensor at index {}";
inline constexpr std::string_view kSlicePerAxis =
    "the quantization parameters, {}, for the slice of Slice's input tensor at index {} are "
    "different from the quantization parameters, {}, for its output tensor at index {}";
// A quantisation axis, then the number of offsets.
inline constexpr std::string_view kSliceQuantAxisPastOffsets =
    "quantization axis {} of the sliced tensor has no offset (offsets: {})";
// The tensor index, the axis, the run's start and length, then the parameter count.
inline constexpr std::string_view kSliceQuantRunOutside =
    "tensor{}: the quantization parameters of axis {} from {} for {} lie outside its {} "
    "parameters";
inline constexpr std::string_view kGatherInputUnlabeled = "tensors.try_get(input)?.shape.is_unlabeled()";
inline constexpr std::string_view kGatherIndicesUnlabeled =
    "tensors.try_get(indices)?.shape.is_unlabeled()";
inline constexpr std::string_view kGatherOutputUnlabeled =
    "tensors.try_get(output)?.shape.is_unlabeled()";
// The axis, then the input's dimension count.
inline constexpr std::string_view kGatherAxis = "gather axis {} is not below the input's {} axes";
inline constexpr std::string_view kGatherSparseAxis =
    "Currently, sparse_axis({}) should be the last of indices_shape({})";
inline constexpr std::string_view kGatherBatchAxis =
    "Currently, batch_axis({}) should be the first of indices_shape({})";
inline constexpr std::string_view kGatherDummyIndex = "Currently, dummy_index({}) should be 0";
inline constexpr std::string_view kGatherOutput =
    "output_shape ({}) != expected_output_shape ({})";
inline constexpr std::string_view kScatterTableUnlabeled =
    "tensors.try_get(table)?.shape.is_unlabeled()";
inline constexpr std::string_view kScatterIndexType = "indices must be i32 or i64 type";
inline constexpr std::string_view kScatterAxis = "axis out of range";
inline constexpr std::string_view kScatterUpdates =
    "updates_shape ({}) != expected_updates_shape ({})";
inline constexpr std::string_view kKernelRawIndices =
    "tensors.try_get(indices)?.element_type.is_raw_int32()";
inline constexpr std::string_view kEinsumInputCount = "invalid number of inputs({}) for equation({})";
inline constexpr std::string_view kEinsumInputNdims =
    "invalid input ndims({}) for input equations({})";
inline constexpr std::string_view kEinsumOutputNdim = "invalid output ndim({}) for equation({})";
inline constexpr std::string_view kEinsumBiasNdim = "invalid bias ndim({}) for equation({})";
// Filter scales, bias scales, input scale.
inline constexpr std::string_view kEinsumBiasScale =
    "filter_scales({}), bias_scales({}): failed (input_scale({}) * f == b)";
inline constexpr std::string_view kEinsumBiasInputs =
    "an einsum with a bias needs an input and a filter, but has {} inputs";
// Filter scale count, then bias scale count.
inline constexpr std::string_view kEinsumScaleCounts =
    "einsum filter has {} scales but its bias has {}";
// The tensor index, then its element type in debug form.
inline constexpr std::string_view kNoSingleScale =
    "tensor{} has element type {}, which has no single scale";
inline constexpr std::string_view kConvLabeled = "Labeled Conv is currently supported by Conv2d.";
inline constexpr std::string_view kConvLengths =
    "length of stride: {}, dilation: {}, and padding {} should be same as kernel ndim {}";
inline constexpr std::string_view kUnpackPartitioning =
    "partitioning shape mismatch: input_shape.partitioning_shape() ({}) != "
    "output_shape.partitioning_shape() ({})";
inline constexpr std::string_view kUnpackAxes = "axes mismatch: {} {}";
inline constexpr std::string_view kUnpackNotUnpacked = "output shape is not unpacked than input: {} {}";

// Tensor-unit kinds. A contraction axis prints in debug form, a shape axis in display form.
inline constexpr std::string_view kContractionAxisNotInInput =
    "TuContractionAxis: {} does not contained in lowered input shape";
inline constexpr std::string_view kContractionAxisNotInFilter =
    "TuContractionAxis: {} does not contained in lowered filter shape";
inline constexpr std::string_view kContractionAxisNotInOutput =
    "TuContractionAxis: {} does not contained in lowered output shape";
inline constexpr std::string_view kContractionAxisNowhere =
    "Given axis ({}) doest not exist in any input, filter, output ShapeTemplate";
inline constexpr std::string_view kShapeAxisNotInTable =
    "Shape Axis: {} does not contained in TuContraction table.";
inline constexpr std::string_view kBinaryOpShapes =
    "LowLevelBinaryOp: lhs/rhs/output shapes should be the same";

}  // namespace npu::ir::verify_messages
