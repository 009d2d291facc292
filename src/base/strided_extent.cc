/*
 * Finds the index of the view's last element with overflow-checked steps, then turns it into a
 * byte count.
 */
#include "base/strided_extent.h"

#include <algorithm>

#include "base/checked.h"

namespace npu::base {

std::optional<std::uint64_t> strided_extent_bytes(std::uint64_t offset,
                                                  std::span<const std::uint64_t> sizes,
                                                  std::span<const std::uint64_t> strides,
                                                  std::uint64_t element_size) {
  if (sizes.size() != strides.size()) return std::nullopt;
  // Must come before the loop, where sizes[i] - 1 would wrap around for a size of 0.
  if (std::find(sizes.begin(), sizes.end(), 0) != sizes.end()) return std::uint64_t{0};
  std::optional<std::uint64_t> last = offset;  // element index of the last element
  for (std::size_t i = 0; i < sizes.size() && last; ++i) {
    // Offset 2, sizes {3, 4} and strides {4, 1} give 2 + 8 + 3 = 13, hence 14 elements.
    auto step = try_mul(sizes[i] - 1, strides[i]);
    last = step ? try_add(*last, *step) : std::nullopt;
  }
  if (!last) return std::nullopt;
  auto count = try_add(*last, std::uint64_t{1});
  if (!count) return std::nullopt;
  return try_mul(*count, element_size);
}

}  // namespace npu::base
