// The index-driven DMA rules as tables: the index and data element types, the lowered values
// against the data axes with the index axes in place of `axis`, the gathered values' tail, the
// split table against the table, and the limits refused with a report instead of a stop; and
// the logical axes a projection lays out.
#include "ir/verify/tensor_dma_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ir_common/shapes/unlowered_axes.h"
#include "tests/ir/verify/lowered_fixtures.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using ir_common::ProjectionShape;
using ir_common::StridedShape;
using ir_common::TagSize;

// The stride in the tag is fixed at 1, so two of these tags differ by label alone. It is separate
// from the memory stride that a shape entry carries as its last number.
AxisTag dma_tag(const char* label) { return AxisTag::label_stride(label, 1); }

// Data (A=100, C=32), A addressed by six indices I.
StridedShape dma_data() {
  // Each entry is tag, size and stride. C is dense at stride 1 and A steps over 32 elements, so
  // the last element sits at 99 * 32 + 31 = 3199 and the table spans 3200.
  return StridedShape{{{dma_tag("A"), 100, 32}, {dma_tag("C"), 32, 1}}, 0};
}
StridedShape dma_indices() { return StridedShape{{{dma_tag("I"), 6, 1}}, 0}; }

// Values: I over the partitioning part, C as C/o in the in-slice part and C/i in the tail.
ProjectionShape dma_values(std::uint64_t inner_c, std::int64_t tail_stride = 1) {
  // Entries are label, tag stride, size and memory stride. The outer C has stride 32 and the inner
  // C ends the tail, so `tail_stride` sets the stride that the rule requires to be 1.
  return lowered_projection({{"I", 1, 6, 128}}, {{"C/o", 1, 4, 32}},
                            {{"C/i", 1, inner_c, tail_stride}});
}

// The defaulted members come last so that a row can stop after `expected`. Rows are filled by
// position, so a new member belongs at the end or every row that names a kind shifts.
struct GatherCase {
  const char* what;
  TensorLike values;
  std::string expected;  // "" for success
  ElementKind index_kind = ElementKind::RawInt32;
  ElementKind data_kind = ElementKind::Float32;
  std::uint64_t axis = 0;
};

