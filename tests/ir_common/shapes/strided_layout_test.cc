// Layout helpers: contiguous layouts and relabelling, projection onto an original layout,
// extents and walks, copy and fill, byte layouts, contiguity, split alignment.
#include "ir_common/shapes/strided_layout.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "ir_common/shapes/buffer_rules.h"
#include "tests/ir_common/shapes/strided_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;

using namespace strided_fixtures;

// A stride is the product of the sizes to its right: W has 1, C has 4, N has 3 * 4 = 12.
TEST(ContiguousLayouts, RowMajorWithTheTaggedShapesTags) {
  TaggedShape t{{{L("N"), 2}, {L("C"), 3}, {L("W"), 4}}};
  EXPECT_EQ(to_contiguous_strided(t),
            (StridedShape{{E(L("N"), 2, 12), E(L("C"), 3, 4), E(L("W"), 4, 1)}, 0}));
  EXPECT_EQ(to_contiguous_strided(TaggedShape{}), StridedShape{});
}

TEST(WithTags, ReplacesEveryTagOrFailsOnCount) {
  // Strides and offset must survive the relabelling. The offset is 5 rather than 0 so that a
  // result rebuilt as a fresh contiguous layout would show.
  StridedShape s{{U(2, 12), U(3, 4), U(4, 1)}, 5};
  std::vector<AxisTag> two{L("A"), L("B")};
  auto failed = with_tags(s, two);
  ASSERT_TRUE(failed.is_error());
  EXPECT_EQ(failed.error().message(), "expected 3 tag(s) but got 2 tag(s)");
  AxisSizeMap map{{Axis::Batch, 2}, {Axis::HeightOuter, 3}, {Axis::Width, 4}};
  EXPECT_EQ(with_tags(s, map).value(),
            (StridedShape{{E(L("N"), 2, 12), E(L("Ho"), 3, 4), E(L("W"), 4, 1)}, 5}));
  // The entries supply tags and nothing else: their sizes of 9 disagree with 2, 3 and 4, yet axis
  // 0 keeps size 2 and stride 12.
  std::vector<TagSize> entries{{LS("X", 2), 9}, {L("Y"), 9}, {AxisTag::dummy(), 9}};
  EXPECT_EQ(with_tags(s, entries).value().axes[0], E(LS("X", 2), 2, 12));
}

TEST(StridedExtent, SpansTheLastElement) {
  // No axes still means one element, at offset 0, so the extent is 1 and not 0.
  EXPECT_EQ(strided_extent({}), 1u);
  std::vector<TagSizeStride> axes{U(3, 10), U(4, 1)};
  // The last element lies at 2 * 10 + 3 * 1 = 23, so the span is 24 although the layout holds 12
  // elements.
  EXPECT_EQ(strided_extent(axes), 24u);
  std::vector<TagSizeStride> negative{U(3, -1)};
  EXPECT_EQ(panic_text_of([&] { strided_extent(negative); }), "stride shouldn't be negative");
}

// Every offset of a layout by nested loops, last axis fastest.
std::vector<std::int64_t> nested_offsets(const std::vector<TagSizeStride>& axes) {
  // Starting from a single 0 makes rank 0 yield one offset, and an axis of size 0 empties the
  // list. The layout's own offset is not added here.
  std::vector<std::int64_t> out{0};
  for (const TagSizeStride& axis : axes) {
    std::vector<std::int64_t> next;
    for (std::int64_t base : out) {
      for (std::uint64_t i = 0; i < axis.size; ++i) {
        next.push_back(base + static_cast<std::int64_t>(i) * axis.stride);
      }
    }
    out = std::move(next);
  }
  return out;
}

