// Strided axis entries (split, step, windows, fuse, cut around) and the axis-list rules built on
// them (tag clearing, contiguous merging, coarsening, selectors, common entries).
#include "ir_common/shapes/strided_entry.h"

#include <gtest/gtest.h>

#include "ir_common/shapes/strided_axes.h"
#include "tests/ir_common/shapes/strided_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;

using namespace strided_fixtures;

// On success the argument becomes the inner part and the outer part is returned; on refusal the
// argument must be unchanged, which the checks after the failing calls confirm.
TEST(SplitOffOuter, SplitsDividingSizesAndRefusesOthers) {
  TagSizeStride e = E(L("C"), 12, 1);
  // Twelve elements in groups of 4 make 3 groups, so the outer part steps by 4. Plain labels get
  // the suffixes /o and /i to tell the parts apart.
  EXPECT_EQ(split_off_outer(e, 4), E(L("C/o"), 3, 4));
  EXPECT_EQ(e, E(L("C/i"), 4, 1));

  TagSizeStride strided = E(LS("C", 2), 12, 2);
  // A tag that carries a stride needs no suffix: the outer tag's stride is scaled with the entry,
  // 2 * 4 = 8, and the inner part keeps C_2.
  EXPECT_EQ(split_off_outer(strided, 4), E(LS("C", 8), 3, 8));
  EXPECT_EQ(strided, E(LS("C", 2), 4, 2));

  TagSizeStride ten = E(L("C"), 10, 1);
  EXPECT_EQ(split_off_outer(ten, 4), std::nullopt);
  EXPECT_EQ(ten, E(L("C"), 10, 1));
  // A factor of 1 divides any size and still splits, leaving an inner part of size 1 rather than
  // returning nothing.
  EXPECT_EQ(split_off_outer(ten, 1), E(L("C/o"), 10, 1));
  EXPECT_EQ(ten, E(L("C/i"), 1, 1));

  TagSizeStride empty = E(L("C"), 0, 1);
  // An empty entry cannot be split, and this is a stop, not the quiet refusal used for sizes that
  // do not divide.
  EXPECT_NE(panic_text_of([&] { split_off_outer(empty, 2); }).find("left != right"),
            std::string::npos);
  TagSizeStride big = E(L("C"), 8, 1);
  // The factor 2^63 does not fit a signed stride, but it does not divide 8 either, so the call
  // ends in a refusal and not in a failed conversion.
  EXPECT_EQ(split_off_outer(big, 0x8000000000000000u), std::nullopt);
  EXPECT_EQ(big, E(L("C"), 8, 1));
}

TEST(StepBy, ThinsOutAndStopsOnBadSteps) {
  TagSizeStride e = E(L("C"), 10, 1);
  // Keeps every third element: 0, 3, 6 and 9 of ten. The size is therefore rounded up, 10 / 3 to
  // 4, and the stride is multiplied by 3.
  step_by(e, 3);
  EXPECT_EQ(e, E(L("C"), 4, 3));
  step_by(e, 1);
  EXPECT_EQ(e, E(L("C"), 4, 3));
  TagSizeStride tagged = E(LS("C", 2), 5, 2);
  step_by(tagged, 2);
  EXPECT_EQ(tagged, E(LS("C", 2), 3, 4));  // the tag keeps its own stride
  TagSizeStride zero = E(L("C"), 0, 1);
  // Rounding up must not turn an empty entry into one element.
  step_by(zero, 3);
  EXPECT_EQ(zero.size, 0u);
  EXPECT_EQ(panic_text_of([&] { step_by(e, 0); }), "attempt to divide by zero");
  // The step is multiplied into a signed stride, so 2^63 fails to convert and stops the program.
  EXPECT_EQ(panic_text_of([&] { step_by(e, 0x8000000000000000u); }),
            "called `Result::unwrap()` on an `Err` value: TryFromIntError(())");
}

