// Looking up and measuring the classes of a multi-shape and finding axes in them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/from_value.h"
#include "tests/ir_common/multi_shape/class_fixtures.h"

namespace npu::ir_common {
namespace {

using namespace testing;
using C = AxisClass;

// Checks how classes of a multi-shape are looked up by name, measured, and searched for axes by
// value, alias, tag or divisibility. Axes are listed from outermost to innermost, so strides and
// split points count from the end of a list. Shapes are built in place with shape_of or in_slice,
// and expected values are small products that can be worked out by hand. A quiet miss is checked
// as an empty result, a reported failure through error_text, and a panic through panic_text.
MultiShape three_classes() {
  return shape_of({{C::Cluster, {plain("N", 2)}},
                   {C::Partitioning, {plain("H", 4)}},
                   {C::InSlice, {plain("C", 3), plain("W", 5)}}});
}

TEST(MultiShapeClassLookup, ClassesAndMeasures) {
  const MultiShape shape = three_classes();
  // shape_of never sets tail_alignment, which is why the printed shape ends in (0).
  EXPECT_EQ(error_text(get_class(in_slice({plain("A", 4)}), C::Cluster)),
            "axis_class Cluster is not member of shape [InSlice: [A_1=4]] (0)");
  // The view holds a position rather than axes, so the shape must be passed again to read them.
  // InSlice is the third class here, hence entry 2.
  const ClassView view = *get_class(shape, C::InSlice);
  EXPECT_EQ(view.entry, 2u);
  EXPECT_EQ(text(view.axes(shape)), "[C_1=3, W_1=5]");

  // Unlike get_class, axes treats a missing class as an empty one instead of an error.
  EXPECT_TRUE(axes(shape, C::Access).empty());
  EXPECT_THAT(classes(shape), ::testing::ElementsAre(C::Cluster, C::Partitioning, C::InSlice));
  EXPECT_EQ(axis_count(shape), 4u);

  // The request order differs from the shape order on purpose: results follow the request, while
  // entry still gives the place in the shape, 0 for Cluster.
  const AxisClass request[] = {C::InSlice, C::Cluster};
  const auto selected = select_classes(shape, request);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].axis_class, C::InSlice);
  EXPECT_EQ(selected[1].axis_class, C::Cluster);
  EXPECT_EQ(selected[1].entry, 0u);
  // A requested class that the shape lacks is skipped without an error.
  const AxisClass access[] = {C::Access};
  EXPECT_TRUE(select_classes(shape, access).empty());

  EXPECT_EQ(class_volume(shape, C::InSlice), 15u);
  // The volumes of the requested classes multiply: 3 * 5 for InSlice times 2 for Cluster gives 30.
  EXPECT_EQ(class_volume(shape, request), 30u);
  EXPECT_EQ(in_slice_volume(shape), 15u);
  // A missing class and a present class without axes both measure 1, the empty product, so volumes
  // can be multiplied without checking for presence.
  EXPECT_EQ(class_volume(shape, C::Access), 1u);
  EXPECT_EQ(class_volume(shape_of({{C::Split, {}}}), C::Split), 1u);
}

TEST(MultiShapeClassLookup, TileVolumeAndBytes) {
  // Only the tile axes count, 3 * 2 = 6. The plain axis of 4 is left out, and the non-target tile
  // is included.
  const MultiShape tiles = in_slice({tile("T", 3), plain("A", 4), tile("U", 2, true)});
  EXPECT_EQ(tile_volume(tiles, C::InSlice), 6u);
  EXPECT_EQ(tile_volume(tiles, C::Cluster), 1u);

  const MultiShape five = shape_of({{C::Cluster, {plain("N", 1)}}, {C::InSlice, {plain("A", 5)}}});
  // Five 4-bit elements take 20 bits, which round up from 2.5 to 3 bytes.
  EXPECT_EQ(size_in_bytes(five, ElementType(ElementKind::RawInt4)), 3u);
  EXPECT_EQ(size_in_bytes(five, ElementType(ElementKind::Int4)), 3u);
  EXPECT_EQ(size_in_bytes(five, ElementType(ElementKind::RawInt5)), 3u);
  EXPECT_EQ(size_in_bytes(five, ElementType(ElementKind::RawInt9)), 5u);
  EXPECT_EQ(size_in_bytes(five, ElementType(ElementKind::Float32)), 20u);
}

