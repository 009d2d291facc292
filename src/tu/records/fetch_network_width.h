#pragma once
// The fetch-network width an execution context moves per transfer: a dual-channel main context
// uses both channels.

#include <cstdint>

#include "tu/common/context.h"

namespace npu::tu {

// The configuration's fetch_network_width, doubled for a dual-channel main context.
std::uint64_t fetch_network_width_for(const ExecutionContext& context);

}  // namespace npu::tu
