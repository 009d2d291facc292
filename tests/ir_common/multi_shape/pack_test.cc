// Packing the part of a class between two strides, and packing the axes serving a list of tags.

#include <gtest/gtest.h>

#include "ir_common/multi_shape/pack.h"
#include "tests/ir_common/multi_shape/class_fixtures.h"

namespace npu::ir_common {
namespace {

using namespace testing;
using C = AxisClass;

struct PackCase {
  const char* name;
  AxisList axes;
  std::uint64_t base_stride, limit_stride;
  bool both_aliases;
  const char* expected;  // the class after packing
  std::size_t index;     // position of the labelled axis
};

TEST(MultiShapePack, Table) {
  const PackCase cases[] = {
      // Both boundaries fall between axes: nothing is split.
      {"cuts exist", {plain("A", 4), plain("B", 8), plain("C", 2)}, 2, 16, false,
       "[A_1=4, <x>B_1=8, C_1=2]", 1},
      {"cuts exist, both ends named", {plain("A", 4), plain("B", 8), plain("C", 2)}, 2, 16, true,
       "[A_1=4, <x>B_1=8<x>, C_1=2]", 1},
      {"two axes in range", {plain("A", 4), plain("B", 8), plain("C", 2)}, 2, 64, true,
       "[<x>[A_1=4, B_1=8]=32<x>, C_1=2]", 0},
      // Both boundaries fall inside axes, which are split there.
      {"splits, outer end named", {plain("A", 4), plain("B", 6)}, 2, 12, false,
       "[A_2=2, <x>A_1=2, B_1=6]", 1},
      {"splits, both ends named", {plain("A", 4), plain("B", 6)}, 2, 12, true,
       "[A_2=2, <x>[A_1=2, B_2=3]=6<x>, B_1=2]", 1},
      {"one axis", {plain("W", 32)}, 2, 16, true,
       "[W_16=2, <x>W_2=8<x>, W_1=2]", 1},
      {"padded axis in range", {plain("A", 4), packed(0, {plain("B", 6)}, 2)}, 2, 16, true,
       "[A_2=2, <x>[A_1=2, [[B_2=3]+1]=4]=8<x>, B_1=2]", 1},
      // No cut at the base stride: the range is packed away and cut as one block.
      {"no base cut", {plain("A", 4), plain("B", 3)}, 2, 4, false,
       "[*{_1}[A_1,B_1]_4=3, <x>*{_1}[A_1,B_1]_1=4]", 1},
      // Base and limit at the whole volume: a one-position axis outside the class.
      {"whole volume", {plain("A", 4), plain("B", 8)}, 32, 32, false,
       "[<x>[]=1<x>, A_1=4, B_1=8]", 0},
      {"empty range inside", {plain("A", 4), plain("B", 8)}, 4, 4, true,
       "[A_1=4, B_4=2, <x>[]B_4=1<x>, B_1=4]", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MultiShape original = in_slice(c.axes);
    MultiShape shape = original;
    auto at = pack(shape, C::InSlice, c.base_stride, c.limit_stride, "x", c.both_aliases);
    ASSERT_TRUE(at.has_value()) << at.error().message();
    EXPECT_EQ(to_string(shape).find("__"), std::string::npos) << to_string(shape);
    EXPECT_EQ(text(axes(shape, C::InSlice)), c.expected);
    EXPECT_EQ(*at, (AxisAt{C::InSlice, c.index}));
    // The label is the only trace: without it the class normalises back to the original.
    ASSERT_TRUE(remove_alias(shape, C::InSlice, "x").has_value());
    ASSERT_TRUE(unpack_class(shape, C::InSlice).has_value());
    EXPECT_EQ(shape, original);
  }
}

TEST(MultiShapePack, MarkersAndOtherClassesAreLeftClean) {
  MultiShape shape = shape_of({{C::Cluster, {plain("N", 2, 1, 0, {outer("__base_inner__")})}},
                               {C::InSlice, {plain("A", 4, 1, 0, {outer("__dummy__")}), plain("B", 6)}}});
  ASSERT_TRUE(pack(shape, C::InSlice, 2, 12, "x", true).has_value());
  // A stray "__dummy__" in the packed class goes with the markers; other classes are untouched.
  EXPECT_EQ(to_string(shape),
            "[Cluster: [<__base_inner__>N_1=2] | InSlice: [A_2=2, <x>[A_1=2, B_2=3]=6<x>, B_1=2]] (0)");
}

TEST(MultiShapePack, EmptyRangeOutsideInSliceTakesTheTagOfTheCutAxis) {
  // Only an InSlice class keeps its base marker as the boundary; elsewhere the axis at the cut
  // gives the new axis its label and stride.
  MultiShape shape = shape_of({{C::Partitioning, {plain("A", 4), plain("B", 8)}}});
  const AxisAt at = *pack(shape, C::Partitioning, 32, 32, "x", false);
  EXPECT_EQ(at, (AxisAt{C::Partitioning, 0}));
  EXPECT_EQ(to_string(shape), "[Partitioning: [<x>[]A_4=1<x>, A_1=4, B_1=8]] (0)");
}

TEST(MultiShapePack, FailuresLeaveTheShapeUnchanged) {
  struct Case {
    const char* name;
    AxisList axes;
    std::uint64_t base_stride, limit_stride;
    const char* expected;
  } cases[] = {
      {"limit not a multiple", {plain("A", 8)}, 4, 6, "limit_stride % base_stride (2) != 0 (0)"},
      // A marker goes in after A, then no inner volume is a multiple of 2.
      {"limit beyond every volume", {plain("A", 3)}, 1, 2,
       "not_supported yet: align_up_required (true) != false (false)"},
      {"straddling axis cannot be cut", {plain("A", 3), plain("B", 4)}, 8, 24,
       "self.size(3) % inner_size(2) == 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiShape shape = in_slice(c.axes);
    const MultiShape before = shape;
    EXPECT_EQ(error_text(pack(shape, C::InSlice, c.base_stride, c.limit_stride, "x", false)),
              c.expected);
    EXPECT_EQ(shape, before);
  }
  MultiShape shape = in_slice({plain("A", 3)});
  EXPECT_EQ(error_text(pack(shape, C::Access, 1, 1, "x", false)),
            "axis_class Access is not member of shape [InSlice: [A_1=3]] (0)");
  EXPECT_EQ(panic_text([&] { (void)pack(shape, C::InSlice, 0, 1, "x", false); }),
            "attempt to calculate the remainder with a divisor of zero");
}

struct PackLikeCase {
  const char* name;
  std::vector<AxisTag> tags;
  std::uint64_t custom_size;
  const char* expected;  // the class after packing, or the error
};

TEST(MultiShapePackLike, Table) {
  const AxisList class_axes{plain("C", 4), plain("H", 2), plain("W", 8)};
  const PackLikeCase cases[] = {
      {"one axis, custom size 1", {AxisTag::label_stride("W", 1)}, 1,
       "[C_1=4, H_1=2, <n>W_1=8<n>]"},
      {"one axis, part of it", {AxisTag::label_stride("W", 1)}, 2,
       "[C_1=4, H_1=2, W_2=4, <n>W_1=2<n>]"},
      {"a stride step of one axis", {AxisTag::label_stride("W", 2)}, 2,
       "[C_1=4, H_1=2, W_4=2, <n>W_2=2<n>, W_1=2]"},
      {"two contiguous tags", {AxisTag::label_stride("H", 1), AxisTag::label_stride("W", 1)}, 16,
       "[C_1=4, <n>[H_1=2, W_1=8]=16<n>]"},
      {"two contiguous tags, part", {AxisTag::label_stride("H", 1), AxisTag::label_stride("W", 1)},
       8, "[C_1=4, H_1=2, <n>W_1=8<n>]"},
      {"tag not held", {AxisTag::label_stride("Z", 1)}, 1, "cannot find tag Z_1"},
      {"gap between tags", {AxisTag::label_stride("C", 1), AxisTag::label_stride("W", 1)}, 1,
       "*x_stride (16) != y.size() * *y_stride (8)"},
      {"outer tag inside a stride step", {AxisTag::label_stride("W", 2), AxisTag::label_stride("H", 1)},
       1, "*inner_size (2) != 1 (1)"},
      {"custom size not dividing", {AxisTag::label_stride("W", 1)}, 3, "invalid custom size Some(3)"},
      {"custom size 0", {AxisTag::label_stride("W", 1)}, 0, "invalid custom size Some(0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiShape shape = in_slice(class_axes);
    const MultiShape before = shape;
    auto at = pack_like(shape, C::InSlice, c.tags, "n", c.custom_size);
    if (at.has_value()) {
      EXPECT_EQ(text(axes(shape, C::InSlice)), c.expected);
      EXPECT_TRUE(has_alias(axis_at(shape, *at), "n", false));
    } else {
      EXPECT_EQ(at.error().message(), c.expected);
      EXPECT_EQ(shape, before);
    }
  }
  MultiShape shape = in_slice(class_axes);
  EXPECT_EQ(panic_text([&] { (void)pack_like(shape, C::InSlice, {}, "n", 1); }),
            "called `Option::unwrap()` on a `None` value");
}

TEST(MultiShapePackLike, NamesTheFirstEqualAxisOfAnyClass) {
  // Custom size 1 on a single axis only names it, in the first class holding an equal axis.
  MultiShape shape = shape_of({{C::Cluster, {plain("W", 8)}}, {C::InSlice, {plain("W", 8)}}});
  const AxisTag tags[] = {AxisTag::label_stride("W", 1)};
  const AxisAt at = *pack_like(shape, C::InSlice, tags, "n", 1);
  EXPECT_EQ(at, (AxisAt{C::Cluster, 0}));
  EXPECT_EQ(to_string(shape), "[Cluster: [<n>W_1=8<n>] | InSlice: [W_1=8]] (0)");
}

TEST(MultiShapePackBlocks, ChainsPairsAndStrides) {
  const MultiShape shape = in_slice({plain("A", 2, 8), plain("A", 8), plain("B", 3), plain("C", 2)});
  const AxisTag tags[] = {AxisTag::label_stride("A", 2), AxisTag::label_stride("C", 1)};
  auto chains = find_tag_chains(shape, C::InSlice, tags);
  ASSERT_TRUE(chains.has_value());
  const std::vector<AxisFactor> pairs = flatten_tag_chains(*chains);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].at.index, 0u);
  EXPECT_EQ(pairs[0].factor, 1u);
  EXPECT_EQ(pairs[1].at.index, 1u);
  EXPECT_EQ(pairs[1].factor, 2u);
  EXPECT_EQ(pairs[2].at.index, 3u);
  EXPECT_EQ(pairs[2].factor, 1u);
  EXPECT_EQ(packed_axis_strides(pairs, shape, C::InSlice), (std::vector<std::uint64_t>{48, 6, 1}));

  const AxisTag missing[] = {AxisTag::label_stride("A", 1), AxisTag::label_stride("Z", 4)};
  EXPECT_EQ(error_text(find_tag_chains(shape, C::InSlice, missing)), "cannot find tag Z_4");
  EXPECT_EQ(panic_text([] { (void)flatten_tag_chains({TagAxes{}}); }),
            "called `Option::unwrap()` on a `None` value");
  const AxisFactor elsewhere[] = {AxisFactor{{}, AxisAt{C::InSlice, 0}, 1}};
  EXPECT_EQ(panic_text([&] {
              (void)packed_axis_strides(elsewhere, in_slice({plain("Q", 2)}), C::Cluster);
            }),
            "index out of bounds: the len is 0 but the index is 0");
}

}  // namespace
}  // namespace npu::ir_common
