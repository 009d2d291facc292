// Measures, tagged views, construction, aliases and tagged-axis conversion of multi-shape axes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ir_common/multi_shape/axis_fixtures.h"

namespace npu::ir_common {
namespace {

using namespace testing;

// Pins what the free functions on a MultiShapeAxis return: its lengths and pads, the tag and
// offset it reports, and how it is built, padded and given aliases. Axes come from the fixture
// builders, go through one function, and are compared as values or through to_string, so a change
// of the display format breaks cases here too. Broken preconditions surface as panics whose exact
// message is compared. Tests share no state, but several edit one axis in place step after step,
// so their expectations depend on the order of the calls.
struct MeasureCase {
  const char* name;
  MultiShapeAxis axis;
  // valid_size counts every position, padding included, while size runs from the first data
  // position to the last, so padding between data stays inside it. The left pad has no column of
  // its own; for the padded pack it is 7 - 4 - 2 = 1.
  std::uint64_t valid_size, size, right_pad;
  bool has_padding;
};

TEST(MultiShapeAxisMeasures, ValidSizeSizeAndPads) {
  // In the nested pack the inner axis spans 1 + 5 + 2 = 8, the whole 3 * 8 = 24, and cutting 1 in
  // front and 2 behind leaves 21. The unslide spans (3 - 1) * 2 + (4 - 1) * 1 + 1 = 8. A dummy
  // counts one position as data, and an empty pack also holds one, so a right pad of 4 gives 5.
  // The empty dummy still has size 1, and its right pad stops at 0 instead of wrapping.
  const MeasureCase cases[] = {
      {"dummy", dummy("D", 4), 4, 1, 3, true},
      {"padded pack", packed(1, {plain("W", 4)}, 2), 7, 4, 2, true},
      {"nested pack", packed(0, {plain("A", 3), packed(1, {plain("B", 5)}, 2)}, 0), 24, 21, 2,
       true},
      {"pack with dummy", packed(0, {plain("A", 3), dummy("D", 4)}, 0), 12, 9, 3, true},
      {"empty pack", packed(0, {}, 0), 1, 1, 0, false},
      {"empty pack with rpad", packed(0, {}, 4), 5, 1, 4, true},
      {"unslide", unslid({{plain("A", 3), 2}, {plain("B", 4), 1}}), 8, 8, 0, false},
      {"unslide without windows", unslid({}), 1, 1, 0, false},
      {"plain", plain("W", 6, 1, 2), 6, 6, 0, false},
      {"empty dummy", dummy("D", 0), 0, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.axis.valid_size(), c.valid_size);
    EXPECT_EQ(size(c.axis), c.size);
    EXPECT_EQ(right_pad(c.axis), c.right_pad);
    EXPECT_EQ(has_padding(c.axis), c.has_padding);
  }
}

TEST(MultiShapeAxisMeasures, PaddedAxesQuantities) {
  PaddedAxes nested{0, {plain("A", 3), packed(1, {plain("B", 5)}, 2)}, 0};
  EXPECT_EQ(leading_pad(nested), 1u);
  EXPECT_EQ(trailing_pad(nested), 2u);
  EXPECT_EQ(size(nested), 21u);
  // The 4 passed in comes back raised by the leading pad, 4 + 1 = 5, next to the full volume 3 * 8
  // = 24.
  EXPECT_EQ(leading_pad_and_volume(nested.axes, 4),
            std::make_pair(std::uint64_t{5}, std::uint64_t{24}));
  EXPECT_EQ(unpadded_size(packed(1, {plain("W", 4)}, 2)), 4u);
  EXPECT_EQ(unpadded_size(dummy("D", 4)), 1u);
}

TEST(MultiShapeAxisMeasures, ValidSizeRef) {
  MultiShapeAxis axis = packed(0, {packed(1, {plain("W", 4)}, 0)}, 0);
  // The reference reaches the innermost plain axis through both packs. No pack stores its total,
  // so the lengths around it follow: 1 + 6 = 7 at both levels.
  valid_size_ref(axis) = 6;
  EXPECT_EQ(to_string(axis), "[[1+[W_1=6]]=7]=7");
  // With two axes in a pack no single stored number stands for the length, and a list of windows
  // has none either, so both panic, with different messages.
  MultiShapeAxis two = packed(0, {plain("A", 2), plain("B", 2)}, 0);
  EXPECT_EQ(panic_text([&] { valid_size_ref(two); }), "cannot get ref valid_size");
  MultiShapeAxis windows = unslid({{plain("A", 2), 1}});
  EXPECT_EQ(panic_text([&] { valid_size_ref(windows); }), "cannot get mutable valid_size");
}

// A tag is reduced to one {label, stride}, an offset and a size. Dummies and empty packs add
// nothing to the combined label, and when nothing else is left the tag falls back to "dummy" with
// stride 1.
TEST(MultiShapeAxisTags, TaggedViewAndCombinedTag) {
  EXPECT_EQ(label_stride_tag(dummy("D", 4)), (TaggedAxis{AxisTag::label_stride("D", 1), 0, 1}));
  // A pack around one axis is looked through: the result has the offset 3 and size 4 of W, and the
  // left pad of 2 does not show.
  EXPECT_EQ(label_stride_tag(packed(2, {plain("W", 4, 2, 3)}, 0)),
            (TaggedAxis{AxisTag::label_stride("W", 2), 3, 4}));
  MultiShapeAxis pair = packed(0, {plain("H", 2), dummy("D", 3), plain("W", 4)}, 1);
  // With several axes the size is the padded length, 2 * 3 * 4 + 1 = 25, though D is missing from
  // the label.
  EXPECT_EQ(label_stride_tag(pair), (TaggedAxis{AxisTag::label_stride("[H_1,W_1]", 1), 0, 25}));
  EXPECT_EQ(combined_tag(AxisList{}), AxisTag::label_stride("dummy", 1));
  EXPECT_EQ(combined_tag(AxisList{dummy("D", 2), packed(0, {}, 3)}),
            AxisTag::label_stride("dummy", 1));
  EXPECT_EQ(combined_tag(
                AxisList{MultiShapeAxis::plain({axis_kind::Orig{}}, AxisTag::labelled("H"), 0, 2),
                         MultiShapeAxis::plain({axis_kind::Orig{}}, AxisTag::labelled("W"), 0, 2)}),
            AxisTag::label_stride("[H,W]", 1));
  // Window tags merge to the smallest stride of the label.
  MultiShapeAxis windows = unslid({{plain("H", 4, 2), 2}, {plain("H", 3, 1), 1}});
  // The size is the reach of both windows together, (4 - 1) * 2 + (3 - 1) * 1 + 1 = 9.
  EXPECT_EQ(label_stride_tag(windows), (TaggedAxis{AxisTag::label_stride("H", 1), 0, 9}));
  EXPECT_EQ(label(windows).inner, "H");
  EXPECT_EQ(stride_of_tag(plain("C", 4, 8)), 8u);
  EXPECT_EQ(tagged_offset(packed(0, {plain("C", 4, 1, 5)}, 0)), 5u);
  // Windows merge only under one shared label; H and W have none, so there is no tag to return.
  MultiShapeAxis mixed = unslid({{plain("H", 2), 1}, {plain("W", 2), 1}});
  EXPECT_EQ(panic_text([&] { combined_tag(mixed); }),
            "called `Option::unwrap()` on a `None` value");
}

TEST(MultiShapeAxisTags, PackComponentsFollowPackAliases) {
  Packing packing;
  // The key must equal the alias's label and packed stride, or the lookup would not find this
  // entry. The alias size 10 matches the 2 * 5 positions packed here, and with A the total is 3 *
  // 10 = 30.
  packing.map.emplace(AxisTag::label_stride("[B_1,C_1]", 1),
                      packed(0, {plain("B", 2), plain("C", 5)}, 0));
  MultiShapeAxis axis = packed(
      0, {plain("A", 3), new_pack_alias(AxisTag::label_stride("[B_1,C_1]", 1), 1, 0, 10)}, 0);
  PackComponents components = pack_components(axis, &packing);
  EXPECT_EQ(components.tags,
            (std::vector<AxisTag>{AxisTag::label_stride("A", 1), AxisTag::label_stride("B", 1),
                                  AxisTag::label_stride("C", 1)}));
  EXPECT_EQ(components.size, 30u);
  // Without the register the alias is a component of its own.
  EXPECT_EQ(pack_components(axis, nullptr).tags.size(), 2u);
  // Entries that refer to each other stop instead of recursing without end.
  Packing looped;
  // The shortest possible cycle: entry L holds an alias of L itself.
  looped.map.emplace(AxisTag::label_stride("L", 1),
                     new_pack_alias(AxisTag::label_stride("L", 1), 1, 0, 2));
  EXPECT_EQ(panic_text([&] { pack_components(looped.map.begin()->second, &looped); }),
            "packing entries refer to each other");
}

TEST(MultiShapeAxisTags, PlainPartsAndPredicates) {
  // Padding does not hide the single plain axis inside, so the size found is 3 and not the padded
  // 4.
  MultiShapeAxis axis = packed(
      1, {MultiShapeAxis::plain({axis_kind::Tile{true}}, AxisTag::label_stride("T", 1), 0, 3)}, 0);
  ASSERT_TRUE(plain_parts(axis).has_value());
  EXPECT_EQ(plain_tagged_axis(axis)->size, 3u);
  EXPECT_EQ(sparse_info(axis), (AxisKind{axis_kind::Tile{true}}));
  EXPECT_FALSE(plain_parts(packed(0, {plain("A", 2), plain("B", 2)}, 0)).has_value());
  EXPECT_FALSE(plain_parts(unslid({})).has_value());

  // Despite its name, is_plain holds for packs with no axis in them at any depth, padded or not. A
  // plain axis fails it, and so does a pack with just a dummy.
  EXPECT_FALSE(is_plain(plain("A", 2)));
  EXPECT_TRUE(is_plain(packed(0, {}, 2)));
  EXPECT_TRUE(is_plain(packed(0, {packed(0, {}, 1)}, 0)));
  EXPECT_FALSE(is_plain(packed(0, {dummy("D", 2)}, 0)));
  EXPECT_TRUE(pack_state(dummy("D", 2)));
  EXPECT_FALSE(pack_state(unslid({})));

  MultiShapeAxis named =
      packed(0, {plain("A", 2, 1, 0, {AxisAlias::inner("deep")})}, 0, {AxisAlias::outer("top")});
  // The last argument decides whether axes inside the pack are searched too. Names must match
  // whole: "de" does not find "deep".
  EXPECT_TRUE(has_alias(named, "top", false));
  EXPECT_FALSE(has_alias(named, "deep", false));
  EXPECT_TRUE(has_alias(named, "deep", true));
  EXPECT_FALSE(has_alias(named, "de", true));
}

TEST(MultiShapeAxisBuild, Constructors) {
  EXPECT_EQ(to_string(new_axis({axis_kind::Orig{}}, AxisTag::label_stride("C", 2), 1, 4)),
            "C_2=(1,4)");
  // The tag must carry a stride, and one that is not 0.
  EXPECT_EQ(panic_text([] { new_axis({axis_kind::Orig{}}, AxisTag::labelled("C"), 0, 4); }),
            "assertion failed: tag.has_label_stride()");
  EXPECT_EQ(panic_text([] { new_axis({axis_kind::Orig{}}, AxisTag::label_stride("C", 0), 0, 4); }),
            "assertion `left != right` failed\n  left: 0\n right: 0");
  EXPECT_EQ(to_string(from_tag(AxisTag::none(), 1)), "[]=1");
  // An empty pack already stands for one position, so length 5 needs a right pad of 4.
  EXPECT_EQ(to_string(from_tag(AxisTag::none(), 5)), "[[]+4]=5");
  EXPECT_EQ(from_tag(AxisTag::none(), 5), packed(0, {}, 4));
  EXPECT_EQ(to_string(from_tag(AxisTag::label_stride("C", 4), 4)), "[]C_4=4");
  // The braces show the packed stride 2 that selects the register entry; the axis's own stride is
  // the product 2 * 3 = 6.
  EXPECT_EQ(to_string(new_pack_alias(AxisTag::label_stride("C", 2), 3, 1, 4)), "*{_2}C_6=(1,4)");
  EXPECT_EQ(to_string(pack_axes({plain("A", 2), plain("B", 3)})), "[A_1=2, B_1=3]=6");
}

TEST(MultiShapeAxisBuild, ProjectedAndPadded) {
  // Start 0 and a count above the valid size pads the axis.
  EXPECT_EQ(to_string(new_projected(nullptr, plain("W", 10), 1, 0, 16)), "[[W_1=10]+6]=16");
  EXPECT_EQ(to_string(new_projected(nullptr, plain("W", 10), 1, 2, 4)), "W_1=(2,4)");
  // Stride 2 over a window of 4 positions from 2: the axis and its residue as a pack.
  EXPECT_EQ(to_string(new_projected(nullptr, plain("W", 10), 2, 1, 4)), "W_2=(1,4)");
  EXPECT_EQ(to_string(new_projected(nullptr, AxisList{}, 1, 0, 1)), "[]=1");
  // Start 4 lies just past the last position of an axis of 4. The condition valid_size > offset is
  // strict, so not even one position can be projected.
  EXPECT_THAT(panic_text([] { new_projected(nullptr, plain("W", 4), 1, 4, 1); }),
              ::testing::StartsWith("called `Result::unwrap()` on an `Err` value: "
                                    "valid_size(4) > offset_diff(4) + right_offset_diff(0)"));

  MultiShapeAxis axis = plain("W", 4, 1, 0, {AxisAlias::outer("w")});
  // The steps build on each other. Zero pads add no pack, 1 and 2 wrap the axis to 1 + 4 + 2 = 7,
  // and a further left pad of 1 widens that same pack to 8 instead of nesting another. The alias
  // stays on the inner axis.
  pad(axis, 0, 0);
  EXPECT_EQ(to_string(axis), "<w>W_1=4");
  pad(axis, 1, 2);
  EXPECT_EQ(to_string(axis), "[1+[<w>W_1=4]+2]=7");
  pad(axis, 1, 0);
  EXPECT_EQ(to_string(axis), "[2+[<w>W_1=4]+2]=8");
  MultiShapeAxis single = packed(0, {plain("H", 3)}, 0);
  // Even a pad of 0 normalises: an unpadded pack around one axis is replaced by that axis.
  pad_left(single, 0);
  EXPECT_EQ(to_string(single), "H_1=3");
  pad_left(single, 2);
  EXPECT_EQ(to_string(single), "[2+[H_1=3]]=5");
}

TEST(MultiShapeAxisBuild, ConvertTaggedAxes) {
  std::vector<TagSize> cluster{{AxisTag::none(), 3},
                               {AxisTag::labelled("N"), 8},
                               {AxisTag::labelled("C"), 0},
                               {AxisTag::labelled("H"), 1}};
  // The final true pads each size up to a power of two: 3 becomes 4, 8 and 1 stay, and 0 becomes
  // 1.
  EXPECT_EQ(text(convert_tagged_axes(cluster, AnonymousAxisReason::C, 0, true)),
            "[[[anonymC(0)_1=3]+1]=4, N_1=8, [[C_1=0]+1]=1, H_1=1]");
  std::vector<TagSize> flat{{AxisTag::none(), 2},
                            {AxisTag::labelled("L"), 3},
                            {AxisTag::broadcast(), 4},
                            {AxisTag::label_stride("dummyX", 2), 5},
                            {AxisTag::label_stride("dumm", 1), 6},
                            {AxisTag::dummy(), 3}};
  AxisList converted = convert_tagged_axes(flat, AnonymousAxisReason::FromTaggedShape, 3, false);
  // Generated names carry the start number plus the position in the list, not a count of nameless
  // axes: the broadcast entry at position 2 gets 3 + 2 = 5. A label that begins with "dummy" makes
  // a dummy axis, while "dumm" stays an ordinary one.
  EXPECT_EQ(text(converted),
            "[anonymfrom_tagged_shape(3)_1=2, L_1=3, #!anonymfrom_tagged_shape(5)_1=4, "
            "[]dummyX_2=5, dumm_1=6, [[]+2]=3]");
  EXPECT_EQ(
      panic_text([] {
        convert_tagged_axes({{AxisTag::label_stride("W", 0), 2}}, AnonymousAxisReason::H, 0, false);
      }),
      "assertion `left != right` failed\n  left: 0\n right: 0");
}

TEST(MultiShapeAxisAliases, DedupSortAndReset) {
  std::vector<AxisAlias> aliases{AxisAlias::inner("b"), AxisAlias::outer("z"),
                                 AxisAlias::inner("b"), AxisAlias::outer("a")};
  // Outer aliases sort before inner ones and then by name, so equal entries end up adjacent and
  // one of each is kept.
  dedup_sort_aliases(aliases);
  EXPECT_EQ(aliases, (std::vector<AxisAlias>{AxisAlias::outer("a"), AxisAlias::outer("z"),
                                             AxisAlias::inner("b")}));
  MultiShapeAxis axis =
      plain("C", 4, 1, 0,
            {AxisAlias::inner("b"), AxisAlias::outer("z"), AxisAlias::outer(""),
             AxisAlias::inner("b"), AxisAlias::outer("a"), AxisAlias::outer("ab")});
  reset_aliases(axis);
  // The empty name is the anonymous marker. It survives the reset and sorts ahead of every named
  // outer alias.
  EXPECT_EQ(axis.aliases(), (std::vector<AxisAlias>{AxisAlias::outer(""), AxisAlias::outer("a"),
                                                    AxisAlias::outer("ab"), AxisAlias::outer("z"),
                                                    AxisAlias::inner("b")}));
}

TEST(MultiShapeAxisAliases, EditsAndMarkers) {
  MultiShapeAxis source = plain(
      "S", 2, 1, 0,
      {AxisAlias::outer(""), AxisAlias::outer("o"), AxisAlias::inner(""), AxisAlias::inner("i")});
  // Only names from the chosen side are copied; the source's own markers stay behind.
  EXPECT_EQ(to_string(copy_outer_aliases(plain("C", 4), source)), "<o>C_1=4");
  EXPECT_EQ(to_string(copy_inner_aliases(plain("C", 4), source)), "C_1=4<i>");
  EXPECT_EQ(to_string(with_both_aliases(with_outer_alias(plain("C", 4), "x"), "c")),
            "<c, x>C_1=4<c>");
  MultiShapeAxis marked = with_inner_marker(with_outer_marker(plain("C", 4), true), true);
  EXPECT_EQ(to_string(marked), "<>C_1=4<>");
  EXPECT_TRUE(has_outer_marker(marked));
  EXPECT_TRUE(has_inner_marker(marked));
  // Setting a marker that is already there adds no second one, so the axis stays equal.
  EXPECT_EQ(with_outer_marker(marked, true), marked);
  EXPECT_EQ(to_string(with_outer_marker(marked, false)), "C_1=4<>");

  MultiShapeAxis deep = packed(0, {plain("A", 2, 1, 0, {AxisAlias::outer("a")}), plain("B", 2)}, 0);
  // The marker goes on the pack and on each axis in it, and clearing it leaves the name "a" in
  // place.
  set_outer_marker_deep(deep, true);
  EXPECT_EQ(to_string(deep), "<>[<, a>A_1=2, <>B_1=2]=4");
  set_outer_marker_deep(deep, false);
  EXPECT_EQ(to_string(deep), "[<a>A_1=2, B_1=2]=4");
}

TEST(MultiShapeAxisAliases, ForgetKeepsMarkersAndSkipsWindows) {
  MultiShapeAxis axis = packed(
      0,
      {plain("A", 2, 1, 0, {AxisAlias::outer("x"), AxisAlias::inner("y"), AxisAlias::inner("")}),
       unslid({{plain("W", 2, 1, 0, {AxisAlias::outer("x")}), 1}})},
      0, {AxisAlias::outer(""), AxisAlias::inner("x")});
  MultiShapeAxis copy = axis;
  // An empty name matches no alias here, since the markers are not names to forget.
  forget_alias(copy, "");
  EXPECT_EQ(copy, axis);
  // The name goes from both sides and from inside the pack, but the axis in the unslide window
  // keeps its <x>. What remains keeps its order: y still stands before the marker.
  forget_alias(copy, "x");
  EXPECT_EQ(to_string(copy), "<>[A_1=2<y, >, $[(<x>W_1=2:1)]=2]=4");
  forget_named_aliases(axis);
  EXPECT_EQ(to_string(axis), "<>[A_1=2<>, $[(<x>W_1=2:1)]=2]=4");
}

}  // namespace
}  // namespace npu::ir_common
