#pragma once
// Texts of the multi-shape records' own refusals; {} stand for the values shown.

#include <string_view>

namespace npu::ir_common::multi_shape_messages {

// An UnSlide window must span at least one position: its extent is stride x (n - 1) + 1.
inline constexpr std::string_view kEmptyUnSlideWindow =
    "an UnSlide window's axis {} spans no position";
// A valid size that does not fit in 64 bits (the axis is not shown: its printed form holds the
// size).
inline constexpr std::string_view kValidSizeOverflow =
    "a multi-shape axis's valid size is beyond 64 bits";
// A product of valid sizes (a class's or a block's volume) that does not fit in 64 bits.
inline constexpr std::string_view kBlockVolumeOverflow =
    "the volume of multi-shape axes is beyond 64 bits";
// The reader's expectation for an UnSlide whose window cannot be measured.
inline constexpr std::string_view kUnSlideExpected =
    "UnSlide windows whose axes span at least one position and at most 2^64 - 1";

}  // namespace npu::ir_common::multi_shape_messages