TEST(SplitWindow, LeavesWindowStartsAndReturnsTheWindow) {
  TagSizeStride e = E(L("C"), 10, 1);
  // A window of 3 fits at 10 - 3 + 1 = 8 starting positions. Starts and window both keep the
  // entry's stride, since a position is the sum of the two.
  TagSizeStride window = split_window(e, 3, L("C/s"), L("C/k"));
  EXPECT_EQ(e, E(L("C/s"), 8, 1));
  EXPECT_EQ(window, E(L("C/k"), 3, 1));
  TagSizeStride whole = E(L("C"), 4, 2);
  // A window one longer than the entry fits nowhere: 4 - 5 + 1 = 0 starts, which is still a valid
  // result. Going further below, as the next call does with an entry of size 0, is a stop.
  EXPECT_EQ(split_window(whole, 5, L("a"), L("b")), E(L("b"), 5, 2));
  EXPECT_EQ(whole.size, 0u);
  EXPECT_NE(panic_text_of([&] { split_window(whole, 2, L("a"), L("b")); }), "no panic");
}

// The outer entry must step by exactly the extent of the inner one, here 4 * 1 = 4. The inner
// entry is rewritten on success and left alone on refusal.
TEST(TryMerge, FusesDirectlyEnclosingEntriesWithinTheLimit) {
  const TagSizeStride outer = E(L("C/o"), 3, 4);
  TagSizeStride inner = E(L("C/i"), 4, 1);
  // The merged size would be 12, over the limit of 11. An outer stride of 5 is refused in the next
  // call for leaving a gap, although the limit allows it.
  EXPECT_FALSE(try_merge(inner, outer, 11));
  EXPECT_EQ(inner, E(L("C/i"), 4, 1));
  EXPECT_FALSE(try_merge(inner, E(L("C/o"), 3, 5), 16));
  EXPECT_EQ(inner, E(L("C/i"), 4, 1));
  EXPECT_TRUE(try_merge(inner, outer, 16));
  EXPECT_EQ(inner, E(L("C/o+C/i"), 12, 1));

  TagSizeStride b = E(AxisTag::broadcast(), 4, 0);
  // The limit is inclusive, 4 * 3 = 12 against 12. Broadcast entries have stride 0, so the stride
  // condition holds as 0 = 4 * 0.
  EXPECT_TRUE(try_merge(b, E(AxisTag::broadcast(), 3, 0), 12));
  EXPECT_EQ(b, E(AxisTag::broadcast(), 12, 0));

  // A product beyond 64 bits is refused, not wrapped under the limit.
  TagSizeStride huge = U(1ull << 40, 1);
  // The strides are contiguous and the limit is the largest 64-bit value, so the product 2^70 is
  // the one reason left for the refusal.
  EXPECT_FALSE(try_merge(huge, U(1ull << 30, 1ll << 40), ~0ull));
  // Unmergeable tags.
  TagSizeStride w = E(L("W"), 4, 1);
  EXPECT_FALSE(try_merge(w, E(L("H"), 3, 4), 100));
}

TEST(SplitAround, CutsTheRemaindersOutsideANestedEntry) {
  const TagSizeStride e = E(L("C"), 24, 1);
  // The nested entry covers 3 * 2 = 6 elements. Outside it, 24 / 6 = 4 repeats step by 6; inside
  // its stride, 2 elements step by 1. Together 4 * 3 * 2 = 24, so no element is lost.
  auto parts = split_around(e, E(L("C"), 3, 2));
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->first, E(L("C"), 4, 6));
  EXPECT_EQ(parts->second, E(L("C"), 2, 1));
  EXPECT_EQ(split_around(e, E(L("D"), 3, 2)), std::nullopt);
  EXPECT_EQ(split_around(e, E(L("C"), 5, 2)), std::nullopt);  // extent 10 does not divide 24
  // The nested stride must be a multiple of the entry's own stride; 3 is not a multiple of 2, so
  // no inner remainder exists.
  EXPECT_EQ(split_around(E(L("C"), 24, 2), E(L("C"), 3, 3)), std::nullopt);
  EXPECT_EQ(split_around(E(L("C"), 24, 1), E(L("C"), 3, -2)), std::nullopt);  // negative nesting
  // A stride of 0 leaves no ratio between the two strides to work with, and is a stop instead of a
  // refusal.
  EXPECT_NE(panic_text_of([&] { split_around(E(L("C"), 24, 0), E(L("C"), 3, 2)); }),
            "no panic");
}

