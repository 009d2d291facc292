// The JSON form and reader of the tensor map: quoted indices as keys, ascending.

#include <utility>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/tensor/map.h"

namespace npu::ir_common {

// Writes the indices straight into one object, so the field name "0" from describe() does not
// appear in the output.
void write_json(base::JsonWriter& w, const IndexedMap& map) {
  base::JsonRecordWriter record = w.begin_record(!map.map.empty());
  for (const auto& [index, tensor] : map.map) {
    record.key_u64(index.value);
    base::json_write(w, tensor);
  }
  record.end();
}

base::Result<IndexedMap, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<IndexedMap>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("map");
  IndexedMap result;
  for (const base::JsonMember& member : value.members()) {
    // The key is read before its tensor, so a member with both parts bad reports the key.
    auto key = base::json_read_detail::read_u64_key(member.key);
    if (key.is_error()) return std::move(key).error();
    auto tensor = base::from_value<TensorLike>(member.value);
    if (tensor.is_error()) return std::move(tensor).error();
    // Keys are compared as numbers, not as text: "7" followed by "007" leaves one entry at index
    // 7, holding the second tensor.
    result.map.insert_or_assign(TensorIndex{*key}, std::move(tensor).value());
  }
  return result;
}

// The record has the single field `inner`, whose value takes the form written by the IndexedMap
// overload above.
void write_json(base::JsonWriter& w, const TensorLikeMap& map) {
  base::json_write_detail::write_record_members(w, map);
}

base::Result<TensorLikeMap, base::FromValueError> read_json(const base::JsonValue& value,
                                                            base::Tag<TensorLikeMap>) {
  return base::json_read_detail::read_record<TensorLikeMap>(value);
}

}  // namespace npu::ir_common
