#pragma once
// The texts of the DMA command's check and printed form.

#include <string_view>

namespace npu::tu::dma_message {

// The check, in the order of its steps.
inline constexpr std::string_view kSpmOnMultiCluster = "DmaCommand for Spm is not supported for 8pe";
inline constexpr std::string_view kSharedOutputSize = "shared_output_size ({}) != output_size ({})";
inline constexpr std::string_view kSharedOutputNotSram =
    "TODO(OPT-1717): remove this ensure and check dram_address_map as well as sram_address_map in "
    "StreamCompiler::compile";
inline constexpr std::string_view kSourceRange =
    "Condition failed: `source_accessing_range_local.end as usize <= input_tensor_range`";
inline constexpr std::string_view kDestinationRange =
    "Condition failed: `destination_accessing_range_local.end as usize <= output_tensor_range`";

// Tensors and sizes the check has no number for: the tensor's role and name, then its shape or
// element type.
inline constexpr std::string_view kUndeterminedShape =
    "the {} tensor \"{}\" has an undetermined dynamic shape {}, so its byte size is unknown";
inline constexpr std::string_view kNoByteSize =
    "the {} tensor \"{}\" has the element type {}, which has no byte size";
inline constexpr std::string_view kNoCheckedSize = "the {} tensor \"{}\": {}";
// The size and num_slices.
inline constexpr std::string_view kRangeNotSliced =
    "the tensor range of {} bytes is undefined: the size is not a multiple of num_slices ({})";
inline constexpr std::string_view kRangeOverflow =
    "the tensor range of {} bytes does not fit in 64 bits";
// The address.
inline constexpr std::string_view kNoInPeAddress =
    "the address {:#x} has no PE-local address under the configuration's slice address space";

// Printed form.
inline constexpr std::string_view kTypeLine = "Type: {} to {}\n";
inline constexpr std::string_view kSourceLines = "<src base> AddressInfo={}\n{}\n";
inline constexpr std::string_view kDestinationLines = "<dst base> AddressInfo={}\n{}\n";
inline constexpr std::string_view kBundleRule = "----------------------------------------\n";

}  // namespace npu::tu::dma_message
