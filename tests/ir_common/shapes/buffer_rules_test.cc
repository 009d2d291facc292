// Rules of buffer, projection, split and buffer-strided shapes.
#include "ir_common/shapes/buffer_rules.h"

#include <gtest/gtest.h>

#include "config/global_config.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/ir_common/shapes/strided_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;

using namespace strided_fixtures;
// Takes the axes by value and moves them on, so a braced list can be written straight into an
// expectation.
TaggedShape T(std::vector<TagSize> axes) { return TaggedShape{std::move(axes)}; }

// Arguments run from the outermost part to the innermost, the order in which the layout nests
// them. The alignment belongs to the tail volume; passing 0 asks for no rounding.
BufferShape buffer(std::vector<TagSize> cluster, std::vector<TagSize> partitioning,
                   std::vector<TagSize> in_slice, std::vector<TagSize> tail,
                   std::uint64_t alignment) {
  return BufferShape{T(std::move(cluster)), T(std::move(partitioning)), T(std::move(in_slice)),
                     T(std::move(tail)), alignment};
}

// Reduces a layout to its strides, outermost first, for checks where tags and sizes are not in
// question.
std::vector<std::int64_t> strides_of(const std::vector<TagSizeStride>& axes) {
  std::vector<std::int64_t> out;
  for (const auto& a : axes) out.push_back(a.stride);
  return out;
}

// Separates the parts that are rounded from those that are not: cluster and partitioning volumes
// go up to a power of two, the tail goes up to a multiple of the alignment, and the in-slice
// volume is taken as it is.
TEST(BufferVolumes, RoundClusterAndPartitioningAndAlignTheTail) {
  EXPECT_EQ(power_of_two_aligned_volume(T({{L("N"), 3}, {L("M"), 1}})), 4u);
  // A size of 0 gives a volume of 0, which still rounds up to 1, the smallest power of two.
  EXPECT_EQ(power_of_two_aligned_volume(T({{L("N"), 0}})), 1u);
  // The product is rounded, not the single sizes: 3 * 5 = 15 becomes 16 under alignment 8, and
  // stays 15 under alignment 0.
  EXPECT_EQ(aligned_tail_volume(buffer({}, {}, {}, {{L("A"), 3}, {L("B"), 5}}, 8)), 16u);
  EXPECT_EQ(aligned_tail_volume(buffer({}, {}, {}, {{L("A"), 3}, {L("B"), 5}}, 0)), 15u);
  BufferShape b = buffer({{L("N"), 2}}, {{L("P"), 3}}, {{L("C"), 5}}, {{L("W"), 7}}, 4);
  // Traced by part: cluster 2 stays 2, partitioning 3 becomes 4, in-slice 5 stays 5, tail 7
  // becomes 8 under alignment 4, which gives 320.
  EXPECT_EQ(volume(b), 2u * 4 * 5 * 8);
  // Seven 4-bit elements are 28 bits; a byte count must cover the last half byte, so the result is
  // 4 and not 3.
  EXPECT_EQ(size_in_bytes(buffer({}, {}, {}, {{L("W"), 7}}, 0), ElementType(ElementKind::Int4)), 4u);
  EXPECT_EQ(size_in_bytes(b, ElementType(ElementKind::Float32)), 4 * 320u);

  // An empty tail has volume 1 and is still padded to the alignment, so four in-slice elements
  // take 4 * 8 = 32 places. With alignment 0 the padding goes and 4 remain.
  EXPECT_EQ(slice_volume(buffer({}, {}, {{L("C"), 4}}, {}, 8)), 32u);
  EXPECT_EQ(slice_volume(buffer({}, {}, {{L("C"), 4}}, {}, 0)), 4u);
  EXPECT_EQ(slice_volume(buffer({}, {}, {{L("C"), 4}}, {{L("W"), 5}}, 8)), 32u);
}

