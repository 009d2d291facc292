#include "utils/index_in_range.h"

#include "base/check.h"

namespace npu::utils::align {

base::Result<std::uint64_t> index_in_range(std::int64_t index, std::int64_t len) {
  // -len cannot overflow: len > 0 here.
  if (len <= 0 || index < -len || index >= len) NPU_BAIL("index {} is out of range {}", index, len);
  return static_cast<std::uint64_t>(index < 0 ? index + len : index);
}

}  // namespace npu::utils::align
