// Strided shapes built from recorded sizes and strides.
#include <gtest/gtest.h>

#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {
namespace {

// Equality covers tags, sizes, strides and offset. Recorded sizes and strides carry neither tags
// nor an offset, so the axes come out untagged and the offset is 0.
TEST(StridedFromMetadataTest, PairsSizesWithStridesInOrder) {
  const std::vector<std::int64_t> sizes{2, 3}, strides{1, 2};
  const StridedShape shape = StridedShape::from_sizes_strides(sizes, strides).value();
  EXPECT_EQ(shape, (StridedShape{{{AxisTag::none(), 2, 1}, {AxisTag::none(), 3, 2}}, 0}));

  // The size s0 stays a symbol, so the layout can be built before its value is known.
  const DynamicStridedShape dynamic =
      DynamicStridedShape::from_sym_sizes_strides({SymExpr::var("s0"), SymExpr::constant(3)},
                                                  {SymExpr::constant(3), SymExpr::constant(1)})
          .value();
  ASSERT_EQ(dynamic.axes.size(), 2u);
  EXPECT_EQ(dynamic.axes[0].size, SymExpr::var("s0"));
  EXPECT_EQ(dynamic.axes[0].stride, SymExpr::constant(3));
  EXPECT_EQ(dynamic.axes[1].size, SymExpr::constant(3));
  EXPECT_EQ(dynamic.offset, 0u);
}

// Both builders must refuse a row with the same text, so a caller sees one message whether its
// sizes are plain or symbolic.
TEST(StridedFromMetadataTest, RefusesWhatNoLayoutCanHold) {
  struct Row {
    std::vector<std::int64_t> sizes, strides;
    std::string message;
  };
  // Every row breaks one rule and keeps the others: two sizes against one stride, a stride of -1,
  // a size of -2.
  const std::vector<Row> rows = {
      {{2, 3}, {1}, "sizes and strides differ in length: 2 sizes, 1 strides"},
      {{2}, {-1}, "Negative strides are not supported."},
      {{-2}, {1}, "Negative sizes are not supported: -2"},
  };
  for (const Row& row : rows) {
    auto shape = StridedShape::from_sizes_strides(row.sizes, row.strides);
    ASSERT_TRUE(shape.is_error());
    EXPECT_EQ(shape.error().message(), row.message);

    // Wrapped as constants, the same numbers reach the symbolic builder with known values, so
    // their signs can still be checked there.
    std::vector<SymExpr> sizes, strides;
    for (auto s : row.sizes) sizes.push_back(SymExpr::constant(s));
    for (auto s : row.strides) strides.push_back(SymExpr::constant(s));
    auto dynamic = DynamicStridedShape::from_sym_sizes_strides(sizes, strides);
    ASSERT_TRUE(dynamic.is_error());
    EXPECT_EQ(dynamic.error().message(), row.message);
  }
}

}  // namespace
}  // namespace npu::ir_common