TEST(MultiShapeClassLookup, AxisStrideCountsFromTheInnermostEqualAxis) {
  // The two A axes are equal, so the search direction shows: the inner one has stride 2, the outer
  // one would have 3 * 4 * 2 = 24.
  const MultiShape shape = in_slice({plain("A", 4), plain("B", 3), plain("A", 4), plain("C", 2)});
  EXPECT_EQ(*axis_stride(shape, C::InSlice, plain("C", 2)), 1u);
  EXPECT_EQ(*axis_stride(shape, C::InSlice, plain("A", 4)), 2u);
  EXPECT_EQ(*axis_stride(shape, C::InSlice, plain("B", 3)), 8u);
  EXPECT_EQ(error_text(axis_stride(shape, C::InSlice, plain("Z", 1))), "cannot find axis Z_1=1");
  // A missing class gives the same message as a missing axis here, not the class error of
  // get_class.
  EXPECT_EQ(error_text(axis_stride(shape, C::Access, plain("C", 2))), "cannot find axis C_1=2");
}

TEST(MultiShapeClassLookup, FindingByAlias) {
  // Label c is an outer alias at index 2 and an inner alias at index 3, while b occurs only inside
  // the pack at index 1.
  const MultiShape shape = in_slice({plain("A", 4), packed(0, {plain("B", 3, 1, 0, {inner("b")})}, 1),
                                     plain("C", 2, 1, 0, {outer("c")}), plain("D", 2, 1, 0, {inner("c")})});
  EXPECT_EQ(alias_position(shape, C::InSlice, "c"), (AxisAt{C::InSlice, 2}));
  EXPECT_EQ(alias_position(shape, C::InSlice, "b"), std::nullopt);
  EXPECT_EQ(alias_position(shape, C::Access, "c"), std::nullopt);
  EXPECT_EQ(find_axis(shape, C::InSlice, "c")->index, 2u);
  // The plain search stays at the top level, so an alias inside a pack counts as not found.
  EXPECT_EQ(error_text(find_axis(shape, C::InSlice, "b")), "cannot find b");
  EXPECT_EQ(error_text(find_axis(shape, C::Access, "c")),
            "axis_class Access is not member of shape " + to_string(shape));
  // The recursive search reports the top-level position of the pack that holds b, not a position
  // within the pack.
  EXPECT_EQ(find_axis_recursive(shape, C::InSlice, "b")->index, 1u);
  EXPECT_EQ(error_text(find_axis_recursive(shape, C::InSlice, "z")), "cannot find z");
}

struct SplitPointCase {
  const char* name;
  AxisList axes;
  std::uint64_t target;
  // Decides what happens when the target equals the volume up to an axis edge: strict takes the
  // whole axis inside the edge, otherwise the next outer axis is given with factor 1.
  bool strict;
  // The axis index, then the factor, which is the target divided by the volume of the axes further
  // in.
  std::optional<SplitPoint> expected;
};

