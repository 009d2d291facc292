#include "tu/fetch_network/labelled_axis.h"

namespace npu::tu {

base::Result<ir_common::AxisAt> labelled_axis(const ir_common::MultiShape &shape,
                                              std::string_view label) {
  using ir_common::AxisClass;
  std::optional<ir_common::AxisAt> at =
      ir_common::alias_position(shape, AxisClass::Partitioning, label);
  if (at) return *at;
  return ir_common::find_axis(shape, AxisClass::InSlice, label);
}

base::Result<std::uint64_t> labelled_axis_size(const ir_common::MultiShape &shape,
                                               std::string_view label) {
  const ir_common::AxisAt at = NPU_TRY(labelled_axis(shape, label));
  return ir_common::axis_at(shape, at).valid_size();
}

}  // namespace npu::tu
