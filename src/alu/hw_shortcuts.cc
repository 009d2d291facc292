/*
 * Reads single values, or values derived from them, out of the global configuration on each call,
 * and range-checks counts before they are narrowed to 32 bits.
 */
#include "alu/hw_shortcuts.h"

#include <fmt/format.h>

#include "config/global_config.h"

namespace npu::alu {

std::uint32_t sram_access_width() { return config::global_config().sram_access_width; }

std::uint64_t num_cluster_slices_x8() {
  const auto& config = config::global_config();
  return std::uint64_t{config.num_slices} * config.num_clusters * 8;
}

std::uint32_t aligned_fetch_network_width() {
  return config::global_config().aligned_fetch_network_width();
}

base::Result<std::uint32_t> checked_u30(std::uint64_t count) {
  // 1073741823 is the largest count accepted; 1073741824 is refused.
  if (count >= (std::uint64_t{1} << 30))
    return base::make_error(fmt::format("{} does not fit for u30", count));
  return static_cast<std::uint32_t>(count);
}

}  // namespace npu::alu
