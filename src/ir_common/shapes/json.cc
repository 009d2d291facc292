// The JSON forms that the field descriptions cannot express: the axis-size map's key rule and
// the optional cluster part of buffer and projection shapes.

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/axes/axis.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::ir_common {

namespace {

using base::FromValueError;
using base::JsonValue;

// A record error naming one field.
FromValueError field_error(std::string_view field, FromValueError error) {
  // A list with a single entry gives the failure the form of a record error. The name is copied
  // into an owned string because the parameter is only a view.
  base::ErrorList<base::NamedFieldError> errors;
  errors.push(base::NamedFieldError{std::string(field), std::move(error)});
  return FromValueError::named_field_errors(std::move(errors));
}

// The key parser's own reason is dropped; a key that names no axis is reported as an invalid
// "key".
base::Result<Axis, FromValueError> read_axis_key(std::string_view text) {
  auto axis = base::json_read_detail::read_map_key<Axis>(text);
  if (axis.is_error()) return FromValueError::invalid_value("key");
  return std::move(axis).value();
}

// Entries go in by document order, and reading stops at the first bad one, with the key checked
// before its value.
base::Result<AxisSizeMap, FromValueError> read_axis_sizes(const JsonValue& value) {
  if (!value.is_object()) return FromValueError::invalid_value("map");
  AxisSizeMap map;
  for (const base::JsonMember& member : value.members()) {
    auto axis = read_axis_key(member.key);
    if (axis.is_error()) return std::move(axis).error();
    auto n = base::from_value<std::uint64_t>(member.value);
    if (n.is_error()) return std::move(n).error();
    map.insert(*axis, *n);
  }
  return map;
}

// Reads a record whose absent cluster_shape stands for an empty part; every other field by the
// record rule.
template <class Shape, class Part>
base::Result<Shape, FromValueError> read_with_optional_cluster(const JsonValue& value) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  constexpr const auto& d = base::json_read_detail::description_of<Shape>;
  Shape shape{};
  JsonRecordFields fields(value);
  // Expands over the described field indices at compile time. The comma fold runs the reads in
  // description order, and none of them ends the loop early; fields.finish decides between the
  // shape and an error.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto read_field = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
      constexpr const auto& f = std::get<N>(d.fields);
      if constexpr (f.options.skip_json) {
        // A skipped field keeps the value that Shape{} gave it.
        return;
      } else if constexpr (std::string_view(f.name) == "cluster_shape") {
        // The empty part is stored before the optional read, so it is what remains when the key is
        // absent.
        f.get(shape) = Part{};
        fields.read_optional(f.name, f.get(shape));
      } else {
        fields.read(f.name, f.get(shape));
      }
    };
    (read_field(std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<d.size>{});
  return fields.finish(std::move(shape));
}

}  // namespace

// Expects the map nested under "inner". A value that is not an object fails directly as "object",
// while a problem inside the map, including a non-object there, is reported under the field name
// "inner".
base::Result<AxisSizeMap, FromValueError> read_json(const JsonValue& value,
                                                    base::Tag<AxisSizeMap>) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  const JsonValue* inner = value.find("inner");
  if (inner == nullptr) return field_error("inner", FromValueError::missing_field());
  auto map = read_axis_sizes(*inner);
  if (map.is_error()) return field_error("inner", std::move(map).error());
  return std::move(map).value();
}

// The second template argument has to be the type of the shape's cluster_shape, since a
// default-built one is assigned to it. BufferShape therefore passes TaggedShape instead.
base::Result<ProjectionShape, FromValueError> read_json(const JsonValue& value,
                                                        base::Tag<ProjectionShape>) {
  return read_with_optional_cluster<ProjectionShape, AxesBase>(value);
}

base::Result<BufferShape, FromValueError> read_json(const JsonValue& value,
                                                    base::Tag<BufferShape>) {
  return read_with_optional_cluster<BufferShape, TaggedShape>(value);
}

}  // namespace npu::ir_common