TEST(StridedIndexer, WalksEveryRankLikeNestedLoops) {
  // A fixed seed gives the same layouts on each run, so a failing rank can be reproduced.
  std::mt19937_64 rng(7);
  for (std::size_t rank = 0; rank <= 14; ++rank) {
    StridedShape s;
    s.offset = rank;
    for (std::size_t i = 0; i < rank; ++i) {
      // Sizes run from 1 to 3 and strides from -20 to 20, so the walk also meets zero and negative
      // strides and offsets that repeat. No size is 0 here, which is why that case is tested apart
      // below.
      s.axes.push_back(U(1 + rng() % 3, static_cast<std::int64_t>(rng() % 41) - 20));
    }
    StridedWalk walk = strided_indexer(s);
    // The start offset is handed over beside the walk. The offsets themselves are relative to it
    // and begin at 0, which lets them be compared with nested_offsets directly.
    EXPECT_EQ(walk.offset, rank);
    std::vector<std::int64_t> got;
    while (auto o = walk.offsets->next()) got.push_back(*o);
    EXPECT_EQ(got, nested_offsets(s.axes)) << "rank " << rank;
  }
  // One axis of size 0 ends the walk before its first offset, whatever the other sizes are. Rank 0
  // differs: it gives one offset.
  StridedShape empty{{U(3, 1), U(0, 1)}, 0};
  EXPECT_EQ(strided_indexer(empty).offsets->next(), std::nullopt);
}

TEST(CopyStrided, PairsElementsInRowMajorOrder) {
  // A 3x4 block transposed into a 4x3 destination (column-major reads).
  std::vector<std::uint16_t> src(12);
  std::iota(src.begin(), src.end(), std::uint16_t{0});
  // The destination is two entries longer than the block, and 0xffff shows that the entries before
  // offset 2 are left alone.
  std::vector<std::uint16_t> dst(14, 0xffff);
  StridedShape from{{U(4, 1), U(3, 4)}, 0};  // element k = (k % 3) * 4 + k / 3
  StridedShape to{{U(12, 1)}, 2};
  copy_strided<std::uint16_t>(from, src, to, dst);
  // Element 4 is read from (4 % 3) * 4 + 4 / 3 = 5 and lands at 2 + 4 = 6.
  EXPECT_EQ(dst, (std::vector<std::uint16_t>{0xffff, 0xffff, 0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7,
                                             11}));

  // Layouts that differ only in their splits copy everything in one run.
  std::vector<std::uint64_t> a(12), b(12);
  std::iota(a.begin(), a.end(), 100u);
  // Both 3x4 with strides 4, 1 and 2x6 with strides 6, 1 visit 0 to 11 in order, so the differing
  // axis sizes don't matter.
  copy_strided<std::uint64_t>({{U(3, 4), U(4, 1)}, 0}, a, {{U(2, 6), U(6, 1)}, 0}, b);
  EXPECT_EQ(a, b);

  // Axes of size 1 leave no axes: one element, offset to offset.
  std::vector<std::uint8_t> one{1, 2, 3}, into{0, 0, 0, 0};
  // The strides 5, 7 and 1 are not used, as an axis of size 1 takes no step: one[2] = 3 goes to
  // into[3].
  copy_strided<std::uint8_t>({{U(1, 5), U(1, 7)}, 2}, one, {{U(1, 1)}, 3}, into);
  EXPECT_EQ(into, (std::vector<std::uint8_t>{0, 0, 0, 3}));

  // The shorter layout ends the copy; a layout without elements copies nothing.
  std::vector<std::uint32_t> s32{1, 2, 3, 4}, d32(2, 0);
  copy_strided<std::uint32_t>({{U(4, 1)}, 0}, s32, {{U(2, 1)}, 0}, d32);
  EXPECT_EQ(d32, (std::vector<std::uint32_t>{1, 2}));
  // The source offset 9 lies beyond the four entries of s32, but with no elements nothing is read
  // there and the call must return normally.
  copy_strided<std::uint32_t>({{U(0, 1)}, 9}, s32, {{U(2, 1)}, 0}, d32);

  // Runs outside the data stop the call.
  EXPECT_NE(panic_text_of([&] { copy_strided<std::uint32_t>({{U(4, 1)}, 1}, s32, {{U(4, 1)}, 0}, s32); }),
            "no panic");
}