TEST(TensorDmaRules, Gather) {
  // The split C is multiplied back before it is compared with the data: 4 * 8 = 32 covers it, 4 *
  // 16 = 64 is larger and passes, 4 * 4 = 16 falls short. Axis 0 swaps A for I, so A=2 in the
  // values is not held against 100. An axis of size 1 drops out first, which lets I=1 pass against
  // 6 where I=3 fails.
  const std::vector<GatherCase> cases = {
      {"C/o 4 and C/i 8 cover C of 32", shaped(dma_values(8)), ""},
      {"a lowered axis larger than its unlowered one", shaped(dma_values(16)), ""},
      {"C/o 4 and C/i 4 are one C of 16", shaped(dma_values(4)),
       "lowered axis (C_1=16) size is smaller than unlowered axis size (C_1=32)"},
      {"the addressed axis is not compared",
       shaped(lowered_projection({{"A", 1, 2, 512}, {"I", 1, 6, 128}}, {{"C", 1, 32, 1}}, {})),
       "values shape should be not empty"},
      {"too few index positions laid out",
       shaped(lowered_projection({{"I", 1, 3, 128}}, {}, {{"C", 1, 32, 1}})),
       "lowered axis (I_1=3) size is smaller than unlowered axis size (I_1=6)"},
      {"a unit lowered axis is never compared",
       shaped(lowered_projection({{"I", 1, 1, 128}}, {}, {{"C", 1, 32, 1}})), ""},
      {"a values tail ending in stride 2", shaped(dma_values(8, 2)),
       "values_tail_axis.stride (2) != 1 (1)"},
      {"a quantised i32 index", shaped(dma_values(8)), "index tensor should have i32.",
       ElementKind::Int32},
      {"an i64 index", shaped(dma_values(8)), "index tensor should have i32.",
       ElementKind::RawInt64},
      {"4-bit raw data", shaped(dma_values(8), ElementKind::RawInt4),
       "TODO: support indirect dma with 4 bits data type (OPT-1215)", ElementKind::RawInt32,
       ElementKind::RawInt4},
      {"4-bit quantised data", shaped(dma_values(8), ElementKind::Int4),
       "TODO: support indirect dma with 4 bits data type (OPT-1215)", ElementKind::RawInt32,
       ElementKind::Int4},
      {"decoded 4-bit data is a byte wide", shaped(dma_values(8), ElementKind::Int4Decoded), "",
       ElementKind::RawInt32, ElementKind::Int4Decoded},
      {"5-bit data has no bit width", shaped(dma_values(8), ElementKind::RawInt5),
       "indirect dma needs a data element type with a bit width, not RawInt5",
       ElementKind::RawInt32, ElementKind::RawInt5},
      {"9-bit data has no bit width", shaped(dma_values(8), ElementKind::RawInt9),
       "indirect dma needs a data element type with a bit width, not RawInt9",
       ElementKind::RawInt32, ElementKind::RawInt9},
      {"an axis past the data axes", shaped(dma_values(8)),
       "gather axis 2 is not below the 2 data axes", ElementKind::RawInt32, ElementKind::Float32,
       2},
      {"values that are not a projection", shaped(lowered_buffer({}, {}, {{"C", 1, 32}}, {})),
       "tensor shape([] | [] | [C_1=32] | [](1)) should be a projection."},
      {"values of another element type", shaped(dma_values(8), ElementKind::Float16),
       "tensor1(Float32) should have the same type with that of tensor3(Float16)"},
  };
  for (const GatherCase& c : cases) {
    // The case's kinds apply to the data and the index; the values carry their own, Float32 unless
    // given. A case that changes the data kind must give the values the same one, or the element
    // type mismatch is a second reason to fail.
    const TensorLikeMap tensors = tensors_at({{1, shaped(dma_data(), c.data_kind)},
                                              {2, shaped(dma_indices(), c.index_kind)},
                                              {3, c.values}});
    const std::string text =
        outcome(verify_tensor_dma_gather(tensors, vt(1), vt(2), vt(3), c.axis));
    if (c.expected.empty()) {
      EXPECT_EQ(text, "") << c.what;
    } else {
      // A prefix is enough because some reports go on after the part that matters, such as the
      // type mismatch, which continues beyond the two tensors named.
      EXPECT_TRUE(text.starts_with(c.expected)) << c.what << ": " << text;
    }
  }
}

// As in the gather table, trailing defaults keep rows short. The default updates cover I=6 and
// C=32 with an empty tail, which scatter accepts although gather refuses values with an empty
// tail.
struct ScatterCase {
  const char* what;
  // The split table reaches the rule as a bare shape argument, not as a tensor in the map, so it
  // has no id and no element type.
  StridedShape split;
  std::string expected;  // "" for success
  TensorLike updates = shaped(lowered_projection({{"I", 1, 6, 128}}, {{"C", 1, 32, 1}}, {}));
  TensorLike output = shaped(dma_data());
  std::uint64_t axis = 0;
};

