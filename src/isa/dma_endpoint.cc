/*
 * Works out how many elements a DMA endpoint moves and which addresses it spans, and uses both to
 * check a source and destination pair. The count depends on the limits alone, while the range
 * folds in the base and the strides entry by entry. Count and range errors are handed up to the
 * caller as results.
 */
#include "isa/dma_endpoint.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/check.h"
#include "base/checked.h"
#include "config/global_config.h"
#include "isa/slice_address.h"

namespace npu::isa {

namespace {

constexpr std::int32_t kMaxStride0 = 4096;
constexpr std::uint64_t kSramAlignment = 8;

// The last address is inclusive, so a range that ends on the final byte of a PE still passes.
base::Status same_pe(const DmaEndpoint& endpoint) {
  auto [first, last] = NPU_TRY(endpoint.address_range());
  SliceAddress start = SliceAddress::from_address(first);
  SliceAddress end = SliceAddress::from_address(last);
  NPU_ENSURE_EQ(start.cluster_pe_id(), end.cluster_pe_id());
  return {};
}

}  // namespace

base::Result<std::uint64_t> DmaEndpoint::count() const {
  std::uint64_t product = 1;
  // Zeros are looked for first, because five limits of 65535 followed by a 0 would otherwise
  // report an overflow instead of a count of 0.
  for (std::uint16_t limit : iteration_config.limits) {
    if (limit == 0) return std::uint64_t{0};
  }
  for (std::uint16_t limit : iteration_config.limits) {
    auto next = base::try_mul<std::uint64_t>(product, limit);
    if (!next) NPU_BAIL("DMA element count overflows: limits {}", iteration_config.limits);
    product = *next;
  }
  return product;
}

base::Result<std::pair<std::uint64_t, std::uint64_t>> DmaEndpoint::address_range() const {
  const auto& limits = iteration_config.limits;
  const auto& strides = indexer_config.strides;
  std::uint64_t start = indexer_config.base;
  std::uint64_t end = indexer_config.base;
  for (std::size_t i = 0; i < limits.size(); ++i) {
    // A limit of 0 would wrap in the subtraction below.
    if (limits[i] == 0) continue;
    // (limit - 1) * |stride| < 2^16 * 2^31: no overflow in 64 bits.
    auto stride = static_cast<std::int64_t>(strides[i]);
    std::uint64_t extent =
        (std::uint64_t{limits[i]} - 1) * static_cast<std::uint64_t>(stride < 0 ? -stride : stride);
    // Negative strides only lower the start and the others only raise the end. Base 1000 with
    // limits 4 and 3 and strides -16 and 100 gives 952 to 1200.
    if (stride < 0) {
      auto moved = base::try_sub(start, extent);
      if (!moved) {
        NPU_BAIL("DMA address range reaches below address 0: base {}, limits {}, strides {}",
                 indexer_config.base, limits, strides);
      }
      start = *moved;
    } else {
      auto moved = base::try_add(end, extent);
      if (!moved) {
        NPU_BAIL("DMA address range overflows 64 bits: base {}, limits {}, strides {}",
                 indexer_config.base, limits, strides);
      }
      end = *moved;
    }
  }
  return std::pair{start, end};
}

base::Status verify_dma_endpoints(const DmaEndpoint& source, const DmaEndpoint& destination,
                                  bool source_in_sram, bool destination_in_sram) {
  if (NPU_TRY(source.count()) != NPU_TRY(destination.count())) {
    NPU_BAIL("source.count() != destination.count()");
  }
  NPU_ENSURE_EQ_MSG("source stride0 != destination stride0", source.indexer_config.strides[0],
                    destination.indexer_config.strides[0]);
  // Both sides are equal by now, so the source's stride stands for the two.
  std::int32_t stride0 = source.indexer_config.strides[0];
  if (stride0 < 0) return base::make_error(std::string(base::panic_text::kNarrowing));
  if (stride0 < 1 || stride0 > kMaxStride0) NPU_BAIL("stride0({}) is out of range", stride0);
  NPU_ENSURE_EQ(source.iteration_config.limits[0], 1);
  NPU_ENSURE_EQ(destination.iteration_config.limits[0], 1);
  // Alignment is checked only for transfers into SRAM, and the DRAM bulk size applies only when
  // the source is in DRAM.
  if (destination_in_sram) {
    NPU_TRY(destination.indexer_config.check_alignment(kSramAlignment));
    if (!source_in_sram) {
      NPU_TRY(source.indexer_config.check_alignment(config::global_config().size_dram_bulk));
    }
  }
  if (source_in_sram) NPU_TRY(same_pe(source));
  if (destination_in_sram) NPU_TRY(same_pe(destination));
  return {};
}

}  // namespace npu::isa