TEST(FillStrided, WritesEveryElementOfTheLayout) {
  std::vector<std::uint32_t> data(10, 0);
  // The offsets are 1 + {0, 1, 4, 5}, that is 1, 2, 5 and 6. The gap at 3 and 4 stays 0.
  fill_strided<std::uint32_t>({{U(2, 4), U(2, 1)}, 1}, 7u, data);
  EXPECT_EQ(data, (std::vector<std::uint32_t>{0, 7, 7, 0, 0, 7, 7, 0, 0, 0}));
  std::vector<std::uint8_t> bytes(3, 0);
  fill_strided<std::uint8_t>({{U(1, 3)}, 2}, 9, bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 9}));
  fill_strided<std::uint8_t>({{U(0, 3), U(4, 1)}, 0}, 5, bytes);  // no elements
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 9}));
  // Four elements do not fit into three bytes.
  EXPECT_NE(panic_text_of([&] { fill_strided<std::uint8_t>({{U(4, 1)}, 0}, 1, bytes); }),
            "no panic");
}

TEST(ByteLayouts, ScaleStridesByTheElementWidth) {
  // Two 4-bit elements share a byte: the outer stride 8 becomes 4 bytes, the inner 8 elements
  // become 4 bytes of stride 1, and the offset 5 rounds down to 2.
  StridedShape nibbles{{U(3, 8), U(8, 1)}, 5};
  to_byte_layout(nibbles, ElementType(ElementKind::Int4));
  EXPECT_EQ(nibbles, (StridedShape{{U(3, 4), U(4, 1)}, 2}));
  // A wide element turns into an extra innermost axis over its own bytes: strides 8 and 1 become
  // 32 and 4, U(4, 1) is appended, and the offset becomes 5 * 4 = 20.
  StridedShape words{{U(3, 8), U(8, 1)}, 5};
  to_byte_layout(words, ElementType(ElementKind::Float32));
  EXPECT_EQ(words, (StridedShape{{U(3, 32), U(8, 4), U(4, 1)}, 20}));
  // Three elements can't be paired into whole bytes, and a layout without axes has no innermost
  // axis to halve. Both stop the call.
  StridedShape odd{{U(3, 1)}, 0};
  EXPECT_NE(panic_text_of([&] { to_byte_layout(odd, 4); }), "no panic");
  StridedShape none;
  EXPECT_NE(panic_text_of([&] { to_byte_layout(none, 4); }), "no panic");

  // Strides 6 and 1 double to 12 and 2, as an element takes two bytes. Unlike to_byte_layout, this
  // adds no axis for the bytes within an element.
  std::vector<TagSizeStride> axes{U(2, 6), U(3, 1)};
  EXPECT_EQ(strides_to_bytes(axes, ElementType(ElementKind::Bfloat16)), 16u);
  EXPECT_EQ(axes, (std::vector{U(2, 12), U(3, 2)}));
  scale_strides(axes, -1);
  EXPECT_EQ(axes, (std::vector{U(2, -12), U(3, -2)}));
}