TEST(TensorDmaRules, Scatter) {
  // Refused rows are built to clear the earlier checks. The trailing 1 moves the extent from 3200
  // to 3201 while every axis still matches, so the volume is what fails. With A of 50 at stride 64
  // the extent is 49 * 64 + 31 + 1 = 3168, which fits, so the stride is reported. With C of 40 the
  // extent is 32 + 39 + 1 = 72, so the axis size is what fails.
  const std::vector<ScatterCase> cases = {
      {"the whole table; updates with an empty tail pass", dma_data(), ""},
      {"a split table inside the table",
       StridedShape{{{dma_tag("A"), 10, 32}, {dma_tag("C"), 32, 1}}, 0}, ""},
      {"a split table past the table's extent",
       StridedShape{{{dma_tag("A"), 100, 32}, {dma_tag("C"), 32, 1}}, 1},
       "Condition failed: `split_table_shape.volume() <= table_shape.volume()`"},
      {"another tag", StridedShape{{{dma_tag("B"), 100, 32}, {dma_tag("C"), 32, 1}}, 0},
       "axis.tag ("},
      {"another stride", StridedShape{{{dma_tag("A"), 50, 64}, {dma_tag("C"), 32, 1}}, 0},
       "axis.stride (32) != split_axis.stride (64)"},
      {"a split axis larger than the table's, volume smaller",
       StridedShape{{{dma_tag("A"), 2, 32}, {dma_tag("C"), 40, 1}}, 0},
       "Condition failed: `axis.size >= split_axis.size`"},
      {"another axis count", StridedShape{{{dma_tag("A"), 100, 32}}, 0},
       "split_table_shape has 1 axes but the table has 2"},
      {"too few updates along C", dma_data(),
       "lowered axis (C_1=16) size is smaller than unlowered axis size (C_1=32)",
       shaped(lowered_projection({{"I", 1, 6, 128}}, {{"C", 1, 16, 1}}, {}))},
      {"an output of other sizes", dma_data(),
       "tensor1([100, 32]) should have a same dimension with that of tensor4([50, 32])",
       shaped(lowered_projection({{"I", 1, 6, 128}}, {{"C", 1, 32, 1}}, {})),
       shaped(StridedShape{{{dma_tag("A"), 50, 32}, {dma_tag("C"), 32, 1}}, 0})},
      {"an axis past the split table's axes", dma_data(),
       "gather axis 5 is not below the 2 data axes",
       shaped(lowered_projection({{"I", 1, 6, 128}}, {{"C", 1, 32, 1}}, {})), shaped(dma_data()),
       5},
  };
  for (const ScatterCase& c : cases) {
    // The table is tensor 1 and the output tensor 4, the two ids that the size mismatch message
    // names. The indices alone need an explicit kind, since the default is Float32.
    const TensorLikeMap tensors = tensors_at({{1, shaped(dma_data())},
                                              {2, c.updates},
                                              {3, shaped(dma_indices(), ElementKind::RawInt32)},
                                              {4, c.output}});
    const std::string text =
        outcome(verify_tensor_dma_scatter(tensors, vt(1), vt(2), vt(3), vt(4), c.split, c.axis));
    if (c.expected.empty()) {
      EXPECT_EQ(text, "") << c.what;
    } else {
      EXPECT_TRUE(text.starts_with(c.expected)) << c.what << ": " << text;
    }
  }
}

// Split axes join under their base label; other groups keep one entry per tag; unit entries go.
TEST(TensorDmaRules, UnloweredAxesOfAProjection) {
  // The parts of C lie in different groups, C/o in the partitioning part and C/i in the tail, so
  // joining them has to look across the whole projection: 4 * 8 = 32. W occurs twice under one tag
  // and gives 5 * 2 = 10.
  ProjectionShape shape =
      lowered_projection({{"I", 1, 6}, {"C/o", 1, 4}}, {{"H", 2, 3}, {"H", 1, 1}},
                         {{"C/i", 1, 8}, {"W", 4, 5}, {"W", 4, 2}, {"N", 1, 1}});
  // Untagged axes are appended by hand because the helper builds its tags from labels. They form
  // one group as well: 3 * 2 = 6.
  shape.tail_shape.axes.push_back({AxisTag::none(), 3, 1});
  shape.tail_shape.axes.push_back({AxisTag::none(), 2, 1});
  const std::vector<TagSize> expected = {{AxisTag::none(), 6},
                                         {dma_tag("C"), 32},
                                         {AxisTag::label_stride("H", 2), 3},
                                         {dma_tag("I"), 6},
                                         {AxisTag::label_stride("W", 4), 10}};
  EXPECT_EQ(ir_common::unlowered_axes(shape).value(), expected);

  // Two parts of 2^32 multiply to 2^64, one more than a 64-bit unsigned size can hold. The product
  // would wrap to 0, so the function has to return no value instead.
  const std::uint64_t big = std::uint64_t{1} << 32;
  const ProjectionShape overflowing = lowered_projection({{"C/o", 1, big}}, {}, {{"C/i", 1, big}});
  EXPECT_FALSE(ir_common::unlowered_axes(overflowing).has_value());
}

}  // namespace
}  // namespace npu::ir::verify_testing
