#pragma once
// A strided layout whose sizes and strides are symbolic.

#include <cstdint>
#include <string>
#include <vector>

#include "base/describe.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

struct DynamicAxisTagSizeStride {
  AxisTag tag;
  SymExpr size;
  SymExpr stride;
  bool operator==(const DynamicAxisTagSizeStride&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DynamicAxisTagSizeStride>(
        "DynamicAxisTagSizeStride", field("tag", &DynamicAxisTagSizeStride::tag),
        field("size", &DynamicAxisTagSizeStride::size),
        field("stride", &DynamicAxisTagSizeStride::stride));
  }
};

struct DynamicStridedShape {
  std::vector<DynamicAxisTagSizeStride> axes;
  std::uint64_t offset = 0;
  bool operator==(const DynamicStridedShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DynamicStridedShape>("DynamicStridedShape",
                                       field("axes", &DynamicStridedShape::axes),
                                       field("offset", &DynamicStridedShape::offset));
  }
};
// The axes in their debug form as a list, then "\noffset: " and the offset.
void display(std::string& out, const DynamicStridedShape& shape);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::DynamicStridedShape);
