/*
 * Checks that a tensor register-file load divides cleanly over MAC rows and fetch-network flits,
 * and reads, writes and prints its record. The row count is derived from the axes on each call and
 * feeds the flit count, the alignment checks and the capacity check. Packet quantities are passed
 * on from the fetch network. check() and check_capacity() are independent: neither runs the other.
 */
#include "tu/trf/load_trf.h"

#include <utility>
#include <variant>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "tu/common/mac_rows.h"
#include "tu/trf/absent_or_null.h"
#include "tu/trf/messages.h"

namespace npu::tu {

namespace {

// Whether `value` is a multiple of a x b, the product taken exactly.
bool trf_load_multiple_of_product(std::uint64_t value, std::uint64_t a,
                                  std::uint64_t b) {
  // The product must not be 0, as it is the divisor below; check() rules out zero factors before
  // each call.
  const std::optional<std::uint64_t> product = base::try_mul(a, b);
  // A product beyond 64 bits exceeds every value but 0.
  if (!product)
    return value == 0;
  return value % *product == 0;
}

// False for any context other than Main, whatever that context holds.
bool trf_load_dual_channel_main(const ExecutionContext &context) {
  const auto *main = std::get_if<execution_context::Main>(&context.value);
  return main != nullptr && main->dual_channel;
}

} // namespace

std::uint64_t LoadTensorRegisterFile::mac_rows() const {
  return mac_rows_of(mac_rows_axes);
}

// With 1024 written bytes, 8 rows and 32-byte flits, each row gets 128 bytes, which is 4 flits.
// With 1000 bytes the rows still divide evenly at 125 bytes, but the flit test then fails.
base::Result<std::uint64_t> LoadTensorRegisterFile::flits_per_mac_row() const {
  const std::uint64_t rows = mac_rows();
  if (rows == 0)
    NPU_BAIL(message::kTrfLoadZeroMacRows);
  const std::uint64_t written =
      NPU_TRY(load_register_file.write_to_rf.written_bytes());
  if (written % rows != 0)
    NPU_BAIL(message::kTrfLoadRowsUneven, written, rows);
  const std::uint64_t per_row = written / rows;
  const std::uint64_t flit = config::global_config().fetch_network_width;
  // The zero test comes first so that the remainder is never taken by 0.
  if (flit == 0 || per_row % flit != 0)
    NPU_BAIL(message::kTrfLoadRowNotFlits, per_row, flit);
  return per_row / flit;
}

base::Status LoadTensorRegisterFile::check() const {
  const WriteToRegisterFile &write = load_register_file.write_to_rf;
  const std::uint64_t rows = mac_rows();
  const std::uint64_t aligned_width =
      config::global_config().aligned_fetch_network_width();
  // Must stay ahead of the alignment tests, which divide by products of these two values.
  if (rows == 0 || aligned_width == 0) {
    NPU_BAIL(message::kTrfLoadZeroRowAlignment, rows, aligned_width);
  }
  if (!trf_load_multiple_of_product(write.rf_size, rows, aligned_width)) {
    NPU_BAIL(message::kTrfLoadMisalignedRfSize);
  }
  // A count of 0 skips this block, and with it the test that the written bytes split into whole
  // flits per row.
  if (write.interleaving_flit_count != 0) {
    // Cannot overflow: the product is at most the written bytes.
    std::uint64_t flits = NPU_TRY(flits_per_mac_row()) * rows;
    // Two channels share the flits, so each carries half. With 4 flits per row and 8 rows, 32
    // flits become 16: an interleaving count of 2 needs multiples of 16 and passes, a count of 4
    // needs 32 and fails, though it would pass on one channel.
    if (trf_load_dual_channel_main(execution_context))
      flits >>= 1;
    if (!trf_load_multiple_of_product(flits, write.interleaving_flit_count,
                                      rows)) {
      NPU_BAIL(message::kTrfLoadMisalignedInterleaving);
    }
  }
  return load_register_file.check();
}

base::Status
LoadTensorRegisterFile::check_capacity(isa::HalfKind trf_mode) const {
  return load_register_file.write_to_rf.check_capacity(mac_rows(), trf_mode);
}

base::Result<std::uint64_t> LoadTensorRegisterFile::words_per_packet() const {
  return load_register_file.fetch_network.words_per_packet();
}

base::Result<std::uint64_t> LoadTensorRegisterFile::flits_per_packet() const {
  return load_register_file.fetch_network.flits_per_packet();
}

base::Result<std::uint64_t> LoadTensorRegisterFile::dim0_chunk_size() const {
  return load_register_file.fetch_network.dim0_chunk_size();
}

// Prints the row count as a product, so axes of 2 x 4 and of 8 look the same here; the JSON form
// keeps the axes.
void debug_fmt(base::DebugFormatter &f, const LoadTensorRegisterFile &value) {
  f.debug_struct("LoadTensorRegisterFile")
      .field("load_register_file", value.load_register_file)
      .field("output_shape", value.output_shape)
      .field("mac_rows", value.mac_rows())
      .field("execution_context", value.execution_context)
      .finish();
}

void write_json(base::JsonWriter &w, const LoadTensorRegisterFile &value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<LoadTensorRegisterFile, base::FromValueError>
read_json(const base::JsonValue &value, base::Tag<LoadTensorRegisterFile>) {
  // Rejected up front, since the optional fields below are looked up by key in the object.
  if (!value.is_object())
    return base::FromValueError::invalid_value("object");
  LoadTensorRegisterFile record;
  ir_common::JsonRecordFields fields(value);
  fields.read("load_register_file", record.load_register_file);
  read_unless_absent_or_null(fields, value, "mac_rows_axes",
                             record.mac_rows_axes);
  fields.read("output_shape", record.output_shape);
  read_unless_absent_or_null(fields, value, "execution_context",
                             record.execution_context);
  return fields.finish(std::move(record));
}

} // namespace npu::tu
