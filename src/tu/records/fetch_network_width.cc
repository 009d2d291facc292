#include "tu/records/fetch_network_width.h"

#include "config/global_config.h"

namespace npu::tu {

std::uint64_t fetch_network_width_for(const ExecutionContext& context) {
  // A 32-bit width times at most 2 fits 64 bits.
  return std::uint64_t{config::global_config().fetch_network_width} * context.num_channels();
}

}  // namespace npu::tu
