#pragma once
// The texts of the fetch network's error reports.

#include <string_view>

namespace npu::tu::message {

// Packets and flits.
inline constexpr std::string_view kPacketNotWholeWords =
    "aligned_tail_shape_volume should be multiples of sram_access_width";
// The word count follows.
inline constexpr std::string_view kUnsupportedBroadcastKind =
    "unsupported broadcast kind, words_per_packet = ";
inline constexpr std::string_view kFetchNetworkOverflow = "fetch network: {} overflows 64 bits";
inline constexpr std::string_view kFlitNotWholeElements = "fetch network: fetch_network_width: {}";
inline constexpr std::string_view kNoFlitsPerStep =
    "fetch network: num_channels ({}) x fetch_network_width_in_sram_accesses ({}) is 0";

// Labelled axes and broadcast modes.
inline constexpr std::string_view kZeroDim1Size = "fetch network: the axis DIM1 has size 0";
inline constexpr std::string_view kNoCustomBroadcastMode =
    "fetch network: a CustomDim1Broadcast without axes has no broadcast mode";
inline constexpr std::string_view kZeroInnermostClassStride =
    "fetch network: the innermost CustomDim1Broadcast axis has class_stride 0";

// Slice source masks.
inline constexpr std::string_view kSliceIndexOutOfRange =
    "fetch network: slice index {} is outside 0..{}";
inline constexpr std::string_view kSliceWalkTooLong =
    "fetch network: a slice walk of {} positions exceeds {} slices";

// The broadcast check.
inline constexpr std::string_view kDim1LeftwardTooSmall =
    "This is not HW restriction. BufferShape cannot express non-2's power axis with size 1";
inline constexpr std::string_view kNoCustomBroadcastAxis =
    "CustomDim1Broadcast should have at least one axis";
inline constexpr std::string_view kCustomAxesNotConsecutive =
    "CustomDim1Broadcast should have consecutive axes";
inline constexpr std::string_view kCustomAxisSizesPowerOfTwo =
    "broadcast_axes.iter().all(|axis| axis.size.is_power_of_two())";
inline constexpr std::string_view kTargetSizesPowerOfTwo =
    "target_partitioning_shape.iter_axes().all(|axis|\naxis.size().is_power_of_two())";
inline constexpr std::string_view kTargetVolumeIsSlices =
    "target_partitioning_shape.iter_axes().map(|axis|\naxis.size()).product::<usize>() == "
    "global_config().num_slices()";
inline constexpr std::string_view kInSliceAxesOutsideInput =
    "in_slice_broadcast_axes should all come from input_partitioning_shape";
inline constexpr std::string_view kInSliceAxesOutOfOrder =
    "in_slice_broadcast_axes should be in the same order of input partitioning axis";
inline constexpr std::string_view kTargetTransposes =
    "target partitioning shape should be either broadcast or come from input partitioning shape "
    "(do not allow InterTranspose)";

// Construction. The kind's debug form follows.
inline constexpr std::string_view kInvalidBroadcastKind = "Invalid BroadcastKind: ";
// The label's debug form follows.
inline constexpr std::string_view kCannotFindPackedAxes = "Cannot find packed_axes: ";
inline constexpr std::string_view kOutputDim1TooSmall = "assertion failed: output_dim1_size > 1";
inline constexpr std::string_view kNotYetImplemented = "not yet implemented";

// Trace events of the construction, under one target.
inline constexpr std::string_view kTraceTarget = "tu_ops::corvane::fetch_network";
inline constexpr std::string_view kTraceInputShape = "FetchNetwork input_shape=";
inline constexpr std::string_view kTraceBroadcastKind = "FetchNetwork broadcast_kind=";
inline constexpr std::string_view kTracePackedInputShape = "input_shape with fn_alias: ";

}  // namespace npu::tu::message
