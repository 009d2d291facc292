#pragma once
// The tables drawn from torch that the aten tests check row by row (the output sizes, the
// result types): a JSON document whose "rows" a generator wrote.

#include <fstream>
#include <sstream>
#include <string>

#include "base/json_value.h"
#include "base/result.h"

namespace npu::aten::testing {

// The document of the table at `path`; an error for a missing file or a text that does not
// parse.
inline base::Result<base::JsonDocument> read_torch_table(const char* path) {
  std::ifstream in(path);
  if (!in) return base::make_error(std::string("missing ") + path);
  std::ostringstream text;
  text << in.rdbuf();
  return base::parse_json_text(text.str());
}

}  // namespace npu::aten::testing
