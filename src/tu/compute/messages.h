#pragma once
// The texts of the error reports of the feed buffer and the dot-product engine.

#include <string_view>

namespace npu::tu::compute_message {

// Feed buffer.
inline constexpr std::string_view kNoInputTail = "feed buffer input shape {} has no tail axis";
inline constexpr std::string_view kNoOperation = "feed buffer has no row operation";
inline constexpr std::string_view kSliceBeyondRow =
    "cannot slice a row of {} elements at offset {}";
inline constexpr std::string_view kFrameProductOverflow =
    "sliding frame sizes {} multiply beyond 64 bits";
inline constexpr std::string_view kWindowSpanOverflow =
    "a window of {} stepping {} over {} positions spans beyond 64 bits";
inline constexpr std::string_view kInvalidStep =
    "sliding step {} is 0 or beyond the signed range";
inline constexpr std::string_view kNoWindowPositionAxis =
    "no window-position axis before the innermost axis of the tail {}";
inline constexpr std::string_view kNoFrameAxis =
    "frame size {} has no in-slice axis {} places before the innermost of {}";
inline constexpr std::string_view kZeroSramAccessWidth = "sram_access_width is 0";
inline constexpr std::string_view kTailBytesOverflow =
    "a feed buffer tail of {} elements of {} has no byte size within 64 bits";
inline constexpr std::string_view kTailNotWords =
    "feed buffer tail of {} bytes is not a multiple of sram_access_width {}";
inline constexpr std::string_view kNoWordsPerFetch =
    "a fetch of num_channels {} x fetch_network_width {} carries no word of sram_access_width {}";
inline constexpr std::string_view kFetchCountTooLarge =
    "feed buffer fetch count {} is not below 256";

// Dot-product engine.
inline constexpr std::string_view kMacRowsOverflow = "MAC-row axes {} multiply beyond 64 bits";
inline constexpr std::string_view kHeadPositionPastAxes =
    "head contraction position {} is past the in-slice axes {}";
inline constexpr std::string_view kZeroGatDataWidth = "gat_data_width is 0";
inline constexpr std::string_view kOutputTailOverflow =
    "output tail {} aligned to gat_data_width {} leaves 64 bits";
inline constexpr std::string_view kNoOutputElementType =
    "the dot-product engine has no output element type for input {}";

}  // namespace npu::tu::compute_message
