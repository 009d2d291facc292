/*
 * Derives the full and half way widths from the global configuration and packs a shape's InSlice
 * class to them. Both packing steps ask for the widths first, so a width that is too small returns
 * an error before the shape is touched.
 */
#include "ir/kernels/ve_pass/ways.h"

#include "base/check.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/pack.h"

namespace npu::ir {

using ir_common::AxisClass;

base::Result<VeWayWidths> ve_way_widths() {
  const std::uint64_t width = config::global_config().ve_max_access_width;
  // Width 1 would halve to 0, leaving a zero limit or divisor for callers.
  if (width < 2) NPU_BAIL("ve_max_access_width ({}) is below 2: it has no half way", width);
  // Integer division rounds an odd width down: 33 gives a half of 16.
  return VeWayWidths{width, width / 2};
}

namespace {
// Both ends of the packed way carry the name, so that the whole way is found, padded and sliced
// as one axis.
base::Status pack_in_slice_way(ir_common::MultiShape& shape, std::uint64_t limit,
                               std::string_view name) {
  NPU_TRY(ir_common::pack(shape, AxisClass::InSlice, 1, limit, name, /*both_aliases=*/true));
  return {};
}
}  // namespace

base::Status ve_way(ir_common::MultiShape& shape) {
  return pack_in_slice_way(shape, NPU_TRY(ve_way_widths()).full, kVeWay);
}

base::Status ve_fp_way(ir_common::MultiShape& shape) {
  return pack_in_slice_way(shape, NPU_TRY(ve_way_widths()).half, kVeFpWay);
}

std::vector<ir_common::MultiShapeAxis> dataless_axes_before_ve_fp_way(
    std::span<const ir_common::MultiShapeAxis> axes) {
  std::vector<ir_common::MultiShapeAxis> selected;
  for (const ir_common::MultiShapeAxis& axis : axes) {
    // The search is not recursive, so an alias nested inside an axis does not end the scan.
    if (ir_common::has_alias(axis, kVeFpWay, /*recursive=*/false)) break;
    if (ir_common::pack_state(axis)) selected.push_back(axis);
  }
  return selected;
}

}  // namespace npu::ir
