/*
 * Holds one DMA descriptor as a plain record with zeroed defaults, memberwise equality and a
 * description that names its fields in declaration order.
 */
#pragma once
// The tensor DMA descriptor carried by gather and scatter DMA commands. The system stores,
// reads and writes its words without interpreting the metadata and indirect-access bits.

#include <array>
#include <cstdint>

#include "base/describe.h"
#include "isa/sequencer_config.h"

namespace npu::isa {

// With eight sequencer entries the fields fill 256 bytes without padding: 32 before the first
// limits, 96 for the limits and strides, 128 for the indirect indices. Reordering or resizing a
// field shifts the offsets of those after it.
struct TensorDmaDescriptor {
  std::uint64_t metadata = 0;
  std::uint16_t indirect_access = 0;
  std::uint16_t _reserved = 0;
  std::uint32_t indirect_descriptor_access_count = 0;
  std::uint64_t source_base = 0;
  std::uint64_t destination_base = 0;
  // Limits and strides use the same element widths and entry count as IterationConfig and
  // IndexerConfig.
  std::array<std::uint16_t, kSequencerEntries> source_limits{};
  std::array<std::int32_t, kSequencerEntries> source_strides{};
  std::array<std::uint16_t, kSequencerEntries> destination_limits{};
  std::array<std::int32_t, kSequencerEntries> destination_strides{};
  std::array<std::uint32_t, 32> indirect_indices{};

  // Compares the reserved word too, so descriptors differing only there are unequal.
  bool operator==(const TensorDmaDescriptor&) const = default;
  // A new field must be listed here by hand, whereas the defaulted equality picks it up by itself.
  static constexpr auto describe() {
    using namespace npu::base::fields;
    using D = TensorDmaDescriptor;
    return record<D>("TensorDmaDescriptor", field("metadata", &D::metadata),
                     field("indirect_access", &D::indirect_access),
                     field("_reserved", &D::_reserved),
                     field("indirect_descriptor_access_count", &D::indirect_descriptor_access_count),
                     field("source_base", &D::source_base),
                     field("destination_base", &D::destination_base),
                     field("source_limits", &D::source_limits),
                     field("source_strides", &D::source_strides),
                     field("destination_limits", &D::destination_limits),
                     field("destination_strides", &D::destination_strides),
                     field("indirect_indices", &D::indirect_indices));
  }
};

}  // namespace npu::isa
