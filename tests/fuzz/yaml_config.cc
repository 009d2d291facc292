// Fuzz target of the YAML configuration loader: a text that loads must write a text that loads
// back to the same value, and one that also passes validation must give every derived quantity
// decode slice addresses and check DMA alignment without a stop.

#include "base/panic.h"
#include "config/config_yaml.h"
#include "config/global_config.h"
#include "isa/sequencer_config.h"
#include "isa/slice_address.h"
#include "tests/fuzz/entries.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "yaml_config";

void use_derived_quantities(const config::Config& c) {
  (void)c.num_fused_pe();
  (void)c.tensor_alignment();
  (void)c.sram_page_size();
  (void)c.accumulator_capacity(1);
  (void)c.aligned_fetch_network_width();
  (void)c.num_slices_per_dmn();
  (void)c.num_pe_per_cluster();
  (void)c.is_corvane_s();
  // DMA endpoints align to the DRAM bulk size.
  (void)isa::IndexerConfig<std::uint64_t>{}.check_alignment(c.size_dram_bulk);
  // Slice-address decoding divides by the slice address space of the configuration in force.
  const config::ScopedConfigOverride in_force(c);
  (void)isa::SliceAddress::from_address(0x12345678);
}

}  // namespace

void yaml_config(const std::uint8_t* data, std::size_t size) {
  auto read = config::config_from_yaml(text_of(data, size));
  if (!read) return;
  const std::string written = config::config_to_yaml(*read);
  auto again = config::config_from_yaml(written);
  check(again && *again == *read, kTarget, "a written configuration does not read back:\n" + written);
  try {
    read->validate();  // the hardware rules stop the call: that is their way of refusing
  } catch (const base::Panic&) {
    return;
  }
  use_derived_quantities(*read);
}

}  // namespace npu::fuzz
