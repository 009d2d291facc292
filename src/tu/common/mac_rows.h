#pragma once
// The number of the dot-product engine's MAC rows that a list of axes is
// spread over, for every block that holds such a list.

#include <cstdint>
#include <vector>

#include "ir_common/shapes/kinds.h"

namespace npu::tu {

// The product of the axes' sizes, 1 for an empty list; wraps in 64 bits as
// all shape volumes do, so callers that divide by it test it for 0.
std::uint64_t mac_rows_of(const std::vector<ir_common::TagSize> &mac_rows_axes);

} // namespace npu::tu
