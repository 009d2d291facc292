#pragma once
// The texts of the unstride pass: its failure, its trace target and its debug events; {} stand
// for the values shown.

#include <string_view>

namespace npu::preprocess::unstride_messages {

inline constexpr std::string_view kWrappedScalarOutput =
    "output tensor with wrapped scalar shape is not expected";

// The embedding bag's operator name: an offset2bag the model reads, which PyTorch filled because
// it read the weights through strides, and which the dense operands leave empty.
inline constexpr std::string_view kOffset2bagRead =
    "operator '{}' is an embedding bag whose weight or per-sample weights PyTorch read through "
    "strides (a transposed or gapped tensor), so its kernel filled offset2bag, which the model "
    "reads; the compiled graph holds them densely, where that kernel leaves offset2bag empty: "
    "make them contiguous (.contiguous()), or read only the summed bags";

inline constexpr const char* kTraceTarget = "npu_compiler_preprocess::unstride";
// The strided shape, then the strides and sizes left after the expand step.
inline constexpr std::string_view kUnexpectedPermutation =
    "unexpected stride and size for permutation:\noriginal shape: {}\nstride: {}\nsize: {}\n";
// The strided shape, then the standard sizes that would reach past the view's memory.
inline constexpr std::string_view kBeyondMemory =
    "standard shape beyond the memory of the view:\noriginal shape: {}\nstandard shape: {}\n";
// The tensor index, then the pairs in their multi-line form.
inline constexpr std::string_view kReverseOperators =
    "reverse shape and operator for {}\nshapes and operators: \n{:#}\n";

}  // namespace npu::preprocess::unstride_messages
