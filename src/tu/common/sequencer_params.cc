/*
 * Splits the walk into parallel size and stride lists and builds the limits and the indexer from
 * them, returning any failure to the caller. The template is compiled here for two base widths,
 * and the DMA endpoint reuses the 64-bit one.
 */
#include "tu/common/sequencer_params.h"

#include <string>
#include <vector>

#include "base/checked.h"
#include "base/panic.h"

namespace npu::tu {

template <std::unsigned_integral Base>
base::Result<SequencerParams<Base>> to_sequencer_params(const ir_common::AxesBase& walk) {
  std::vector<std::uint64_t> sizes;
  std::vector<std::int64_t> strides;
  sizes.reserve(walk.axes.size());
  strides.reserve(walk.axes.size());
  for (const ir_common::TagSizeStride& axis : walk.axes) {
    sizes.push_back(axis.size);
    strides.push_back(axis.stride);
  }
  isa::IterationConfig limits = NPU_TRY(isa::IterationConfig::create(sizes));
  // A base of 4294967296 fails for the 32-bit form but fits the 64-bit one.
  auto narrowed_base = base::try_narrow<Base>(walk.base);
  if (!narrowed_base) return base::make_error(std::string(base::panic_text::kNarrowing));
  isa::IndexerConfig<Base> indexer = NPU_TRY(isa::IndexerConfig<Base>::create(*narrowed_base, strides));
  return SequencerParams<Base>{limits, indexer};
}

// The template body is visible only here, so a further base width needs its own instantiation or
// it will not link.
template base::Result<SequencerParams<std::uint32_t>> to_sequencer_params(
    const ir_common::AxesBase& walk);
template base::Result<SequencerParams<std::uint64_t>> to_sequencer_params(
    const ir_common::AxesBase& walk);

base::Result<isa::DmaEndpoint> to_dma_endpoint(const ir_common::AxesBase& side) {
  SequencerParams<std::uint64_t> params = NPU_TRY(to_sequencer_params<std::uint64_t>(side));
  return isa::DmaEndpoint{params.iteration_config, params.indexer_config};
}

}  // namespace npu::tu
