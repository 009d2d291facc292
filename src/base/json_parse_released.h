#pragma once
// A one-off parse whose memory must not outlive its document: the check of a large container's
// text before the container's bytes are allocated. parse_json_text keeps the thread's parser and
// a freed document's chunks for the thread's next parse; this one uses a parser of its own and
// frees everything with the document.

#include <cstddef>
#include <string_view>

#include "base/json_value.h"

namespace npu::base {

// Parses as parse_json_text does, with the same reports.
Result<JsonDocument> parse_json_text_released(std::string_view text,
                                              std::size_t max_depth = kMaxJsonDepth);

}  // namespace npu::base
