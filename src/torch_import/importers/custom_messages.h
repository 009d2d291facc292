#pragma once
// The texts of the custom-operator importers and of the node import (a value follows each text
// where the comment says so; a debug form is shown bounded, as importers/messages.h says).

#include <string_view>

namespace npu::torch_import::custom_import_messages {

// + the node's name and operator ("out (velmora::gather_i32)").
inline constexpr std::string_view kNoDataInput = "can't find data input from node: ";
inline constexpr std::string_view kNoIndexInput = "can't find index input from node: ";
inline constexpr std::string_view kNoDim = "can't find dim from node: ";
// A node with fewer positional arguments than its operator reads: + the node's name and
// operator.
inline constexpr std::string_view kTooFewArguments = "too few positional arguments in node: ";

inline constexpr std::string_view kNoIndices = "indices should not be None";
// + the index list's debug form.
inline constexpr std::string_view kOneIndex = "only one index should be provided, but got ";
// The checked narrowing's text, for an integer that does not fit its field.
inline constexpr std::string_view kIntegerConversion = "out of range integral type conversion attempted";

// + the cause's message.
inline constexpr std::string_view kSecondNotString = "node's second argument type is not string: ";
inline constexpr std::string_view kThirdNotOptionalString =
    "node's third argument type is not Optional[str]: ";
inline constexpr std::string_view kThirdNotInteger = "node's third argument type is not integer: ";
inline constexpr std::string_view kFourthNotInteger = "node's fourth argument type is not integer: ";
inline constexpr std::string_view kFifthNotInteger = "node's fifth argument type is not integer: ";
// + the cast type's name.
inline constexpr std::string_view kNoElementType = "can't find element type for ";

// The custom importers reached with a target that is not a torch operator.
inline constexpr std::string_view kNotTorchOp =
    "assertion failed: the custom-operator importers need a TorchOp target";

// The node import's report when every importer refused the node: the node's name, then each
// importer's message after its label, then " \n".
inline constexpr std::string_view kAtenErr = "\naten_err: ";
inline constexpr std::string_view kCompressionErr = "\nmodel_compression_err: ";
inline constexpr std::string_view kRewriterErr = "\nmodel_rewriter_err: ";
inline constexpr std::string_view kErrEnd = " \n";

}  // namespace npu::torch_import::custom_import_messages
