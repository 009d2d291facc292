#include "config/global_config.h"

#include <atomic>

namespace npu::config {
namespace {

std::atomic<const Config*> g_override{nullptr};

// Temporary: the built-in corvane-s values until loading from the environment lands.
Config default_config() {
  Config c;
  c.num_pe = 8;
  c.num_registers = 64;
  c.size_dram = 17112760320ull;
  c.size_dram_bulk = 8;
  c.size_actual_sram_slice = 524288;
  c.size_sram_slice_address_space = 4194304;
  c.size_instruction_memory = 1073741824;
  c.num_operands = 8;
  c.scalar_alignment = 4;
  c.io_alignment = 64;
  c.num_tasks = 64;
  c.operand_queue_depth = 12;
  c.hop_cycles = 2;
  c.ctrl_delay = 2;
  c.shift_register_width = 96;
  c.gat_data_width = 8;
  c.gat_hop_cycles = 3;
  c.num_slices = 64;
  c.mac_width = 64;
  c.mac_height = 8;
  c.num_table_ports = 16;
  c.sram_access_width = 8;
  c.register_file_size = 65536;
  c.accumulator_size = 4;
  c.ve_register_file_size = 2048;
  c.ve_max_access_width = 8;
  c.warmup_base = 20;
  c.fetch_network_width = 32;
  c.sfr_io_width = 8;
  c.te_io_width = 8;
  c.completion_tag_width = 5;
  c.io_queue_depth = 32;
  c.profiling_frequency_in_mhz = 1000;
  c.num_control_networks = 2;
  c.num_data_memory_networks = 2;
  c.tu_wait_completion_cycles = 0;
  c.architecture_id = 3;
  c.dram_io_lsu_issue_cycles = 22;
  c.dram_io_wait_state_transition_cycles = 3;
  c.max_dram_bandwidth_per_pe = 256;
  c.version = {1, 0, 3};
  c.valid_length = 216;
  c.int_acc_width = 32;
  c.fp_acc_width = 32;
  c.sub_fetch_network_width = 32;
  c.ve_register_file_cache_size = 1024;
  c.physical_pages = 16;
  c.virtual_pages = 128;
  c.max_dram_access_width = 256;
  c.num_slices_per_pe = 64;
  c.num_clusters = 1;
  return c;
}

}  // namespace

const Config& global_config() {
  if (const Config* overridden = g_override.load(std::memory_order_acquire)) return *overridden;
  static const Config config = [] {
    Config c = default_config();
    c.validate();
    return c;
  }();
  return config;
}

ScopedConfigOverride::ScopedConfigOverride(Config config)
    : config_(std::move(config)), previous_(g_override.load(std::memory_order_acquire)) {
  g_override.store(&config_, std::memory_order_release);
}

ScopedConfigOverride::~ScopedConfigOverride() {
  g_override.store(previous_, std::memory_order_release);
}

}  // namespace npu::config
