// The JSON forms that the field descriptions cannot express: the axis-size map's key rule, the
// optional cluster part of buffer and projection shapes, the multi-shape's class list and
// packing register, and the bit-exact 32-bit float.

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/axis.h"
#include "ir_common/float32.h"
#include "ir_common/json_record_fields.h"
#include "ir_common/multi_shape.h"
#include "ir_common/shape_kinds.h"

namespace npu::ir_common {

namespace {

using base::FromValueError;
using base::JsonValue;

// A record error naming one field.
FromValueError field_error(std::string_view field, FromValueError error) {
  // The list form is used even for a single failure, so a caller gets the same kind of error here
  // as from the MultiShape reader, which can report several fields at once.
  base::ErrorList<base::NamedFieldError> errors;
  errors.push(base::NamedFieldError{std::string(field), std::move(error)});
  return FromValueError::named_field_errors(std::move(errors));
}

// Whatever went wrong in parsing the text is dropped; the caller learns only that the key was
// invalid.
base::Result<Axis, FromValueError> read_axis_key(std::string_view text) {
  auto axis = base::json_read_detail::read_map_key<Axis>(text);
  if (axis.is_error()) return FromValueError::invalid_value("key");
  return std::move(axis).value();
}

// Object keys are text, so each one is parsed into an Axis before its size is read. The first bad
// key or size ends the read and the partly filled map is discarded.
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
  // The field list comes from the description of Shape, so a field added to that description is
  // read here without a change to this function.
  constexpr const auto& d = base::json_read_detail::description_of<Shape>;
  Shape shape{};
  JsonRecordFields fields(value);
  // Expands to one read_field call per described field, in description order. The index is a
  // compile-time constant because each field may have its own type and the branches below are
  // chosen with `if constexpr`.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto read_field = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
      constexpr const auto& f = std::get<N>(d.fields);
      // A skipped field keeps the value that Shape{} gave it, and its presence in the input is not
      // reported by this function.
      if constexpr (f.options.skip_json) {
        return;
      } else if constexpr (std::string_view(f.name) == "cluster_shape") {
        // The empty part is stored before the read, since no later step here supplies a default
        // when the member is absent.
        f.get(shape) = Part{};
        fields.read_optional(f.name, f.get(shape));
      } else {
        fields.read(f.name, f.get(shape));
      }
    };
    (read_field(std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<d.size>{});
  // The read calls above are not checked one by one; whether the record succeeded is known only
  // from the result of finish.
  return fields.finish(std::move(shape));
}

// Gives a list of pairs and not a map, so input order and repeated classes survive this step. The
// MultiShape reader decides what a repeated class means when it fills its own map.
base::Result<std::vector<std::pair<AxisClass, std::vector<MultiShapeAxis>>>, FromValueError>
read_classes(const JsonValue& value) {
  if (!value.is_array()) return FromValueError::invalid_value("array");
  std::vector<std::pair<AxisClass, std::vector<MultiShapeAxis>>> classes;
  for (const JsonValue& element : value) {
    // The length must be tested before element[0] and element[1] are touched.
    if (!element.is_array() || element.size() < 2)
      return FromValueError::invalid_value("an array of length 2");
    auto axis_class = base::from_value<AxisClass>(element[0]);
    if (axis_class.is_error()) return std::move(axis_class).error();
    auto axes = base::from_value<std::vector<MultiShapeAxis>>(element[1]);
    if (axes.is_error()) return std::move(axes).error();
    classes.emplace_back(*axis_class, std::move(axes).value());
  }
  return classes;
}


// Collects the failure of one field into `errors`, or stores its value.
template <class T>
void collect(base::ErrorList<base::NamedFieldError>& errors, std::string_view field,
             base::Result<T, FromValueError>&& result, T& target) {
  // On failure `target` keeps its earlier value, so a caller has to look at `errors` before it
  // relies on any target.
  if (result.is_error()) {
    errors.push(base::NamedFieldError{std::string(field), std::move(result).error()});
  } else {
    target = std::move(result).value();
  }
}

// Separates a member that is absent from one that is present but malformed: the first gives
// missing_field, the second whatever error `read` returns.
template <class T>
base::Result<T, FromValueError> missing_or(const JsonValue& object, std::string_view field,
                                           base::Result<T, FromValueError> (*read)(const JsonValue&)) {
  const JsonValue* member = object.find(field);
  if (member == nullptr) return FromValueError::missing_field();
  return read(*member);
}

}  // namespace

// Expects the sizes one level down, under "inner". Errors from the map itself are wrapped with
// that field name, while a value that is no object at all is reported without one.
base::Result<AxisSizeMap, FromValueError> read_json(const JsonValue& value,
                                                    base::Tag<AxisSizeMap>) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  const JsonValue* inner = value.find("inner");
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

