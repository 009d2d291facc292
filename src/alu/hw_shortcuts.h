#pragma once
// Shortcuts into the process-wide hardware configuration, and the 30-bit register field check.

#include <cstdint>

#include "base/result.h"

namespace npu::alu {

std::uint32_t sram_access_width();
// num_slices * num_clusters * 8, in 64 bits.
std::uint64_t num_cluster_slices_x8();
// fetch_network_width rounded down to a multiple of sram_access_width (stops when that is 0).
std::uint32_t aligned_fetch_network_width();
// The count as a 30-bit register field value, or "{count} does not fit for u30".
base::Result<std::uint32_t> checked_u30(std::uint64_t count);

}  // namespace npu::alu
