#pragma once
// parse_json_text's slow path, taken only when the fast parser refuses a text: parses it again
// with nlohmann-json, which keeps integers beyond the 64-bit range as floating values and names
// the line and column where a bad text went wrong.

#include <cstddef>
#include <string_view>

#include "base/json_value.h"
#include "base/json_value_builder.h"

namespace npu::base::json_text_fallback {

Result<JsonDocument> parse(std::string_view text, std::size_t max_depth, JsonParseMemory memory);

}  // namespace npu::base::json_text_fallback
