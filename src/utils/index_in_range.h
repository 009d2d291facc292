#pragma once
// Python-style index normalisation: -len <= index < len names a position, -1 the last one.

#include <cstdint>

#include "base/result.h"

namespace npu::utils::align {

// index mod len (never negative); "index {index} is out of range {len}" when the index is
// outside [-len, len), which it always is for len <= 0.
base::Result<std::uint64_t> index_in_range(std::int64_t index, std::int64_t len);

}  // namespace npu::utils::align
