#pragma once
// Messages of the command records.

#include <string_view>

namespace npu::tu::records_message {

// offset_per_slice: the offset in bytes does not fit a signed 64-bit number.
inline constexpr std::string_view kOffsetPerSliceOverflow =
    "offset_per_slice overflows: offset {} x alignment {} does not fit 64 bits";
// The byte offset of a shared output before the command's output overflows.
inline constexpr std::string_view kSharedOffsetOverflow =
    "shared output offset overflows: offset {} x alignment {} does not fit 64 bits";

}  // namespace npu::tu::records_message
