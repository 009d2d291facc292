/*
 * Resolves optional slice bounds by filling in defaults, clamping both to the axis and folding
 * empty results into (0, 0).
 */
#include "utils/slice_range.h"

#include <algorithm>

namespace npu::utils::align {

namespace {

// -len never overflows: len >= 0 here.
std::int64_t clamp_slice_bound(std::int64_t bound, std::int64_t len) {
  if (bound < -len) return 0;
  if (bound < 0) return bound + len;
  return std::min(bound, len);
}

}  // namespace

std::pair<std::int64_t, std::int64_t> normalize_slice_range(std::optional<std::int64_t> start,
                                                            std::optional<std::int64_t> end,
                                                            std::int64_t len) {
  // Raising a negative length to 0 keeps the clamp's precondition; both bounds then become 0 and
  // the slice is empty.
  const std::int64_t n = std::max<std::int64_t>(len, 0);
  const std::int64_t first = clamp_slice_bound(start.value_or(0), n);
  const std::int64_t last = clamp_slice_bound(end.value_or(n), n);
  // For length 5, bounds -2 and 9 give (3, 5), while 3 and 3 give (0, 0).
  if (first >= last) return {0, 0};
  return {first, last};
}

}  // namespace npu::utils::align
