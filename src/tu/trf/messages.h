#pragma once
// The texts of the tensor register-file sequencer's and load's error reports.

#include <string_view>

namespace npu::tu::message {

// Sequencer. The stored element type's debug form.
inline constexpr std::string_view kTrfSeqUnreadableType =
    "the tensor register-file sequencer cannot deliver {} elements";
inline constexpr std::string_view kTrfSeqInvalidTail =
    "invalid output tail shape";
// The axis's stride, or the base.
inline constexpr std::string_view kTrfSeqDoubledOverflow =
    "{} doubled for widened DoubleInt4 data overflows 64 bits";

// Load.
inline constexpr std::string_view kTrfLoadMisalignedRfSize =
    "mis-aligned rf_size";
inline constexpr std::string_view kTrfLoadMisalignedInterleaving =
    "mis-aligned interleaving_flit_count";
// mac_rows, the aligned fetch-network width.
inline constexpr std::string_view kTrfLoadZeroRowAlignment =
    "the row alignment of a tensor register-file load is 0: mac_rows {} x "
    "aligned "
    "fetch_network_width {}";
inline constexpr std::string_view kTrfLoadZeroMacRows =
    "a tensor register-file load spread over 0 mac rows";
// Written bytes, mac_rows.
inline constexpr std::string_view kTrfLoadRowsUneven =
    "the written bytes {} do not split evenly over {} mac rows";
// Bytes per MAC row, fetch_network_width.
inline constexpr std::string_view kTrfLoadRowNotFlits =
    "{} bytes per mac row are no whole number of {}-byte fetch-network flits";

} // namespace npu::tu::message
