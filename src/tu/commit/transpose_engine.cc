#include "tu/commit/transpose_engine.h"

#include <fmt/format.h>

#include <iterator>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/commit/element_counts.h"
#include "tu/commit/messages.h"

namespace npu::tu {

namespace {

bool te_is_four_bit(const ir_common::ElementType& type) {
  return type.kind() == ir_common::ElementKind::RawInt4 ||
         type.kind() == ir_common::ElementKind::Int4;
}

}  // namespace

base::Result<ir_common::BufferShape> TransposeEngine::input_shape_as_buffer_shape() const {
  return ir_common::buffer_shape_from_multi_shape(input_shape);
}

base::Result<ir_common::BufferShape> TransposeEngine::output_shape_as_buffer_shape() const {
  return ir_common::buffer_shape_from_multi_shape(output_shape);
}

base::Result<std::uint64_t> TransposeEngine::flit() const {
  const std::uint64_t bits = NPU_TRY(element_bit_width(element_type));
  const std::uint64_t width = config::global_config().fetch_network_width;
  const std::uint64_t width_bits = width * 8;  // a 32-bit width: no overflow
  if (width_bits % bits != 0) NPU_BAIL(commit_message::kFlitNotWhole, width, bits);
  return width_bits / bits;
}

std::uint64_t TransposeEngine::te_io() const {
  const std::uint64_t width = config::global_config().te_io_width;
  return te_is_four_bit(element_type) ? width * 2 : width;
}

base::Result<TransposeEngine, base::FromValueError> TransposeEngine::from_value(
    const base::JsonValue& value) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  TransposeEngine record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("sliced_shape", record.sliced_shape);
  fields.read("output_shape", record.output_shape);
  fields.read("element_type", record.element_type);
  fields.read("fetch_in_cols", record.fetch_in_cols);
  fields.read("fetch_in_rows", record.fetch_in_rows);
  fields.read("fetch_out_rows", record.fetch_out_rows);
  fields.read("te_valid_length_multiple", record.te_valid_length_multiple);
  fields.read_optional("context", record.context);
  fields.read_optional("context_id", record.context_id);
  return fields.finish(std::move(record));
}

void debug_fmt(base::DebugFormatter& f, const TransposeEngine& value) {
  base::debug_detail::write_described(f, value);
}

void write_json(base::JsonWriter& w, const TransposeEngine& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<TransposeEngine, base::FromValueError> read_json(const base::JsonValue& value,
                                                              base::Tag<TransposeEngine>) {
  return TransposeEngine::from_value(value);
}

void display(std::string& out, const TransposeEngine& value) {
  const base::Result<std::uint64_t> flit = value.flit();
  const std::string flit_text =
      flit.has_value() ? fmt::format("{}", *flit) : base::error_placeholder(flit.error());
  auto it = std::back_inserter(out);
  fmt::format_to(it, "input  {} {}\n", value.input_shape, value.element_type.to_string());
  fmt::format_to(it, "te_input_length per flit({}) = {} x {} EA\n", flit_text,
                 value.te_valid_length_multiple, value.te_io());
  fmt::format_to(it, "sliced {}\n", value.sliced_shape);
  fmt::format_to(it,
                 "fetch_in_rows({}) x [fetch_out_rows({})](fetch_in_cols({})) => "
                 "fetch_out_rows({}) x [fetch_in_rows({})](flit({}))\n",
                 value.fetch_in_rows, value.fetch_out_rows, value.fetch_in_cols,
                 value.fetch_out_rows, value.fetch_in_rows, flit_text);
  fmt::format_to(it, "output {}\n", value.output_shape);
}

}  // namespace npu::tu
