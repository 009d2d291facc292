#pragma once
// Python-style slice bounds with step 1: where a slice [start:end] of a length-n axis begins and
// ends once missing and negative bounds are resolved.

#include <cstdint>
#include <optional>
#include <utility>

namespace npu::utils::align {

// (start, end) with 0 <= start < end <= n, or (0, 0) for an empty slice. A missing start is 0,
// a missing end is n; a bound below -n is 0, a negative one counts from the end and one above n
// is n. A negative length counts as 0, so the result is always a valid range.
std::pair<std::int64_t, std::int64_t> normalize_slice_range(std::optional<std::int64_t> start,
                                                            std::optional<std::int64_t> end,
                                                            std::int64_t len);

}  // namespace npu::utils::align
