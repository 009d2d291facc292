#pragma once
// The transpose engine: the stage that transposes the stream before the commit unit. A configured
// stage read from compiler replies; it has no check of its own (its neighbours compare shapes
// with it), only its shapes, stored form and printed form.

#include <cstdint>
#include <string>

#include "base/describe.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"
#include "tu/common/context.h"

namespace npu::tu {

struct TransposeEngine {
  ir_common::MultiShape input_shape;
  ir_common::MultiShape sliced_shape;
  ir_common::MultiShape output_shape;
  // The type of the input and of the output stream.
  ir_common::ElementType element_type;
  std::uint64_t fetch_in_cols = 0;
  std::uint64_t fetch_in_rows = 0;
  std::uint64_t fetch_out_rows = 0;
  // The input length per flit in multiples of the I/O width.
  std::uint64_t te_valid_length_multiple = 0;
  ExecutionContext context = ExecutionContext::main(false);
  ContextId context_id = ContextId::random();

  base::Result<ir_common::BufferShape> input_shape_as_buffer_shape() const;
  base::Result<ir_common::BufferShape> output_shape_as_buffer_shape() const;

  // Elements of element_type in one fetch-network flit; an error for a type without a bit width
  // or a width that holds no whole number of them.
  base::Result<std::uint64_t> flit() const;
  // te_io_width in elements: doubled for the 4-bit types.
  std::uint64_t te_io() const;

  // Stored form; a missing context reads as Main without dual channel, a missing context_id as
  // Random.
  static base::Result<TransposeEngine, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const TransposeEngine&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TransposeEngine>(
        "TransposeEngine", field("input_shape", &TransposeEngine::input_shape),
        field("sliced_shape", &TransposeEngine::sliced_shape),
        field("output_shape", &TransposeEngine::output_shape),
        field("element_type", &TransposeEngine::element_type),
        field("fetch_in_cols", &TransposeEngine::fetch_in_cols),
        field("fetch_in_rows", &TransposeEngine::fetch_in_rows),
        field("fetch_out_rows", &TransposeEngine::fetch_out_rows),
        field("te_valid_length_multiple", &TransposeEngine::te_valid_length_multiple),
        field("context", &TransposeEngine::context),
        field("context_id", &TransposeEngine::context_id));
  }
};

void debug_fmt(base::DebugFormatter& f, const TransposeEngine& value);
void write_json(base::JsonWriter& w, const TransposeEngine& value);
base::Result<TransposeEngine, base::FromValueError> read_json(const base::JsonValue& value,
                                                              base::Tag<TransposeEngine>);
// Five lines: input and type, the input length per flit, the sliced shape, the transposition's
// rows and columns, the output; a flit that cannot be computed prints as the error placeholder.
void display(std::string& out, const TransposeEngine& value);

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::TransposeEngine);