// Resolving turns a selector into a position or nothing. Tags are compared exactly, so C does not
// answer to C_1.
TEST(AxisSelector, ResolvesAgainstAList) {
  const std::vector<TagSizeStride> axes{E(L("H"), 2, 8), E(L("C"), 4, 2), E(L("W"), 2, 1)};
  std::span<const TagSizeStride> s(axes);
  EXPECT_EQ(AxisSelector::index(2).resolve(s), 2u);
  EXPECT_EQ(AxisSelector::index(3).resolve(s), std::nullopt);
  EXPECT_EQ(AxisSelector::tag(L("C")).resolve(s), 1u);
  EXPECT_EQ(AxisSelector::tag(LS("C", 1)).resolve(s), std::nullopt);
  EXPECT_EQ(AxisSelector::last().resolve(s), 2u);
  EXPECT_EQ(AxisSelector::from_last(0).resolve(s), 2u);
  EXPECT_EQ(AxisSelector::from_last(2).resolve(s), 0u);
  EXPECT_EQ(AxisSelector::from_last(3).resolve(s), std::nullopt);
  // The largest 64-bit distance must not wrap round to a valid position when it is counted back
  // from the end.
  EXPECT_EQ(AxisSelector::from_last(~0ull).resolve(s), std::nullopt);
  // Gives the length, one past the last axis. Code that indexes with the result has to treat this
  // value separately from a real position.
  EXPECT_EQ(AxisSelector::end().resolve(s), 3u);
  EXPECT_EQ(AxisSelector::last().resolve(std::span<const TagSizeStride>()), std::nullopt);
}

TEST(ClearTagsExcept, KeepsOnlyTheFirstMatchingTag) {
  std::vector<TagSizeStride> empty;
  clear_tags_except(empty, std::nullopt);
  // Naming a tag promises that some axis carries it, so an empty list stops here, while the call
  // without a tag has nothing to look for and passes.
  EXPECT_EQ(panic_text_of([&] { clear_tags_except(empty, L("C")); }),
            "called `Option::unwrap()` on a `None` value");
  std::vector<TagSizeStride> axes{E(L("C"), 2, 4), E(L("C"), 2, 2), E(L("W"), 2, 1)};
  // The second C loses its tag even though it matches, which leaves the tag unique in the list.
  // Sizes and strides are not touched.
  clear_tags_except(axes, L("C"));
  EXPECT_EQ(axes, (std::vector{E(L("C"), 2, 4), U(2, 2), U(2, 1)}));
  clear_tags_except(axes, std::nullopt);
  EXPECT_EQ(axes, (std::vector{U(2, 4), U(2, 2), U(2, 1)}));
}

TEST(MergeContiguousAxes, MergesOuterToInnerWithinLimitsAndFences) {
  const std::vector<TagSizeStride> three{U(4, 8), U(2, 4), U(4, 1)};
  StridedShape s{three, 7};
  // Each axis steps by the extent of the next: 4 at stride 1 ends at 4, and 2 at stride 4 ends at
  // 8. The three join to 32 elements, and the base of 7 is kept.
  merge_contiguous_axes(s, true, std::nullopt, std::nullopt);
  EXPECT_EQ(s, (StridedShape{{U(32, 1)}, 7}));

  s = {three, 0};
  // Merging starts at the outer end: 4 * 2 = 8 fits the limit of 16, then 8 * 4 = 32 does not.
  // Starting from the inner end would have given 4 and 8 instead of 8 and 4.
  merge_contiguous_axes(s, true, std::nullopt, 16);
  EXPECT_EQ(s.axes, (std::vector{U(8, 4), U(4, 1)}));

  // Sizes 1 and 0 go; the neighbours of a dropped axis still merge.
  s = {{U(4, 8), U(1, 100), U(0, 3), U(8, 1)}, 0};
  merge_contiguous_axes(s, true, std::nullopt, std::nullopt);
  EXPECT_EQ(s.axes, (std::vector{U(32, 1)}));

  // Without merging only the small axes go.
  s = {{U(4, 8), U(1, 5), U(8, 1)}, 0};
  merge_contiguous_axes(s, false, std::nullopt, std::nullopt);
  EXPECT_EQ(s.axes, (std::vector{U(4, 8), U(8, 1)}));

  // The kept axis splits the list and stays even at size 1.
  s = {{U(2, 16), U(2, 8), E(L("K"), 1, 4), U(2, 2), U(2, 1)}, 0};
  // Without the fence the axes next to K would all join, since K has size 1. With it, 2 and 2
  // become 4 at stride 8 outside, and 4 at stride 1 inside.
  merge_contiguous_axes(s, true, L("K"), std::nullopt);
  EXPECT_EQ(s.axes, (std::vector{U(4, 8), E(L("K"), 1, 4), U(4, 1)}));
  // A fence nobody carries fences nothing.
  s = {three, 0};
  merge_contiguous_axes(s, true, L("nowhere"), std::nullopt);
  EXPECT_EQ(s.axes, (std::vector{U(32, 1)}));

  s = {{}, 0};
  merge_contiguous_axes(s, true, std::nullopt, std::nullopt);
  EXPECT_TRUE(s.axes.empty());

  // Products 256 x 512 exceed the default limit.
  s = {{U(256, 512), U(512, 1)}, 0};
  // The strides are contiguous, as 512 * 1 = 512, so the size limit alone keeps the two axes
  // apart.
  merge_contiguous_axes(s, true, std::nullopt, std::nullopt);
  EXPECT_EQ(s.axes.size(), 2u);
}

