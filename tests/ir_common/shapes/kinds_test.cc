/*
 * Pins the text forms of the shape kinds and a few small rules that depend on their parts: tag
 * ordering, the order of tag-size pairs, and the two sides of a DMA bundle. Shapes are built
 * directly from nested braces, with ts and tss from the shared fixtures making the axis entries,
 * and go through to_string or the table printers. The expected strings are exact, so a changed
 * separator or space fails a test. The tests share no state and can run in any order.
 */
#include "ir_common/shapes/kinds.h"
#include "tests/ir_common/shapes/strided_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace npu::ir_common {
namespace {

using strided_fixtures::ts;
using strided_fixtures::tss;

// Covers entries first, then whole shapes, since a shape's text is put together from the text of
// its entries. Empty shapes are included because they must still print their brackets.
TEST(ShapeKindsTest, DisplayForms) {
  EXPECT_EQ(to_string(ts("W", 4)), "W=4");
  EXPECT_EQ(to_string(TagSizeStride{AxisTag::label_stride("H", 2), 4, -8}),
            "H_2=(size: 4, stride: -8)");
  // The number before the colon is the base, printed with its sign even when it is 0. Inside the
  // brackets each entry reads tag=size:stride.
  EXPECT_EQ(to_string(AxesBase{{tss("W", 4, 1), tss("H", 2, 4)}, -3}), "-3:[W=4:1, H=2:4]");
  EXPECT_EQ(to_string(AxesBase{}), "0:[]");
  EXPECT_EQ(to_string(TaggedShape{{ts("W", 4), ts("H", 2)}}), "[W=4, H=2]");
  EXPECT_EQ(to_string(UnlabeledShape{{1, 3, 224, 224}}), "[1, 3, 224, 224]");
  EXPECT_EQ(to_string(UnlabeledShape{}), "[]");
  EXPECT_EQ(to_string(LabeledShape{{{Axis::Height, 2}, {Axis::Width, 3}}, false, false}),
            "[2x3] HxW");
  // An undetermined shape knows its rank but not its sizes, so it prints one question mark per
  // axis: three for rank 3, none for rank 0.
  EXPECT_EQ(to_string(DynamicShape{dynamic_shape::Undetermined{3}}), "[?, ?, ?] (dynamic)");
  EXPECT_EQ(to_string(DynamicShape{dynamic_shape::Undetermined{0}}), "[] (dynamic)");
  EXPECT_EQ(to_string(DynamicShape{dynamic_shape::Determined{{1, 3}}}), "[1, 3] (dynamic)");
  EXPECT_EQ(to_string(StridedShape{{tss("H", 4, 8), tss("W", 8, 1)}, 2}),
            "offset: 2, [H=(size: 4, stride: 8), W=(size: 8, stride: 1)]");
  EXPECT_EQ(to_string(BufferShape{}), "[] | [] | [] | [](0)");
  BufferShape buffer{{}, {{ts("H", 4)}}, {{ts("W", 8)}}, {{ts("C", 32)}}, 32};
  EXPECT_EQ(to_string(buffer), "[] | [H=4] | [W=8] | [C=32](32)");
  EXPECT_EQ(to_string(SplitShape{{{ts("N", 2)}}, buffer}),
            "[N=2] | [] | [H=4] | [W=8] | [C=32](32)");
  // Each of the four parts carries a base of its own, and the in-slice one is set to 5 to show
  // that it is printed with its part. The alignment follows in parentheses.
  ProjectionShape projection{{}, {{tss("H", 4, 256)}, 0}, {{tss("W", 8, 32)}, 5},
                             {{tss("C", 32, 1)}, 0}, 32};
  EXPECT_EQ(to_string(projection), "0:[] | 0:[H=4:256] | 5:[W=8:32] | 0:[C=32:1](32)");
  for (auto [kind, text] : std::vector<std::pair<MemoryKind, std::string>>{
           {MemoryKind::Dram, "dram"}, {MemoryKind::Spm, "spm"}, {MemoryKind::Sram, "sram"},
           {MemoryKind::Trf, "trf"}, {MemoryKind::Vrf, "vrf"}, {MemoryKind::Acc, "acc"},
           {MemoryKind::VAcc, "vacc"}}) {
    EXPECT_EQ(to_string(kind), text);
  }
}

TEST(ShapeKindsTest, BufferStridedShapeForms) {
  BufferStridedShape shape{{{tss("N", 2, 1024)}, 0}, {{tss("H", 4, 256)}, 0},
                           {{tss("W", 8, 32)}, 0}, {{tss("C", 32, 1)}, 0}, 32};
  // The display form leaves the cluster part out.
  EXPECT_EQ(to_string(shape),
            "BufferStridedShape\n0:[H=4:256]\n0:[W=8:32]\n0:[C=32:1]\ntail_shape_alignment: 32");
  // Each axis is a column, with its tag, size and stride from top to bottom. A column is as wide
  // as its longest cell: the first needs two characters for 32, the second three for C_1.
  EXPECT_EQ(strided_axes_table({tss("W", 8, 32), {AxisTag::label_stride("C", 1), 32, 1}}),
            "┌────┬─────┐\n"
            "│ W  │ C_1 │\n"
            "├────┼─────┤\n"
            "│ 8  │ 32  │\n"
            "├────┼─────┤\n"
            "│ 32 │ 1   │\n"
            "└────┴─────┘");
  // The outer box has a cell for each of the four parts, cluster included, in contrast to the
  // display form. One filled part is enough to show that empty parts keep a narrow cell and that
  // the nested table sets the height.
  BufferStridedShape small{{}, {}, {{tss("W", 8, 1)}, 0}, {}, 0};
  EXPECT_EQ(debug_text(small),
            "BufferStridedShape\n"
            "┌──┬──┬───────┬──┐\n"
            "│  │  │ ┌───┐ │  │\n"
            "│  │  │ │ W │ │  │\n"
            "│  │  │ ├───┤ │  │\n"
            "│  │  │ │ 8 │ │  │\n"
            "│  │  │ ├───┤ │  │\n"
            "│  │  │ │ 1 │ │  │\n"
            "│  │  │ └───┘ │  │\n"
            "└──┴──┴───────┴──┘");
}

// Tags whose label occurs in the shape move to the front, and both groups keep their earlier
// relative order.
TEST(ShapeKindsTest, OrderTagsByPresence) {
  BufferShape buffer{{}, {{ts("H", 4)}}, {{{AxisTag::label_stride("W", 2), 8}}}, {}, 0};
  std::vector<AxisTag> tags{AxisTag::none(), AxisTag::labelled("C"), AxisTag::labelled("W"),
                            AxisTag::broadcast(), AxisTag::label_stride("H", 9),
                            AxisTag::labelled("N")};
  // Strides are ignored in the match: W finds W_2, and H_9 finds H. W comes before H_9 because the
  // input has it first, although H lies further out in the buffer.
  order_tags_by_presence(tags, buffer);
  std::vector<AxisTag> expected{AxisTag::labelled("W"), AxisTag::label_stride("H", 9),
                                AxisTag::none(),        AxisTag::labelled("C"),
                                AxisTag::broadcast(),   AxisTag::labelled("N")};
  EXPECT_EQ(tags, expected);
}

// Sorting compares the tag first and the size second, with None ahead of the labels. Two different
// arrangements of the same entries must therefore end up equal, with H=1 before H=2.
TEST(ShapeKindsTest, TagSizeOrder) {
  std::vector<TagSize> a{ts("W", 4), ts("H", 2), {AxisTag::none(), 9}, ts("H", 1)};
  std::vector<TagSize> b{ts("H", 1), {AxisTag::none(), 9}, ts("W", 4), ts("H", 2)};
  std::stable_sort(a.begin(), a.end());
  std::stable_sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  EXPECT_EQ(to_string(TaggedShape{a}), "[None=9, H=1, H=2, W=4]");
}

// A bundle describes both ends of a transfer with shared tags and sizes. The source reads the
// first base and stride, the destination the second, so the two sides differ in 3 and 1 against -5
// and -2.
TEST(ShapeKindsTest, DmaBundleSides) {
  DmaBundle bundle{{3, -5}, {{AxisTag::labelled("W"), 4, {1, -2}}}};
  EXPECT_EQ(to_string(bundle.source()), "3:[W=4:1]");
  EXPECT_EQ(to_string(bundle.destination()), "-5:[W=4:-2]");
}

}  // namespace
}  // namespace npu::ir_common
