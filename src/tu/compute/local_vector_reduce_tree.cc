#include "tu/compute/local_vector_reduce_tree.h"

#include <fmt/format.h>

#include <utility>

#include "base/check.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/compute/messages.h"

namespace npu::tu {

base::Result<ir_common::BufferShape> LocalVectorReduceTree::output_shape() const {
  namespace msg = compute_message;
  ir_common::BufferShape out = input_shape;
  if (fxp_shift_rounding_mode) return out;
  out.in_slice_shape.inner.clear();
  if (acc_groups) out.in_slice_shape.inner.push_back({ir_common::AxisTag::none(), *acc_groups});
  const std::uint64_t width = config::global_config().ve_max_access_width;
  const std::uint64_t half = width / 2;
  if (group_size && *group_size == 0) NPU_BAIL(fmt::runtime(msg::kZeroGroupSize));
  if (!group_size && half == 0) NPU_BAIL(fmt::runtime(msg::kZeroHalfAccessWidth), width);
  const std::uint64_t group = group_size.value_or(half);
  out.tail_shape.inner = {{ir_common::AxisTag::none(), half / group}};
  return out;
}

void debug_fmt(base::DebugFormatter& f, const LocalVectorReduceTree& value) {
  base::debug_detail::write_described(f, value);
}

void write_json(base::JsonWriter& w, const LocalVectorReduceTree& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<LocalVectorReduceTree, base::FromValueError> read_json(
    const base::JsonValue& value, base::Tag<LocalVectorReduceTree>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  LocalVectorReduceTree record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("original_shape", record.original_shape);
  fields.read("element_type", record.element_type);
  fields.read("contraction_mode", record.contraction_mode);
  fields.read_optional("group_size", record.group_size);
  fields.read_optional("acc_groups", record.acc_groups);
  fields.read_optional("fxp_shift_rounding_mode", record.fxp_shift_rounding_mode);
  fields.read_optional("context", record.context);
  fields.read_optional("context_id", record.context_id);
  return fields.finish(std::move(record));
}

}  // namespace npu::tu
