/*
 * Checks the text form and the equality of multi-shapes. Two helpers build small axes that the
 * tests share, and the worked example combines them into one shape with a cluster alias, a padded
 * pack and an unslide. Most expected texts are exact strings that carry computed sizes after the
 * equals sign, so they pin the volume arithmetic as well as the punctuation. The remaining tests
 * settle which differences count for equality and how aliases are ordered.
 */
#include "ir_common/multi_shape/multi_shape.h"

#include <gtest/gtest.h>

#include "base/panic.h"

namespace npu::ir_common {
namespace {

MultiShapeAxis orig(const char* label, std::uint64_t size, std::vector<AxisAlias> aliases = {}) {
  return MultiShapeAxis::plain({axis_kind::Orig{}}, AxisTag::label_stride(label, 1), 0, size,
                               std::move(aliases));
}

// The volume is lpad + 4 * 8 + rpad, so (0, 2) gives 34 and (1, 2) gives 35. Padding is counted in
// positions of the whole pack, not per axis.
MultiShapeAxis example_pack(std::uint64_t lpad, std::uint64_t rpad) {
  return MultiShapeAxis::pack(PaddedAxes{lpad, {orig("C", 4), orig("W", 8)}, rpad});
}

// The worked example: a cluster axis with an outer alias, a padded pack and an unslide.
MultiShape worked_example() {
  MultiShape shape;
  shape.shape.insert({AxisClass::Cluster, {orig("N", 2, {AxisAlias::outer("n")})}});
  // The unslide holds (4 - 1) * 2 + (3 - 1) * 1 + 1 = 9 positions: the farthest reach of both
  // windows plus the starting one.
  shape.shape.insert(
      {AxisClass::InSlice,
       {example_pack(0, 2),
        MultiShapeAxis::unslide({UnSlideWindow{orig("H", 4), 2}, UnSlideWindow{orig("K", 3), 1}})}});
  shape.tail_alignment = 8;
  shape.calculation_buffer_config = CalculationBufferConfig::TileAsStrideZero;
  return shape;
}

TEST(MultiShapeTest, WorkedExampleText) {
  EXPECT_EQ(to_string(worked_example()),
            "[Cluster: [<n>N_1=2] | InSlice: [[[C_1=4, W_1=8]+2]=34, $[(H_1=4:2)+(K_1=3:1)]=9]] "
            "(8), calc_buffer: TileAsStrideZero");
  // A default shape prints neither a packing nor a calc_buffer part; both appear in the text when
  // they are set.
  EXPECT_EQ(to_string(MultiShape{}), "[] (0)");
}

TEST(MultiShapeTest, AxisTexts) {
  EXPECT_EQ(to_string(example_pack(1, 2)), "[1+[C_1=4, W_1=8]+2]=35");
  EXPECT_EQ(to_string(example_pack(1, 0)), "[1+[C_1=4, W_1=8]]=33");
  EXPECT_EQ(to_string(example_pack(0, 0)), "[C_1=4, W_1=8]=32");
  EXPECT_EQ(to_string(MultiShapeAxis::pack(PaddedAxes{})), "[]=1");
  // With an offset other than 0 the text shows the pair (offset,size) in place of the bare size.
  EXPECT_EQ(to_string(MultiShapeAxis::plain({axis_kind::Orig{}}, AxisTag::label_stride("C", 1), 3,
                                            5)),
            "C_1=(3,5)");
  EXPECT_EQ(to_string(MultiShapeAxis::plain({axis_kind::Dummy{}}, AxisTag::labelled("dummy"), 0,
                                            4)),
            "[]dummy=4");
  EXPECT_EQ(to_string(MultiShapeAxis::plain({axis_kind::Tile{true}}, AxisTag::labelled("T"), 0,
                                            4)),
            "#!T=4");
  EXPECT_EQ(to_string(MultiShapeAxis::plain({axis_kind::Tile{false}}, AxisTag::labelled("T"), 0,
                                            4)),
            "#T=4");
  EXPECT_EQ(to_string(MultiShapeAxis::plain({axis_kind::PackAlias{4}}, AxisTag::label_stride("P", 4),
                                            0, 2)),
            "*{_4}P_4=2");
  EXPECT_EQ(to_string(orig("C", 4, {AxisAlias::inner("a"), AxisAlias::outer("b"),
                                    AxisAlias::outer("c")})),
            "<b, c>C_1=4<a>");
  EXPECT_EQ(to_string(orig("C", 4, {AxisAlias::outer("")})), "<>C_1=4");
  EXPECT_EQ(to_string(MultiShapeAxis::unslide({})), "$[]=1");
  // A window of size 0 has no last position to step to, so the extent cannot be formed and the
  // expression panics. An empty window list is different: it has extent 1, as checked above.
  EXPECT_THROW((void)MultiShapeAxis::unslide({UnSlideWindow{orig("H", 0), 2}}).valid_size(),
               base::Panic);
}

TEST(MultiShapeTest, PackingText) {
  MultiShape shape;
  shape.shape.insert({AxisClass::InSlice, {orig("W", 4)}});
  shape.tail_alignment = 1;
  shape.packing.map.insert({AxisTag::label_stride("P", 1), example_pack(0, 2)});
  // P goes in before A, yet A is printed first: the register's text follows tag order, not
  // insertion order.
  shape.packing.map.insert({AxisTag::label_stride("A", 4), orig("A", 2)});
  EXPECT_EQ(to_string(shape),
            "[InSlice: [W_1=4]] (1), packing: [*A{_4} -> A_1=2, *P{_1} -> [[C_1=4, W_1=8]+2]=34]");
  // A key without label and stride (only a JSON file brings one in) prints as the tag itself.
  Packing odd;
  odd.map.insert({AxisTag::labelled("Q"), orig("Q", 2)});
  odd.map.insert({AxisTag::broadcast(), orig("B", 1)});
  EXPECT_EQ(to_string(odd), "[*Q -> Q_1=2, *Broadcast -> B_1=1]");
}

TEST(MultiShapeTest, EqualityIgnoresAlignmentAndCalcConfig) {
  MultiShape a = worked_example();
  MultiShape b = worked_example();
  b.tail_alignment = 1;
  b.calculation_buffer_config = CalculationBufferConfig::NoConfig;
  EXPECT_EQ(a, b);

  // Same classes and same axes, inserted the other way round: the order of classes is part of a
  // shape's identity.
  MultiShape reordered;
  reordered.shape.insert({AxisClass::InSlice, a.shape.at(AxisClass::InSlice)});
  reordered.shape.insert({AxisClass::Cluster, a.shape.at(AxisClass::Cluster)});
  EXPECT_NE(a, reordered);

  // The alignment and config of b already differ from a without effect, so the added packing entry
  // alone makes the shapes unequal.
  b.packing.map.insert({AxisTag::label_stride("P", 1), orig("P", 2)});
  EXPECT_NE(a, b);

  // Alias lists compare by variant and label.
  EXPECT_NE(orig("C", 4, {AxisAlias::outer("a")}), orig("C", 4, {AxisAlias::inner("a")}));
  EXPECT_NE(MultiShapeAxis::plain({axis_kind::Tile{true}}, AxisTag::labelled("T"), 0, 4),
            MultiShapeAxis::plain({axis_kind::Tile{false}}, AxisTag::labelled("T"), 0, 4));
  // Copies are deep.
  MultiShapeAxis pack = example_pack(0, 2);
  MultiShapeAxis copy = pack;
  // Changes the padding inside the copy's nested sub_shape; if the copy shared it, the original's
  // text would read +3 and 35.
  std::get<multi_shape_axis::Pack>(copy.value).sub_shape->rpad = 3;
  EXPECT_NE(pack, copy);
  EXPECT_EQ(to_string(pack), "[[C_1=4, W_1=8]+2]=34");
}

TEST(MultiShapeTest, AliasOrder) {
  // The variant is compared before the label, so outer "z" sorts ahead of inner "a".
  EXPECT_LT(AxisAlias::outer("z"), AxisAlias::inner("a"));
  EXPECT_LT(AxisAlias::inner("a"), AxisAlias::inner("b"));
}

}  // namespace
}  // namespace npu::ir_common
