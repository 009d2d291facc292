/*
 * Holds the message texts that the tactic-kernel check puts in its reports. Texts with "{}" are
 * filled in at run time, so the number and order of their placeholders must agree with the
 * arguments at the call. The others are complete as written, and the last two elementwise texts
 * name the compared sides of an equality report.
 */
#pragma once
// The texts of the tactic-kernel check's error reports. "{}" in the tactic rules is the tactic's
// name.

#include <string_view>

namespace npu::ir::tactic_kernel_message {

// Sparse axes.
inline constexpr std::string_view kSparseLabelsInReads =
    "sparse_axis_labels.is_subset(&read_labels)";
// This text and the next two take no arguments: the entry check receives one of them as its
// refusal, according to the entry list it walks.
inline constexpr std::string_view kSparsePadded = "sparse axis should not be padded";
inline constexpr std::string_view kSparseSlided = "sparse axis should not be slided";
inline constexpr std::string_view kSparseStrided = "sparse axis should not be strided";
// Sparse axes are named by label, so every axis they are compared with needs one.
inline constexpr std::string_view kSparseReadAxisUnlabelled =
    "read {}: input axis {} has no label to compare with the sparse axes";
// Filled with the read's index, the entry's name ("padding", "slide" or "stride") and its axis, in
// that order.
inline constexpr std::string_view kSparseEntryUnlabelled =
    "read {}: the {} of axis {} has no label to compare with the sparse axes";

// The tactics.
inline constexpr std::string_view kTwoInputs = "{} requires at least two inputs";
inline constexpr std::string_view kEinsumTypes = "unsupported input/filter element types for {}";
inline constexpr std::string_view kShouldHaveEinOps = "{} should have ein_ops";
inline constexpr std::string_view kShouldNotHaveEinOps = "{} should not have ein_ops";
inline constexpr std::string_view kShouldHaveVectorOps = "{} should have vector_ops";
inline constexpr std::string_view kShouldNotHaveVectorOps = "{} should not have vector_ops";
inline constexpr std::string_view kNoReduce = "there should be at least one reduce instruction";
inline constexpr std::string_view kReduceTypes =
    "all reduce instructions should have same input shape and output shape";
inline constexpr std::string_view kNonReduceElementwise =
    "all non-reduce instructions should be elementwise instruction";
// Here the placeholder is the value the instruction defines, not the tactic's name.
inline constexpr std::string_view kReduceOperandConstant =
    "reduce instruction {}: its operand should be tensor";
// The two interleaving texts spell the tactic out, so they are used without an argument.
inline constexpr std::string_view kInterleavingNoReduce =
    "Interleaving TacticKernel: there should be no reduce instruction";
inline constexpr std::string_view kInterleavingOneBinary =
    "Interleaving TacticKernel: there should be exactly one binary instruction";
inline constexpr std::string_view kElementwiseShapes =
    "Elementwise TacticKernel: input and output shapes should be same";
// The line break after ">" is part of the text, here and in the right-hand side.
inline constexpr std::string_view kElementwiseLeft =
    "self.input_tensors()[0].shape.iter().filter(|x| x.size "
    ">\n1).cloned().sorted().collect::<Vec<_>>()";
inline constexpr std::string_view kElementwiseRight =
    "self.output_tensor().shape.iter().filter(|x| x.size "
    ">\n1).cloned().sorted().collect::<Vec<_>>()";

// Stream volumes.
inline constexpr std::string_view kStreamVolumes =
    "vector_ops mainstream input volume should be greater than or equal to substream input volume";
// The first placeholder is the stream's index, with 0 for the main stream, and the second is its
// whole shape.
inline constexpr std::string_view kStreamVolumeOverflow =
    "vector_ops input {}: volume of {} exceeds 64 bits";

}  // namespace npu::ir::tactic_kernel_message
