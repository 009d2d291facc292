#pragma once
// A strided walk turned into the instruction set's sequencer parameters: the eight loop limits
// and the eight strides with the base, innermost entry first. DMA endpoints take the 64-bit base
// form, the commit unit's sequencer the 32-bit one.

#include <concepts>
#include <cstdint>

#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "isa/dma_endpoint.h"
#include "isa/sequencer_config.h"

namespace npu::tu {

template <std::unsigned_integral Base>
struct SequencerParams {
  isa::IterationConfig iteration_config;
  isa::IndexerConfig<Base> indexer_config;
};

// The sizes (outermost first) become the limits, the base is converted to the width, then the
// strides (outermost first) are taken; the first failure is returned: more than eight axes
// ("insufficient sequencer entries: required {}"), a size above 65535 ("{} is too large for
// Limit"), a base that is negative or does not fit the width, or a stride beyond 32 signed bits
// (both "out of range integral type conversion attempted").
template <std::unsigned_integral Base>
base::Result<SequencerParams<Base>> to_sequencer_params(const ir_common::AxesBase& walk);

extern template base::Result<SequencerParams<std::uint32_t>> to_sequencer_params(
    const ir_common::AxesBase& walk);
extern template base::Result<SequencerParams<std::uint64_t>> to_sequencer_params(
    const ir_common::AxesBase& walk);

// One side of a DMA transfer in the DMA engine's form (the 64-bit parameters).
base::Result<isa::DmaEndpoint> to_dma_endpoint(const ir_common::AxesBase& side);

}  // namespace npu::tu
