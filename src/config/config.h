#pragma once
// The hardware configuration of one NPU target: 51 numbers that every hardware check reads,
// normally through global_config(). Built from YAML only (a built-in target text or a
// configuration file laid over `corvane-s`); see load.h.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/describe.h"

namespace npu::base {
class DebugFormatter;
}

namespace npu::config {

struct Config {
  std::uint32_t num_pe = 0;
  std::uint32_t num_registers = 0;
  std::uint64_t size_dram = 0;
  std::uint32_t size_dram_bulk = 0;
  std::uint32_t size_actual_sram_slice = 0;
  std::uint32_t size_sram_slice_address_space = 0;
  std::uint32_t size_instruction_memory = 0;
  std::uint32_t num_operands = 0;
  std::uint32_t scalar_alignment = 0;
  std::uint32_t io_alignment = 0;
  std::uint32_t num_tasks = 0;
  std::uint32_t operand_queue_depth = 0;
  std::uint32_t hop_cycles = 0;
  std::uint32_t ctrl_delay = 0;
  std::uint32_t shift_register_width = 0;
  std::uint32_t gat_data_width = 0;
  std::uint32_t gat_hop_cycles = 0;
  std::uint32_t num_slices = 0;
  std::uint32_t mac_width = 0;
  std::uint32_t mac_height = 0;
  std::uint32_t num_table_ports = 0;
  std::uint32_t sram_access_width = 0;
  std::uint32_t register_file_size = 0;
  std::uint32_t accumulator_size = 0;
  std::uint32_t ve_register_file_size = 0;
  std::uint32_t ve_max_access_width = 0;
  std::uint32_t warmup_base = 0;
  std::uint32_t fetch_network_width = 0;
  std::uint32_t sfr_io_width = 0;
  std::uint32_t te_io_width = 0;
  std::uint32_t completion_tag_width = 0;
  std::uint32_t io_queue_depth = 0;
  std::uint32_t profiling_frequency_in_mhz = 0;
  std::uint32_t num_control_networks = 0;
  std::uint32_t num_data_memory_networks = 0;
  std::uint32_t tu_wait_completion_cycles = 0;
  std::uint32_t architecture_id = 0;
  std::uint32_t dram_io_lsu_issue_cycles = 0;
  std::uint32_t dram_io_wait_state_transition_cycles = 0;
  std::uint32_t max_dram_bandwidth_per_pe = 0;
  std::array<std::uint32_t, 3> version{};  // major, minor, patch of the configuration format
  std::uint32_t valid_length = 0;
  // Optional in YAML: absent keys take these values.
  std::uint32_t int_acc_width = 0;
  std::uint32_t fp_acc_width = 0;
  std::uint32_t sub_fetch_network_width = 0;
  std::uint32_t ve_register_file_cache_size = 0;
  std::uint32_t physical_pages = 0;
  std::uint32_t virtual_pages = 0;
  std::uint32_t max_dram_access_width = 32;
  std::uint32_t num_slices_per_pe = 64;
  std::uint32_t num_clusters = 1;

  // Number of leading fields a YAML text must carry; the rest default as above.
  static constexpr std::size_t kRequiredFields = 42;

  bool operator==(const Config&) const = default;

  // Derived quantities. Products are taken in 64 bits; a zero divisor stops with the checked
  // arithmetic's texts.
  std::uint32_t num_fused_pe() const;
  std::uint64_t tensor_alignment() const;
  std::uint32_t sub_commit_size() const { return sram_access_width; }
  std::uint64_t sram_page_size() const;
  std::uint64_t accumulator_capacity(std::uint64_t rows) const;
  static std::uint64_t eight_over(std::uint64_t n);
  // Stops unless num_slices x num_clusters x 256 is a multiple of tensor_alignment().
  std::uint64_t alignment() const;
  std::uint32_t aligned_fetch_network_width() const;
  std::uint32_t fetch_network_width_in_sram_accesses() const;
  // Applies the architecture rule: stops for deprecated and unknown architecture ids.
  bool is_corvane_s() const;
  std::uint64_t num_slices_per_dmn() const;
  std::uint32_t num_pe_per_cluster() const;
  static std::vector<std::uint64_t> commit_in_sizes(std::uint64_t channels);
  std::vector<std::uint64_t> commit_sizes(std::uint64_t channels) const;
  static std::vector<std::uint64_t> sub_fetch_sizes(bool any_size,
                                                    std::optional<bool> is_i4_to_i32_conversion);