// No 64-bit power of two lies above 2^63, so a larger input gives 0 rather than a stop. Callers
// that need to know about the overflow have to use a checked form such as try_volume.
TEST(BufferVolumes, RoundingBeyondTheLargestPowerOfTwoWraps) {
  const std::uint64_t top = std::uint64_t{1} << 63;
  EXPECT_EQ(next_power_of_two(top), top);
  EXPECT_EQ(next_power_of_two(top + 1), 0u);
  EXPECT_EQ(next_power_of_two(~std::uint64_t{0}), 0u);
  // The memory layout of a partitioning axis that large wraps its stride, never stops.
  const BufferShape huge = buffer({{L("N"), 2}}, {{L("P"), top + 1}}, {}, {{L("W"), 4}}, 1);
  // The cluster stride is the rounded partitioning size times the tail, here 0 * 4 = 0. The
  // conversion still returns a shape, while the checked volume below has no value for it.
  EXPECT_EQ(strides_of(to_projection(huge).cluster_shape.axes), std::vector<std::int64_t>{0});
  EXPECT_FALSE(try_volume(huge).has_value());
}

// The memory layout rounds cluster and partitioning sizes up to powers of two; the strided part
// does not. Both are relied on; they differ on purpose.
TEST(BufferLayouts, MemoryLayoutRoundsStridedPartDoesNot) {
  // Partitioning is 2 here, already a power of two, so both layouts agree. Strides build up from
  // the tail: W is 1, C is the aligned tail 8, P is 4 * 8 = 32, N is 2 * 32 = 64.
  BufferShape two = buffer({{L("N"), 3}}, {{L("P"), 2}}, {{L("C"), 4}}, {{L("W"), 5}}, 8);
  BufferStridedShape memory = to_buffer_strided(two);
  EXPECT_EQ(memory.cluster_shape, (AxesBase{{E(L("N"), 3, 64)}, 0}));
  EXPECT_EQ(memory.partitioning_shape, (AxesBase{{E(L("P"), 2, 32)}, 0}));
  EXPECT_EQ(memory.in_slice_shape, (AxesBase{{E(L("C"), 4, 8)}, 0}));
  EXPECT_EQ(memory.tail_shape, (AxesBase{{E(L("W"), 5, 1)}, 0}));
  EXPECT_EQ(memory.tail_shape_alignment, 8u);
  EXPECT_EQ(strides_of(to_strided_part(two).axes), (std::vector<std::int64_t>{64, 32, 8, 1}));

  BufferShape three = two;
  // Size 3 is where the layouts part. The memory layout steps clusters by 4 * 32 = 128 and leaves
  // a gap for the rounded slot; the strided part steps by 3 * 32 = 96. The partitioning stride is
  // 32 in both, as it depends on the inner parts alone.
  three.partitioning_shape.inner[0].size = 3;
  EXPECT_EQ(to_buffer_strided(three).partitioning_shape.axes[0].stride, 32);
  EXPECT_EQ(to_buffer_strided(three).cluster_shape.axes[0].stride, 128);
  EXPECT_EQ(strides_of(strided_axes(three)), (std::vector<std::int64_t>{96, 32, 8, 1}));
  EXPECT_EQ(to_strided_part(three).base, 0);

  // The projection form of a buffer has the memory layout and converts back.
  ProjectionShape projection = to_projection(three);
  EXPECT_EQ(projection.cluster_shape.axes[0].stride, 128);
  // Rounding shows in the strides and not in the sizes, so the partitioning size comes back as 3,
  // not 4, and the round trip loses nothing.
  EXPECT_EQ(to_buffer_shape(projection), three);
  EXPECT_EQ(strides_of(to_strided(projection).axes), (std::vector<std::int64_t>{128, 32, 8, 1}));
}

