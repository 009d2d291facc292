// Splitting labelled axes into pieces, fusing them back, label groups and common split points.
#include "ir_common/shapes/axis_split.h"

#include <gtest/gtest.h>

#include "tests/ir_common/shapes/strided_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;

using namespace strided_fixtures;
// Shared by the tests of split_labelled_axes and split_points: sorted split points must each
// divide the next one, or no common split exists.
constexpr const char* kPointsCondition =
    "Condition failed: `points.iter().tuple_windows().all(|(a, b)| b % a == 0)`";

TEST(ToTagSizeWithStride, MovesTheStrideIntoTheTag) {
  // The new tag stride is the product of tag stride and walk stride, with a plain label counting
  // as 1: 1 * 8 = 8 here and 2 * 3 = 6 below. A broadcast tag has no stride to scale and stays as
  // it is, while a negative walk stride gives no result.
  EXPECT_EQ(to_tag_size_with_stride(E(L("C"), 4, 8)), (TagSize{LS("C", 8), 4}));
  EXPECT_EQ(to_tag_size_with_stride(E(LS("C", 2), 4, 3)), (TagSize{LS("C", 6), 4}));
  EXPECT_EQ(to_tag_size_with_stride(E(AxisTag::broadcast(), 4, 3)),
            (TagSize{AxisTag::broadcast(), 4}));
  EXPECT_EQ(to_tag_size_with_stride(E(L("C"), 4, -1)), std::nullopt);
}

TEST(SplitAxisBy, GivesThePiecesOutsideTheOther) {
  // The other axis covers strides 8 up to 8 * 2 = 16 of the 64. What remains is an outer piece of
  // 64 / 16 = 4 at stride 16 and an inner piece of 8 at stride 1, so 4 * 2 * 8 = 64 still holds. A
  // different label, a stride of 3 that 2 does not divide, or a plain label gives no split.
  EXPECT_EQ(split_axis_by({LS("C", 1), 64}, {LS("C", 8), 2}),
            (std::vector<TagSize>{{LS("C", 16), 4}, {LS("C", 1), 8}}));
  EXPECT_EQ(split_axis_by({LS("C", 1), 64}, {LS("W", 8), 2}), std::nullopt);
  EXPECT_EQ(split_axis_by({LS("C", 2), 64}, {LS("C", 3), 2}), std::nullopt);
  EXPECT_EQ(split_axis_by({L("C"), 64}, {LS("C", 8), 2}), std::nullopt);
  // Zero strides from data are refused rather than divided by.
  EXPECT_EQ(split_axis_by({LS("C", 0), 64}, {LS("C", 8), 2}), std::nullopt);
  EXPECT_EQ(split_axis_by({LS("C", 1), 64}, {LS("C", 0), 2}), std::nullopt);
  // Pieces of size 1 are left out.
  EXPECT_EQ(split_axis_by({LS("C", 1), 16}, {LS("C", 1), 4}),
            (std::vector<TagSize>{{LS("C", 4), 4}}));

  // Unlike split_axis_by, refine_by also puts the other axis itself between the two pieces. N has
  // no match and stays whole, and the W entry adds nothing.
  std::vector<TagSize> axes{{L("N"), 2}, {LS("C", 1), 64}};
  std::vector<TagSize> others{{LS("C", 8), 2}, {LS("W", 1), 3}};
  refine_by(axes, others);
  EXPECT_EQ(axes, (std::vector<TagSize>{
                      {L("N"), 2}, {LS("C", 16), 4}, {LS("C", 8), 2}, {LS("C", 1), 8}}));
}

TEST(BitAxisTags, OneTagPerTrailingZeroBit) {
  // Size 8 has three trailing zero bits, so the tag strides run from the outermost 4 down to 1.
  // Size 12 = 4 * 3 has two, and a plain label is simply repeated. An odd size with a strided tag
  // panics rather than giving an empty list.
  EXPECT_EQ(bit_axis_tags({LS("C", 1), 8}), (std::vector{LS("C", 4), LS("C", 2), LS("C", 1)}));
  EXPECT_EQ(bit_axis_tags({L("W"), 12}), (std::vector{L("W"), L("W")}));
  EXPECT_EQ(panic_text_of([] { bit_axis_tags({LS("C", 1), 3}); }),
            "called `Option::unwrap()` on a `None` value");
}