TEST(KeepSelectedTags, ClearsEveryTagNoSelectorNames) {
  std::vector<TagSizeStride> axes{E(L("A"), 2, 8), E(L("B"), 2, 4), E(L("C"), 4, 1)};
  const std::vector<AxisSelector> selectors{AxisSelector::tag(L("B")), AxisSelector::end()};
  // The end selector resolves to 3, which matches none of the three axes, so it is accepted and
  // has no effect. A selector that resolves to nothing, like from_last(3) below, is a stop.
  keep_selected_tags(axes, selectors);
  EXPECT_EQ(axes, (std::vector{U(2, 8), E(L("B"), 2, 4), U(4, 1)}));
  const std::vector<AxisSelector> missing{AxisSelector::from_last(3)};
  EXPECT_EQ(panic_text_of([&] { keep_selected_tags(axes, missing); }),
            "called `Option::unwrap()` on a `None` value");
}

TEST(MergeBetweenSelected, MergesEachRangeBetweenSelectedAxesOnItsOwn) {
  // One contiguous walk of 64 elements; positions 1 and 3 selected.
  const std::vector<TagSizeStride> walk{U(2, 32), E(L("S"), 2, 16), U(2, 8), E(L("T"), 2, 4),
                                        U(2, 2), U(2, 1)};
  std::vector<TagSizeStride> axes = walk;
  // Given out of order and with one position twice, in two spellings, to show that the selected
  // axes count as a set.
  const std::vector<AxisSelector> two{AxisSelector::index(3), AxisSelector::tag(L("S")),
                                      AxisSelector::index(3)};
  merge_between_selected(axes, true, two, std::nullopt);
  // The first two ranges hold one axis each and stay; 2 and 2 after T join to 4. Merging never
  // crosses S or T, although the strides would allow it.
  EXPECT_EQ(axes, (std::vector{U(2, 32), E(L("S"), 2, 16), U(2, 8), E(L("T"), 2, 4), U(4, 1)}));

  // Selectors naming nothing select nothing; a selected axis of size 1 stays.
  axes = {U(2, 8), E(L("K"), 1, 4), U(1, 3), U(4, 1)};
  const std::vector<AxisSelector> odd{AxisSelector::end(), AxisSelector::index(9),
                                      AxisSelector::index(1)};
  // Index 9 is past the list and is passed over here, where keep_selected_tags would stop. The
  // unselected axis of size 1 goes, while K at position 1 stays.
  merge_between_selected(axes, true, odd, std::nullopt);
  EXPECT_EQ(axes, (std::vector{U(2, 8), E(L("K"), 1, 4), U(4, 1)}));

  // Without a selection the whole list is one range; the tag form selects its first carrier.
  const std::vector<TagSizeStride> untagged{U(2, 32), U(2, 16), U(2, 8), U(2, 4), U(2, 2), U(2, 1)};
  axes = untagged;
  merge_between_selected(axes, true, std::span<const AxisSelector>(), std::nullopt);
  EXPECT_EQ(axes, (std::vector{U(64, 1)}));
  axes = untagged;
  axes[3].tag = L("T");
  // The limit of 4 applies within the range before T: 2 * 2 = 4 fits, and taking in the third axis
  // would make 8, so it stays separate.
  merge_between_selected(axes, true, std::optional<AxisTag>(L("T")), 4);
  EXPECT_EQ(axes, (std::vector{U(4, 16), U(2, 8), E(L("T"), 2, 4), U(4, 1)}));
}

