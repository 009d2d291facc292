// The JSON form of an operator group: {"operators":{"<index>":<operator>,...},
// "next_operator_index":N}, operators in insertion order. The reader collects the failures of
// both fields; inside "operators" the first bad key or operator ends the map.

#include <algorithm>
#include <limits>
#include <utility>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator_group.h"

namespace npu::ir {

namespace {

base::Result<OperatorGroup::Map, base::FromValueError> read_group_operators(
    const base::JsonValue& value) {
  using base::FromValueError;
  if (!value.is_object()) return FromValueError::invalid_value("map");
  const auto members = value.members();
  OperatorGroup group;
  group.operators.reserve(members.size());
  for (const base::JsonMember& member : members) {
    auto key = base::json_read_detail::read_u64_key(member.key);
    if (key.is_error()) return std::move(key).error();
    auto op = Operator::from_value(member.value);
    if (op.is_error()) return std::move(op).error();
    // "1" and "01" name one operator: the later one takes the earlier one's place.
    group.insert(OperatorIndex{*key}, std::move(op).value());
  }
  return std::move(group.operators);
}

}  // namespace

void OperatorGroup::serialize(base::JsonWriter& w) const {
  w.write_raw(R"({"operators":)");
  auto map = w.begin_record(!operators.empty());
  for (const auto& [index, op] : operators) {
    map.key_u64(index.value);
    op.serialize(w);
  }
  map.end();
  w.write_raw(R"(,"next_operator_index":)");
  w.write_u64(next_operator_index);
  w.write_char('}');
}

base::Result<OperatorGroup, base::FromValueError> OperatorGroup::from_value(
    const base::JsonValue& value) {
  using base::FromValueError;
  using base::NamedFieldError;
  if (!value.is_object()) return FromValueError::invalid_value("object");
  base::ErrorList<NamedFieldError> errors;
  OperatorGroup group;
  if (const base::JsonValue* operators = value.find("operators")) {
    auto read = read_group_operators(*operators);
    if (read.is_error()) {
      errors.push(NamedFieldError{"operators", std::move(read).error()});
    } else {
      group.operators = std::move(read).value();
    }
  } else {
    errors.push(NamedFieldError{"operators", FromValueError::missing_field()});
  }
  if (const base::JsonValue* next = value.find("next_operator_index")) {
    auto read = base::from_value<std::uint64_t>(*next);
    if (read.is_error()) {
      errors.push(NamedFieldError{"next_operator_index", std::move(read).error()});
    } else {
      group.next_operator_index = *read;
    }
  } else {
    errors.push(NamedFieldError{"next_operator_index", FromValueError::missing_field()});
  }
  if (!errors.empty()) return FromValueError::named_field_errors(std::move(errors));
  // A counter at or below a stored key would let the next insertion replace that operator. The
  // largest index cannot be passed; the counter then stays at it, and an insertion stops.
  std::uint64_t above_keys = 0;
  for (const auto& [index, op] : group.operators) {
    above_keys = std::max(above_keys, index.value == std::numeric_limits<std::uint64_t>::max()
                                          ? index.value
                                          : index.value + 1);
  }
  group.next_operator_index = std::max(group.next_operator_index, above_keys);
  return group;
}

void write_json(base::JsonWriter& w, const OperatorGroup& group) { group.serialize(w); }

base::Result<OperatorGroup, base::FromValueError> read_json(const base::JsonValue& value,
                                                            base::Tag<OperatorGroup>) {
  return OperatorGroup::from_value(value);
}

}  // namespace npu::ir
