/*
 * Compares, reads, prints and writes fetch sequencer records. JSON comes in through read_json,
 * which hands over to from_value, and goes out through the field list of describe(), so the key
 * strings in from_value have to match that list for a written record to read back. The debug form
 * is separate: it derives the output shape and element type on each call and leaves out buffer,
 * interleave and is_main_context.
 */
#include "tu/fetch/fetch_sequencer.h"

#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::tu {

NPU_DEFINE_FORMS(FetchSizeMode)

namespace {

// Two absent buffers are equal, an absent and a present one are not. The presence test comes first
// because the byte comparison dereferences both.
bool same_optional_buffer(const std::optional<ir_common::Buffer> &a,
                          const std::optional<ir_common::Buffer> &b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || same_buffer_bytes(*a, *b);
}

}  // namespace

// Unlike a defaulted comparison, this one covers a new field only once it is listed here.
bool FetchSequencer::operator==(const FetchSequencer &other) const {
  return sequencer == other.sequencer && same_optional_buffer(buffer, other.buffer) &&
         fetch_mode == other.fetch_mode && padding == other.padding &&
         conversion == other.conversion && interleave == other.interleave &&
         custom_bases == other.custom_bases && fetch_size_mode == other.fetch_size_mode &&
         is_main_context == other.is_main_context;
}

base::Result<FetchSequencer, base::FromValueError> FetchSequencer::from_value(
    const base::JsonValue &value) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  FetchSequencer record;
  ir_common::JsonRecordFields fields(value);
  fields.read("sequencer", record.sequencer);
  fields.read("buffer", record.buffer);
  fields.read("fetch_mode", record.fetch_mode);
  fields.read_optional("padding", record.padding);
  fields.read_optional("conversion", record.conversion);
  fields.read_optional("interleave", record.interleave);
  fields.read_optional("custom_bases", record.custom_bases);
  fields.read_optional("fetch_size_mode", record.fetch_size_mode);
  fields.read_optional("is_main_context", record.is_main_context);
  // The reads above return nothing that is checked, so a failed one surfaces only here, after the
  // last field.
  return fields.finish(std::move(record));
}

void debug_fmt(base::DebugFormatter &f, const FetchSequencer &value) {
  // Kept as a Result without NPU_TRY, since this function has no way to return an error.
  const base::Result<ir_common::BufferShape> output_shape = value.output_shape();
  f.debug_struct("FetchSequencer")
      .field("fetch_mode", value.fetch_mode)
      .field("output_shape", base::or_placeholder(output_shape))
      .field("output_element_type", value.output_element_type())
      .field("sequencer", value.sequencer)
      .field("padding", value.padding)
      .field("conversion", value.conversion)
      .field("custom_bases", value.custom_bases)
      .field("fetch_size_mode", value.fetch_size_mode)
      .finish();
}

void write_json(base::JsonWriter &w, const FetchSequencer &value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<FetchSequencer, base::FromValueError> read_json(const base::JsonValue &value,
                                                             base::Tag<FetchSequencer>) {
  return FetchSequencer::from_value(value);
}

}  // namespace npu::tu