TEST(CoarsenAxis, StepsTheSelectedAxis) {
  StridedShape s{{U(10, 1)}, 0};
  // Ten elements in steps of 4 leave 0, 4 and 8, hence size 3 and stride 4.
  EXPECT_EQ(coarsen_axis(s, AxisSelector::last(), 4).axes, (std::vector{U(3, 4)}));
  EXPECT_EQ(panic_text_of([&] { coarsen_axis(s, AxisSelector::from_last(1), 4); }),
            "called `Option::unwrap()` on a `None` value");
  // The end selector resolves to position 1 of a one-axis list, where there is no axis to step, so
  // it stops just as a selector that resolves to nothing does.
  EXPECT_EQ(panic_text_of([&] { coarsen_axis(s, AxisSelector::end(), 4); }),
            "called `Option::unwrap()` on a `None` value");
  EXPECT_EQ(panic_text_of([&] { coarsen_axis(s, AxisSelector::last(), 0); }),
            "attempt to divide by zero");
}

TEST(AxisListRules, PairsTagsSizesAndStrides) {
  TaggedShape t{{{L("N"), 2}, {L("C"), 3}}};
  EXPECT_EQ(tags_of(t), (std::vector{L("N"), L("C")}));
  std::vector<std::int64_t> strides{3, 1, 99};
  // Strides are paired with axes by position; the surplus 99 has no axis and is ignored.
  EXPECT_EQ(with_strides(t.inner, strides), (std::vector{E(L("N"), 2, 3), E(L("C"), 3, 1)}));

  DmaBundle bundle{{10, 20}, {{L("W"), 4, {1, 2}}}};
  // Member 1 takes the second base and the second stride of the axis, while tag and size are
  // shared by the members.
  EXPECT_EQ(member_axes(bundle, 1), (AxesBase{{E(L("W"), 4, 2)}, 20}));
  EXPECT_EQ(panic_text_of([&] { member_axes(bundle, 2); }),
            "index out of bounds: the len is 2 but the index is 2");

  std::vector<std::optional<AxisTagLabel>> labels{AxisTagLabel("C"), std::nullopt,
                                                  AxisTagLabel("W"), AxisTagLabel("H")};
  std::vector<std::string_view> excluded{"W"};
  // Missing labels are skipped along with the excluded W, and the remaining labels keep their
  // order.
  EXPECT_EQ(labels_outside(labels, excluded), (std::vector<AxisTagLabel>{"C", "H"}));
}

// An entry counts as common when tag and size both match.
TEST(CommonTaggedAxes, KeepsEntriesPresentInEveryList) {
  std::vector<std::vector<TagSize>> lists{
      {{L("C"), 4}, {L("W"), 8}, {L("H"), 2}},
      {{L("W"), 8}, {L("C"), 2}, {L("H"), 2}},
      {{L("H"), 2}, {L("W"), 8}, {L("W"), 8}},
  };
  std::vector<TagSize> common = common_tagged_axes(lists);
  // C is in two lists but with sizes 4 and 2, so it is out. W is doubled in the last list and
  // still appears once, and H comes before W although the first list has them the other way round.
  EXPECT_EQ(common, (std::vector<TagSize>{{L("H"), 2}, {L("W"), 8}}));
  EXPECT_TRUE(contains_entry(common, {L("W"), 8}));
  EXPECT_FALSE(contains_entry(common, {L("C"), 4}));
}

}  // namespace
}  // namespace npu::ir_common