// A slice covers the in-slice and tail axes. Strides are counted from the tail outward, and
// selectors resolve against this shorter list, so positions here are not positions in the whole
// buffer.
TEST(SliceAxes, StridesAndSelection) {
  BufferShape b = buffer({{L("N"), 2}}, {}, {{L("H"), 2}, {L("C"), 4}}, {{L("W"), 5}}, 8);
  EXPECT_EQ(slice_strided_axes(b),
            (std::vector{E(L("H"), 2, 32), E(L("C"), 4, 8), E(L("W"), 5, 1)}));
  using P = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(slice_axis_size_stride(b, AxisSelector::tag(L("C"))).value(), (P{4, 8}));
  EXPECT_EQ(slice_axis_size_stride(b, AxisSelector::tag(L("H"))).value(), (P{2, 32}));
  EXPECT_EQ(slice_axis_size_stride(b, AxisSelector::from_last(0)).value(), (P{5, 1}));
  // The slice list is H, C, W, so index 3 is just past it. A position or tag that is not found
  // comes back as an error value; N fails in the same way because it is a cluster axis.
  EXPECT_EQ(slice_axis_size_stride(b, AxisSelector::index(3)).error().message(), "invalid axis");
  EXPECT_EQ(slice_axis_size_stride(b, AxisSelector::tag(L("N"))).error().message(),
            "invalid axis");
  // Unlike a failed lookup, the end selector names a place and not an axis, so using it here stops
  // the program instead of returning an error.
  EXPECT_NE(panic_text_of([&] { (void)slice_axis_size_stride(b, AxisSelector::end()); }),
            "no panic");
  // Alignment 0 rounds nothing: the in-slice strides continue from the plain tail volume.
  b.tail_shape_alignment = 0;
  // With the tail left at 5, C steps by 5 and H by 4 * 5 = 20, against 8 and 32 under alignment 8.
  EXPECT_EQ(slice_strided_axes(b),
            (std::vector{E(L("H"), 2, 20), E(L("C"), 4, 5), E(L("W"), 5, 1)}));
  EXPECT_EQ(slice_axis_size_stride(b, AxisSelector::tag(L("C"))).value(), (P{4, 5}));
  // A record's tail of 2^64 - 1 elements cannot be rounded up to 8: reported, not stopped on.
  const BufferShape huge = buffer({}, {}, {{L("C"), 4}}, {{L("W"), ~std::uint64_t{0}}}, 8);
  EXPECT_EQ(slice_axis_size_stride(huge, AxisSelector::tag(L("C"))).error().message(),
            "the aligned tail volume of [] | [] | [C=4] | [W=18446744073709551615](8) does not "
            "fit in 64 bits");
  // The result counts positions over the whole buffer, cluster included, and passes over slice
  // axes of size 1. With N, H, W at 0, 1, 2, a tail of 3 gives 2; when H and W are both 1 the
  // result is 3, the axis count.
  EXPECT_EQ(slice_major_axis_index(buffer({{L("N"), 2}}, {}, {{L("H"), 1}}, {{L("W"), 1}}, 0)), 3u);
  EXPECT_EQ(slice_major_axis_index(buffer({{L("N"), 2}}, {}, {{L("H"), 1}}, {{L("W"), 3}}, 0)), 2u);
}

// Positions run through cluster, partitioning, in-slice and tail as one list, here A, B, C, B, D,
// W. The pointer lookups answer a miss with null; axis_or_stop panics instead.
TEST(FlatAxes, LookUpByPositionAndTag) {
  BufferShape b = buffer({{L("A"), 1}, {L("B"), 2}}, {},
                         {{L("C"), 3}, {L("B"), 4}, {LS("D", 1), 5}}, {{L("W"), 6}}, 0);
  EXPECT_EQ(ndim(b), 6u);
  EXPECT_EQ(axis_at(b, 2)->tag, L("C"));
  EXPECT_EQ(axis_at(b, 5)->tag, L("W"));
  EXPECT_EQ(axis_at(b, 6), nullptr);
  EXPECT_EQ(axis_by_tag(b, L("B"))->size, 2u);  // the cluster one comes first
  EXPECT_EQ(axis_by_tag(b, L("D")), nullptr);   // a Label does not match a LabelStride
  EXPECT_EQ(axis_by_tag(b, LS("D", 1))->size, 5u);
  // The lookup points into the shape itself, so this write changes the buffer: the next line and
  // the slice_axes check at the end both see 9.
  axis_at(b, 5)->size = 9;
  EXPECT_EQ(axis_or_stop(b, 5).size, 9u);
  EXPECT_EQ(panic_text_of([&] { axis_or_stop(b, 6); }),
            "called `Option::unwrap()` on a `None` value");
  BufferShape empty;
  EXPECT_EQ(axis_at(empty, 0), nullptr);
  EXPECT_EQ(axis_by_tag(empty, L("C")), nullptr);
  // The cluster axes A and B are left out, while the in-slice B stays, as parts decide and not
  // tags.
  EXPECT_EQ(slice_axes(b), (std::vector<TagSize>{{L("C"), 3}, {L("B"), 4}, {LS("D", 1), 5},
                                                 {L("W"), 9}}));
}

