// Slicing, striding, splitting, alignment, the packing register, merging, normalisation and
// pack-alias resolution of multi-shape axes. Every error path is checked to leave the axis and
// the packing register as they were.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ir_common/multi_shape/axis_fixtures.h"

namespace npu::ir_common {
namespace {

using namespace testing;


std::string packing_text(const Packing& packing) { return to_string(packing); }

struct SliceCase {
  const char* name;
  MultiShapeAxis axis;
  std::uint64_t offset_diff, new_size;
  const char* expected;  // text of the sliced axis, or the error message
};

TEST(MultiShapeAxisSlice, Table) {
  const SliceCase cases[] = {
      {"plain inside", plain("C", 10, 1, 2), 3, 4, "C_1=(5,4)"},
      {"plain past the end", plain("C", 10, 1, 2), 3, 20, "C_1=(5,7)"},
      {"dummy keeps stored size", dummy("D", 8), 2, 3, "[]D_1=(2,3)"},
      {"pack trims pads", packed(2, {plain("X", 8)}, 2), 1, 10, "[1+[X_1=8]+1]=10"},
      {"pack grows rpad", packed(2, {plain("X", 8)}, 2), 0, 16, "[2+[X_1=8]+6]=16"},
      {"pack cuts block", packed(2, {plain("X", 8)}, 2), 3, 4, "[X_1=(1,4)]=4"},
      {"pack cuts whole inner axes", packed(0, {plain("A", 3), plain("B", 4)}, 0), 4, 8,
       "[A_1=(1,2), B_1=4]=8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiShapeAxis axis = c.axis;
    Packing packing;
    ASSERT_TRUE(slice(axis, &packing, c.offset_diff, c.new_size).has_value());
    EXPECT_EQ(to_string(axis), c.expected);
  }
}

TEST(MultiShapeAxisSlice, ErrorsLeaveAxisUnchanged) {
  const SliceCase cases[] = {
      {"offset at the end", plain("C", 10, 1, 2), 10, 3,
       "valid_size(10) > offset_diff(10) + right_offset_diff(0)"},
      {"nothing kept", plain("C", 10, 1, 2), 0, 0,
       "valid_size(10) > offset_diff(0) + right_offset_diff(10)"},
      {"unslide", unslid({{plain("H", 4), 1}}), 1, 2, "do not slice unslide"},
      // The block cut fails after the pads were worked out: nothing may stay half-edited.
      {"block needs packing", packed(1, {plain("A", 3), plain("B", 4)}, 1), 3, 8,
       "packing.is_some() (false) != true (true)"},
      {"offset inside the trailing pad", packed(0, {plain("A", 3)}, 5), 4, 2,
       "block_size(3) >= block_offset(4) + block_cut(0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiShapeAxis axis = c.axis;
    EXPECT_EQ(error_leaving_unchanged(axis, nullptr,
                                      [&](MultiShapeAxis& a, Packing* p) {
                                        return slice(a, p, c.offset_diff, c.new_size);
                                      }),
              c.expected);
  }
}

TEST(MultiShapeAxisSlice, SubShapeAndBlockFormsLeaveInputUnchanged) {
  PaddedAxes sub{1, {plain("A", 3), plain("B", 4)}, 1};
  EXPECT_EQ(error_leaving_unchanged(sub, nullptr,
                                    [](PaddedAxes& s, Packing* p) { return slice(s, p, 3, 8); }),
            "packing.is_some() (false) != true (true)");
  ASSERT_TRUE(slice(sub, nullptr, 0, 13).has_value());
  EXPECT_EQ(sub, (PaddedAxes{1, {plain("A", 3), plain("B", 4)}, 0}));

  AxisList axes{plain("A", 3), plain("B", 2)};
  EXPECT_EQ(error_leaving_unchanged(axes, nullptr,
                                    [](AxisList& a, Packing* p) { return stride(a, p, 3); }),
            "packing.is_some() (false) != true (true)");
  EXPECT_EQ(error_leaving_unchanged(axes, nullptr,
                                    [](AxisList& a, Packing* p) { return stride(a, p, 0); }),
            "cannot stride a block by 0");
}

TEST(MultiShapeAxisNoopSlice, CutsWholeInnerAxesOrPacksThemAway) {
  const AxisList axes{plain("A", 3), plain("B", 4)};
  EXPECT_EQ(text(*noop_slice(axes, {}, nullptr, 4, 8)), "[A_1=(1,2), B_1=4]");
  EXPECT_EQ(text(*noop_slice(axes, {}, nullptr, 0, 12)), "[A_1=3, B_1=4]");
  EXPECT_EQ(text(*noop_slice(axes, {plain("Z", 2)}, nullptr, 0, 12)), "[A_1=3, B_1=4, Z_1=2]");

  Packing packing;
  EXPECT_EQ(text(*noop_slice(axes, {}, &packing, 2, 8)), "[*{_1}[A_1,B_1]_1=(2,8)]");
  EXPECT_EQ(packing_text(packing), "[*[A_1,B_1]{_1} -> [A_1=3, B_1=4]=12]");

  EXPECT_EQ(noop_slice(axes, {}, nullptr, 2, 8).error().message(),
            "packing.is_some() (false) != true (true)");
  EXPECT_EQ(noop_slice({}, {}, nullptr, 0, 2).error().message(),
            "noop_slice (false) != true (true)");
  // A zero extent is reported, not divided by.
  EXPECT_EQ(noop_slice({plain("A", 2), plain("E", 0)}, {}, nullptr, 1, 1).error().message(),
            "cannot slice (1, 1) across the empty axis E_1=0");
  // A register that holds another axis under the key refuses, and stays as it was.
  Packing clash;
  clash.map.emplace(AxisTag::label_stride("[A_1,B_1]", 1), plain("Q", 1));
  const Packing clash_before = clash;
  EXPECT_EQ(noop_slice(axes, {}, &clash, 2, 8).error().message(),
            "prev (Q_1=1) != &sub_shape ([A_1=3, B_1=4]=12)");
  EXPECT_EQ(clash, clash_before);
}

TEST(MultiShapeAxisStride, PlainAxis) {
  MultiShapeAxis axis = plain("W", 10);
  EXPECT_EQ(text(*stride(axis, nullptr, 2)), "[W_1=2]");
  EXPECT_EQ(to_string(axis), "W_2=5");

  axis = plain("W", 10);
  Packing packing;
  EXPECT_EQ(text(*stride(axis, &packing, 6)), "[*{_2}W_2=3, W_1=2]");
  EXPECT_EQ(to_string(axis), "*{_2}W_6=2");
  EXPECT_EQ(packing_text(packing), "[*W{_2} -> W_2=5]");

  axis = plain("W", 10);
  EXPECT_TRUE(stride(axis, nullptr, 1)->empty());
  EXPECT_EQ(axis, plain("W", 10));

  // A Dummy axis has size 1: the whole factor packs it away.
  axis = dummy("D", 8);
  Packing dummy_packing;
  EXPECT_EQ(text(*stride(axis, &dummy_packing, 4)), "[*{_1}D_1=4, []D_1=1]");
  EXPECT_EQ(to_string(axis), "*{_1}D_4=2");

  // An offset shares the stride only as far as it divides.
  axis = plain("W", 12, 1, 2);
  Packing offset_packing;
  EXPECT_EQ(text(*stride(axis, &offset_packing, 4)), "[*{_2}W_2=2, W_1=2]");
  EXPECT_EQ(to_string(axis), "*{_2}W_4=3");
  EXPECT_EQ(packing_text(offset_packing), "[*W{_2} -> W_2=(1,6)]");
}

TEST(MultiShapeAxisStride, PackAxis) {
  MultiShapeAxis axis = packed(0, {plain("A", 3), plain("B", 4)}, 0);
  EXPECT_EQ(text(*stride(axis, nullptr, 4)), "[B_1=4]");
  EXPECT_EQ(to_string(axis), "[A_1=3]=3");

  axis = packed(0, {plain("A", 3), plain("B", 4)}, 0);
  EXPECT_EQ(text(*stride(axis, nullptr, 2)), "[B_1=2]");
  EXPECT_EQ(to_string(axis), "[A_1=3, B_2=2]=6");

  // Pads divide with the factor.
  axis = packed(2, {plain("A", 3), plain("B", 4)}, 6);
  EXPECT_EQ(text(*stride(axis, nullptr, 2)), "[B_1=2]");
  EXPECT_EQ(to_string(axis), "[1+[A_1=3, B_2=2]+3]=10");

  // A factor that takes every axis leaves a Dummy axis of the remaining positions.
  axis = packed(0, {plain("A", 3)}, 0);
  EXPECT_EQ(text(*stride(axis, nullptr, 3)), "[A_1=3]");
  EXPECT_EQ(to_string(axis), "[]A_3=1");

  // A factor that no single inner axis divides packs a run away.
  axis = packed(0, {plain("A", 3), plain("B", 2)}, 0);
  Packing packing;
  EXPECT_EQ(text(*stride(axis, &packing, 3)), "[*{_1}[A_1,B_1]_1=3]");
  EXPECT_EQ(to_string(axis), "[*{_1}[A_1,B_1]_3=2]=2");
  EXPECT_EQ(packing_text(packing), "[*[A_1,B_1]{_1} -> [A_1=3, B_1=2]=6]");
}

TEST(MultiShapeAxisStride, ErrorsLeaveAxisUnchanged) {
  struct Case {
    const char* name;
    MultiShapeAxis axis;
    std::uint64_t factor;
    const char* expected;
  };
  const Case cases[] = {
      {"needs packing", plain("W", 10), 6, "packing.is_some() (false) != true (true)"},
      {"unslide", unslid({{plain("H", 4), 1}}), 2, "cannot stride UnSlide"},
      {"zero factor", plain("W", 10), 0, "cannot stride W_1=10 by 0"},
      {"pack run needs packing", packed(2, {plain("A", 3), plain("B", 2)}, 1), 3,
       "packing.is_some() (false) != true (true)"},
      {"pack with uneven lpad", packed(2, {packed(2, {plain("A", 4)}, 0)}, 0), 4,
       "cannot stride [2+[[2+[A_1=4]]=6]]=8 by 4: its lpad does not divide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiShapeAxis axis = c.axis;
    EXPECT_EQ(
        error_leaving_unchanged(
            axis, nullptr, [&](MultiShapeAxis& a, Packing* p) { return stride(a, p, c.factor); }),
        c.expected);
  }
  // A failing registration leaves the register and the axis as they were.
  MultiShapeAxis axis = plain("W", 10);
  Packing clash;
  clash.map.emplace(AxisTag::label_stride("W", 2), plain("W", 5, 2, 1));
  EXPECT_EQ(error_leaving_unchanged(axis, &clash,
                                    [](MultiShapeAxis& a, Packing* p) { return stride(a, p, 6); }),
            "prev (W_2=(1,5)) != &sub_shape (W_2=5)");
}

struct SplitCase {
  const char* name;
  MultiShapeAxis axis;
  std::uint64_t inner_size;
  const char* outer;
  const char* inner;
};

TEST(MultiShapeAxisSplit, Table) {
  const SplitCase cases[] = {
      {"general", plain("W", 12), 4, "W_4=3", "W_1=4"},
      {"inner size 1", plain("W", 12, 1, 0, {AxisAlias::outer("o"), AxisAlias::inner("i")}), 1,
       "<o>W_1=12", "[]=1<i>"},
      {"inner size whole", plain("W", 12, 1, 0, {AxisAlias::outer("o"), AxisAlias::inner("i")}), 12,
       "<o>[]=1", "W_1=12<i>"},
      {"data inside the pack", packed(0, {plain("C", 4)}, 12), 4, "[]C_4=4", "C_1=4"},
      {"dummy", dummy("D", 8), 2, "[]D_2=4", "[]D_1=2"},
      {"padding-only pack", packed(0, {}, 7), 4, "[[]+1]=2", "[[]+3]=4"},
      {"aliases travel",
       plain("W", 12, 1, 0,
             {AxisAlias::outer(""), AxisAlias::outer("a"), AxisAlias::inner(""),
              AxisAlias::inner("b")}),
       4, "<, a>W_4=3", "W_1=4<, b>"},
      {"padded data keeps markers apart",
       packed(0, {plain("C", 4)}, 12, {AxisAlias::outer(""), AxisAlias::outer("n")}), 4,
       "<, n>[]C_4=4", "C_1=4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiShapeAxis axis = c.axis;
    Packing packing;
    auto outer = split(axis, c.inner_size, &packing, kNoLabels, std::nullopt, std::nullopt);
    ASSERT_TRUE(outer.has_value()) << outer.error().message();
    EXPECT_EQ(to_string(*outer), c.outer);
    EXPECT_EQ(to_string(axis), c.inner);
  }
}

TEST(MultiShapeAxisSplit, NamesTheCutAndForgetsLabels) {
  MultiShapeAxis axis = plain(
      "W", 12, 1, 0, {AxisAlias::outer("a"), AxisAlias::inner("b"), AxisAlias::outer("gone")});
  auto outer =
      split(axis, 4, nullptr, {AxisTagLabel("gone")}, AxisTagLabel("o"), AxisTagLabel("i"));
  ASSERT_TRUE(outer.has_value());
  EXPECT_EQ(to_string(*outer), "<a>W_4=3<o>");
  EXPECT_EQ(to_string(axis), "<i>W_1=4<b>");
}

TEST(MultiShapeAxisSplit, GeneralCaseThroughThePackingRegister) {
  MultiShapeAxis axis = plain("W", 12, 1, 2);
  Packing packing;
  auto outer = split(axis, 4, &packing, kNoLabels, std::nullopt, std::nullopt);
  ASSERT_TRUE(outer.has_value()) << outer.error().message();
  EXPECT_EQ(to_string(*outer), "*{_2}W_4=3");
  EXPECT_EQ(to_string(axis), "[*{_2}W_2=2, W_1=2]=4");
  EXPECT_EQ(packing_text(packing), "[*W{_2} -> W_2=(1,6)]");
}

TEST(MultiShapeAxisSplit, ErrorsLeaveAxisUnchanged) {
  struct Case {
    const char* name;
    MultiShapeAxis axis;
    std::uint64_t inner_size;
    const char* expected;
  };
  // Labels to forget must not be forgotten when the split fails.
  const std::vector<AxisAlias> aliases{AxisAlias::outer("f")};
  const Case cases[] = {
      {"not dividing", plain("W", 12, 1, 0, aliases), 5, "self.size(12) % inner_size(5) == 0"},
      {"zero inner size", plain("W", 12, 1, 0, aliases), 0, "self.size(12) % inner_size(0) == 0"},
      {"unslide", unslid({{plain("H", 4), 1}}, aliases), 2, "cannot split unslide"},
      {"stride needs packing", plain("W", 12, 1, 2, aliases), 4,
       "packing.is_some() (false) != true (true)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiShapeAxis axis = c.axis;
    EXPECT_EQ(error_leaving_unchanged(axis, nullptr,
                                      [&](MultiShapeAxis& a, Packing* p) {
                                        return split(a, c.inner_size, p, {AxisTagLabel("f")},
                                                     AxisTagLabel("o"), std::nullopt);
                                      }),
              c.expected);
  }
}

TEST(MultiShapeAxisSplit, SplitOffPadding) {
  Packing packing;
  auto parts = split_off_padding(packed(0, {plain("X", 4)}, 12), &packing);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(text(*parts), "[[]X_4=4, X_1=4]");
  // Padding that does not repeat the data width stays attached.
  EXPECT_EQ(text(*split_off_padding(packed(0, {plain("X", 4)}, 6), &packing)), "[[[X_1=4]+6]=10]");
  EXPECT_EQ(text(*split_off_padding(plain("X", 4), &packing)), "[X_1=4]");
  EXPECT_EQ(text(*split_off_padding(packed(0, {}, 6), &packing)), "[[[]+6]=7]");
  // A pack whose data has no extent is reported instead of dividing by it.
  EXPECT_EQ(split_off_padding(packed(0, {plain("X", 0)}, 3), &packing).error().message(),
            "cannot split the padding off [[X_1=0]+3]=3: it holds no data");
}

TEST(MultiShapeAxisAlign, PadsToMultiples) {
  MultiShapeAxis axis = plain("X", 10);
  align(axis, 8);
  EXPECT_EQ(to_string(axis), "[[X_1=10]+6]=16");
  axis = plain("X", 10);
  align(axis, 5);
  EXPECT_EQ(to_string(axis), "X_1=10");
  axis = packed(0, {plain("X", 3)}, 0);
  align(axis, 4);
  EXPECT_EQ(to_string(axis), "[[X_1=3]+1]=4");
  EXPECT_EQ(panic_text([&] { align(axis, 0); }),
            "assertion `left != right` failed\n  left: 0\n right: 0");
}

TEST(MultiShapePacking, RegisterAxis) {
  Packing packing;
  EXPECT_EQ(*register_axis(packing, plain("X", 4, 2)), AxisTag::label_stride("X", 2));
  EXPECT_EQ(*register_axis(packing, plain("X", 4, 2)), AxisTag::label_stride("X", 2));
  EXPECT_EQ(packing.map.size(), 1u);
  const Packing before = packing;
  EXPECT_EQ(register_axis(packing, plain("X", 5, 2)).error().message(),
            "prev (X_2=4) != &sub_shape (X_2=5)");
  EXPECT_EQ(packing, before);
}

TEST(MultiShapeAxisMerge, PlainNeighbours) {
  MultiShapeAxis outer = plain("H", 3, 8, 1);
  EXPECT_FALSE(merge(outer, plain("H", 8)).has_value());
  EXPECT_EQ(to_string(outer), "H_1=(8,24)");

  struct Refused {
    const char* name;
    MultiShapeAxis outer, inner;
  };
  const Refused refused[] = {
      {"stride does not meet", plain("H", 3, 8, 1), plain("H", 8, 2)},
      {"outer names its inner end", plain("H", 3, 8, 0, {AxisAlias::inner("")}), plain("H", 8)},
      {"inner names its outer end", plain("H", 3, 8), plain("H", 8, 1, 0, {AxisAlias::outer("x")})},
      {"labels differ", plain("H", 3, 8), plain("W", 8)},
      {"kinds differ", plain("H", 3, 8), dummy("H", 8)},
      {"inner has an offset", plain("H", 3, 8), plain("H", 8, 1, 1)},
      {"pack with aliases", packed(0, {plain("H", 3, 8)}, 0, {AxisAlias::outer("p")}),
       plain("H", 8)},
      {"unslide", unslid({{plain("H", 3), 1}}), plain("H", 8)},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    MultiShapeAxis target = c.outer;
    auto handed_back = merge(target, c.inner);
    ASSERT_TRUE(handed_back.has_value());
    EXPECT_EQ(*handed_back, c.inner);
    EXPECT_EQ(target, c.outer);
  }

  // A unit axis is absorbed with its aliases.
  MultiShapeAxis absorbing = plain("H", 3);
  EXPECT_FALSE(merge(absorbing, plain("U", 1, 1, 0, {AxisAlias::inner("u")})).has_value());
  EXPECT_EQ(to_string(absorbing), "H_1=3<u>");
}

TEST(MultiShapeAxisMerge, IntoSubShape) {
  // One data axis: the pads scale with the merged extent.
  MultiShapeAxis outer = packed(1, {plain("H", 3, 8)}, 1);
  EXPECT_FALSE(merge(outer, plain("H", 8)).has_value());
  EXPECT_EQ(to_string(outer), "[8+[H_1=24]+8]=40");
  // Padding only: the inner axis becomes the data.
  PaddedAxes padding{0, {dummy("D", 4)}, 0};
  EXPECT_FALSE(merge_inner(padding, plain("X", 5)).has_value());
  EXPECT_EQ(padding, (PaddedAxes{0, {plain("X", 5)}, 15}));
  PaddedAxes two{0, {plain("A", 2), plain("B", 2)}, 0};
  EXPECT_TRUE(merge_inner(two, plain("B", 2)).has_value());
}

TEST(MultiShapeAxisNormalise, Unpack) {
  const MultiShapeAxis a = plain("A", 3);
  const MultiShapeAxis b = plain("B", 4);
  EXPECT_EQ(text(unpack(packed(0, {a, b}, 0))), "[A_1=3, B_1=4]");
  EXPECT_EQ(text(unpack(packed(0, {a, b}, 0, {AxisAlias::outer(""), AxisAlias::inner("")}))),
            "[<>A_1=3, <>B_1=4<>]");
  EXPECT_EQ(text(unpack(packed(0, {a, b}, 0, {AxisAlias::outer("n")}))), "[<n>[A_1=3, B_1=4]=12]");
  EXPECT_EQ(text(unpack(packed(4, {a, b}, 8))), "[[1+[A_1=3]+2]=6, B_1=4]");
  EXPECT_EQ(text(unpack(packed(1, {a, b}, 8))), "[[1+[A_1=3, B_1=4]+8]=21]");
  EXPECT_EQ(text(unpack(packed(0, {}, 0))), "[]");
  EXPECT_EQ(text(unpack(a)), "[A_1=3]");
  // An innermost axis without extent is never divided by.
  EXPECT_EQ(text(unpack(packed(2, {a, plain("E", 0)}, 0))), "[[2+[A_1=3, E_1=0]]=2]");
}

TEST(MultiShapeAxisNormalise, NormaliseAndMergeAxisList) {
  PaddedAxes sub{2, {plain("U", 1), plain("X", 5, 1, 0, {AxisAlias::outer("x")})}, 1};
  normalise(sub, nullptr);
  EXPECT_EQ(sub, (PaddedAxes{2, {plain("X", 5, 1, 0, {AxisAlias::outer("x")})}, 1}));
  EXPECT_EQ(text(pack_range(
                AxisList{plain("H", 3, 4), packed(0, {plain("H", 4)}, 0), plain("U", 1)}, nullptr)),
            "[H_1=12]");
  EXPECT_EQ(text(pack_range(AxisList{packed(0, {plain("A", 2), plain("B", 3)}, 0)}, nullptr)),
            "[A_1=2, B_1=3]");
  EXPECT_TRUE(pack_range(AxisList{packed(0, {}, 0)}, nullptr).empty());

  EXPECT_EQ(text(merge_axis_list({packed(0, {plain("H", 4)}, 0), plain("U", 1)}, {plain("H", 3, 4)},
                                 nullptr)),
            "[H_1=12]");
  EXPECT_EQ(panic_text([] { merge_axis_list({plain("H", 4)}, {}, nullptr); }),
            "called `Option::unwrap()` on a `None` value");
}

TEST(MultiShapeAxisNormalise, Collapse) {
  MultiShapeAxis axis = packed(0, {plain("X", 4)}, 0, {AxisAlias::outer("p")});
  collapse(axis);
  EXPECT_EQ(to_string(axis), "<p>X_1=4");
  axis = packed(1, {packed(0, {plain("X", 4)}, 0)}, 2, {AxisAlias::inner("p")});
  collapse(axis);
  EXPECT_EQ(to_string(axis), "[1+[X_1=4]+2]=7<p>");
  const MultiShapeAxis both =
      packed(0, {plain("X", 4, 1, 0, {AxisAlias::inner("x")})}, 0, {AxisAlias::outer("p")});
  axis = both;
  collapse(axis);
  EXPECT_EQ(axis, both);
}

TEST(MultiShapeAxisPackAlias, Queries) {
  Packing packing;
  packing.map.emplace(AxisTag::label_stride("C", 2), packed(1, {plain("C", 6, 2)}, 1));
  const MultiShapeAxis covering = new_pack_alias(AxisTag::label_stride("C", 2), 1, 0, 7);
  EXPECT_EQ(pack_alias_key(packed(0, {covering}, 0)), AxisTag::label_stride("C", 2));
  EXPECT_FALSE(pack_alias_key(plain("C", 2)).has_value());
  EXPECT_TRUE(covers_packed_data(covering, &packing));
  EXPECT_FALSE(
      covers_packed_data(new_pack_alias(AxisTag::label_stride("C", 2), 1, 0, 6), &packing));
  EXPECT_FALSE(
      covers_packed_data(new_pack_alias(AxisTag::label_stride("C", 2), 2, 0, 8), &packing));
  EXPECT_FALSE(covers_packed_data(covering, nullptr));

  const MultiShapeAxis nested = unslid({{packed(0, {plain("A", 2), covering}, 0), 1}});
  EXPECT_TRUE(refers_to_pack(nested, AxisTag::label_stride("C", 2)));
  EXPECT_FALSE(refers_to_pack(nested, AxisTag::label_stride("C", 1)));

  Packing keys;
  keys.map.emplace(AxisTag::label_stride("C", 2), plain("C", 1));
  keys.map.emplace(AxisTag::label_stride("C", 8), plain("C", 1));
  MultiShapeAxis marked =
      packed(0, {plain("C", 2, 4), plain("C", 2, 8), plain("C", 2, 1), plain("H", 2, 8)}, 0);
  mark_pack_aliases(marked, keys);
  EXPECT_EQ(to_string(marked), "[*{_2}C_4=2, *{_8}C_8=2, C_1=2, H_8=2]=16");
}

TEST(MultiShapeAxisPackAlias, ResolveTakesThePackedAxisBack) {
  const AxisList axes{plain("A", 3), plain("B", 4)};
  Packing packing;
  AxisList sliced = *noop_slice(axes, {}, &packing, 0, 12);
  MultiShapeAxis alias = new_pack_alias(*register_axis(packing, pack_axes(axes)), 1, 0, 12);
  alias = with_outer_alias(std::move(alias), "al");
  resolve_pack_alias(alias, &packing);
  EXPECT_EQ(to_string(alias), "<al>[A_1=3, B_1=4]=12");
  EXPECT_TRUE(packing.map.empty());

  // A slice of the packed block covers only part of the data: it stays an alias.
  MultiShapeAxis partial = *noop_slice(axes, {}, &packing, 2, 8)->begin();
  resolve_pack_alias(partial, &packing);
  EXPECT_EQ(to_string(partial), "*{_1}[A_1,B_1]_1=(2,8)");
  EXPECT_EQ(packing.map.size(), 1u);
}

TEST(MultiShapeAxisPackAlias, WindowSimplification) {
  // Window 0 goes whole; every remaining window's stride shrinks by its extent, so the
  // axis keeps its 16 positions.
  MultiShapeAxis axis = unslid({{plain("X", 2), 1}, {plain("Y", 3), 4}, {plain("Z", 2), 6}});
  ASSERT_EQ(axis.valid_size(), 16u);
  resolve_pack_alias(axis, nullptr);
  EXPECT_EQ(to_string(axis), "[$[(Y_1=3:2)+(Z_1=2:3)]=8, X_1=2]=16");
  EXPECT_EQ(axis.valid_size(), 16u);

  // The inner axis of a packed window leaves its pack and the other strides divide; then P's
  // window goes whole. R's window, dilated by 2, stays a window.
  axis = unslid({{packed(0, {plain("P", 3), plain("Q", 2)}, 0), 1}, {plain("R", 2), 12}});
  ASSERT_EQ(axis.valid_size(), 18u);
  resolve_pack_alias(axis, nullptr);
  EXPECT_EQ(to_string(axis), "[[$[(R_1=2:2)]=3, P_1=3]=9, Q_1=2]=18");
  // The pads of a packed window shrink with the extent taken out.
  axis = unslid({{packed(2, {plain("P", 3), plain("Q", 2)}, 2), 1}, {plain("R", 2), 4}});
  ASSERT_EQ(axis.valid_size(), 14u);
  resolve_pack_alias(axis, nullptr);
  EXPECT_EQ(to_string(axis), "[$[([1+[P_1=3]+1]=5:1)+(R_1=2:2)]=7, Q_1=2]=14");

  // A dilated window alone, a twin window whose stride the extent does not divide, and a packed
  // window whose pad the extent does not divide are left as they are: taking their inner axes
  // out would lose positions.
  for (const MultiShapeAxis& kept :
       {unslid({{plain("R", 2), 2}}), unslid({{plain("X", 2), 1}, {plain("X", 2), 1}}),
        unslid({{packed(1, {plain("P", 3), plain("Q", 2)}, 0), 1}, {plain("R", 2), 4}})}) {
    axis = kept;
    resolve_pack_alias(axis, nullptr);
    EXPECT_EQ(axis, kept);
  }

  // An inner alias keeps the windows as they are; so does a window without extent.
  const MultiShapeAxis named =
      unslid({{plain("X", 2), 1}, {plain("Y", 3), 4}}, {AxisAlias::inner("k")});
  axis = named;
  resolve_pack_alias(axis, nullptr);
  EXPECT_EQ(axis, named);
  const MultiShapeAxis empty_inner = unslid({{packed(1, {plain("E", 0)}, 0), 1}});
  axis = empty_inner;
  resolve_pack_alias(axis, nullptr);
  EXPECT_EQ(axis, empty_inner);
}

}  // namespace
}  // namespace npu::ir_common
