#pragma once
// Every text the argument converters and the aten importers emit (a value follows each text
// where the comment says so). A debug form that follows a text is shown bounded
// (base::bounded_debug_string): an argument may be a list of a million items.

#include <string_view>

namespace npu::torch_import::importer_messages {

// + the type's name, kInputIs, the argument's debug form.
inline constexpr std::string_view kIncompatible = "incompatible argument type for ";
inline constexpr std::string_view kInputIs = ", input is ";

// kTransformPrefix + the argument's debug form + one of the suffixes.
inline constexpr std::string_view kTransformPrefix = "Failed to transform torch_gm_rs::Argument ";
inline constexpr std::string_view kToTensorIndex = " to TensorIndex!";
inline constexpr std::string_view kToTensorList = " to Vec<TensorIndex>!";
inline constexpr std::string_view kToOptionalTensorList = " to Vec<Option<TensorIndex>>!";

// + the key's debug form + ")".
inline constexpr std::string_view kNoTensor = "failed to get tensor (";

inline constexpr std::string_view kEmptyTensorMeta = "empty tensor_meta";
// + the entry count.
inline constexpr std::string_view kTensorMetaLength = "expected length of tensor_meta is 1, but got ";

// "Argument " + the argument's debug form + " is not Py value".
inline constexpr std::string_view kArgumentPrefix = "Argument ";
inline constexpr std::string_view kNotPyValue = " is not Py value";
// + the argument's debug form + " : " + the Python exception's text.
inline constexpr std::string_view kCantExtract = "can't extract value from ";
inline constexpr std::string_view kExtractCause = " : ";
// The Python reader's own refusal of an integer outside the asked width.
inline constexpr std::string_view kOutOfRange =
    "OverflowError: out of range integral type conversion attempted";

// + the node with its operator (the dispatcher, the custom importers: node_with_operator, never
// the debug form, which holds the addresses of Python objects) or its name (the node import).
inline constexpr std::string_view kNotImportable = "Not importable, ";
// Beneath "Not importable, ..." when the aten importer refused a bool where a tensor operand
// goes: the argument (its position or keyword), the node, its operator and the bool.
inline constexpr std::string_view kBoolOperand =
    "argument {} of {} ({}) is the bool {}, and a bool scalar operand is not accepted: pass a "
    "number or a tensor there";
inline constexpr std::string_view kKeywordArgument = "`{}`";

// The node's name, its operator, the attribute and the value ("inf", "-inf", "NaN"): an attribute
// float the stored graph has no form for.
inline constexpr std::string_view kNonFiniteAttribute =
    "cannot import node '{}' ({}): its attribute '{}' is {}, and a compiled graph stores attribute "
    "floats as JSON numbers, which have no NaN or infinity";

// The node's name, its operator and one of the causes below: an as_strided that reads other
// elements than the compiled graph. Each cause names the operand's sizes and strides.
inline constexpr std::string_view kAsStridedReads =
    "cannot import node '{}' ({}): {}: the compiled graph holds each tensor's elements alone, "
    "densely from its first, and as_strided reads those";
// The last position read, the operand's sizes, strides and element count.
inline constexpr std::string_view kAsStridedPastElements =
    "it reads up to position {} of its operand of sizes {} and strides {}, past the operand's {} "
    "elements";
// Without a storage offset: the operand's sizes and strides, an element's index, the position it
// lies at and the position read for it.
inline constexpr std::string_view kAsStridedOtherElement =
    "its operand of sizes {} and strides {} holds its element {} at position {} from its first, "
    "where it reads position {} from the first";
// With a storage offset, the same for an element lying after the position read for it.
inline constexpr std::string_view kAsStridedElementAfter =
    "its operand of sizes {} and strides {} holds its element {} at position {} from its first, "
    "after position {} from the start of its memory, where it reads it";
// With a storage offset: two elements, their positions and the positions read for them.
inline constexpr std::string_view kAsStridedTwoShifts =
    "its operand of sizes {} and strides {} holds its elements {} and {} at positions {} and {} "
    "from its first, where it reads positions {} and {} from the start of its memory: no one "
    "storage offset puts both there";

// import_aten reached with a target that is not a torch operator.
inline constexpr std::string_view kNotTorchOp = "assertion failed: import_aten needs a TorchOp target";

// The node's name, its operator and the argument ("'self' (position 0)", "'alpha' (keyword
// only)", "at position 2"): a required value the node does not give.
inline constexpr std::string_view kMissingOperand =
    "cannot import node '{}' ({}): its tensor operand {} is missing, None or not a tensor";
inline constexpr std::string_view kMissingAttribute =
    "cannot import node '{}' ({}): its required argument {} is missing or None";

}  // namespace npu::torch_import::importer_messages
