#pragma once
// Hand-written JSON readers of records whose fields need a rule of their own (a default for a
// missing key, another form of a nested value) read their fields through this collector, which
// keeps the record rule of the generic reader: fields in declaration order, one named-field error
// for each field that is missing or fails, all reported together.

#include <string>
#include <string_view>
#include <utility>

#include "base/from_value.h"

namespace npu::ir_common {

class JsonRecordFields {
 public:
  // `object` must be a JSON object (the caller reports "object" otherwise).
  explicit JsonRecordFields(const base::JsonValue& object) : object_(&object) {}

  // Reads a field with its type's reader; a missing key is the missing-field error.
  template <class T>
  void read(std::string_view name, T& out) {
    read_with(name, out, [](const base::JsonValue& v) { return base::from_value<T>(v); });
  }

  // Reads a field with `reader` (JsonValue -> Result<T, FromValueError>).
  template <class T, class Reader>
  void read_with(std::string_view name, T& out, Reader&& reader) {
    const base::JsonValue* member = object_->find(name);
    if (member == nullptr) return fail(name, base::FromValueError::missing_field());
    auto read = reader(*member);
    if (read.is_error()) return fail(name, std::move(read).error());
    out = std::move(read).value();
  }

  // Reads a field that may be absent, in which case `out` keeps its value.
  template <class T>
  void read_optional(std::string_view name, T& out) {
    if (object_->find(name) != nullptr) read(name, out);
  }

  // The record, or the collected field errors.
  template <class T>
  base::Result<T, base::FromValueError> finish(T record) {
    if (!errors_.empty()) return base::FromValueError::named_field_errors(std::move(errors_));
    return record;
  }

 private:
  void fail(std::string_view name, base::FromValueError error) {
    errors_.push(base::NamedFieldError{std::string(name), std::move(error)});
  }

  const base::JsonValue* object_;
  base::ErrorList<base::NamedFieldError> errors_;
};

}  // namespace npu::ir_common