// Cluster and slice counts come from the global configuration, so the test sets them through
// scoped overrides. The inner block ends the first override before the second one, with a single
// cluster, is set up.
TEST(ConfiguredClusters, VerifyAndDummyAxes) {
  config::Config c;
  c.num_clusters = 2;
  c.num_slices = 4;
  {
    config::ScopedConfigOverride override(c);
    // Both comparisons use rounded volumes: cluster 2 matches 2 clusters, and partitioning 3
    // rounds to 4 and matches 4 slices.
    EXPECT_TRUE(verify_cluster_shape(buffer({{L("N"), 2}}, {{L("P"), 3}}, {}, {}, 0)).has_value());
    // Partitioning 8 is wrong here as well, but the cluster comparison comes first and its message
    // is the one returned. The next case has a fitting cluster part and so reaches the
    // partitioning message.
    EXPECT_EQ(verify_cluster_shape(buffer({{L("N"), 3}}, {{L("P"), 8}}, {}, {}, 0)).error().message(),
              "self.cluster_shape.power_of_two_aligned_volume() (4) != "
              "config::global_config().num_clusters() (2)");
    EXPECT_EQ(verify_cluster_shape(buffer({{L("N"), 2}}, {{L("P"), 8}}, {}, {}, 0)).error().message(),
              "invalid partitioning shape volume: self.partitioning_volume() (8) != "
              "config::global_config().num_slices() (4)");
    // The dummy axis takes its size from the configured cluster count. The flag picks its tag:
    // broadcast when true, a label of stride 1 when false.
    EXPECT_EQ(cluster_dummy_axes(true), (std::vector<TagSize>{{AxisTag::broadcast(), 2}}));
    EXPECT_EQ(cluster_dummy_axes(false), (std::vector<TagSize>{{LS("cluster_dummy", 1), 2}}));
  }
  c.num_clusters = 1;
  config::ScopedConfigOverride single(c);
  // One cluster needs no axis to stand for it, so both forms give an empty list and not an axis of
  // size 1.
  EXPECT_TRUE(cluster_dummy_axes(true).empty());
  EXPECT_TRUE(cluster_dummy_axes(false).empty());
}