TEST(Contiguity, ChainsBlocksAndTails) {
  // In a chain a stride equals size times stride of the next inner axis: 4 = 4 * 1 and 12 = 3 * 4.
  // The leading axis of size 1 may carry any stride, here 99, without breaking it.
  std::vector<TagSizeStride> chain{U(1, 99), U(2, 12), U(3, 4), U(4, 1)};
  EXPECT_TRUE(is_contiguous_chain(chain));
  EXPECT_EQ(count_outer_axes(chain), 1u);  // the size-1 axis is not chained
  std::vector<TagSizeStride> gap{U(2, 16), U(3, 4), U(4, 1)};
  EXPECT_FALSE(is_contiguous_chain(gap));
  // The inner two axes chain, but 16 is not 3 * 4 = 12, so one axis stays outside.
  EXPECT_EQ(count_outer_axes(gap), 1u);
  // The two axes fit each other, 8 = 4 * 2, but the innermost stride is 2 and not 1, so neither
  // belongs to a contiguous block.
  std::vector<TagSizeStride> strided{U(2, 8), U(4, 2)};
  EXPECT_EQ(count_outer_axes(strided), 2u);

  const SparseAxis s{{"s"}, 4, 1};
  std::vector<TagSizeStride> sparse{E(AxisTag::sparse_label_stride(s, "C", 1), 2, 8), U(2, 4),
                                    E(AxisTag::sparse_label_stride(s, "W", 1), 2, 2), U(2, 1)};
  // The prefix runs through the last sparse axis and counts the plain U(2, 4) lying between the
  // two sparse ones.
  EXPECT_EQ(sparse_prefix_len(sparse), 3u);
  EXPECT_EQ(sparse_prefix_len(gap), 0u);

  // Grows while chained and the stride is no multiple of the unit (12 stops it).
  auto [outer, inner] = split_contiguous_tail(chain, 12);
  // Strides 1 and 4 are no multiples of 12, so those axes join the tail. U(2, 12) is chained too,
  // yet it stays outside because its stride reaches the unit.
  EXPECT_EQ(outer, (std::vector{U(1, 99), U(2, 12)}));
  EXPECT_EQ(inner, (std::vector{U(3, 4), U(4, 1)}));
  // The innermost stride 2 is no multiple of 8, but a tail has to begin at stride 1, so it stays
  // empty.
  auto [all, none] = split_contiguous_tail(strided, 8);
  EXPECT_EQ(all, strided);
  EXPECT_TRUE(none.empty());
  EXPECT_NE(panic_text_of([&] { split_contiguous_tail(chain, 0); }), "no panic");
}

TEST(ProjectStridedPart, TakesStridesFromTheOriginalLayout) {
  // Original: C of 8 split as C_4 (size 2, stride 1) outer and C_1 (size 4, stride 2) inner.
  std::vector<TagSizeStride> original{E(LS("C", 4), 2, 1), E(LS("C", 1), 4, 2)};
  // The incoming strides 0 and 5 are placeholders that the projection overwrites. C_1 x8 spans
  // both original axes and is cut at 4; the broadcast axis has no counterpart in the original and
  // gets stride 0.
  std::vector<TagSizeStride> part{E(LS("C", 1), 8, 0), E(AxisTag::broadcast(), 3, 5)};
  ASSERT_TRUE(project_strided_part(part, original).has_value());
  EXPECT_EQ(part, (std::vector{E(LS("C", 4), 2, 1), E(LS("C", 1), 4, 2),
                               E(AxisTag::broadcast(), 3, 0)}));

  // An axis meeting two (overlapping) original axes of its label.
  std::vector<TagSizeStride> meets_two{E(LS("C", 1), 4, 0)};
  auto failed =
      project_strided_part(meets_two, std::vector{E(LS("C", 1), 4, 1), E(LS("C", 2), 4, 1)});
  ASSERT_TRUE(failed.is_error());
  EXPECT_EQ(failed.error().message(),
            "Intersection of each axis with original shape should be unique");

  // The part axis starts at 2 and the original one at 3, inside it. Cutting there would need 3 / 2
  // steps.
  std::vector<TagSizeStride> coarse{E(LS("C", 2), 8, 0)};
  auto not_exact = project_strided_part(coarse, std::vector{E(LS("C", 3), 2, 1)});
  ASSERT_TRUE(not_exact.is_error());
  EXPECT_EQ(not_exact.error().message(), "cannot exactly div 3 / 2");
}