TEST(MultiShapeClassLookup, FindSplitPoint) {
  // For A=6, B=4 and target 8, B alone gives 4, so the cut lies in A with factor 8 / 4 = 2. Target
  // 6 fails because 4 does not divide it. The factor must also divide the volume including the
  // axis: 12 % 2 is 0 for A=3, B=4, but 3 % 2 is 1 for A=3, B=1.
  const SplitPointCase cases[] = {
      {"whole volume, not strict", {plain("A", 2), plain("B", 6)}, 12, false, std::nullopt},
      {"whole volume, strict", {plain("A", 2), plain("B", 6)}, 12, true, SplitPoint{0, 2}},
      {"inside an axis", {plain("A", 6), plain("B", 4)}, 8, false, SplitPoint{0, 2}},
      {"at a cut, not strict", {plain("A", 6), plain("B", 4)}, 4, false, SplitPoint{0, 1}},
      {"at a cut, strict", {plain("A", 6), plain("B", 4)}, 4, true, SplitPoint{1, 4}},
      {"target not a multiple inside", {plain("A", 6), plain("B", 4)}, 6, false, std::nullopt},
      // Only the inclusive volume is tested: cutting A (3) by 2 fails later, in the split.
      {"only the volume is tested", {plain("A", 3), plain("B", 4)}, 8, false, SplitPoint{0, 2}},
      {"factor does not divide", {plain("A", 3), plain("B", 1)}, 2, false, std::nullopt},
      {"empty class", {}, 4, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_split_point(in_slice(c.axes), C::InSlice, c.target, c.strict), c.expected);
  }
  EXPECT_EQ(find_split_point(MultiShape{}, C::InSlice, 1, true), std::nullopt);
}

TEST(MultiShapeClassLookup, MultipleAndDividingAxes) {
  const MultiShape shape = in_slice({plain("A", 4), plain("U", 1), plain("B", 3), plain("C", 2)});
  // Both A=4 and C=2 are multiples of 2, and the innermost one wins.
  EXPECT_EQ(find_multiple_point(shape, C::InSlice, 2), (AxisAt{C::InSlice, 3}));
  EXPECT_EQ(find_multiple_point(shape, C::InSlice, 3), (AxisAt{C::InSlice, 2}));
  EXPECT_EQ(find_multiple_point(shape, C::InSlice, 5), std::nullopt);
  // With no axes the remainder is never taken, so a zero divisor panics only when the class holds
  // an axis, as the next check shows.
  EXPECT_EQ(find_multiple_point(MultiShape{}, C::InSlice, 0), std::nullopt);
  EXPECT_EQ(panic_text([&] { (void)find_multiple_point(shape, C::InSlice, 0); }),
            "attempt to calculate the remainder with a divisor of zero");
  // The axis of valid size 1 is passed over.
  EXPECT_EQ(find_dividing_axis(shape, C::InSlice, 6), (AxisAt{C::InSlice, 2}));
  // The search runs from the outside: 4 divides 48, so A is taken although B and C divide it too.
  // For 6 above, A fails and B is the first that fits.
  EXPECT_EQ(find_dividing_axis(shape, C::InSlice, 48), (AxisAt{C::InSlice, 0}));
  EXPECT_EQ(find_dividing_axis(shape, C::InSlice, 5), std::nullopt);
}

TEST(MultiShapeClassLookup, BestAxisForTagTakesTheSmallestQuotient) {
  // Both axes carry the label W, with strides 1 and 4, so the label alone cannot decide between
  // them.
  const AxisList axes{plain("W", 16), plain("W", 4, 4)};
  auto best = best_axis_for_tag(axes, "W", 4, std::nullopt, std::nullopt);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->index, 1u);
  EXPECT_EQ(best->quotient, 1u);
  // An earlier candidate with an equal quotient stays.
  best = best_axis_for_tag(axes, "W", 4, std::nullopt, TagCandidate{1, 7});
  EXPECT_EQ(best->index, 7u);
  EXPECT_FALSE(best_axis_for_tag(axes, "H", 4, std::nullopt, std::nullopt));
  // Zero is not screened out before the remainder is taken, so this lookup panics rather than
  // returning nullopt.
  EXPECT_EQ(panic_text([] {
              const AxisList zero{plain("W", 1, 0)};
              (void)best_axis_for_tag(zero, "W", 0, std::nullopt, std::nullopt);
            }),
            "attempt to calculate the remainder with a divisor of zero");
}

