/*
 * Keeps the report texts of the kernel code in one place as string constants. Texts with {} are
 * patterns whose values are put in by position; where they go through fmt::runtime, the compiler
 * does not compare them with their arguments, so a changed placeholder must be matched at each
 * use. Other texts are shown as they stand, and many of them are expressions, either a condition
 * or one side of a comparison.
 */
#pragma once
// The texts of the kernel vocabulary's error reports.

#include <string_view>

namespace npu::ir::kernel_message {

// ALUs and element classes.
inline constexpr std::string_view kNotAluId = "{} is not alu id";
inline constexpr std::string_view kNotSupported = "not supported";

// The einsum stage's reduce check and output shape.
inline constexpr std::string_view kDpeReduceMode = "DPE allows only add and max for reducing";
// Given by EinOps::verify_reduce for the first input axis of another kind, whether or not that
// axis is reduced.
inline constexpr std::string_view kAxisTagNotLabelStride = "axis_tag should be label_stride";
// Means that an axis in the reduce list has no entry with its tag in the input shape.
inline constexpr std::string_view kReducedTagsMissing = "reduced tags should exist";
// Given for an input that is neither Float32 nor RawInt32.
inline constexpr std::string_view kReduceElementType = "unsupported element type for reduce";
// Comes from Reduce::output_shape when an axis finds no entry left, which includes the second
// mention of a tag that occurs once.
inline constexpr std::string_view kInvalidIndex = "invalid index";

// Vector-operation programs: operands and the structural check.
inline constexpr std::string_view kShouldBeTensor = "should be tensor";
// This text and the next are the two sides of one comparison, written as expressions.
inline constexpr std::string_view kProgramInputsLeft = "&self.inputs";
inline constexpr std::string_view kProgramInputsRight = "&self.input_tensors()";
// States the condition that is expected to hold, not the fault.
inline constexpr std::string_view kProgramNotEmpty = "!self.insts.is_empty()";

// The vector-operation type checker.
inline constexpr std::string_view kDefinedOnce = "tensor({}) should be defined only once";
// Puts a # before the value, which kDefinedOnce does not.
inline constexpr std::string_view kUndefinedTensor = "tensor(#{}) is undefined";
inline constexpr std::string_view kUnaryNotFloat = "element type({}) should be float";
// The operation goes first and the operand second. Swapped arguments would still format, only
// under the wrong labels.
inline constexpr std::string_view kBinaryInputMismatch = "Input type mismatch(op: {}, operand: {})";
inline constexpr std::string_view kShouldBeFloat = "type mismatch(should be float)";
inline constexpr std::string_view kShouldBeInt = "type mismatch(should be int)";
inline constexpr std::string_view kConstantsPropagated = "it should be propagated in primitive IR";
inline constexpr std::string_view kReduceMismatch = "type mismatch(op: {}, operand: {})";
// Has the form of kReduceMismatch with a conversion in place of the operation.
inline constexpr std::string_view kConversionMismatch = "type mismatch(conversion: {}, operand: {})";
// The two sides of a condition have different demands: a tensor on the left here, a constant on
// the right in the next text.
inline constexpr std::string_view kConditionLhsTensor = "lhs of condition should be tensor";
inline constexpr std::string_view kConditionRhsConstant = "rhs of condition should be constant";
inline constexpr std::string_view kConditionElementTypes =
    "element types of condition should be identital";
// Labels the branches t0 and t1, where kBranchShapes calls them true and false.
inline constexpr std::string_view kBranchElementTypes =
    "element types of both branch(t0: {}, t1: {}) should be identical";
inline constexpr std::string_view kBranchBothScalar = "At least one branch should be non-scalar";
inline constexpr std::string_view kBranchShapes =
    "shapes of both branch(true: {}, false: {}) should be identical";
inline constexpr std::string_view kConditionBroadcast =
    "condition should be broadcastable to branch's shape.";
// With the next text, names the two sides of a shape comparison.
inline constexpr std::string_view kConditionBroadcastLeft = "t_branch.0.clone()";
inline constexpr std::string_view kConditionBroadcastRight = "cond_broadcasted_shape";
// One shape must contain the other: axes {a, b} and {a} fit, {a, b} and {b, c} do not.
inline constexpr std::string_view kShapesIncludeAxes =
    "one shape should include all axes in other shape";
inline constexpr std::string_view kShapesCompatible = "shape should be compatible(lhs: {}, rhs: {})";
inline constexpr std::string_view kUndefinedReduceAxis = "undefined axis to reduce";
// Broken invariants of the type-check entry and the instruction queries.
inline constexpr std::string_view kDescriptorCount =
    "vector-ops type check needs one descriptor per input";
inline constexpr std::string_view kEmptyProgram = "vector-ops type check needs an instruction";
// The placeholder takes the id for which no type is recorded.
inline constexpr std::string_view kUntypedId = "no type recorded for {}";
inline constexpr std::string_view kConstantBinary = "a binary of two constants reached a query";

// Kernel reads: the read check, the check with a subtraction tensor and the output shape.
inline constexpr std::string_view kTagsNotUnique = "all axis tags should be unique";
inline constexpr std::string_view kAxisNotInShape = "axis should be contained in the given shape";
// Names the axis, unlike the general text above it.
inline constexpr std::string_view kSlideAxisNotInShape = "axis({}) should be contained in the given shape";
// The two types named here match the two results of read_output_element_type, Float32 and
// RawInt32.
inline constexpr std::string_view kNotLowerable =
    "type passed to tensor kernel should be lowerable to f32 or i32";
// Double is the subtraction form with two values and an axis, not a floating-point type. Strides
// are not in the list.
inline constexpr std::string_view kDoubleWithLayout =
    "subtraction with double values is not supported with padding, sliding, and tiling";
inline constexpr std::string_view kSubtractionI4 = "subtraction value should be i4";
inline constexpr std::string_view kSubtractionI8 = "subtraction value should be i8";
inline constexpr std::string_view kSubtractionType =
    "subtraction is only supported with RawInt4 and RawInt8";
// This text and the next state opposite conditions, so they belong to checks with opposite
// expectations.
inline constexpr std::string_view kNoSubtractionTensor = "!self.has_subtraction_tensor()";
inline constexpr std::string_view kHasSubtractionTensor = "self.has_subtraction_tensor()";
// Contains a line break after the bar, so a report with this text spans two lines.
inline constexpr std::string_view kSubtractionTensorType =
    "matches!(subtraction_tensor.input.element_type, ElementType::RawInt4 |\nElementType::RawInt8)";
// States the mismatch that was found, with both types filled in, whereas the texts below state
// what should hold.
inline constexpr std::string_view kSubtractionTensorTypes = "self.input().element_type ({}) != "
                                                         "subtraction_tensor.input().element_type ({})";
// This text and the next two ask for empty padding, slide and stride lists. In Read::output_shape
// that leaves only tiles to change the shape.
inline constexpr std::string_view kSubtractionTensorPaddings = "subtraction_tensor.paddings.is_empty()";
inline constexpr std::string_view kSubtractionTensorSlides = "subtraction_tensor.slides.is_empty()";
inline constexpr std::string_view kSubtractionTensorStrides = "subtraction_tensor.strides.is_empty()";
inline constexpr std::string_view kSubtractionTensorNone =
    "subtraction_tensor.subtraction == Subtraction::None";
// The output shape of the subtraction tensor is set against the input shape of the read it belongs
// to.
inline constexpr std::string_view kSubtractionTensorShapeLeft = "&subtraction_tensor.output_shape()";
inline constexpr std::string_view kSubtractionTensorShapeRight = "self.input_shape()";
// Read::output_shape gives this only for an axis that has a stride other than 1; an axis with no
// stride passes.
inline constexpr std::string_view kSlideStrideNotOne = "slide axis should have stride 1 (axis: {})";
// Reads that the read check would refuse still get an answer (the kernel table asks for every
// read's output): these reports stand in for their output shape.
inline constexpr std::string_view kOutputAxisMissing = "{} of axis {}: no such axis in the read's shape";
// Takes the axis alone, as the step is known to be 0.
inline constexpr std::string_view kStrideStepZero = "stride of axis {}: step should not be 0";
// Takes the axis, the window and the axis size, in that order. A window as long as the axis is
// allowed.
inline constexpr std::string_view kWindowTooLong = "slide of axis {}: window {} is longer than the axis ({})";
inline constexpr std::string_view kSlideUnlabelled =
    "slide of axis {}: an axis without a label has no frame and window axes";
// Filled by read_axis_error like kOutputAxisMissing, so both take the step's name first and the
// axis second.
inline constexpr std::string_view kSizeOverflow = "{} of axis {}: size overflows";

// Tensor kernels: the write stage, the kernel check and the check against the operator's tensors.
inline constexpr std::string_view kCommitConversion = "Unsupported conversion in commit unit: {} -> {}";
// Size 1 axes are dropped and the rest sorted, so A:1, C:3, B:2 and B:2, C:3 compare as equal.
inline constexpr std::string_view kWriteAxesLeft =
    "self.input_shape().iter().filter(|x| x.size > 1).sorted().collect_vec()";
inline constexpr std::string_view kWriteAxesRight =
    "self.output_shape().iter().filter(|x| x.size > 1).sorted().collect_vec()";
inline constexpr std::string_view kNoReads = "At least one input should be given";
inline constexpr std::string_view kSubtractionTensorMissing =
    "next read for subtraction tensor should be exist";
inline constexpr std::string_view kTwoInputs = "At least two inputs should be given";
inline constexpr std::string_view kZeroPointOnlyEinOps = "Only ein_ops inputs can have zero point";
inline constexpr std::string_view kEinOpsTypeMismatch = "Type mismatch between Read output and EinOps input";
inline constexpr std::string_view kReadOutputTypeText = "&read_output_type";
inline constexpr std::string_view kEinOpsInputTypeText = "einops_input_type";
// The number of descriptors comes first, the number of program inputs second.
inline constexpr std::string_view kProgramInputCount =
    "input_descriptors.len() ({}) != vector_ops.inputs.len() ({})";
inline constexpr std::string_view kWriteInputTypeLeft = "&self.write.input().element_type";
inline constexpr std::string_view kWriteInputTypeRight = "&output.element_type";
// Trivial tags are left out as in kWriteAxesLeft, but there is no sorting step, so the order of
// the tags counts.
inline constexpr std::string_view kWriteTagsLeft =
    "self.write.input().shape.iter_non_trivial_tags().collect_vec()";
inline constexpr std::string_view kWriteTagsRight = "output.shape.iter_non_trivial_tags().collect_vec()";
inline constexpr std::string_view kInputTensorMismatch = "Input tensor mismatch";
inline constexpr std::string_view kOutputTensorMismatch = "Output tensor mismatch";
// The kernel's reads come first, the operator's input tensors second.
inline constexpr std::string_view kReadCountMismatch =
    "the kernel has {} reads but the operator has {} input tensors";
// The role, the tensor's name, the checked count's reason.
inline constexpr std::string_view kVolumeUncounted =
    "the volume of {} (\"{}\") cannot be counted: {}";
// The third value is the shape, where kVolumeUncounted takes a reason.
inline constexpr std::string_view kVolumeUnknown =
    "the volume of {} (\"{}\") cannot be determined from its shape {}";
// The program-input descriptors asked of a kernel with too few logical inputs for its stages.
inline constexpr std::string_view kProgramInputsUnchecked =
    "vector-ops input descriptors need the logical inputs that the kernel check establishes";

}  // namespace npu::ir::kernel_message
