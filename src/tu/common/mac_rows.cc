#include "tu/common/mac_rows.h"

#include "base/checked.h"

namespace npu::tu {

std::uint64_t
mac_rows_of(const std::vector<ir_common::TagSize> &mac_rows_axes) {
  std::uint64_t rows = 1;
  for (const ir_common::TagSize &axis : mac_rows_axes)
    rows = base::wrapping_mul(rows, axis.size);
  return rows;
}

} // namespace npu::tu
