// The JSON forms that the field descriptions cannot express: the axis-size map's key rule and
// the optional cluster part of buffer and projection shapes.

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/axes/axis.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

namespace {

using base::FromValueError;
using base::JsonValue;
using base::json_read_detail::find_member;

// A record error naming one field.
FromValueError field_error(std::string_view field, FromValueError error) {
  base::ErrorList<base::NamedFieldError> errors;
  errors.push(base::NamedFieldError{std::string(field), std::move(error)});
  return FromValueError::named_field_errors(std::move(errors));
}

base::Result<Axis, FromValueError> read_axis_key(const std::string& text) {
  auto axis = base::from_value<Axis>(JsonValue(text));
  if (axis.is_error()) return FromValueError::invalid_value("key");
  return std::move(axis).value();
}

base::Result<AxisSizeMap, FromValueError> read_axis_sizes(const JsonValue& value) {
  if (!value.is_object()) return FromValueError::invalid_value("map");
  AxisSizeMap map;
  for (const auto& [key, size] : value.items()) {
    auto axis = read_axis_key(key);
    if (axis.is_error()) return std::move(axis).error();
    auto n = base::from_value<std::uint64_t>(size);
    if (n.is_error()) return std::move(n).error();
    map.insert(*axis, *n);
  }
  return map;
}

// Reads a record whose absent cluster_shape stands for an empty part.
template <class Shape, class Part>
base::Result<Shape, FromValueError> read_with_optional_cluster(const JsonValue& value) {
  if (value.is_object() && find_member(value, "cluster_shape") == nullptr) {
    JsonValue completed = value;
    completed["cluster_shape"] = JsonValue::parse(base::to_json_string(Part{}));
    return base::json_read_detail::read_record<Shape>(completed);
  }
  return base::json_read_detail::read_record<Shape>(value);
}

}  // namespace

base::Result<AxisSizeMap, FromValueError> read_json(const JsonValue& value,
                                                    base::Tag<AxisSizeMap>) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  const JsonValue* inner = find_member(value, "inner");
  if (inner == nullptr) return field_error("inner", FromValueError::missing_field());
  auto map = read_axis_sizes(*inner);
  if (map.is_error()) return field_error("inner", std::move(map).error());
  return std::move(map).value();
}

base::Result<ProjectionShape, FromValueError> read_json(const JsonValue& value,
                                                        base::Tag<ProjectionShape>) {
  return read_with_optional_cluster<ProjectionShape, AxesBase>(value);
}

base::Result<BufferShape, FromValueError> read_json(const JsonValue& value,
                                                    base::Tag<BufferShape>) {
  return read_with_optional_cluster<BufferShape, TaggedShape>(value);
}

}  // namespace npu::ir_common