  // The hardware rules; the first broken one stops the call.
  void validate() const;

  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<Config>(
        "Config", field("num_pe", &Config::num_pe), field("num_registers", &Config::num_registers),
        field("size_dram", &Config::size_dram), field("size_dram_bulk", &Config::size_dram_bulk),
        field("size_actual_sram_slice", &Config::size_actual_sram_slice),
        field("size_sram_slice_address_space", &Config::size_sram_slice_address_space),
        field("size_instruction_memory", &Config::size_instruction_memory),
        field("num_operands", &Config::num_operands),
        field("scalar_alignment", &Config::scalar_alignment),
        field("io_alignment", &Config::io_alignment), field("num_tasks", &Config::num_tasks),
        field("operand_queue_depth", &Config::operand_queue_depth),
        field("hop_cycles", &Config::hop_cycles), field("ctrl_delay", &Config::ctrl_delay),
        field("shift_register_width", &Config::shift_register_width),
        field("gat_data_width", &Config::gat_data_width),
        field("gat_hop_cycles", &Config::gat_hop_cycles), field("num_slices", &Config::num_slices),
        field("mac_width", &Config::mac_width), field("mac_height", &Config::mac_height),
        field("num_table_ports", &Config::num_table_ports),
        field("sram_access_width", &Config::sram_access_width),
        field("register_file_size", &Config::register_file_size),
        field("accumulator_size", &Config::accumulator_size),
        field("ve_register_file_size", &Config::ve_register_file_size),
        field("ve_max_access_width", &Config::ve_max_access_width),
        field("warmup_base", &Config::warmup_base),
        field("fetch_network_width", &Config::fetch_network_width),
        field("sfr_io_width", &Config::sfr_io_width), field("te_io_width", &Config::te_io_width),
        field("completion_tag_width", &Config::completion_tag_width),
        field("io_queue_depth", &Config::io_queue_depth),
        field("profiling_frequency_in_mhz", &Config::profiling_frequency_in_mhz),
        field("num_control_networks", &Config::num_control_networks),
        field("num_data_memory_networks", &Config::num_data_memory_networks),
        field("tu_wait_completion_cycles", &Config::tu_wait_completion_cycles),
        field("architecture_id", &Config::architecture_id),
        field("dram_io_lsu_issue_cycles", &Config::dram_io_lsu_issue_cycles),
        field("dram_io_wait_state_transition_cycles",
              &Config::dram_io_wait_state_transition_cycles),
        field("max_dram_bandwidth_per_pe", &Config::max_dram_bandwidth_per_pe),
        field("version", &Config::version), field("valid_length", &Config::valid_length),
        field("int_acc_width", &Config::int_acc_width),
        field("fp_acc_width", &Config::fp_acc_width),
        field("sub_fetch_network_width", &Config::sub_fetch_network_width),
        field("ve_register_file_cache_size", &Config::ve_register_file_cache_size),
        field("physical_pages", &Config::physical_pages),
        field("virtual_pages", &Config::virtual_pages),
        field("max_dram_access_width", &Config::max_dram_access_width),
        field("num_slices_per_pe", &Config::num_slices_per_pe),
        field("num_clusters", &Config::num_clusters));
  }
};

static_assert(decltype(Config::describe())::size == 51);

// The debug form (config_debug.cc), written by hand so that HexConfig can share it.
void debug_fmt(base::DebugFormatter& f, const Config& config);

}  // namespace npu::config