TEST(TailRewrites, ScaleFlattenAndRealign) {
  BufferShape up = buffer({}, {}, {}, {}, 2);
  // Scaling multiplies the tail and its alignment together, 2 * 4 = 8, and an empty tail first
  // gains an axis to hold the factor. The second call grows that same axis from 4 to 8 and adds no
  // other.
  scale_tail_up(up, 4);
  EXPECT_EQ(up.tail_shape, T({{LS("last", 1), 4}}));
  EXPECT_EQ(up.tail_shape_alignment, 8u);
  scale_tail_up(up, 2);
  EXPECT_EQ(up.tail_shape, T({{LS("last", 1), 8}}));

  BufferShape flat = buffer({}, {}, {}, {}, 4);
  flatten_tail(flat);
  // An empty tail has volume 1, so flattening produces one untagged axis of size 1 rather than
  // leaving the list empty.
  EXPECT_EQ(flat.tail_shape, T({{AxisTag::none(), 1}}));
  flat.tail_shape = T({{L("C"), 2}, {L("W"), 3}});
  // Copied before flatten_tail rewrites the axes, so that both forms start from C=2, W=3. The
  // plain form gives 6; the aligned form rounds 6 up to 8 under alignment 4.
  BufferShape aligned = flat;
  flatten_tail(flat);
  EXPECT_EQ(flat.tail_shape, T({{AxisTag::none(), 6}}));
  flatten_tail_aligned(aligned);
  EXPECT_EQ(aligned.tail_shape, T({{AxisTag::none(), 8}}));
  // A tail with a single axis is enlarged in place and keeps its tag, from 3 to 4; the None tag
  // above came from joining two axes.
  aligned.tail_shape = T({{L("W"), 3}});
  flatten_tail_aligned(aligned);
  EXPECT_EQ(aligned.tail_shape, T({{L("W"), 4}}));

  BufferShape r = buffer({}, {}, {{L("C"), 4}}, {{L("W"), 8}}, 8);
  // A tail of 8 is not a multiple of 32, so C crosses over from the in-slice part and makes it 4 *
  // 8 = 32. Repeating the call finds the condition met and changes nothing.
  ASSERT_TRUE(realign_tail(r, 32).has_value());
  EXPECT_EQ(r, buffer({}, {}, {}, {{L("C"), 4}, {L("W"), 8}}, 32));
  ASSERT_TRUE(realign_tail(r, 32).has_value());
  EXPECT_EQ(r, buffer({}, {}, {}, {{L("C"), 4}, {L("W"), 8}}, 32));
  BufferShape hcw = buffer({}, {}, {{L("H"), 2}, {L("C"), 4}}, {{L("W"), 8}}, 8);
  // Axes cross whole: a tail of 8 would need a factor of 2, yet C moves with its full size 4. The
  // tail is then 32, already a multiple of 16, so H stays where it is.
  ASSERT_TRUE(realign_tail(hcw, 16).has_value());
  EXPECT_EQ(hcw, buffer({}, {}, {{L("H"), 2}}, {{L("C"), 4}, {L("W"), 8}}, 16));
}

// An alignment of 0 rounds nothing, as the volumes read it: the realignment and the
// simplification treat it as 1 wherever they divide by it, and a tail whose rounding leaves 64
// bits is a report that leaves the shape as it was.
TEST(TailRewrites, AlignmentZeroRoundsNothingAndOverflowIsReported) {
  // Target 32 needs an axis to move in and target 1 does not. Alignment 0 must end in the same
  // shape as alignment 1 for both.
  for (std::uint64_t target : {std::uint64_t{32}, std::uint64_t{1}}) {
    BufferShape unrounded = buffer({}, {}, {{L("C"), 4}}, {{L("W"), 8}}, 0);
    BufferShape by_one = buffer({}, {}, {{L("C"), 4}}, {{L("W"), 8}}, 1);
    ASSERT_TRUE(realign_tail(unrounded, target).has_value());
    ASSERT_TRUE(realign_tail(by_one, target).has_value());
    EXPECT_EQ(unrounded, by_one) << target;
  }
  BufferShape to_zero = buffer({}, {}, {{L("H"), 2}}, {{L("C"), 4}, {L("W"), 8}}, 16);
  // A target of 0 empties the tail: C and W go back to the in-slice part behind H, in their old
  // order, so the nesting of the axes is kept.
  ASSERT_TRUE(realign_tail(to_zero, 0).has_value());
  EXPECT_EQ(to_zero, buffer({}, {}, {{L("H"), 2}, {L("C"), 4}, {L("W"), 8}}, {}, 0));

  BufferShape huge = buffer({}, {}, {{L("C"), 4}}, {{L("W"), ~std::uint64_t{0}}}, 8);
  // Kept for the comparison after the failing call; a realignment that reports an error must not
  // have moved C already.
  const BufferShape before = huge;
  EXPECT_EQ(realign_tail(huge, 32).error().message(),
            "the aligned tail volume of [] | [] | [C=4] | [W=18446744073709551615](8) does not "
            "fit in 64 bits");
  EXPECT_EQ(huge, before);

  BufferShape across = buffer({}, {}, {{L("H"), 2}, {LS("W", 8), 2}}, {{LS("W", 1), 8}}, 0);
  // W_8 continues W_1 of size 8, since 1 * 8 = 8, and alignment 0 adds no padding between them, so
  // they join into size 16.
  EXPECT_EQ(simplified(across), buffer({}, {}, {{L("H"), 2}}, {{LS("W", 1), 16}}, 0));

  BufferShape plain = buffer({}, {}, {{L("C"), 4}}, {{L("W"), 4}}, 4);
  // The oversized operand is tried on both sides, and the message must name it in either order.
  EXPECT_EQ(same_slice_axes(huge, plain).error().message(),
            "the aligned tail volume of [] | [] | [C=4] | [W=18446744073709551615](8) does not "
            "fit in 64 bits");
  EXPECT_EQ(same_slice_axes(plain, huge).error().message(),
            same_slice_axes(huge, plain).error().message());
}