// Reads the array of key/value records that write_json for Packing emits. An empty array is valid
// and gives an empty map.
base::Result<std::map<AxisTag, MultiShapeAxis>, FromValueError> Packing::map_from_value(
    const JsonValue& value) {
  if (!value.is_array()) return FromValueError::invalid_value("array");
  std::map<AxisTag, MultiShapeAxis> map;
  for (const JsonValue& element : value) {
    if (!element.is_object()) return FromValueError::invalid_value("key value pair");
    const JsonValue* key = element.find("key");
    const JsonValue* axis = element.find("value");
    // The error does not say which of the two members is absent.
    if (key == nullptr || axis == nullptr) return FromValueError::missing_field();
    auto tag = base::from_value<AxisTag>(*key);
    if (tag.is_error()) return std::move(tag).error();
    auto packed = base::from_value<MultiShapeAxis>(*axis);
    if (packed.is_error()) return std::move(packed).error();
    // When a tag occurs twice the later entry wins, so the map can end up with fewer entries than
    // the array.
    map.insert_or_assign(std::move(tag).value(), std::move(packed).value());
  }
  return map;
}

// The map is written as a list of records, because a JSON object key must be a string and the tag
// is written here as a value of its own. map_from_value expects exactly this layout.
void write_json(base::JsonWriter& w, const Packing& packing) {
  auto record = w.begin_record();
  record.key("map");
  auto list = w.begin_list();
  for (const auto& [tag, axis] : packing.map) {
    list.next();
    auto entry = w.begin_record();
    // The entry is closed before the next list step, and below the list before the record, so that
    // the nesting stays balanced.
    entry.member("key", tag).member("value", axis).end();
  }
  list.end();
  record.end();
}

base::Result<Packing, FromValueError> read_json(const JsonValue& value, base::Tag<Packing>) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  auto map = missing_or<std::map<AxisTag, MultiShapeAxis>>(value, "map", Packing::map_from_value);
  if (map.is_error()) return field_error("map", std::move(map).error());
  return Packing{std::move(map).value()};
}

// The class map becomes a list of two-element lists, [class, axes], which is what read_classes
// takes apart. Member names here must match those in the reader below.
void write_json(base::JsonWriter& w, const MultiShape& shape) {
  auto record = w.begin_record();
  record.key("shape");
  auto classes = w.begin_list();
  for (const auto& [axis_class, axes] : shape.shape) {
    classes.next();
    auto pair = w.begin_list();
    pair.item(axis_class).item(axes).end();
  }
  classes.end();
  record.member("packing", shape.packing)
      .member("tail_alignment", shape.tail_alignment)
      .member("calculation_buffer_config", shape.calculation_buffer_config)
      .end();
}

// Attempts all four fields before giving up, so that one error names every field that failed. Only
// a value that is not an object ends the read at once.
base::Result<MultiShape, FromValueError> read_json(const JsonValue& value,
                                                   base::Tag<MultiShape>) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  MultiShape shape;
  base::ErrorList<base::NamedFieldError> errors;
  std::vector<std::pair<AxisClass, std::vector<MultiShapeAxis>>> classes;
  collect(errors, "shape", missing_or(value, "shape", read_classes), classes);
  // If "shape" failed, `classes` is still empty and the loop does nothing. For a repeated class
  // the axes of the later pair replace the earlier ones.
  for (auto& [axis_class, axes] : classes) shape.shape.insert_or_assign(axis_class, std::move(axes));
  auto read_member = [&](std::string_view field, auto& target) {
    using T = std::remove_cvref_t<decltype(target)>;
    const JsonValue* member = value.find(field);
    // Both arms of the conditional need one common type, hence the explicit Result around the
    // missing_field error.
    collect<T>(errors, field,
               member == nullptr ? base::Result<T, FromValueError>(FromValueError::missing_field())
                                 : base::from_value<T>(*member),
               target);
  };
  read_member("packing", shape.packing);
  read_member("tail_alignment", shape.tail_alignment);
  read_member("calculation_buffer_config", shape.calculation_buffer_config);
  // This test must precede the return, since a field that failed still holds its default in
  // `shape`.
  if (!errors.empty()) return FromValueError::named_field_errors(std::move(errors));
  return shape;
}

void write_json(base::JsonWriter& w, const Float32& value) { w.write_string(value.to_text()); }

// Only the text form is accepted; a plain JSON number such as 1.5 is refused, matching the writer,
// which emits a string. A parse failure keeps its own message.
base::Result<Float32, FromValueError> read_json(const JsonValue& value, base::Tag<Float32>) {
  if (!value.is_string()) return FromValueError::custom("Invalid type for Float32");
  auto parsed = Float32::parse(value.as_string());
  if (parsed.is_error()) return FromValueError::custom(parsed.error().message());
  return *parsed;
}

}  // namespace npu::ir_common
