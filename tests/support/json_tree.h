#pragma once
// Trees built by hand in tests: nlohmann-json builds and edits them, and the readers see them
// through their text, parsed like any other.

#include <cstddef>

#include <nlohmann/json.hpp>

#include "base/json_value.h"

namespace npu::testing {

using JsonTree = nlohmann::ordered_json;

// The tree's text parsed; `max_depth` lets a test nest past the parser's usual limit.
inline base::JsonDocument document_of(const JsonTree& tree,
                                      std::size_t max_depth = base::kMaxJsonDepth) {
  return base::parse_json_text(tree.dump(), max_depth).value();
}

}  // namespace npu::testing
