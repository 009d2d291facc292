// The hand-written forms of multi-shapes: the debug form is the display text; the JSON form
// writes the classes as [class, axes] pairs and the packing register as {"key","value"} entries.

#include <map>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::ir_common {

namespace {

using base::FromValueError;
using base::JsonValue;

// Keeps the pairs in file order, duplicates included; the MultiShape reader decides which one
// counts. The first element that cannot be read ends the call with its error, and the pairs read
// so far are dropped.
base::Result<std::vector<std::pair<AxisClass, std::vector<MultiShapeAxis>>>, FromValueError>
read_classes(const JsonValue& value) {
  if (!value.is_array()) return FromValueError::invalid_value("array");
  std::vector<std::pair<AxisClass, std::vector<MultiShapeAxis>>> classes;
  for (const JsonValue& element : value) {
    // The length is tested before element[0] and element[1] are touched.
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

}  // namespace

void debug_fmt(base::DebugFormatter& f, const MultiShapeAxis& value) { f.write(to_string(value)); }
void debug_fmt(base::DebugFormatter& f, const MultiShape& value) { f.write(to_string(value)); }

// Reads the list that write_json(Packing) produces. Entries are objects with a key and a value
// member, because the map's keys are tags and not strings, so a JSON object could not hold them
// directly.
base::Result<std::map<AxisTag, MultiShapeAxis>, FromValueError> Packing::map_from_value(
    const JsonValue& value) {
  if (!value.is_array()) return FromValueError::invalid_value("array");
  std::map<AxisTag, MultiShapeAxis> map;
  for (const JsonValue& element : value) {
    if (!element.is_object()) return FromValueError::invalid_value("key value pair");
    const JsonValue* key = element.find("key");
    const JsonValue* axis = element.find("value");
    // Either member missing gives the same error, and both pointers are dereferenced only after
    // this test.
    if (key == nullptr || axis == nullptr) return FromValueError::missing_field();
    auto tag = base::from_value<AxisTag>(*key);
    if (tag.is_error()) return std::move(tag).error();
    auto packed = base::from_value<MultiShapeAxis>(*axis);
    if (packed.is_error()) return std::move(packed).error();
    // A tag listed twice keeps its last axis.
    map.insert_or_assign(std::move(tag).value(), std::move(packed).value());
  }
  return map;
}

// Entries follow the order of the map, so equal packings give the same text whatever order they
// were filled in. An empty packing still writes "map" with an empty list.
void write_json(base::JsonWriter& w, const Packing& packing) {
  auto record = w.begin_record();
  record.key("map");
  auto list = w.begin_list();
  for (const auto& [tag, axis] : packing.map) {
    list.next();
    auto entry = w.begin_record();
    entry.member("key", tag).member("value", axis).end();
  }
  list.end();
  record.end();
}

// The map member goes through Packing::map_from_value, which undoes the key and value entries of
// the writer.
base::Result<Packing, FromValueError> read_json(const JsonValue& value, base::Tag<Packing>) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  Packing packing;
  JsonRecordFields fields(value);
  fields.read_with("map", packing.map, Packing::map_from_value);
  return fields.finish(std::move(packing));
}

// Classes are written as a list of [class, axes] pairs, so one class gives {"shape": [[class,
// axes]], "packing": ...}. A change to this layout needs the same change in read_classes.
void write_json(base::JsonWriter& w, const MultiShape& shape) {
  auto record = w.begin_record();
  record.key("shape");
  auto classes = w.begin_list();
  for (const auto& [axis_class, axes] : shape.shape) {
    classes.next();
    auto pair = w.begin_list();
    pair.item(axis_class).item(axes).end();
  }
  // The list must be closed before the record can take its next member.
  classes.end();
  record.member("packing", shape.packing)
      .member("tail_alignment", shape.tail_alignment)
      .member("calculation_buffer_config", shape.calculation_buffer_config)
      .end();
}

// The counterpart of write_json(MultiShape), reading the same four members.
base::Result<MultiShape, FromValueError> read_json(const JsonValue& value,
                                                   base::Tag<MultiShape>) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  MultiShape shape;
  std::vector<std::pair<AxisClass, std::vector<MultiShapeAxis>>> classes;
  JsonRecordFields fields(value);
  fields.read_with("shape", classes, read_classes);
  // The pairs pass through a vector because the member is a list in JSON but a map in the shape.
  // If a class occurs twice, the later axes replace the earlier ones.
  for (auto& [axis_class, axes] : classes) shape.shape.insert_or_assign(axis_class, std::move(axes));
  fields.read("packing", shape.packing);
  fields.read("tail_alignment", shape.tail_alignment);
  fields.read("calculation_buffer_config", shape.calculation_buffer_config);
  return fields.finish(std::move(shape));
}

}  // namespace npu::ir_common
