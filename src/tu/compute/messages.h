#pragma once
// The texts of the error reports of the operation unit's blocks, the adder and reduce trees, the
// vector engine and the vector register files.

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
// The input shape (debug form) whose aligned tail volume is beyond 64 bits.
inline constexpr std::string_view kTailVolumeOverflow =
    "feed buffer input shape {} has an aligned tail volume beyond 64 bits";
// The input shape widened to the feed length (debug form).
inline constexpr std::string_view kWidenedTailOverflow =
    "feed buffer shape {} widened to the feed length has an aligned tail volume beyond 64 bits";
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

// Global adder tree.
inline constexpr std::string_view kPromotedAxisPastSlice =
    "promoted axis {} is past the in-slice axes {}";
inline constexpr std::string_view kNoPaddingTarget =
    "cannot find padding target axis {} in output partitioning ({})";
inline constexpr std::string_view kPaddingOverflow = "padding {} by {} and {} leaves 64 bits";

// Local vector reduce tree.
inline constexpr std::string_view kZeroGroupSize = "local vector reduce tree group_size is 0";
inline constexpr std::string_view kZeroHalfAccessWidth =
    "half of ve_max_access_width {} is 0: no default group size";

// Vector engine.
inline constexpr std::string_view kContractionWithoutSliceAxis =
    "{} needs an in-slice axis to contract in {}";

// Vector register files.
inline constexpr std::string_view kZeroVeMaxAccessWidth = "ve_max_access_width is 0";
inline constexpr std::string_view kInvalidVrfTail = "invalid output tail shape";
inline constexpr std::string_view kNoInputShapes = "assertion failed: !input_shapes.is_empty()";
inline constexpr std::string_view kInputShapesDiffer =
    "assertion failed: input_shapes.into_iter().all(|x| x == &input_shape)";
inline constexpr std::string_view kNoOutputShapes = "assertion failed: !output_shapes.is_empty()";
inline constexpr std::string_view kOutputShapesDiffer =
    "assertion failed: output_shapes.into_iter().all(|x| x == output_shape)";
inline constexpr std::string_view kNoElementTypes =
    "assertion failed: !element_types.is_empty()";
inline constexpr std::string_view kElementTypesDiffer =
    "assertion failed: element_types.into_iter().all(|x| x == &element_type)";

}  // namespace npu::tu::compute_message
