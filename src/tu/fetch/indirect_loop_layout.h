#pragma once
// Which index list of an indirect-loop fetch serves one slot (one slice of one
// cluster). The compile-time scratchpads of a command ask it for slot 0.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "tu/fetch/fetch_mode.h"

namespace npu::tu {

// The slot number has as many binary digits as num_slices x num_clusters has
// trailing zero bits; the digits the broadcast bitmap leaves free pick the list
// (row-major, the most significant digit outermost). Fails for a slot beyond
// the configured slots and when the lists hold no list at that place.
base::Result<std::vector<std::uint16_t>> indirect_loop_layout(const fetch_mode::IndirectLoop &mode,
                                                              std::uint8_t slot);

}  // namespace npu::tu