struct TagAxesCase {
  const char* name;
  AxisList axes;
  AxisTag tag;
  // When set, one of this value and the number of tag steps in the run must divide the other. W=8
  // at stride 2 has 4 steps: 4 and 8 fit, 3 does not.
  std::optional<std::uint64_t> granularity;
  // Keeps the search from descending into packs, which leaves the path empty for a match.
  bool top_level_only;
  // path, factor and positions as text, or "none"
  const char* expected;
};

// Each number is followed by a space, so expected texts need the blank before the closing bracket,
// as in "axes [1 2 ]".
std::string describe(const std::optional<TagAxes>& found) {
  if (!found) return "none";
  std::string out = "path [";
  for (std::size_t i : found->path) out += std::to_string(i) + " ";
  out += "] factor " + std::to_string(found->factor) + " axes [";
  for (const AxisAt& at : found->axes) out += std::to_string(at.index) + " ";
  return out + "]";
}

TEST(MultiShapeClassLookup, FindTagAxes) {
  // Axes join a run when the outer stride equals the inner stride times its size: W at stride 8
  // continues W=8 at stride 1, but stride 16 leaves a gap. The factor is the tag's stride over
  // that of the innermost axis in the run. The path names the packs to enter, and positions are
  // then relative to the last pack.
  const TagAxesCase cases[] = {
      {"run of one label", {plain("C", 2), plain("W", 4, 8), plain("W", 8)},
       AxisTag::label_stride("W", 1), std::nullopt, false, "path [] factor 1 axes [1 2 ]"},
      {"inside a stride step", {plain("W", 4, 8), plain("W", 8)}, AxisTag::label_stride("W", 2),
       std::nullopt, false, "path [] factor 2 axes [0 1 ]"},
      {"label tag has stride 1", {plain("H", 3)}, AxisTag::labelled("H"), std::nullopt, false,
       "path [] factor 1 axes [0 ]"},
      {"run broken by a gap", {plain("W", 4, 16), plain("W", 8)}, AxisTag::label_stride("W", 1),
       std::nullopt, false, "path [] factor 1 axes [1 ]"},
      {"stride at the axis's end", {plain("W", 8)}, AxisTag::label_stride("W", 8), std::nullopt,
       false, "none"},
      {"inside a pack", {plain("C", 2), packed(0, {plain("H", 2), plain("W", 8)}, 1)},
       AxisTag::label_stride("W", 1), std::nullopt, false, "path [1 ] factor 1 axes [1 ]"},
      {"top level only", {plain("C", 2), packed(0, {plain("H", 2), plain("W", 8)}, 1)},
       AxisTag::label_stride("W", 1), std::nullopt, true, "none"},
      {"granularity fits", {plain("W", 8)}, AxisTag::label_stride("W", 2), 4, false,
       "path [] factor 2 axes [0 ]"},
      {"granularity does not fit", {plain("W", 8)}, AxisTag::label_stride("W", 2), 3, false,
       "none"},
      {"granularity divisible by the steps", {plain("W", 8)}, AxisTag::label_stride("W", 2), 8,
       false, "path [] factor 2 axes [0 ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(find_tag_axes(in_slice(c.axes), C::InSlice, c.tag, c.granularity,
                                     c.top_level_only)),
              c.expected);
  }
  EXPECT_EQ(describe(find_tag_axes(MultiShape{}, C::InSlice, AxisTag::labelled("W"), {}, false)),
            "none");
  // A tag of none is a broken precondition, not a miss, so it panics even though the class has an
  // axis.
  EXPECT_EQ(panic_text([] {
              (void)find_tag_axes(in_slice({plain("W", 2)}), C::InSlice, AxisTag::none(), {}, false);
            }),
            "called `Option::unwrap()` on a `None` value");
}

