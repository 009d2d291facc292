#pragma once
// The texts of the operator model's own failures, in one place.

#include <string_view>

namespace npu::ir::messages {

// Slide arithmetic (LoweredSlide); {} stand for the values shown.
inline constexpr std::string_view kSlideWindowZero =
    "lowered slide has window 0: a frame reads no element";
inline constexpr std::string_view kSlideStrideZero =
    "lowered slide has stride 0: its frames do not advance";
inline constexpr std::string_view kSlideNoFramePerPartition =
    "lowered slide has frame_per_partition 0: a partition computes no frame";
inline constexpr std::string_view kSlideAxisShorterThanFrame =
    "padded axis length {} is shorter than one frame of {} elements";
inline constexpr std::string_view kSlideNoPartitions = "an axis of 0 partitions has no frame share";
inline constexpr std::string_view kSlideOverflow = "lowered slide arithmetic overflows 64 bits";

// Operator group.
inline constexpr std::string_view kNoOperator = "no operator exists for {}";

}  // namespace npu::ir::messages
