// The rules of the register-file stores: a vector register-file store must fit the register file
// and the flit layout; the short tensor register-file load must run in the sub context and read
// what the fetch sequencer's counters and the flits can carry.
#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <variant>

#include "base/check.h"
#include "base/checked.h"
#include "config/global_config.h"
#include "ir/ops/command/store_commands.h"
#include "tu/fetch_unit/register_file_write.h"

namespace npu::ir {

namespace {

// Bytes of the register file each written row takes.
constexpr std::uint64_t kVrfRowBytes = 32;
// The fetch sequencer of the short load counts flits and chunk packets in 8 bits.
constexpr std::uint64_t kStoTrfCounterLimit = 256;

}  // namespace

std::uint64_t CommandStoVrf::flit_size() const {
  return std::uint64_t{config::global_config().fetch_network_width} *
         execution_context.num_channels();
}

base::Status CommandStoVrf::verify() const {
  const config::Config& config = config::global_config();
  NPU_TRY(fetch_network.check_broadcast());

  const std::uint64_t address = vrf_address.inner.inner;
  const std::uint64_t aligned_width = config.aligned_fetch_network_width();
  const std::optional<std::uint64_t> rf_size = base::try_mul(write_row_count, kVrfRowBytes);
  const std::optional<std::uint64_t> address_bytes = base::try_mul(address, aligned_width);
  const std::optional<std::uint64_t> required =
      rf_size && address_bytes ? base::try_add(*address_bytes, *rf_size) : std::nullopt;
  if (!required) {
    NPU_BAIL(
        "the register file required by vrf_address ({}) x {} + write_row_count ({}) x {} "
        "overflows",
        address, aligned_width, write_row_count, kVrfRowBytes);
  }
  if (*required > 4 * std::uint64_t{config.ve_register_file_size}) {
    return base::make_error(tu::InsufficientRegisterFile{*required}.to_string());
  }

  const std::uint64_t width = config.fetch_network_width;
  if (width == 0 || *rf_size % width != 0) {
    NPU_BAIL("rf_size {} % fetch_network_width {} == 0", *rf_size, width);
  }

  const std::uint64_t input_alignment = fn_output_shape.tail_alignment;
  const base::Result<std::size_t> flit_length =
      vrf_element_type.try_codegen_length_from_bytes(flit_size());
  if (flit_length.is_error()) NPU_BAIL("flit size: {}", flit_length.error().message());
  if (input_alignment != *flit_length) {
    NPU_BAIL(
        "invalid tail shape alignment: input_tail_alignment ({}) != "
        "self.vrf_element_type.codegen_length_from_bytes(self.flit_size()) ({})",
        input_alignment, *flit_length);
  }
  return {};
}

base::Status CommandStoTrf::verify() const {
  const tu::LoadTensorRegisterFile& load = load_tensor_register_file;
  if (!std::holds_alternative<tu::execution_context::Sub>(load.execution_context.value)) {
    NPU_BAIL("StoTrf (short instruction) should run on sub context");
  }
  if (NPU_TRY(load.flits_per_packet()) >= kStoTrfCounterLimit) {
    NPU_BAIL("Invalid flits per packet size");
  }
  if (NPU_TRY(load.dim0_chunk_size()) >= kStoTrfCounterLimit) NPU_BAIL("Invalid dim0 chunk size");

  const config::Config& config = config::global_config();
  if (!config.is_corvane_s()) {
    if (!load.load_register_file.fetch_sequencer.sequencer.is_projection_contiguous()) {
      NPU_BAIL("StoTrf cannot set fetch sequencer");
    }
    const std::uint64_t words_per_flit = config.fetch_network_width_in_sram_accesses();
    const std::uint64_t words = NPU_TRY(load.words_per_packet());
    if (words_per_flit == 0 || words % words_per_flit != 0) {
      NPU_BAIL("StoTrf mac_row's volume in sram must be flit size");
    }
  }
  return load.check();
}

}  // namespace npu::ir