// An entry fits when its label matches and its stride divides the tag's stride; the largest such
// stride wins. C at 4 can use only the entry at 2, C at 8 fits both and takes 8, and C at 1 fits
// neither.
TEST(MultiShapeClassLookup, PackingEntryForTag) {
  Packing packing;
  packing.map.emplace(AxisTag::label_stride("C", 2), plain("X", 2));
  packing.map.emplace(AxisTag::label_stride("C", 8), plain("Y", 2));
  packing.map.emplace(AxisTag::label_stride("H", 1), plain("Z", 2));
  EXPECT_EQ(entry_for_tag(packing, AxisTag::label_stride("C", 4))->key,
            AxisTag::label_stride("C", 2));
  EXPECT_EQ(entry_for_tag(packing, AxisTag::label_stride("C", 8))->stride, 8u);
  EXPECT_FALSE(entry_for_tag(packing, AxisTag::label_stride("C", 1)));
  EXPECT_FALSE(entry_for_tag(packing, AxisTag::label_stride("W", 8)));
  // A seed of equal stride gives way to the later entry.
  auto seeded = best_entry_for_tag(packing, AxisTag::label_stride("C", 4),
                                   PackingEntryChoice{2, AxisTag::label_stride("Q", 2)});
  // The tie rule is the reverse of best_axis_for_tag, where the earlier candidate stays.
  EXPECT_EQ(seeded->key, AxisTag::label_stride("C", 2));
}

TEST(MultiShapeClassLookup, AxisSetsAndSizeMaps) {
  // W appears twice with different strides but enters the set once, and the label H/i counts as H.
  const TagSizeStride entries[] = {{AxisTag::labelled("W"), 4, 1},
                                   {AxisTag::label_stride("H/i", 2), 2, 4},
                                   {AxisTag::labelled("W"), 4, 8}};
  EXPECT_EQ(to_string(axis_set_from_tags(entries)), "[W,H]");
  const TagSizeStride broadcast[] = {{AxisTag::broadcast(), 1, 0}};
  EXPECT_EQ(panic_text([&] { (void)axis_set_from_tags(broadcast); }),
            "called `Result::unwrap()` on an `Err` value: Invalid axis string: B");

  const AxisSizeMap sizes{{Axis::Width, 4}, {Axis::Height, 2}};
  const Axis hw[] = {Axis::Height, Axis::Width};
  // The sizes move together with their axes: Height brings 2 to the front and Width keeps 4.
  const AxisSizeMap reordered = *reorder_axis_sizes(sizes, hw);
  EXPECT_EQ(to_string(reordered), "[2x4] HxW");
  const Axis c[] = {Axis::Channel};
  EXPECT_EQ(error_text(reorder_axis_sizes(sizes, c)), "axis C does not exist.");
}

TEST(MultiShapeClassLookup, PackingMapFromValue) {
  auto read = [](std::string_view text) {
    auto value = base::parse_json_text(text);
    EXPECT_TRUE(value.has_value());
    return Packing::map_from_value(*value);
  };
  EXPECT_TRUE(read("[]")->empty());
  // Both records have the same key, so the later value, W of size 8, replaces the earlier one and
  // a single entry remains.
  auto two = read(
      R"([{"key":{"LabelStride":{"label":{"inner":"P"},"stride":1}},"value":{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"C"},"stride":1}},"offset":0,"size":4},"aliases":[]}}},)"
      R"({"key":{"LabelStride":{"label":{"inner":"P"},"stride":1}},"value":{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"W"},"stride":1}},"offset":0,"size":8},"aliases":[]}}}])");
  ASSERT_EQ(two->size(), 1u);
  EXPECT_EQ(to_string(two->begin()->second), "W_1=8");
  // The key itself is readable here, so the failure comes from the absent value field.
  EXPECT_EQ(read(R"([{"key":"None"}])").error().kind(), base::FromValueError::Kind::MissingField);
  EXPECT_EQ(read("[1]").error().debug_string(), "InvalidValue(\"key value pair\")");
  EXPECT_EQ(read("{}").error().debug_string(), "InvalidValue(\"array\")");
}

}  // namespace
}  // namespace npu::ir_common
