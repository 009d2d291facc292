/*
 * Keeps the report texts in one place as format strings whose {} placeholders are filled by
 * position, so a change to a text must keep their number and order in step with the arguments at
 * the reporting site. Several texts spell out the condition that was required, and the report then
 * shows the actual numbers for which it did not hold.
 */
#pragma once
// The texts of the fetch unit's and the register-file loads' error reports.

#include <string_view>

namespace npu::tu::message {

// Fetch sequencer kinds.
inline constexpr std::string_view kMultiFetchSize =
    "fetch_size is not provided by a MultiShapeFetchSequencer";

// Register-file writes.
inline constexpr std::string_view kZeroFlitSize = "flit_size of a register-file write is 0";
inline constexpr std::string_view kZeroWriteFlitsPerPeriod =
    "write_flits_per_period of a register-file write is 0";
inline constexpr std::string_view kWrittenBytesOverflow =
    "the written bytes of a register-file write overflow 64 bits";
// What is measured, its bytes, the element type's debug form.
inline constexpr std::string_view kNotWholeElements = "{} of {}B is no whole number of {} elements";
// Takes the same three values in the same order as the text above.
inline constexpr std::string_view kElementCountOverflow =
    "{} of {}B hold more {} elements than 64 bits count";
// The two summands.
inline constexpr std::string_view kRequiredOverflow =
    "the register file required, {} + {}, overflows 64 bits";
// Has no placeholder and ends in a blank, so the amounts have to be appended.
inline constexpr std::string_view kInsufficientRegisterFile =
    "insufficient register file: required ";
// Reads as the rule that failed: offset 10 with width 4 leaves 2, not 0.
inline constexpr std::string_view kTrfOffsetAlignment = "rf_offset {} % mac_width {} == 0";
inline constexpr std::string_view kVrfOffsetAlignment =
    "rf_offset {} % ve_processing_width {} == 0";
inline constexpr std::string_view kValidFlitsPerPeriod =
    "write_valid_flits_per_period {} <= write_flits_per_period {}";
inline constexpr std::string_view kRfSizeAlignment = "rf_size {} % fetch_network_width {} == 0";
inline constexpr std::string_view kTailShapeAlignment =
    "invalid tail shape alignment: input_shape.tail_shape_alignment() ({}) != "
    "self.element_type.codegen_length_from_bytes(self.flit_size) ({})";

// Register-file loads.
inline constexpr std::string_view kBroadcastKindNotSupported =
    "broadcast_kind {} is not supported for corvane";
// Also reported for an InterTranspose load into the vector register file, so the number shown may
// be small.
inline constexpr std::string_view kDim0ChunkSizeTooLarge =
    "dim0_chunk_size({}) should be less than u8::MAX";
inline constexpr std::string_view kDim0ChunkAxesIgnored =
    "dim0_chunk_axes will be ignored for load_register_file";
// All three values are bytes; the same text serves when the sum itself overflows.
inline constexpr std::string_view kSliceSizeExceeded =
    "data_offset {} + rf_size {} <= slice_size {}";

}  // namespace npu::tu::message
