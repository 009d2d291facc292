#pragma once
// A strided layout whose sizes and strides are symbolic.

#include <cstdint>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/result.h"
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

  // One untagged axis per (size, stride) pair, in order, offset 0, sizes and strides kept as
  // given. Refused as StridedShape::from_sizes_strides refuses: lists of different lengths, and
  // a size or stride that is a negative constant.
  static base::Result<DynamicStridedShape> from_sym_sizes_strides(std::vector<SymExpr> sizes,
                                                                  std::vector<SymExpr> strides);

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
