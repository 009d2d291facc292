/*
 * Reads a fetch sequencer from JSON field by field, writes it back from its describe() record, and
 * prints a shorter debug form by hand. read_json only forwards to from_value, so both entry points
 * accept the same input. The keys named in from_value must match those in describe(), or a written
 * record would not read back.
 */
#include "tu/fetch_unit/multi_shape_fetch_sequencer.h"

#include "base/forms_impl.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::tu {

NPU_DEFINE_FORMS(ZeroPointInfo)
NPU_DEFINE_FORMS(FetchModeWithElementType)

base::Result<MultiShapeFetchSequencer, base::FromValueError> MultiShapeFetchSequencer::from_value(
    const base::JsonValue &value) {
  // A value that is not an object is rejected here, before any field is looked up.
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  MultiShapeFetchSequencer record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("output_shape", record.output_shape);
  fields.read("projection", record.projection);
  fields.read("fetch_mode_with_element_type", record.fetch_mode_with_element_type);
  fields.read("padding", record.padding);
  fields.read_optional("custom_bases", record.custom_bases);
  fields.read_optional("is_main_context", record.is_main_context);
  // The reads above return nothing to test; finish yields either the filled record or the failures
  // gathered in fields.
  return fields.finish(std::move(record));
}

// output_element_type is lifted out of the nested fetch mode and printed as if it were a direct
// field.
void debug_fmt(base::DebugFormatter &f, const MultiShapeFetchSequencer &value) {
  f.debug_struct("MultiShapeFetchSequencer")
      .field("output_shape", value.output_shape)
      .field("output_element_type", value.fetch_mode_with_element_type.output_element_type)
      .field("projection", value.projection)
      .field("padding", value.padding)
      .field("custom_bases", value.custom_bases)
      .finish();
}

void write_json(base::JsonWriter &w, const MultiShapeFetchSequencer &value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<MultiShapeFetchSequencer, base::FromValueError> read_json(
    const base::JsonValue &value, base::Tag<MultiShapeFetchSequencer>) {
  return MultiShapeFetchSequencer::from_value(value);
}

}  // namespace npu::tu
