#include "config/config.h"

#include <fmt/format.h>

#include <bit>

#include "base/assert.h"
#include "base/checked.h"
#include "base/panic.h"
#include "config/architecture.h"

namespace npu::config {

using base::div;
using base::mul;
using base::rem;

std::uint32_t Config::num_fused_pe() const { return div(num_slices, num_slices_per_pe); }

std::uint64_t Config::tensor_alignment() const {
  return mul<std::uint64_t>(size_dram_bulk, num_slices);
}

std::uint64_t Config::sram_page_size() const {
  std::uint64_t total = mul(mul<std::uint64_t>(size_actual_sram_slice, num_slices),
                            std::uint64_t{num_clusters});
  return div(total, std::uint64_t{physical_pages});
}

std::uint64_t Config::accumulator_capacity(std::uint64_t rows) const {
  if (rows == 0) base::panic(std::string(base::panic_text::kDivideByZero));
  if (rows > mac_height) return 0;
  return mul(std::uint64_t{accumulator_size}, div(std::uint64_t{mac_height}, rows));
}

std::uint64_t Config::eight_over(std::uint64_t n) { return div(std::uint64_t{8}, n); }

std::uint64_t Config::alignment() const {
  std::uint64_t alignment = mul(mul<std::uint64_t>(num_slices, num_clusters), std::uint64_t{256});
  if (rem(alignment, tensor_alignment()) != 0)
    base::panic("assertion failed: alignment % self.tensor_alignment() == 0");
  return alignment;
}

std::uint32_t Config::aligned_fetch_network_width() const {
  return sram_access_width * fetch_network_width_in_sram_accesses();
}

std::uint32_t Config::fetch_network_width_in_sram_accesses() const {
  return div(fetch_network_width, sram_access_width);
}

bool Config::is_corvane_s() const {
  return architecture_of(architecture_id) == Architecture::CorvaneS;
}

std::uint64_t Config::num_slices_per_dmn() const {
  return div(mul<std::uint64_t>(num_slices, num_clusters),
             std::uint64_t{num_data_memory_networks});
}

std::uint32_t Config::num_pe_per_cluster() const { return div(num_pe, num_clusters); }

std::vector<std::uint64_t> Config::commit_in_sizes(std::uint64_t channels) {
  if (channels == 1) return {8, 16, 24, 32};
  if (channels == 2) return {40, 48, 56, 64};
  base::panic("invalid num_channels");
}

std::vector<std::uint64_t> Config::commit_sizes(std::uint64_t channels) const {
  Architecture architecture = architecture_of(architecture_id);
  if (channels == 1) return {8, 16, 24, 32};
  if (channels == 2) {
    if (architecture == Architecture::Corvane) return {8, 16, 24, 32, 40, 48, 56};
    return {8, 16, 24, 32, 40, 48, 56, 64};
  }
  base::panic("invalid architecture kind and num_channels");
}

std::vector<std::uint64_t> Config::sub_fetch_sizes(bool any_size,
                                                   std::optional<bool> is_i4_to_i32_conversion) {
  if (any_size) return {1, 2, 4, 8, 16, 32};
  if (!is_i4_to_i32_conversion)
    base::panic(
        "sub_fetch_unit fetch_size can be computed accurately\n                only when "
        "is_i4_to_i32_conversion info is given");
  if (*is_i4_to_i32_conversion) return {4};
  return {8};
}

void Config::validate() const {
  NPU_ASSERT_TEXT(num_pe >= 1, "self.num_pe >= 1");

  NPU_ASSERT_TEXT(std::has_single_bit(num_slices), "self.num_slices.is_power_of_two()");
  NPU_ASSERT_TEXT(std::has_single_bit(num_operands), "self.num_operands.is_power_of_two()");
  NPU_ASSERT_EQ(mac_width % 4, 0u);
  NPU_ASSERT_TEXT(mac_width >= 1 && mac_width <= shift_register_width,
                  "self.mac_width >= 1 && self.mac_width <= self.shift_register_width");
  NPU_ASSERT_TEXT(sram_access_width >= 1 && sram_access_width <= mac_width,
                  "self.sram_access_width >= 1 && self.sram_access_width <= self.mac_width");
  NPU_ASSERT_EQ(mac_width % sram_access_width, 0u);
  NPU_ASSERT_TEXT(std::has_single_bit(mac_height), "self.mac_height.is_power_of_two()");
  NPU_ASSERT_EQ(fetch_network_width % sram_access_width, 0u);
  NPU_ASSERT_EQ(rem(mac_width / sram_access_width, fetch_network_width / sram_access_width), 0u);
  NPU_ASSERT_EQ(rem(num_slices, num_data_memory_networks), 0u);
  architecture_of(architecture_id);
  std::uint64_t address_space =
      std::uint64_t{div(size_actual_sram_slice, physical_pages)} * virtual_pages;
  NPU_ASSERT_EQ(std::uint64_t{size_sram_slice_address_space}, address_space);
  NPU_ASSERT_EQ(rem(num_slices, num_slices_per_pe), 0u);
  NPU_ASSERT_TEXT(size_dram_bulk <= max_dram_access_width,
                  "self.size_dram_bulk() <= self.max_dram_access_width()");
  if (num_clusters > 1) NPU_ASSERT_TEXT(num_fused_pe() % 4 == 0, "self.num_fused_pe() % 4 == 0");
  // Divisors of derived quantities and of slice-address decoding that the rules above leave
  // unchecked: refused here, by name, rather than as a division by zero at their first use.
  NPU_ASSERT_TEXT(size_dram_bulk >= 1, "self.size_dram_bulk >= 1");
  NPU_ASSERT_TEXT(virtual_pages >= 1, "self.virtual_pages >= 1");
  NPU_ASSERT_TEXT(num_clusters >= 1, "self.num_clusters >= 1");
}

}  // namespace npu::config