TEST(FuseAndMerge, FusesContinuingPieces) {
  std::vector<TagSize> none;
  fuse_contiguous_axes(none);
  EXPECT_TRUE(none.empty());
  // Untagged neighbours fuse by size alone, 2 * 3 = 6. Strided tags fuse when the outer stride
  // equals inner stride times inner size, as 8 = 2 * 4 below; a plain label and a strided one do
  // not fuse even under the same name.
  std::vector<TagSize> untagged{{AxisTag::none(), 2}, {AxisTag::none(), 3}};
  fuse_contiguous_axes(untagged);
  EXPECT_EQ(untagged, (std::vector<TagSize>{{AxisTag::none(), 6}}));
  EXPECT_FALSE(can_fuse({L("C"), 2}, {LS("C", 1), 2}));
  EXPECT_TRUE(can_fuse({LS("C", 8), 2}, {LS("C", 2), 4}));

  // The suffixed pieces meet, since 32 = 1 * 32, so they become one axis under the base label with
  // the suffix gone.
  std::vector<TagSize> halves{{LS("C/o", 32), 2}, {LS("C/i", 1), 32}};
  EXPECT_EQ(merge_label_group(halves), (std::vector<TagSize>{{LS("C", 1), 64}}));
  std::vector<TagSize> contiguous{{LS("C", 8), 4}, {LS("C", 1), 8}};
  EXPECT_EQ(merge_label_group(contiguous), (std::vector<TagSize>{{LS("C", 1), 32}}));
  // The inner piece ends at 1 * 8 = 8 but the outer one starts at 16, so the two are only put in
  // decreasing stride order.
  std::vector<TagSize> gap{{LS("C", 1), 8}, {LS("C", 16), 4}};
  EXPECT_EQ(merge_label_group(gap), (std::vector<TagSize>{{LS("C", 16), 4}, {LS("C", 1), 8}}));
  std::vector<TagSize> mixed{{L("C"), 4}, {LS("C", 1), 8}};
  EXPECT_EQ(panic_text_of([&] { merge_label_group(mixed); }),
            "called `Option::unwrap()` on a `None` value");
  EXPECT_NE(panic_text_of([] { merge_label_group({}); }), "no panic");
}

TEST(SortByTagStride, DescendingStableAndStrict) {
  std::vector<TagSize> axes{{LS("A", 1), 1}, {LS("B", 8), 2}, {LS("C", 4), 3}, {LS("D", 8), 4}};
  sort_by_tag_stride_desc(axes);
  EXPECT_EQ(axes, (std::vector<TagSize>{
                      {LS("B", 8), 2}, {LS("D", 8), 4}, {LS("C", 4), 3}, {LS("A", 1), 1}}));
  // A single axis is never compared, so its missing tag stride does no harm; with two axes the
  // stride is needed and the plain label panics.
  std::vector<TagSize> one{{L("C"), 2}};
  sort_by_tag_stride_desc(one);
  std::vector<TagSize> two{{L("C"), 2}, {LS("C", 1), 2}};
  EXPECT_EQ(panic_text_of([&] { sort_by_tag_stride_desc(two); }),
            "called `Option::unwrap()` on a `None` value");
}

TEST(OriginalAxes, GroupsByBaseLabelInDecreasingSmallestStride) {
  // W/o and W/i share the base label W and the broadcast axis joins no group, which leaves three.
  // The untagged axis comes last although its walk stride of 100 is the largest.
  ProjectionShape p;
  p.cluster_shape.axes = {E(LS("W/o", 16), 2, 16), E(AxisTag::broadcast(), 4, 0)};
  p.in_slice_shape.axes = {E(LS("C", 1), 4, 4), E(AxisTag::none(), 3, 100)};
  p.tail_shape.axes = {E(LS("W/i", 1), 16, 1)};
  BaseLabelGroups groups = group_by_base_label(p);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, "W");
  EXPECT_EQ(groups[2].first, std::nullopt);
  // W's smallest stride is 1, C's is 4: C first, then W, the untagged group last.
  EXPECT_EQ(original_axes(p), (std::vector<TagSize>{
                                  {LS("C", 1), 4}, {LS("W", 1), 32}, {AxisTag::none(), 3}}));
}

