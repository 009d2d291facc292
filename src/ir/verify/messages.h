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
// An inner graph without outputs has no first output to compare.
inline constexpr std::string_view kNoInnerOutput = "the inner graph has no output";

// Shape questions a kind cannot answer: the tensor index, the shape's kind.
inline constexpr std::string_view kNoSizes = "tensor{} has a {} shape, whose sizes cannot be read";
inline constexpr std::string_view kNoVolume =
    "tensor{} has a {} shape, whose element count cannot be read";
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

}  // namespace npu::ir::verify_messages
