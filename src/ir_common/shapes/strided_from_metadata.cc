// Strided shapes built from a tensor's recorded sizes and strides, with the checks that keep a
// negative value from ever being read as an unsigned size.

#include <fmt/format.h>

#include "base/check.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

namespace {

base::Status check_pairing(std::size_t sizes, std::size_t strides) {
  if (sizes != strides) {
    NPU_BAIL("sizes and strides differ in length: {} sizes, {} strides", sizes, strides);
  }
  return {};
}

base::Status check_size(std::int64_t size) {
  if (size < 0) NPU_BAIL("Negative sizes are not supported: {}", size);
  return {};
}

// A stride of 0 passes, so an axis may repeat the same element.
base::Status check_stride(std::int64_t stride) {
  if (stride < 0) NPU_BAIL("Negative strides are not supported.");
  return {};
}

}  // namespace

base::Result<StridedShape> StridedShape::from_sizes_strides(std::span<const std::int64_t> sizes,
                                                            std::span<const std::int64_t> strides) {
  // Has to come first: the loop runs over sizes and indexes strides with the same position, so a
  // shorter strides list would be read past its end.
  NPU_TRY(check_pairing(sizes.size(), strides.size()));
  StridedShape shape;
  shape.axes.reserve(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Checked before the cast below, which would turn -1 into 18446744073709551615. An error on
    // one axis returns at once and drops the partly built shape.
    NPU_TRY(check_size(sizes[i]));
    NPU_TRY(check_stride(strides[i]));
    shape.axes.push_back(
        TagSizeStride{AxisTag::none(), static_cast<std::uint64_t>(sizes[i]), strides[i]});
  }
  return shape;
}

base::Result<DynamicStridedShape> DynamicStridedShape::from_sym_sizes_strides(
    std::vector<SymExpr> sizes, std::vector<SymExpr> strides) {
  NPU_TRY(check_pairing(sizes.size(), strides.size()));
  DynamicStridedShape shape;
  shape.axes.reserve(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Only constant expressions are compared with zero; a symbolic size or stride is taken over
    // without a sign check. The constants are read before the moves below give the expressions
    // away.
    if (sizes[i].is_const()) NPU_TRY(check_size(NPU_TRY(sizes[i].as_const())));
    if (strides[i].is_const()) NPU_TRY(check_stride(NPU_TRY(strides[i].as_const())));
    shape.axes.push_back(
        DynamicAxisTagSizeStride{AxisTag::none(), std::move(sizes[i]), std::move(strides[i])});
  }
  return shape;
}

}  // namespace npu::ir_common
