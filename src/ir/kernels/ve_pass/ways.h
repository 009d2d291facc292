#pragma once
// The ways of a vector-engine pass: the lanes of one engine access grouped, in the InSlice class
// of the stream's multi-shape, into a full way ("ve_way", as wide as one access) or a half way
// ("ve_fp_way"). The names are also the alias labels the layout steps look up and remove.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"

namespace npu::ir {

inline constexpr std::string_view kVeWay = "ve_way";
inline constexpr std::string_view kVeFpWay = "ve_fp_way";

// The configured access width and its half. A width below 2 has no half way, so every step
// that packs, aligns or divides by them asks here first and fails with the width's value.
struct VeWayWidths {
  std::uint64_t full = 0;
  std::uint64_t half = 0;
};
base::Result<VeWayWidths> ve_way_widths();

// Packs the InSlice class into the full way (limit stride the access width), resp. the half way.
base::Status ve_way(ir_common::MultiShape& shape);
base::Status ve_fp_way(ir_common::MultiShape& shape);

// The axes before the first one carrying the "ve_fp_way" alias itself that carry no data (Dummy
// axes and axis-less Packs), copied in order; every axis is looked at when none carries it.
std::vector<ir_common::MultiShapeAxis> dataless_axes_before_ve_fp_way(
    std::span<const ir_common::MultiShapeAxis> axes);

}  // namespace npu::ir
