#pragma once
// The texts of the kernel vocabulary's error reports.

#include <string_view>

namespace npu::ir::kernel_message {

// ALUs and element classes.
inline constexpr std::string_view kNotAluId = "{} is not alu id";
inline constexpr std::string_view kNotSupported = "not supported";

// The einsum stage's reduce check and output shape.
inline constexpr std::string_view kDpeReduceMode = "DPE allows only add and max for reducing";
inline constexpr std::string_view kAxisTagNotLabelStride = "axis_tag should be label_stride";
inline constexpr std::string_view kReducedTagsMissing = "reduced tags should exist";
inline constexpr std::string_view kReduceElementType = "unsupported element type for reduce";
inline constexpr std::string_view kInvalidIndex = "invalid index";

// Vector-operation programs: operands and the structural check.
inline constexpr std::string_view kShouldBeTensor = "should be tensor";
inline constexpr std::string_view kProgramInputsLeft = "&self.inputs";
inline constexpr std::string_view kProgramInputsRight = "&self.input_tensors()";
inline constexpr std::string_view kProgramNotEmpty = "!self.insts.is_empty()";

// The vector-operation type checker.
inline constexpr std::string_view kDefinedOnce = "tensor({}) should be defined only once";
inline constexpr std::string_view kUndefinedTensor = "tensor(#{}) is undefined";
inline constexpr std::string_view kUnaryNotFloat = "element type({}) should be float";
inline constexpr std::string_view kBinaryInputMismatch = "Input type mismatch(op: {}, operand: {})";
inline constexpr std::string_view kShouldBeFloat = "type mismatch(should be float)";
inline constexpr std::string_view kShouldBeInt = "type mismatch(should be int)";
inline constexpr std::string_view kConstantsPropagated = "it should be propagated in primitive IR";
inline constexpr std::string_view kReduceMismatch = "type mismatch(op: {}, operand: {})";
inline constexpr std::string_view kConversionMismatch = "type mismatch(conversion: {}, operand: {})";
inline constexpr std::string_view kConditionLhsTensor = "lhs of condition should be tensor";
inline constexpr std::string_view kConditionRhsConstant = "rhs of condition should be constant";
inline constexpr std::string_view kConditionElementTypes =
    "element types of condition should be identital";
inline constexpr std::string_view kBranchElementTypes =
    "element types of both branch(t0: {}, t1: {}) should be identical";
inline constexpr std::string_view kBranchBothScalar = "At least one branch should be non-scalar";
inline constexpr std::string_view kBranchShapes =
    "shapes of both branch(true: {}, false: {}) should be identical";
inline constexpr std::string_view kConditionBroadcast =
    "condition should be broadcastable to branch's shape.";
inline constexpr std::string_view kConditionBroadcastLeft = "t_branch.0.clone()";
inline constexpr std::string_view kConditionBroadcastRight = "cond_broadcasted_shape";
inline constexpr std::string_view kShapesIncludeAxes =
    "one shape should include all axes in other shape";
inline constexpr std::string_view kShapesCompatible = "shape should be compatible(lhs: {}, rhs: {})";
inline constexpr std::string_view kUndefinedReduceAxis = "undefined axis to reduce";
// Broken invariants of the type-check entry and the instruction queries.
inline constexpr std::string_view kDescriptorCount =
    "vector-ops type check needs one descriptor per input";
inline constexpr std::string_view kEmptyProgram = "vector-ops type check needs an instruction";
inline constexpr std::string_view kUntypedId = "no type recorded for {}";
inline constexpr std::string_view kConstantBinary = "a binary of two constants reached a query";

}  // namespace npu::ir::kernel_message
