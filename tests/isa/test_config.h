#pragma once
// A configuration with the SRAM layout the address tests are written for: slice address space
// 1 MiB, 4 slices per data-memory network, 2 clusters of 4 PEs.

#include "config/global_config.h"

namespace npu::isa::testing {

inline config::Config sram_test_config() {
  config::Config config;
  config.num_pe = 8;
  config.num_clusters = 2;
  config.num_slices = 4;
  config.num_data_memory_networks = 2;
  config.size_sram_slice_address_space = 1 << 20;
  config.size_dram_bulk = 64;
  return config;
}

}  // namespace npu::isa::testing
