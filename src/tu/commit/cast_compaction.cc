/*
 * Derives the type and shape around a cast that narrows 32-bit elements and packs the results, and
 * reads, writes and prints its record. The output type fixes the input type, the two fix the
 * ratio, and the ratio with the configured widths and `compaction_count` fixes the output shape.
 * These values are recomputed on each call and not stored, so the shape follows the global
 * configuration of the moment.
 */
#include "tu/commit/cast_compaction.h"

#include <fmt/format.h>

#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/multi_shape/pack.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/commit/element_counts.h"
#include "tu/commit/messages.h"
#include "tu/commit/result_debug.h"

namespace npu::tu {

using ir_common::AxisClass;
using ir_common::ElementKind;
using ir_common::ElementType;

// The input is a 32-bit type of the same family: floats widen to Float32, integers and bool to
// RawInt32. Anything else, Float32 itself included, is an error.
base::Result<ElementType> CastCompaction::input_element_type() const {
  switch (output_element_type.kind()) {
    case ElementKind::Bfloat16:
    case ElementKind::Float16:
    case ElementKind::Float8e4m3:
    case ElementKind::Float8e5m2: return ElementType(ElementKind::Float32);
    case ElementKind::Bool:
    case ElementKind::RawInt4:
    case ElementKind::RawInt8:
    case ElementKind::RawInt16:
    case ElementKind::Int8:
    case ElementKind::Int4: return ElementType(ElementKind::RawInt32);
    default:
      return base::make_error(std::string(commit_message::kUnsupportedOutputType) +
                              output_element_type.to_string());
  }
}

base::Result<std::uint64_t> CastCompaction::compaction_ratio() const {
  // Bfloat16 gives 32 / 16 = 2 and RawInt8 gives 32 / 8 = 4. An unsupported output type leaves
  // through this line, before its width is divided by.
  const ElementType input = NPU_TRY(input_element_type());
  // Every supported output type has a bit width.
  return input.size_in_bits() / output_element_type.size_in_bits();
}

base::Result<ir_common::MultiShape> CastCompaction::output_shape() const {
  const config::Config& config = config::global_config();
  const std::uint64_t width = config.ve_max_access_width;
  const auto unit = base::try_mul(width, compaction_count);
  // Refuses overflow as well as zero, since the unit is an alignment and pack size below. For
  // example, a width of 32 and a count of 2 make a unit of 64.
  if (!unit || *unit == 0) NPU_BAIL(commit_message::kEmptyCompactionUnit, width, compaction_count);
  const std::uint64_t ratio = NPU_TRY(compaction_ratio());
  const auto flit_run = base::try_mul(width, ratio);
  if (!flit_run || *flit_run == 0) NPU_BAIL(commit_message::kEmptyCompactionUnit, width, ratio);

  ir_common::MultiShape shape = input_shape;
  // The class is aligned to the unit before it is packed by that same unit; the alias made by the
  // pack exists only until `remove_alias` below.
  NPU_TRY(ir_common::align_class(shape, AxisClass::InSlice, ir_common::class_alignment::Whole{},
                                 *unit));
  NPU_TRY(ir_common::pack(shape, AxisClass::InSlice, 1, *unit, kFlitAlias, true));
  NPU_TRY(ir_common::align_class(shape, AxisClass::InSlice,
                                 ir_common::class_alignment::FromInner{0, 1}, *flit_run));
  NPU_TRY(ir_common::remove_alias(shape, AxisClass::InSlice, kFlitAlias));
  // With Bfloat16 the ratio is 2, so a count of 2 leaves the tail alignment as it was, while a
  // count of 1 or 4 sets it to the fetch network width counted in elements of the output type.
  if (compaction_count != ratio) {
    shape.tail_alignment = NPU_TRY(elements_in_bytes(output_element_type, config.fetch_network_width));
  }
  return shape;
}

base::Result<ir_common::BufferShape> CastCompaction::output_shape_as_buffer_shape() const {
  return ir_common::buffer_shape_from_multi_shape(NPU_TRY(output_shape()));
}

base::Result<CastCompaction, base::FromValueError> CastCompaction::from_value(
    const base::JsonValue& value) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  CastCompaction record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("output_element_type", record.output_element_type);
  fields.read("compaction_count", record.compaction_count);
  // Optional: a missing key and an explicit null both keep the record's default.
  const base::JsonValue* context_id = value.find("context_id");
  if (context_id != nullptr && !context_id->is_null()) fields.read("context_id", record.context_id);
  // The reads above are not checked one by one; `finish` yields either the record or the error.
  return fields.finish(std::move(record));
}

void debug_fmt(base::DebugFormatter& f, const CastCompaction& value) {
  const base::Result<ElementType> input_type = value.input_element_type();
  const base::Result<ir_common::MultiShape> output = value.output_shape();
  f.debug_struct("CastCompaction")
      .field("input_shape", value.input_shape)
      .field("input_element_type", ok_or_err(input_type))
      .field("output_shape", ok_or_err(output))
      .field("output_element_type", value.output_element_type)
      .field("compaction_count", value.compaction_count)
      .field("context_id", value.context_id)
      .finish();
}

void write_json(base::JsonWriter& w, const CastCompaction& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<CastCompaction, base::FromValueError> read_json(const base::JsonValue& value,
                                                             base::Tag<CastCompaction>) {
  return CastCompaction::from_value(value);
}

void display(std::string& out, const CastCompaction& value) {
  out += "input ";
  ir_common::display(out, value.input_shape);
  out += fmt::format("\ncompaction_count: {}, output_element_type: {}\noutput ",
                     value.compaction_count, value.output_element_type.to_string());
  const base::Result<ir_common::MultiShape> output = value.output_shape();
  // The input and the counts are already in `out`, so a failure is written in place of the shape.
  if (output.has_value()) {
    ir_common::display(out, *output);
  } else {
    base::append_error_placeholder(out, output.error());
  }
  out += '\n';
}

}  // namespace npu::tu
