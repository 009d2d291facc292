#pragma once
// Sequencer configurations of the DMA and commit units: eight loop entries, innermost first.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/describe.h"
#include "base/result.h"

namespace npu::isa {

// Loop entries of every sequencer.
inline constexpr std::size_t kSequencerEntries = 8;

// A shape needs more loop entries than a sequencer has.
struct InsufficientSequencerEntries {
  std::uint64_t required = 0;

  bool operator==(const InsufficientSequencerEntries&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<InsufficientSequencerEntries>(
        "InsufficientSequencerEntries", field("required", &InsufficientSequencerEntries::required));
  }
  std::string to_string() const;
};

// Continuous flits not broadcast to the next slice, which would hang the tensor unit.
struct HangByBlockingFlits {
  std::uint64_t blocking_flit_counts = 0;

  bool operator==(const HangByBlockingFlits&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<HangByBlockingFlits>(
        "HangByBlockingFlits",
        field("blocking_flit_counts", &HangByBlockingFlits::blocking_flit_counts));
  }
  std::string to_string() const;
};

// Loop limits, innermost first; unused entries are 1.
struct IterationConfig {
  std::array<std::uint16_t, kSequencerEntries> limits{};

  // From sizes listed outermost first.
  static base::Result<IterationConfig> create(std::span<const std::uint64_t> sizes);

  bool operator==(const IterationConfig&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<IterationConfig>("IterationConfig", field("limits", &IterationConfig::limits));
  }
};

namespace detail {
base::Result<std::array<std::int32_t, kSequencerEntries>> sequencer_strides(
    std::span<const std::int64_t> strides);
base::Status check_alignment(std::uint64_t base,
                             const std::array<std::int32_t, kSequencerEntries>& strides,
                             std::uint64_t alignment);
}  // namespace detail

// Strides, innermost first (unused entries 0), and the base address. The base is 64 bits wide
// for DMA endpoints and 32 bits for the commit unit's sequencer.
template <std::unsigned_integral Base>
struct IndexerConfig {
  std::array<std::int32_t, kSequencerEntries> strides{};
  Base base = 0;

  // From strides listed outermost first; the caller converts the base to the width.
  static base::Result<IndexerConfig> create(Base base, std::span<const std::int64_t> strides) {
    auto converted = detail::sequencer_strides(strides);
    if (converted.is_error()) return std::move(converted).error();
    return IndexerConfig{*converted, base};
  }

  // The base and every stride must be multiples of the alignment; an alignment of 0 stops.
  base::Status check_alignment(std::uint64_t alignment) const {
    return detail::check_alignment(base, strides, alignment);
  }

  bool operator==(const IndexerConfig&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<IndexerConfig>("IndexerConfig", field("strides", &IndexerConfig::strides),
                                 field("base", &IndexerConfig::base));
  }
};

}  // namespace npu::isa
