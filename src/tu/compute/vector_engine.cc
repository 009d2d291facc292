#include "tu/compute/vector_engine.h"

#include <fmt/format.h>

#include <utility>

#include "base/check.h"
#include "base/debug.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/compute/messages.h"

namespace npu::tu {

NPU_DEFINE_FORMS(VeRegisterFile)
NPU_DEFINE_FORMS(VeClip)
NPU_DEFINE_FORMS(VeFilterElementTypes)
NPU_DEFINE_FORMS(VeQuantization)
NPU_DEFINE_FORMS(VeAluSelection)

bool is_contraction(VeOperation operation) {
  switch (operation) {
    case VeOperation::ContractionByAdd:
    case VeOperation::ContractionBySub:
    case VeOperation::ContractionByMul:
    case VeOperation::ContractionByDiv:
      return true;
    default:
      return false;
  }
}

base::Result<ir_common::BufferShape> VectorEngine::output_shape() const {
  ir_common::BufferShape out = input_shape;
  if (!is_contraction(operation)) return out;
  if (out.in_slice_shape.inner.empty()) {
    NPU_BAIL(fmt::runtime(compute_message::kContractionWithoutSliceAxis), base::dbg(operation),
             base::dbg(input_shape));
  }
  out.in_slice_shape.inner.pop_back();
  return out;
}

void debug_fmt(base::DebugFormatter& f, const VectorEngine& value) {
  const base::Result<ir_common::BufferShape> output_shape = value.output_shape();
  f.debug_struct("VectorEngine")
      .field("input_shape", value.input_shape)
      .field("output_shape", base::or_placeholder(output_shape))
      .field("element_type", value.element_type)
      .field("register_file", value.register_file)
      .field("operation", value.operation)
      .field("clip", value.clip)
      .field("quantization_parameters", value.quantization_parameters)
      .field("corvane_alu", value.corvane_alu)
      .field("group_size", value.group_size)
      .field("context", value.context)
      .field("context_id", value.context_id)
      .finish();
}

void write_json(base::JsonWriter& w, const VectorEngine& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<VectorEngine, base::FromValueError> read_json(const base::JsonValue& value,
                                                           base::Tag<VectorEngine>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  VectorEngine record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("element_type", record.element_type);
  fields.read("register_file", record.register_file);
  fields.read("operation", record.operation);
  fields.read("clip", record.clip);
  fields.read("quantization_parameters", record.quantization_parameters);
  fields.read("corvane_alu", record.corvane_alu);
  fields.read_optional("group_size", record.group_size);
  fields.read_optional("context", record.context);
  fields.read_optional("context_id", record.context_id);
  return fields.finish(std::move(record));
}

}  // namespace npu::tu
