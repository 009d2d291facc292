#pragma once
// Fields of the register-file blocks that read as their default when the key
// is missing or holds null.

#include <string_view>

#include "base/json_value.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::tu {

// Reads `name` into `out` unless `object` lacks it or holds null there, in
// which case `out` keeps its default.
template <class T>
void read_unless_absent_or_null(ir_common::JsonRecordFields &fields,
                                const base::JsonValue &object,
                                std::string_view name, T &out) {
  const base::JsonValue *member = object.find(name);
  if (member != nullptr && !member->is_null())
    fields.read(name, out);
}

} // namespace npu::tu
