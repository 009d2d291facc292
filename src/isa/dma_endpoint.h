#pragma once
// One side of a DMA transfer as the DMA sequencer sees it, and the rules a source and
// destination pair must satisfy.

#include <cstdint>
#include <utility>

#include "base/describe.h"
#include "base/result.h"
#include "isa/sequencer_config.h"

namespace npu::isa {

struct DmaEndpoint {
  IterationConfig iteration_config;
  IndexerConfig<std::uint64_t> indexer_config;

  // Number of elements transferred: the product of the limits. Fails when it overflows 64 bits.
  base::Result<std::uint64_t> count() const;
  // First and last address touched (the last is inclusive). Fails when the range would reach
  // below address 0 or beyond 2^64 - 1.
  base::Result<std::pair<std::uint64_t, std::uint64_t>> address_range() const;

  bool operator==(const DmaEndpoint&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<DmaEndpoint>("DmaEndpoint",
                               field("iteration_config", &DmaEndpoint::iteration_config),
                               field("indexer_config", &DmaEndpoint::indexer_config));
  }
};

// Checks a transfer from `source` to `destination`; the flags tell which sides lie in SRAM
// (the others in DRAM). Returns the first rule that fails.
base::Status verify_dma_endpoints(const DmaEndpoint& source, const DmaEndpoint& destination,
                                  bool source_in_sram, bool destination_in_sram);

}  // namespace npu::isa
