#pragma once
// Python-style index normalisation: -len <= index < len names a position, -1 the last one; and
// the bounds of a Python slice with step 1.

#include <cstdint>
#include <optional>
#include <utility>

#include "base/result.h"

namespace npu::utils::align {

// index mod len (never negative); "index {index} is out of range {len}" when the index is
// outside [-len, len), which it always is for len <= 0.
base::Result<std::uint64_t> index_in_range(std::int64_t index, std::int64_t len);

// The half-open range [start, end) of positions 0..length that a slice with these bounds takes,
// as Python takes it: no start is 0 and no end is `length`; a bound below -length becomes 0, a
// negative one counts from the end, one above the length becomes the length; a start not below
// the end gives the empty range (0, 0). A length of 0 or less has only the empty range.
std::pair<std::int64_t, std::int64_t> normalize_slice_range(std::optional<std::int64_t> start,
                                                            std::optional<std::int64_t> end,
                                                            std::int64_t length);

}  // namespace npu::utils::align
