#pragma once
// The texts of the unstride pass: its failure, its trace target and its debug events; {} stand
// for the values shown.

#include <string_view>

namespace npu::preprocess::unstride_messages {

inline constexpr std::string_view kWrappedScalarOutput =
    "output tensor with wrapped scalar shape is not expected";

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
