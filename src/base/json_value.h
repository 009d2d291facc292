#pragma once
// The parsed JSON value tree that readers work on, declared without the parser's heavy header:
// include this where a type only declares its hand-written reader
//   Result<T, FromValueError> read_json(const JsonValue&, Tag<T>);
// and base/from_value.h where readers are defined or called.

#include <nlohmann/json_fwd.hpp>

#include "base/describe.h"
#include "base/from_value_error.h"
#include "base/result.h"

namespace npu::base {

// Objects keep their keys in the order of the text (a key written twice keeps its last value);
// numbers are unsigned, negative or floating, kept apart.
using JsonValue = nlohmann::ordered_json;

}  // namespace npu::base
