/*
 * Builds the strides from the last dimension backwards: sizes [2, 3, 4] give [12, 4, 1], and no
 * sizes give no strides.
 */
#include "ir_common/tensor/nd_view.h"

namespace npu::ir_common {

std::vector<std::int64_t> row_major_strides(std::span<const std::uint64_t> shape) {
  std::vector<std::int64_t> strides(shape.size());
  std::uint64_t inner = 1;
  for (std::size_t i = shape.size(); i-- > 0;) {
    strides[i] = static_cast<std::int64_t>(inner);
    inner = base::wrapping_mul(inner, shape[i]);
  }
  return strides;
}

}  // namespace npu::ir_common