// Two neighbours fuse when the outer one starts exactly where the inner one ends; otherwise
// joining them would change which elements are addressed.
TEST(Simplify, FusesContinuingAxesWithinAndAcrossParts) {
  struct Case {
    std::vector<TagSize> in;
    std::vector<TagSize> out;
  };
  // In the first case C_1 of size 4 ends at 4, where C_4 begins, so 2 * 4 = 8. In the second the
  // outer stride is 8 and leaves a gap. Tags without a stride, broadcast and plain labels, fuse
  // when they are equal.
  const Case cases[] = {
      {{{LS("C", 4), 2}, {LS("C", 1), 4}}, {{LS("C", 1), 8}}},
      {{{LS("C", 8), 2}, {LS("C", 1), 4}}, {{LS("C", 8), 2}, {LS("C", 1), 4}}},
      {{{AxisTag::broadcast(), 2}, {AxisTag::broadcast(), 3}}, {{AxisTag::broadcast(), 6}}},
      {{{L("C"), 2}, {L("C"), 3}}, {{L("C"), 6}}},
      {{{L("C"), 2}, {L("D"), 3}}, {{L("C"), 2}, {L("D"), 3}}},
  };
  for (const Case& c : cases) {
    BufferShape b = buffer({}, c.in, {}, {}, 1);
    simplify(b);
    EXPECT_EQ(b.partitioning_shape.inner, c.out);
  }
  // The innermost in-slice axes join an aligned tail they continue.
  BufferShape across = buffer({}, {}, {{L("H"), 2}, {LS("W", 8), 2}}, {{LS("W", 1), 8}}, 8);
  EXPECT_EQ(simplified(across), buffer({}, {}, {{L("H"), 2}}, {{LS("W", 1), 16}}, 8));
  BufferShape unaligned = across;
  // A tail of 8 is now padded to 16, so the W_8 axis no longer follows the tail without a gap.
  // Joining them would shrink the slice from 2 * 2 * 16 = 64 places to 2 * 16 = 32.
  unaligned.tail_shape_alignment = 16;
  EXPECT_EQ(simplified(unaligned), unaligned);
}

// An axis of size 2^k becomes k axes of size 2, highest bit first. Size 8 at C_1 gives strides 4,
// 2, 1; a plain label carries no stride, so its pieces repeat the same tag.
TEST(BinarizePartitioning, SplitsPowerOfTwoAxesIntoBits) {
  BufferShape b = buffer({}, {{LS("C", 1), 8}, {L("P"), 4}}, {}, {}, 0);
  ASSERT_TRUE(binarize_partitioning(b).has_value());
  EXPECT_EQ(b.partitioning_shape,
            T({{LS("C", 4), 2}, {LS("C", 2), 2}, {LS("C", 1), 2}, {L("P"), 2}, {L("P"), 2}}));
  // Size 1 is refused along with 6 and 0, although it is 2^0. The valid P before the bad axis must
  // stay unsplit too, which the comparison with the copy checks.
  for (std::uint64_t bad : {1u, 6u, 0u}) {
    BufferShape s = buffer({}, {{L("P"), 2}, {L("Q"), bad}}, {}, {}, 0);
    BufferShape before = s;
    EXPECT_EQ(binarize_partitioning(s).error().message(),
              "all the axes should have power-of-two size");
    EXPECT_EQ(s, before);
  }
}

