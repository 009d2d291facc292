/*
 * Keeps the graph's message texts as compile-time constants, some complete and some fmt patterns.
 * A pattern's placeholders are filled by position, so a change in their number or order has to be
 * made together with the calls that format it.
 */
#pragma once
// The texts of the graph's own failures and stops, in one place; {} stand for the values shown.

#include <string_view>

namespace npu::ir::graph_messages {

// Graph::operator_mut formats this with the index's plain number.
inline constexpr std::string_view kNoOperator = "no operator#{} exists.";
// OperatorMut::set_outputs returns this text as it stands; it has no placeholder, so neither
// length is shown.
inline constexpr std::string_view kOutputsLength =
    "Length of indices should match number of operator's outputs";
// The call named here is the one OperatorMut::set_kind and set_outputs make after changing an
// operator in place.
inline constexpr std::string_view kRegisteredTwice =
    "Should use handle_operator_mutation() for mutated operator.";
// A bare name among the sentences, with nothing to fill in.
inline constexpr std::string_view kConnectorName = "connector";
inline constexpr std::string_view kTooManyNodes =
    "the dependency graph has no node number left for operator {}";

inline constexpr std::string_view kNotCheckpointed = "!self.checkpointed()";

// Stored graphs refused on reading: faults the accessors and walks would stop on.
inline constexpr std::string_view kStoredSpecInner =
    "operator {} is a CorvaneCommandSpec around a {} where a CorvaneCommand belongs";
// Takes the list's name first and the tensor second; the backticks are part of the text.
inline constexpr std::string_view kStoredListTensor =
    "`{}` names tensor {}, which the graph does not hold";
inline constexpr std::string_view kStoredOperandTensor =
    "operator {} names tensor {}, which the graph does not hold";

// The whole-graph check, in the order of its tests.
inline constexpr std::string_view kTensorInvalid = "tensor {} failed to pass the validity check";
inline constexpr std::string_view kInputMissing = "input tensor {} not contained in the graph.";
inline constexpr std::string_view kOutputMissing = "output tensor {} not contained in the graph.";
// The two literals are joined into one, and the blank at the end of the first keeps "input" and
// "itself" apart.
inline constexpr std::string_view kOutputUnfed =
    "graph output tensor {} should have a producer or a buffer, or should be a graph input "
    "itself.";
inline constexpr std::string_view kHiddenOutputMissing =
    "hidden_output tensor {} not contained in the graph.";
// The operator's text comes first and its index second, unlike the patterns that open with a
// number.
inline constexpr std::string_view kOperatorInvalid =
    "operator '{}' at index {} failed to pass the validity check";
inline constexpr std::string_view kInvalidProducer = "tensor#{} has a invalid producer({}).";
// Three values in the order tensor, operator, consumer, where kInvalidProducer takes two.
inline constexpr std::string_view kInvalidConsumer =
    "tensor#{} of operator#{} has a invalid consumer({}).";
inline constexpr std::string_view kShouldBeValid = "operator#{} should be valid";
inline constexpr std::string_view kShouldBeInvalid = "operator#{} should be invalid";
inline constexpr std::string_view kBadSource =
    "graph source {} is neither an input nor does it has a valid buffer.";
inline constexpr std::string_view kCyclic = "graph should be acyclic";

// The graphviz cluster text.
inline constexpr std::string_view kClusterNotText =
    "Failed to convert Vec<u8> to String. This should not happen.";

}  // namespace npu::ir::graph_messages