TEST(TagPosition, CountsAcrossTheFourParts) {
  BufferStridedShape s;
  s.cluster_shape.axes = {E(L("N"), 2, 1)};
  s.partitioning_shape.axes = {E(L("P"), 2, 1), E(L("Q"), 2, 1)};
  s.in_slice_shape.axes = {E(L("A"), 2, 1), E(L("B"), 2, 1), E(L("C"), 2, 1)};
  s.tail_shape.axes = {E(L("W"), 2, 1)};
  // Positions count from 0 through the parts in order: 1 cluster, 2 partitioning and 3 in-slice
  // axes come before W. The tag must match exactly, so W with stride 1 is not found.
  EXPECT_EQ(tag_position(s, L("W")), 6u);
  EXPECT_EQ(tag_position(s, LS("W", 1)), std::nullopt);
}

TEST(AxesByLabel, GroupsLabelledAxesAboveSizeOneByDecreasingStride) {
  BufferShape b;
  b.cluster_shape.inner = {{LS("C", 1), 2}, {AxisTag::broadcast(), 2}};
  b.in_slice_shape.inner = {{L("C"), 3}, {L("H"), 1}};
  b.tail_shape.inner = {{LS("C", 8), 4}};
  auto groups = axes_by_label(b);
  ASSERT_EQ(groups.size(), 1u);
  // The Label counts as stride 1 and keeps its walk order after the cluster's stride-1 axis.
  EXPECT_EQ(groups["C"], (std::vector<TagSize>{{LS("C", 8), 4}, {LS("C", 1), 2}, {L("C"), 3}}));
}

TEST(SplitLabelledAxes, FindsTheFinestCommonSplit) {
  // Each axis adds its stride and its stride times size as split points. For W these are 1, 4, 2
  // and 16; sorted, the ratios between neighbours give the sizes 2, 2 and 4. H counts as stride 1,
  // so points 1, 2 and 6 give sizes 2 and 3.
  std::map<std::string, std::vector<TagSize>> by_label{
      {"W", {{LS("W", 1), 4}, {LS("W", 2), 8}}},
      {"H", {{L("H"), 6}, {L("H"), 2}}},
      {"C", {{LS("C", 4), 8}}},
  };
  auto split = split_labelled_axes(by_label, {}).value();
  EXPECT_EQ(split["W"], (std::vector<TagSize>{{LS("W", 1), 2}, {LS("W", 2), 2}, {LS("W", 4), 4}}));
  EXPECT_EQ(split["H"], (std::vector<TagSize>{{LS("H", 1), 2}, {LS("H", 2), 3}}));
  EXPECT_EQ(split["C"], (std::vector<TagSize>{{LS("C", 4), 8}}));

  // The points sort to 1, 2, 3, 4, and 3 % 2 is not 0. Naming W in the second argument skips it
  // before that check, so the result is empty instead of an error.
  std::map<std::string, std::vector<TagSize>> bad{{"W", {{LS("W", 1), 3}, {LS("W", 2), 2}}}};
  auto failed = split_labelled_axes(bad, {});
  ASSERT_TRUE(failed.is_error());
  EXPECT_EQ(failed.error().message(), kPointsCondition);
  EXPECT_TRUE(split_labelled_axes(bad, {"W"}).value().empty());

  // A zero stride puts 0 among the points, and this has to end in an error, not in a remainder by
  // zero.
  std::map<std::string, std::vector<TagSize>> zero{{"W", {{LS("W", 0), 3}, {LS("W", 1), 2}}}};
  ASSERT_TRUE(split_labelled_axes(zero, {}).is_error());
}

TEST(SplitPoints, SortedUniqueAndNesting) {
  // Points 2 and 4 each arise from two axes but are listed once, whatever the input order.
  std::vector<TagSize> axes{{LS("A", 2), 2}, {LS("A", 1), 2}, {LS("A", 4), 2}};
  EXPECT_EQ(split_points(axes).value(), (std::vector<std::uint64_t>{1, 2, 4, 8}));
  std::vector<TagSize> bad{{LS("A", 2), 2}, {LS("A", 6), 1}};  // points 2, 4, 6
  EXPECT_EQ(split_points(bad).error().message(), kPointsCondition);
}

}  // namespace
}  // namespace npu::ir_common