TEST(ProjectAxis, ProjectsTheFourPartsInOrderAndStopsAtTheFirstError) {
  // Original: C of 8 split as C_4 (size 2, stride 1) outer and C_1 (size 4, stride 2) inner.
  const std::vector<TagSizeStride> original{E(LS("C", 4), 2, 1), E(LS("C", 1), 4, 2)};
  ProjectionShape projection;
  projection.cluster_shape.axes = {E(AxisTag::broadcast(), 2, 9)};
  projection.tail_shape.axes = {E(LS("C", 1), 8, 0)};
  ASSERT_TRUE(project_axis(projection, original).has_value());
  // The stride 9 is replaced by 0, since a broadcast axis does not move through the original.
  EXPECT_EQ(projection.cluster_shape.axes, (std::vector{E(AxisTag::broadcast(), 2, 0)}));
  // The part axis is cut at the original boundary; each piece takes the original's stride.
  EXPECT_EQ(projection.tail_shape.axes,
            (std::vector{E(LS("C", 4), 2, 1), E(LS("C", 1), 4, 2)}));

  // The in-slice part fails: the tail after it is left as it was.
  ProjectionShape failing;
  // C_3 x8 covers 3 to 24 and the original C_4 begins inside it, but 4 is no multiple of 3.
  failing.in_slice_shape.axes = {E(LS("C", 3), 8, 0)};
  failing.tail_shape.axes = {E(AxisTag::broadcast(), 2, 7)};
  auto not_exact = project_axis(failing, original);
  ASSERT_TRUE(not_exact.is_error());
  EXPECT_EQ(not_exact.error().message(), "cannot exactly div 4 / 3");
  // Had the tail been projected, its broadcast stride would now be 0, so the 7 shows that the work
  // stopped before it.
  EXPECT_EQ(failing.tail_shape.axes, (std::vector{E(AxisTag::broadcast(), 2, 7)}));
}

TEST(ProjectAxis, SequencerStrideBound) {
  struct Case {
    std::uint64_t size;
    std::int64_t stride;
    bool exceeds;
  };
  // The limit is the largest 32-bit signed value, 2147483647, which itself still passes. An axis
  // of size 0 or 1 takes no step, so even 2^40 is not reported there, and neither is a large
  // negative stride.
  const Case cases[] = {{2, 2147483647, false},        {2, 2147483648, true},
                        {1, std::int64_t{1} << 40, false}, {0, std::int64_t{1} << 40, false},
                        {2, -(std::int64_t{1} << 40), false}};
  for (const Case& c : cases) {
    ProjectionShape projection;
    projection.partitioning_shape.axes = {E(LS("C", 1), c.size, c.stride)};
    EXPECT_EQ(any_stride_exceeds_i32(projection), c.exceeds) << c.size << " " << c.stride;
  }
}

TEST(AlignSplits, RefinesEveryShapeAtTheCommonPoints) {
  TaggedShape a{{{LS("W", 1), 4}, {L("N"), 2}}};
  TaggedShape b{{{LS("W", 2), 8}, {L("N"), 2}}};
  // The targets point at the shapes, which are rewritten in place. N has no partner to be cut
  // against and comes through unchanged.
  std::array<SplitTarget, 2> shapes{&a, &b};
  ASSERT_TRUE(align_splits(shapes).has_value());
  // W points 1, 2, 4, 16: a's W_1 x4 becomes W_2 x2, W_1 x2; b's W_2 x8 becomes W_4 x4, W_2 x2.
  EXPECT_EQ(a.inner, (std::vector<TagSize>{{LS("W", 2), 2}, {LS("W", 1), 2}, {L("N"), 2}}));
  EXPECT_EQ(b.inner, (std::vector<TagSize>{{LS("W", 4), 4}, {LS("W", 2), 2}, {L("N"), 2}}));

  // The points are 1, 2, 3 and 4, as c covers 1 to 3 and d covers 2 to 4. 3 is no multiple of 2,
  // so no common refinement exists.
  TaggedShape c{{{LS("W", 1), 3}}};
  TaggedShape d{{{LS("W", 2), 2}}};
  std::array<SplitTarget, 2> bad{&c, &d};
  auto failed = align_splits(bad);
  ASSERT_TRUE(failed.is_error());
  EXPECT_EQ(failed.error().message(),
            "Condition failed: `points.iter().tuple_windows().all(|(a, b)| b % a == 0)`");
  // A failed call leaves the shape as it was, so the points have to be checked before anything is
  // rewritten.
  EXPECT_EQ(c.inner, (std::vector<TagSize>{{LS("W", 1), 3}}));

  // A label stride of 0 would put 0 among the points, where b % a has no value. It has to come
  // back as an error.
  TaggedShape z{{{LS("W", 0), 3}}};
  std::array<SplitTarget, 2> zero{&z, &d};
  EXPECT_TRUE(align_splits(zero).is_error());
}

}  // namespace
}  // namespace npu::ir_common
