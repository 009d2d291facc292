/*
 * Splits a device address into remote flag, cluster, PE, network, slice and offset, and joins
 * these parts again. The upper parts sit at fixed bit positions, while the low 29 bits are divided
 * by sizes read from the global configuration on each call. An address therefore has to be split
 * and joined under the same configuration to come back unchanged.
 */
#include "isa/slice_address.h"

#include <fmt/format.h>

#include "base/checked.h"
#include "config/global_config.h"

namespace npu::isa {

namespace {

// Bit 39 is the remote flag, bits 32 to 38 the cluster, bits 29 to 31 the PE, and the bits below
// are local to the PE.
constexpr std::uint64_t kRemoteBit = 39;
constexpr std::uint64_t kClusterShift = 32;
constexpr std::uint64_t kPeShift = 29;

struct Radix {
  std::int64_t slice_space;  // bytes of one slice's address space
  std::int64_t dmn_space;    // bytes of one data-memory network's address space
  std::int64_t slices_per_dmn;
};

Radix local_radix() {
  const auto& config = config::global_config();
  auto slice_space = static_cast<std::int64_t>(config.size_sram_slice_address_space);
  auto slices_per_dmn = base::narrow<std::int64_t>(config.num_slices_per_dmn());
  return {slice_space, base::mul(slice_space, slices_per_dmn), slices_per_dmn};
}

}  // namespace

SliceAddress SliceAddress::from_address(std::uint64_t address) {
  Radix radix = local_radix();
  // Both sizes are divisors below, so a zero in the configuration must stop here.
  if (radix.dmn_space == 0 || radix.slice_space == 0) {
    base::panic(std::string(base::panic_text::kDivideByZero));
  }
  // Drops the remote flag and everything above it, so bits 40 and up do not affect the result.
  std::uint64_t below_remote = address & ((std::uint64_t{1} << kRemoteBit) - 1);
  auto local = static_cast<std::int64_t>(address & ((std::uint64_t{1} << kPeShift) - 1));
  // For instance, with 1000-byte slices and 4 slices per network, local 9500 gives network 2, rest
  // 1500, slice 1 and offset 500.
  std::int64_t rest = local % radix.dmn_space;
  return SliceAddress{
      .remote = ((address >> kRemoteBit) & 1) != 0,
      .cluster = static_cast<std::int64_t>(below_remote >> kClusterShift),
      .pe = static_cast<std::int64_t>((below_remote >> kPeShift) & 0x7),
      .dmn = local / radix.dmn_space,
      .slice = rest / radix.slice_space,
      .inslice = rest % radix.slice_space,
  };
}

std::int64_t SliceAddress::to_address() const {
  const std::optional<std::int64_t> address = try_to_address();
  if (!address) base::panic(std::string(base::panic_text::kAddOverflow));
  return *address;
}

// Parts are added, not masked into place, so one that exceeds its field carries into the next.
// Only 64-bit overflow yields nullopt. In the example above, 4 * 2 + 1 = slice 9 and 9 * 1000 +
// 500 = 9500.
std::optional<std::int64_t> SliceAddress::try_to_address() const {
  using base::try_add;
  using base::try_mul;
  const Radix radix = local_radix();
  const auto slice_index = try_mul(radix.slices_per_dmn, dmn);
  if (!slice_index) return std::nullopt;
  const auto slice_start = try_add(*slice_index, slice);
  if (!slice_start) return std::nullopt;
  const auto local_base = try_mul(radix.slice_space, *slice_start);
  if (!local_base) return std::nullopt;
  const auto local = try_add(*local_base, inslice);
  const auto cluster_part = try_mul(cluster, std::int64_t{1} << kClusterShift);
  const auto pe_part = try_mul(pe, std::int64_t{1} << kPeShift);
  if (!local || !cluster_part || !pe_part) return std::nullopt;
  std::optional<std::int64_t> address = try_add(*cluster_part, *pe_part);
  if (address && remote) address = try_add(*address, std::int64_t{1} << kRemoteBit);
  if (!address) return std::nullopt;
  return try_add(*address, *local);
}

// Numbers PEs across clusters: with 8 per cluster, cluster 2 and PE 3 give 19. The remote flag
// plays no part.
std::int64_t SliceAddress::cluster_pe_id() const {
  auto pe_per_cluster = static_cast<std::int64_t>(config::global_config().num_pe_per_cluster());
  return base::add(base::mul(cluster, pe_per_cluster), pe);
}

std::string SliceAddress::to_string() const {
  return fmt::format("remote={} cluster={} pe={} dmn={} slice={} inslice={}", remote, cluster, pe,
                     dmn, slice, inslice);
}

}  // namespace npu::isa
