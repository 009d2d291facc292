/*
 * Computes how many bytes a register-file write stores, derives the shape it leaves there, and
 * checks its placement against the configured register files. written_bytes is the base: the end
 * offset, the non-dense output shape and both capacity checks are built on it. check picks its
 * alignment and capacity rules by register file type, while check_capacity takes the row count and
 * mode from its caller. Arithmetic that can overflow on the record's values goes through checked
 * helpers, and a failure returns as an error report through NPU_TRY or NPU_BAIL.
 */
#include "tu/fetch_unit/register_file_write.h"

#include <algorithm>

#include "base/check.h"
#include "base/checked.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/shapes/buffer_rules.h"
#include "tu/fetch_unit/messages.h"

namespace npu::tu {

namespace {

// The elements `bytes` hold under code-generation sizes; an error when they
// hold no whole number of them.
base::Result<std::uint64_t> rf_write_elements_in(const ir_common::ElementType &type,
                                                 std::uint64_t bytes, std::string_view what) {
  // Whole-byte types divide and narrower ones multiply. With 16-bit elements, 6 bytes hold 3
  // elements and 7 bytes are an error; with 4-bit elements, 32 bytes hold 32 x 2 = 64. Only the
  // multiplication can overflow. The what argument names the measured quantity in the error text.
  const std::uint64_t bits = type.codegen_size_in_bits();
  if (bits % 8 == 0) {
    const std::uint64_t element_bytes = bits / 8;
    if (bytes % element_bytes != 0) {
      NPU_BAIL(message::kNotWholeElements, what, bytes, base::debug_string(type));
    }
    return bytes / element_bytes;
  }
  // Narrower than a byte: 4 bits.
  const std::optional<std::uint64_t> elements = base::try_mul(bytes, 8 / bits);
  if (!elements) NPU_BAIL(message::kElementCountOverflow, what, bytes, base::debug_string(type));
  return *elements;
}

// Builds the report from the struct's own text, so the capacity failures of check and
// check_capacity read alike.
base::ErrorReport rf_write_insufficient(std::uint64_t required) {
  return base::make_error(InsufficientRegisterFile{required}.to_string());
}

// rf_offset + written bytes; an error on overflow.
base::Result<std::uint64_t> rf_write_end(const WriteToRegisterFile &write) {
  // The result is an exclusive end: an offset of 64 with 256 written bytes gives 320. Callers
  // compare it with > so that a write filling the register file exactly still fits.
  const std::uint64_t written = NPU_TRY(write.written_bytes());
  const std::optional<std::uint64_t> end = base::try_add(write.rf_offset, written);
  if (!end) NPU_BAIL(message::kRequiredOverflow, write.rf_offset, written);
  return *end;
}

base::Status rf_write_mac_aligned(const WriteToRegisterFile &write, const config::Config &config) {
  const std::uint64_t mac_width = config.mac_width;
  if (base::rem(write.rf_offset, mac_width) != 0) {
    NPU_BAIL(message::kTrfOffsetAlignment, write.rf_offset, mac_width);
  }
  return {};
}

base::Status rf_write_valid_flits(const WriteToRegisterFile &write) {
  // written_bytes relies on this bound. With 5 valid flits in a period of 4, 8 arriving flits
  // would count as 5 x 2 = 10 stored ones.
  if (write.write_valid_flits_per_period > write.write_flits_per_period) {
    NPU_BAIL(message::kValidFlitsPerPeriod, write.write_valid_flits_per_period,
             write.write_flits_per_period);
  }
  return {};
}

// The alignment, capacity and valid-flit tests of the write's register file.
base::Status rf_write_check_target(const WriteToRegisterFile &write, const config::Config &config) {
  switch (write.register_file_type) {
    case RegisterFileType::TensorRegisterFile: {
      // Alignment is tested first, then capacity, then the valid flits, so a write that breaks
      // several rules reports the earliest of them.
      NPU_TRY(rf_write_mac_aligned(write, config));
      const std::uint64_t end = NPU_TRY(rf_write_end(write));
      if (end > config.register_file_size) return rf_write_insufficient(end);
      return rf_write_valid_flits(write);
    }
    case RegisterFileType::VectorRegisterFile: {
      // The 64-bit factor makes the product 64 bits wide whatever the width of the configuration
      // field; the capacity limit below is scaled by 4 in the same way.
      const std::uint64_t processing_width = std::uint64_t{4} * config.ve_max_access_width;
      if (base::rem(write.rf_offset, processing_width) != 0) {
        NPU_BAIL(message::kVrfOffsetAlignment, write.rf_offset, processing_width);
      }
      const std::uint64_t end = NPU_TRY(rf_write_end(write));
      if (end > std::uint64_t{4} * config.ve_register_file_size) return rf_write_insufficient(end);
      return {};
    }
    // No end offset is computed here, so a zero flit size or period is not reported from this
    // case.
    case RegisterFileType::MockTensorRegisterFile:
      NPU_TRY(rf_write_mac_aligned(write, config));
      return rf_write_valid_flits(write);
  }
  return {};
}

}  // namespace

std::string InsufficientRegisterFile::to_string() const {
  std::string out;
  display(out, *this);
  return out;
}

void display(std::string &out, const InsufficientRegisterFile &error) {
  out += message::kInsufficientRegisterFile;
  out += std::to_string(error.required);
}

base::Result<std::uint64_t> WriteToRegisterFile::written_bytes() const {
  // Both divisors are tested before the divisions below.
  if (flit_size == 0) NPU_BAIL(message::kZeroFlitSize);
  if (write_flits_per_period == 0) NPU_BAIL(message::kZeroWriteFlitsPerPeriod);
  // Bytes beyond the last whole flit are dropped. For example, rf_size 320 with flit_size 32 gives
  // 10 flits; periods of 4 with 3 valid give 2 whole periods and 2 flits left, so 3 x 2 + min(3,
  // 2) = 8 flits, or 256 bytes, are stored.
  const std::uint64_t flits = rf_size / flit_size;
  const std::uint64_t periods = flits / write_flits_per_period;
  const std::uint64_t rest = flits % write_flits_per_period;
  std::optional<std::uint64_t> stored = base::try_mul(write_valid_flits_per_period, periods);
  // An empty optional passes through the remaining steps untouched, so one test at the end covers
  // an overflow in any of the three.
  if (stored) stored = base::try_add(*stored, std::min(write_valid_flits_per_period, rest));
  if (stored) stored = base::try_mul(*stored, flit_size);
  if (!stored) NPU_BAIL(message::kWrittenBytesOverflow);
  return *stored;
}

base::Result<ir_common::BufferShape> WriteToRegisterFile::output_shape() const {
  // A slice volume beyond 64 bits is more than any rf_size covers.
  const base::Result<std::uint64_t> slice_volume = ir_common::try_in_slice_volume(source_shape);
  // A failed slice volume makes the write non-dense instead of failing the call, and the test of
  // slice_volume must come before it is dereferenced. The dense path never calls written_bytes, so
  // it needs no valid flit size.
  const bool dense = write_flits_per_period == write_valid_flits_per_period && data_offset == 0 &&
                     slice_volume && rf_size >= *slice_volume;
  if (dense) return ir_common::buffer_shape_from_multi_shape(source_shape);

  const std::uint64_t written = NPU_TRY(written_bytes());
  // The tail and its alignment are both counted in elements, so bytes are converted first: 256
  // written bytes of an 8-bit type become 256 elements.
  const std::uint64_t elements =
      NPU_TRY(rf_write_elements_in(element_type, written, "the written bytes"));
  ir_common::BufferShape converted =
      NPU_TRY(ir_common::buffer_shape_from_multi_shape(source_shape));
  const std::uint64_t alignment = NPU_TRY(
      rf_write_elements_in(element_type, config::global_config().aligned_fetch_network_width(),
                           "the aligned fetch_network_width"));
  // The written elements carry no axis tag, since a partial write no longer follows the source's
  // axes. Only the partitioning is taken over from the converted source.
  ir_common::TaggedShape tail;
  tail.inner = {ir_common::TagSize{ir_common::AxisTag::none(), elements}};
  return ir_common::new_buffer_shape(std::move(converted.partitioning_shape), {}, std::move(tail),
                                     alignment);
}

base::Status WriteToRegisterFile::check() const {
  // The conversion comes first, so a source shape that cannot be converted is reported before any
  // register-file rule.
  const ir_common::BufferShape input =
      NPU_TRY(ir_common::buffer_shape_from_multi_shape(source_shape));
  const config::Config &config = config::global_config();
  NPU_TRY(rf_write_check_target(*this, config));
  const std::uint64_t fetch_network_width = config.fetch_network_width;
  if (base::rem(rf_size, fetch_network_width) != 0) {
    NPU_BAIL(message::kRfSizeAlignment, rf_size, fetch_network_width);
  }
  // The tail alignment is in elements, so the flit is converted before comparing: a 32-byte flit
  // matches an alignment of 32 for 8-bit elements and 64 for 4-bit ones.
  const std::uint64_t flit_elements =
      NPU_TRY(rf_write_elements_in(element_type, flit_size, "flit_size"));
  if (input.tail_shape_alignment != flit_elements) {
    NPU_BAIL(message::kTailShapeAlignment, input.tail_shape_alignment, flit_elements);
  }
  return {};
}

base::Status WriteToRegisterFile::check_capacity(std::uint64_t mac_rows,
                                                 isa::HalfKind trf_mode) const {
  // With 256 written bytes, 8 rows and rf_offset 64, the requirement is 256 + 8 x 64 = 768 bytes.
  // That fits a 1024-byte register file in full mode but not the 512 bytes left in half mode.
  const std::uint64_t written = NPU_TRY(written_bytes());
  const std::optional<std::uint64_t> rows = base::try_mul(mac_rows, rf_offset);
  // The product has no value once it overflows, so the message names it in words.
  if (!rows) NPU_BAIL(message::kRequiredOverflow, written, "mac_rows x rf_offset");
  const std::optional<std::uint64_t> required = base::try_add(written, *rows);
  if (!required) NPU_BAIL(message::kRequiredOverflow, written, *rows);
  std::uint64_t limit = config::global_config().register_file_size;
  // Every mode other than Full gets half; limit is a local copy, so the configuration is
  // unchanged.
  if (trf_mode != isa::HalfKind::Full) limit >>= 1;
  if (*required > limit) return rf_write_insufficient(*required);
  return {};
}

void debug_fmt(base::DebugFormatter &f, const WriteToRegisterFile &value) {
  // The shape is recomputed at each printing, and for a non-dense write it depends on the global
  // configuration at that moment.
  const base::Result<ir_common::BufferShape> output_shape = value.output_shape();
  f.debug_struct("WriteToRegisterFile")
      .field("register_file_type", value.register_file_type)
      .field("input_shape", value.source_shape)
      .field("output_shape", base::or_placeholder(output_shape))
      .field("element_type", value.element_type)
      .field("data_offset", value.data_offset)
      .field("rf_offset", value.rf_offset)
      .field("rf_size", value.rf_size)
      .field("write_flits_per_period", value.write_flits_per_period)
      .field("write_valid_flits_per_period", value.write_valid_flits_per_period)
      .field("interleaving_flit_count", value.interleaving_flit_count)
      .finish();
}

// Unlike the debug form, the stored form keeps flit_size, calls the source source_shape and leaves
// out the computed output shape.
void write_json(base::JsonWriter &w, const WriteToRegisterFile &value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<WriteToRegisterFile, base::FromValueError> read_json(const base::JsonValue &value,
                                                                  base::Tag<WriteToRegisterFile>) {
  return base::json_read_detail::read_described<WriteToRegisterFile>(value);
}

}  // namespace npu::tu
