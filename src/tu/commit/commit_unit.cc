/*
 * Turns a commit record into its stored, debug and display forms and back, and answers the small
 * questions the sequencer derivation asks of it. JSON enters through read_json, which hands over
 * to from_value, and leaves through write_json, which walks the field list of describe(). The
 * output element type is computed from the conversion on demand and is not stored.
 */
#include "tu/commit/commit_unit.h"

#include <fmt/format.h>

#include <iterator>
#include <utility>

#include "base/debug.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/commit/element_counts.h"

namespace npu::tu {

namespace {

// A multi-shape member of the debug form, printed in its display form.
struct CommitShapeText {
  // Held by reference to spare a copy, so the wrapper must not outlive the CommitUnit it points
  // into.
  const ir_common::MultiShape& shape;
};

void debug_fmt(base::DebugFormatter& f, const CommitShapeText& value) {
  f.write(ir_common::to_string(value.shape));
}

}  // namespace

// Indexes the name array by enumerator value, so the names must stay in the order of the
// enumerators.
std::string_view name(CommitConversion conversion) {
  return enum_names(conversion)[static_cast<std::size_t>(conversion)];
}

// Divides input bytes into output bytes: a commit_in_size of 64 with a conversion leaves 32 bytes
// to write.
std::uint64_t conversion_ratio(CommitConversion conversion) {
  return conversion == CommitConversion::NoCommitConversion ? 1 : 2;
}

isa::SliceBitmap all_slices_bitmap() {
  isa::SliceBitmap bitmap;
  bitmap.bitmap.fill(0xFFFFFFFFu);
  return bitmap;
}

base::Result<ir_common::BufferShape> CommitUnit::input_shape_as_buffer_shape() const {
  return ir_common::buffer_shape_from_multi_shape(input_shape);
}

base::Result<ir_common::BufferShape> CommitUnit::output_shape_as_buffer_shape() const {
  return ir_common::buffer_shape_from_multi_shape(output_shape);
}

// Does not look at the input type when a conversion is set; check() is what refuses a conversion
// from anything but Float32.
ir_common::ElementType CommitUnit::output_element_type() const {
  if (conversion == CommitConversion::NoCommitConversion) return input_element_type;
  return ir_common::ElementType(ir_common::ElementKind::Bfloat16);
}

base::Result<CommitUnit, base::FromValueError> CommitUnit::from_value(
    const base::JsonValue& value) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  // The member initializers of this record supply the defaults for the optional fields.
  CommitUnit record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("input_element_type", record.input_element_type);
  fields.read("conversion", record.conversion);
  fields.read_optional("valid_count", record.valid_count);
  fields.read("sliced_shape", record.sliced_shape);
  fields.read("commit_in_size", record.commit_in_size);
  fields.read("output_shape", record.output_shape);
  fields.read("output_tail_shape_alignment", record.output_tail_shape_alignment);
  fields.read("execution_context", record.execution_context);
  fields.read_optional("slice_bitmap", record.slice_bitmap);
  fields.read_optional("custom_bases", record.custom_bases);
  // The reads above are not tested one by one; a failed one surfaces here in place of the record.
  return fields.finish(std::move(record));
}

// Leaves out commit_in_size and slice_bitmap, so two units that compare unequal can print the
// same.
void debug_fmt(base::DebugFormatter& f, const CommitUnit& value) {
  f.debug_struct("CommitUnit")
      .field("input_shape", CommitShapeText{value.input_shape})
      .field("sliced_shape", CommitShapeText{value.sliced_shape})
      .field("output_shape", CommitShapeText{value.output_shape})
      .field("input_element_type", value.input_element_type)
      .field("output_element_type", value.output_element_type())
      .field("conversion", value.conversion)
      .field("valid_count", value.valid_count)
      .field("output_tail_shape_alignment", value.output_tail_shape_alignment)
      .field("execution_context", value.execution_context)
      .field("custom_bases", value.custom_bases)
      .finish();
}

void write_json(base::JsonWriter& w, const CommitUnit& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<CommitUnit, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<CommitUnit>) {
  return CommitUnit::from_value(value);
}

// Appends without clearing: sfr_config calls it with its error text already in the string.
void display(std::string& out, const CommitUnit& value) {
  auto it = std::back_inserter(out);
  fmt::format_to(it, "  input {}\n", value.input_shape);
  // Counted in the input type because commit_in_size is measured before conversion: 64 bytes of
  // Float32 are 16 elements.
  const base::Result<std::uint64_t> count =
      elements_in_bytes(value.input_element_type, value.commit_in_size);
  const std::string count_text =
      count.has_value() ? fmt::format("{}", *count) : base::error_placeholder(count.error());
  fmt::format_to(it, "commit_in_size: {}B (={}EA)\n", value.commit_in_size, count_text);
  if (value.valid_count != 0) fmt::format_to(it, "valid_count: {}\n", value.valid_count);
  fmt::format_to(it, " sliced {}\n", value.sliced_shape);
  fmt::format_to(it, "output {}\n", value.output_shape);
}

}  // namespace npu::tu
