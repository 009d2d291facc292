#pragma once
// The texts of the cast compaction, transpose engine and commit unit: their checks, their
// derivations and the placeholders their printed forms show in place of a value.

#include <string_view>

namespace npu::tu::commit_message {

// Cast compaction; the output type's display form follows.
inline constexpr std::string_view kUnsupportedOutputType = "unsupported output element type ";
// ve_max_access_width and compaction_count.
inline constexpr std::string_view kEmptyCompactionUnit =
    "compaction unit ve_max_access_width({}) x compaction_count({}) is empty or too large";

// Element counts: the type's display form.
inline constexpr std::string_view kNoBitWidth = "element type {} has no bit width";
// A count and the bit width.
inline constexpr std::string_view kCountOverflow = "{} x {} bits does not fit 64 bits";
// fetch_network_width and the element's bit width.
inline constexpr std::string_view kFlitNotWhole =
    "fetch_network_width({}) does not hold a whole number of {}-bit elements";

// The commit unit's check, in the order of its steps.
inline constexpr std::string_view kSliceVolume =
    "slice volume should be divisible by data width(shape: {})";
inline constexpr std::string_view kTailAlignment = "invalid output_tail_shape_alignment({})";
inline constexpr std::string_view kTrySfrConfig = "try get sfr config";
inline constexpr std::string_view kCommitInSize = "invalid commit in size: {}";
inline constexpr std::string_view kCommitInSizeMultiple =
    "commit_in_size({}) should be a multiple of commit_size({}) * conversion_ratio({})";
inline constexpr std::string_view kTailTooLarge = "too large tail volume to be packed";
inline constexpr std::string_view kSubConversion = "shape packing should be done with no conversion";
inline constexpr std::string_view kMainPacking =
    "shape packing is not allowed in main context: self.valid_count ({}) != 0 (0)";
inline constexpr std::string_view kCommitSize = "invalid commit size({})";
inline constexpr std::string_view kConversionInput =
    "input_element_type should be `ElementType::Float32` for {}";

// The commit sequencer configuration, in the order of its steps.
inline constexpr std::string_view kNoSramWord = "sram_access_width is 0: no SRAM word to commit";
inline constexpr std::string_view kZeroStride = "commit projection does not allow zero stride. \n";
// The byte layout of a 4-bit projection: the projection's display form.
inline constexpr std::string_view kNoNibbleLayout =
    "a 4-bit commit projection needs an innermost axis of even size: {}";
// The split point: the projection in bytes.
inline constexpr std::string_view kSparseInnermost =
    "the innermost axis of the commit projection {} is sparse: no contiguous run";
inline constexpr std::string_view kRunNotPositive = "the commit run of {} bytes is not positive";
inline constexpr std::string_view kNotAligned = "input shape({}) is not aligned with commit size({})";
inline constexpr std::string_view kInfeasible = "infeasible commit size({})";
inline constexpr std::string_view kStepTen = "commit_in_size: {}, commit_size: {}, conversion: {}";
inline constexpr std::string_view kStrideMultiple = "sequencer stride should be multiple of {}";
inline constexpr std::string_view kBaseOverflow = "the commit base of {} words does not fit 64 bits";

}  // namespace npu::tu::commit_message
