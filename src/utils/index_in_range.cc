/*
 * Resolves Python-style positions that may count from the end. A single index outside the axis is
 * an error, while slice bounds are clamped to it.
 */
#include "utils/index_in_range.h"

#include "base/check.h"

namespace npu::utils::align {

base::Result<std::uint64_t> index_in_range(std::int64_t index, std::int64_t len) {
  // -len cannot overflow: len > 0 here.
  if (len <= 0 || index < -len || index >= len) NPU_BAIL("index {} is out of range {}", index, len);
  // With len 4, index -1 becomes 3 and -4 becomes 0; the check above leaves no negative sum to
  // cast.
  return static_cast<std::uint64_t>(index < 0 ? index + len : index);
}

}  // namespace npu::utils::align

namespace npu::utils::align {

namespace {
// length > 0 here, so -length cannot overflow and length + bound stays in range.
std::int64_t clamp_slice_bound(std::int64_t bound, std::int64_t length) {
  if (bound < -length) return 0;
  if (bound < 0) return length + bound;
  return bound < length ? bound : length;
}
}  // namespace

std::pair<std::int64_t, std::int64_t> normalize_slice_range(std::optional<std::int64_t> start,
                                                            std::optional<std::int64_t> end,
                                                            std::int64_t length) {
  // This test must precede the clamping, which relies on a positive length.
  if (length <= 0) return {0, 0};
  const std::int64_t s = clamp_slice_bound(start.value_or(0), length);
  const std::int64_t e = clamp_slice_bound(end.value_or(length), length);
  // For length 5, start -3 and no end give (2, 5); start 4 and end 2 collapse to (0, 0).
  if (s >= e) return {0, 0};
  return {s, e};
}

}  // namespace npu::utils::align
