#include "tu/fetch_network/labelled_axis.h"

#include "ir_common/multi_shape/class_ops.h"

namespace npu::tu {

base::Result<std::uint64_t> labelled_axis_size(const ir_common::MultiShape &shape,
                                               std::string_view label) {
  using ir_common::AxisClass;
  std::optional<ir_common::AxisAt> at =
      ir_common::alias_position(shape, AxisClass::Partitioning, label);
  if (!at) at = NPU_TRY(ir_common::find_axis(shape, AxisClass::InSlice, label));
  return ir_common::axis_at(shape, *at).valid_size();
}

}  // namespace npu::tu
