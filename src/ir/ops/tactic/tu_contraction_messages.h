#pragma once
// The messages of the tensor-unit contraction check, one per rule, in the check's order.

#include <string_view>

namespace npu::ir::contraction_message {

inline constexpr std::string_view kLabelStrideTag = "TuContractionAxis should have LabelStride tag";
inline constexpr std::string_view kHadamardAxes = "invalid hadamard axes";
inline constexpr std::string_view kClusterBroadcast =
    "contraction axes in cluster should be broadcasted in output ({})";
inline constexpr std::string_view kContractionAxes = "invalid contraction axes";
inline constexpr std::string_view kInputTiled = "input should be tiled";
inline constexpr std::string_view kInputNotTiled = "input should not be tiled";
inline constexpr std::string_view kFilterTiled = "filter should be tiled";
inline constexpr std::string_view kFilterNotTiled = "filter should not be tiled";
// Steps 9 and 10 share it: the filter pattern reports the input's message too.
inline constexpr std::string_view kPartitioningPattern =
    "invalid broadcasting patterns for input partitioning shape";
inline constexpr std::string_view kShiftReuseLength = "len of shift reuse is at most 1";
inline constexpr std::string_view kPartitioningAxes = "invalid partitioning axes";
inline constexpr std::string_view kTailAxes = "invalid tail axes";
inline constexpr std::string_view kAccumulatorSize = "insufficient accumulator size";
inline constexpr std::string_view kStartStride = "Axes should start stride 1, but {}: {} does not";
inline constexpr std::string_view kContinuity =
    "Axes (label: {}) should be continuous, but {} are not";
inline constexpr std::string_view kShiftReusePattern = "Wrong shift_reuse_acc patterns";
inline constexpr std::string_view kDpeRegTile = "At most one axis can be assigned to dpe_reg_tile";

// The trace target of a failed check.
inline constexpr const char* kTraceTarget = "npu_ir::tu_contraction";

// Stops: the label steps run after every tag was found to be a label-stride tag.
inline constexpr std::string_view kAxisWithoutLabel = "contraction axis without a label";
inline constexpr std::string_view kAxisWithoutStride = "contraction axis without a stride";

}  // namespace npu::ir::contraction_message