// Equality here is about the walk over the in-slice axes, not about how they are written.
TEST(SameSliceAxes, ComparesAfterAligningSplits) {
  BufferShape a = buffer({}, {}, {{LS("C", 1), 8}, {L("H"), 1}}, {{L("W"), 4}}, 4);
  BufferShape b = buffer({}, {}, {{LS("C", 4), 2}, {LS("C", 1), 4}}, {{L("X"), 4}}, 4);
  // C_1 of size 8 is cut at stride 4 into 2 and 4 to match the other shape, and H drops out
  // because its size is 1. The tails have different tags, W and X, and that does not affect the
  // result.
  EXPECT_TRUE(same_slice_axes(a, b).value());
  BufferShape c = buffer({}, {}, {{LS("C", 1), 4}}, {{L("W"), 4}}, 4);
  EXPECT_FALSE(same_slice_axes(a, c).value());
  BufferShape bad = buffer({}, {}, {{LS("C", 1), 3}}, {}, 4);
  BufferShape other = buffer({}, {}, {{LS("C", 2), 2}}, {}, 4);
  // Size 3 cannot be cut at stride 2, so the shapes cannot be lined up. That is reported as an
  // error, distinct from the plain false above, where the sizes differ.
  EXPECT_TRUE(same_slice_axes(bad, other).is_error());
}

TEST(ProjectionLookups, FirstInSliceAndPartitioningAxes) {
  ProjectionShape p;
  EXPECT_EQ(first_in_slice_axis(p).error().message(),
            "in-slice shape should have at least one axis (shape: 0:[] | 0:[] | 0:[] | 0:[](0))");
  p.partitioning_shape.axes = {E(LS("C", 8), 2, 4), E(LS("W", 4), 2, 1)};
  p.in_slice_shape.axes = {E(L("H"), 2, 1)};
  EXPECT_EQ(first_in_slice_axis(p).value()->tag, L("H"));
  // The search goes by label: W_1 finds the axis tagged W_4. The tag passed in describes the inner
  // axis, which has to have stride 1, so W_2 is refused before its label could match.
  EXPECT_EQ(find_partitioning_axis(p, LS("W", 1)).value()->size, 2u);
  EXPECT_EQ(find_partitioning_axis(p, LS("W", 2)).error().message(),
            "inner axis tag should have stride 1(tag: W_2)");
  EXPECT_NE(find_partitioning_axis(p, LS("N", 1)).error().message().find(
                "shape should have outer axis at partitioning position (shape: "),
            std::string::npos);
  // A plain label has no stride to check, and this is a stop rather than an error value.
  EXPECT_EQ(panic_text_of([&] { (void)find_partitioning_axis(p, L("W")); }),
            "called `Option::unwrap()` on a `None` value");
  // The cluster part is empty, so the two partitioning axes take positions 0 and 1, and H comes at
  // 2.
  EXPECT_EQ(axis_at(p, 2)->tag, L("H"));
  EXPECT_EQ(axis_at(p, 3), nullptr);
}

// The split axis lies outside the in-slice axes of the inner buffer, so its stride is the whole
// slice below it: 4 * 8 = 32, with the tail of 3 padded to 8.
TEST(SplitShapes, LayoutAndBufferForm) {
  SplitShape s{T({{L("S"), 2}}), buffer({}, {}, {{L("C"), 4}}, {{L("W"), 3}}, 8)};
  EXPECT_EQ(strided_axes(s), (std::vector{E(L("S"), 2, 32), E(L("C"), 4, 8), E(L("W"), 3, 1)}));
  // The flag decides whether the split axis is kept: false gives back the inner buffer alone, true
  // puts S in front of the in-slice axes.
  EXPECT_EQ(to_buffer_shape(s, false), s.inner);
  EXPECT_EQ(to_buffer_shape(s, true).in_slice_shape, T({{L("S"), 2}, {L("C"), 4}}));
  EXPECT_EQ(fmt::format("{}", s), "[S=2] | [] | [] | [C=4] | [W=3](8)");
}

