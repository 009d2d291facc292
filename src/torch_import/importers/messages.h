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

// + the node's debug form (the dispatcher, the custom importers) or its name (the node import).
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

// import_aten reached with a target that is not a torch operator.
inline constexpr std::string_view kNotTorchOp = "assertion failed: import_aten needs a TorchOp target";

// The node's name, its operator and the argument ("'self' (position 0)", "'alpha' (keyword
// only)", "at position 2"): a required value the node does not give.
inline constexpr std::string_view kMissingOperand =
    "cannot import node '{}' ({}): its tensor operand {} is missing, None or not a tensor";
inline constexpr std::string_view kMissingAttribute =
    "cannot import node '{}' ({}): its required argument {} is missing or None";

}  // namespace npu::torch_import::importer_messages
