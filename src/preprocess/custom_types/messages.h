#pragma once
// The texts of the custom tensor inference's failures; {} stand for the values shown.

#include <string_view>

namespace npu::preprocess::custom_type_messages {

// Seeds: the cast's input neither a graph input nor static; the cast's kind and the shape check.
inline constexpr std::string_view kInt4SeedSource =
    "TypeEmulationCastIn for RawInt4 is only supported for input or static tensor now";
inline constexpr std::string_view kInt4SeedShapes =
    "The operator({}) is not supported for converting fake type to real type: {}";
// A seed tensor of another type: the tensor, its type, the fake and the real type (short names).
inline constexpr std::string_view kSeedType =
    "The tensor({}:{}) is not supported for converting fake type {} to real type {}";

// The search: tensors, types and operators in their debug forms.
inline constexpr std::string_view kNoSource =
    "The tensor({}) is not supported for converting fake type({}) to real type({}) and it is not "
    "input tensor or static tensor";
inline constexpr std::string_view kNoUse =
    "The tensor({}) is not supported for converting fake type({}) to real type({}) and it is not "
    "output tensor or hidden output";
inline constexpr std::string_view kNotMemoryOperation =
    "The operator({}) is found during searching memory operations for converting fake type({}) to "
    "real type({})";
inline constexpr std::string_view kReachedType =
    "The tensor({}) is not supported for converting fake type({}) to real type({})";

// Memory operations: the operator, the two tensors, then their two types.
inline constexpr std::string_view kMemoryTypes =
    "The operator({}) is expected as memory operation but the input({}) and output({}) have "
    "different element type: {} != {}";
inline constexpr std::string_view kGatherTypes =
    "The operator({}) is expected as gather operation but the data source({}) and data "
    "destination({}) have different element type: {} != {}";
inline constexpr std::string_view kScatterTypes =
    "The operator({}) is expected as scatter operation but the data source({}) and data "
    "destination({}) have different element type: {} != {}";
inline constexpr std::string_view kCatTypes =
    "The operator({}) is expected as cat operation but the inputs({}) and data destination({}) "
    "have different element type";

// Doubling the last dimension of a tensor that becomes RawInt4: the shape's debug form.
inline constexpr std::string_view kInt4Layout = "raw int4 for non standard layout is not supported: {}";
inline constexpr std::string_view kInt4Unimplemented = "unimplemented for {}";
inline constexpr std::string_view kInt4TooLong = "the last dimension of {} is too long to double";

}  // namespace npu::preprocess::custom_type_messages