TEST(BufferStridedShapes, OffsetAndVolume) {
  BufferStridedShape s{{{E(L("N"), 2, 64)}, 0}, {{E(L("P"), 2, 32)}, 0},
                       {{E(L("C"), 4, 8)}, 0}, {{E(L("W"), 8, 1)}, 0}, 8};
  // The outermost axis spans 2 * 64 = 128 elements. The offset is then added on top, so a base of
  // 3 makes it 131.
  EXPECT_EQ(volume(s), 128u);
  s.in_slice_shape.base = 3;
  EXPECT_EQ(offset(s), 3u);
  EXPECT_EQ(volume(s), 131u);
  EXPECT_EQ(axis_at(s, 3)->tag, L("W"));
  // The offset is unsigned while bases are signed, so a negative in-slice base stops. A tail base
  // other than 0 stops as well, as the offset is read from the in-slice part.
  s.in_slice_shape.base = -1;
  EXPECT_NE(panic_text_of([&] { offset(s); }), "no panic");
  s.in_slice_shape.base = 0;
  s.tail_shape.base = 1;
  EXPECT_NE(panic_text_of([&] { offset(s); }).find("left == right"), std::string::npos);
}

}  // namespace
}  // namespace npu::ir_common

namespace npu::ir_common {
namespace {

TEST(BufferLikeShapeQueries, LayoutsThroughTheShapeDispatch) {
  BufferShape b = buffer({{L("N"), 3}}, {{L("P"), 3}}, {{L("C"), 4}}, {{L("W"), 5}}, 8);
  // A projection's own strides and bases do not enter its layout: its buffer form's do.
  ProjectionShape p = to_projection(b);
  // Deliberately meaningless values: if the dispatch read the projection's own stride or base, -7
  // or 11 would turn up in the results below.
  p.cluster_shape.axes[0].stride = -7;
  p.in_slice_shape.base = 11;
  const SizesStrides memory{{3, 3, 4, 5}, {128, 32, 8, 1}, 0};
  EXPECT_EQ(*to_sizes_strides(TensorShape(p)), memory);
  EXPECT_EQ(*strides(TensorShape(p)), memory.strides);
  EXPECT_EQ(*to_sizes_strides(TensorShape(b)), memory);
  // The two queries answer with different layouts for the same shape. This one gives the strided
  // part, where the cluster stride is 3 * 32 = 96, while to_sizes_strides rounds partitioning to 4
  // and gives 128.
  EXPECT_EQ(*to_axes_base(TensorShape(p)), to_strided_part(b));
  EXPECT_EQ(to_axes_base(TensorShape(b))->axes[0].stride, 96);

  SplitShape s{T({{L("S"), 2}}), buffer({}, {}, {{L("C"), 4}}, {{L("W"), 3}}, 8)};
  EXPECT_EQ(*to_sizes_strides(TensorShape(s)), (SizesStrides{{2, 4, 3}, {32, 8, 1}, 0}));
  EXPECT_EQ(to_axes_base(TensorShape(s))->axes, strided_axes(s));

  BufferStridedShape bs = to_buffer_strided(b);
  // A buffer-strided shape does use its own strides and base, in contrast to the projection above,
  // so this 2 appears as the offset.
  bs.in_slice_shape.base = 2;
  EXPECT_EQ(*to_sizes_strides(TensorShape(bs)), (SizesStrides{{3, 3, 4, 5}, {128, 32, 8, 1}, 2}));
  // The stride must convert to an unsigned value; -1 cannot, and the failed conversion stops the
  // program.
  bs.tail_shape.axes[0].stride = -1;
  EXPECT_EQ(panic_text_of([&] { (void)to_sizes_strides(TensorShape(bs)); }),
            "called `Result::unwrap()` on an `Err` value: TryFromIntError(())");
}

}  // namespace
}  // namespace npu::ir_common
