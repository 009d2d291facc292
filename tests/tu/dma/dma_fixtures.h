#pragma once
// The SRAM layout the DMA command tests are written for, and small builders of bundles and
// tensors.

#include <cstdint>
#include <vector>

#include "config/global_config.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/element_type.h"

namespace npu::tu::dma_fixtures {

// Slices of 1 MiB address space, two slices per PE and per data-memory network, four PEs per
// cluster, a DRAM bulk of 64 bytes. Tensor alignment: 1024 bytes per cluster.
inline config::Config dma_test_config(std::uint32_t clusters) {
  config::Config config;
  config.num_clusters = clusters;
  config.num_pe = 4 * clusters;
  config.num_slices = 4;
  config.num_slices_per_pe = 2;
  config.num_data_memory_networks = 2 * clusters;
  config.size_sram_slice_address_space = 1 << 20;
  config.size_dram_bulk = 64;
  return config;
}

inline constexpr std::int64_t kPeBytes = std::int64_t{1} << 29;

inline ir_common::AxisTag dma_tag(const char* label) { return ir_common::AxisTag::labelled(label); }

// A bundle whose outer axis H has the given size and strides, over a last axis W of size 1 with
// the same stride on both sides (8 bytes unless given).
inline ir_common::DmaBundle rows_bundle(std::int64_t source_base, std::int64_t destination_base,
                                        std::uint64_t rows, std::int64_t source_stride,
                                        std::int64_t destination_stride,
                                        std::int64_t last_stride = 8) {
  return ir_common::DmaBundle{
      {source_base, destination_base},
      {ir_common::DmaBundleAxis{dma_tag("H"), rows, {source_stride, destination_stride}},
       ir_common::DmaBundleAxis{dma_tag("W"), 1, {last_stride, last_stride}}}};
}

inline ir_common::TensorLike bytes_tensor(std::uint64_t bytes) {
  return ir_common::TensorLike::from_sizes({bytes}, ir_common::ElementType(ir_common::ElementKind::RawInt8));
}

}  // namespace npu::tu::dma_fixtures
