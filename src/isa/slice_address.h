#pragma once
// Global SRAM addresses: bit 39 remote, bits 32-38 cluster, bits 29-31 PE, and below that the
// PE-local address, mixed-radix over (dmn, slice, inslice) with the slice address space and
// the slices per data-memory network of the process-wide configuration.

#include <cstdint>
#include <optional>
#include <string>

#include "base/describe.h"

namespace npu::isa {

struct SliceAddress {
  bool remote = false;
  std::int64_t cluster = 0;
  std::int64_t pe = 0;
  std::int64_t dmn = 0;
  std::int64_t slice = 0;
  std::int64_t inslice = 0;

  // Decodes an address; bits 40 and above are ignored. A configuration whose slice address
  // space or slices per data-memory network is 0 stops the call.
  static SliceAddress from_address(std::uint64_t address);
  // The inverse of from_address for addresses below 2^40; overflow stops the call.
  std::int64_t to_address() const;
  // The same, nothing on overflow: for an address whose parts come from a record.
  std::optional<std::int64_t> try_to_address() const;
  // Global number of the PE the address belongs to.
  std::int64_t cluster_pe_id() const;
  // "remote={} cluster={} pe={} dmn={} slice={} inslice={}"
  std::string to_string() const;

  bool operator==(const SliceAddress&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<SliceAddress>(
        "SliceAddress", field("remote", &SliceAddress::remote),
        field("cluster", &SliceAddress::cluster), field("pe", &SliceAddress::pe),
        field("dmn", &SliceAddress::dmn), field("slice", &SliceAddress::slice),
        field("inslice", &SliceAddress::inslice));
  }
};

}  // namespace npu::isa
