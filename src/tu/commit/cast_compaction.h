#pragma once
// Cast compaction: the stage that narrows the 32-bit results of the reduce path to the output
// element type and packs the narrowed values densely before the transpose engine and the commit
// unit. A configured stage read from compiler replies; it derives its input type and output shape.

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

// The alias of the packed axis of one compaction unit while the output shape is derived.
inline constexpr std::string_view kFlitAlias = "flit";

struct CastCompaction {
  ir_common::MultiShape input_shape;
  ir_common::ElementType output_element_type;
  // The in-slice data is grouped in units of ve_max_access_width x compaction_count elements.
  std::uint64_t compaction_count = 0;
  ContextId context_id;

  // Float32 for the floating outputs, RawInt32 for the integer ones; "unsupported output element
  // type <type>" for the others.
  base::Result<ir_common::ElementType> input_element_type() const;
  // Input bits / output bits; the unsupported-type error for an unsupported output.
  base::Result<std::uint64_t> compaction_ratio() const;
  // The input shape with its in-slice class aligned to whole compaction units, each unit's
  // packed run padded to whole flits of the ratio, and the tail alignment of one fetch-network
  // width of output elements unless the count equals the ratio.
  base::Result<ir_common::MultiShape> output_shape() const;
  base::Result<ir_common::BufferShape> output_shape_as_buffer_shape() const;

  // Stored form; context_id absent or null reads as Random.
  static base::Result<CastCompaction, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const CastCompaction&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<CastCompaction>(
        "CastCompaction", field("input_shape", &CastCompaction::input_shape),
        field("output_element_type", &CastCompaction::output_element_type),
        field("compaction_count", &CastCompaction::compaction_count),
        field("context_id", &CastCompaction::context_id));
  }
};

// CastCompaction { input_shape, input_element_type, output_shape, output_element_type,
// compaction_count, context_id }, the two computed fields as Ok(..) or Err(..).
void debug_fmt(base::DebugFormatter& f, const CastCompaction& value);
void write_json(base::JsonWriter& w, const CastCompaction& value);
base::Result<CastCompaction, base::FromValueError> read_json(const base::JsonValue& value,
                                                             base::Tag<CastCompaction>);
// "input <shape>", "compaction_count: <n>, output_element_type: <type>", "output <shape>", each
// line ended; an output shape that cannot be derived prints as the error placeholder.
void display(std::string& out, const CastCompaction& value);

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::CastCompaction);
