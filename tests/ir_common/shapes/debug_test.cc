// Debug forms of shapes, tags, axes and multi-shapes, character for character.

#include <gtest/gtest.h>

#include "base/debug.h"
#include "ir_common/axes/axis_index.h"
#include "ir_common/axes/sparse_axis_map.h"
#include "ir_common/multi_shape/access_info.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/tensor_uid.h"
#include "tests/ir_common/shapes/strided_fixtures.h"

namespace npu::ir_common {
namespace {

using base::debug_string;

using strided_fixtures::ts;
using strided_fixtures::tss;

// The expected texts follow Rust's derived debug output: wrapper types print their name and an
// inner field, optional values print Some or None, and strings keep their quotes.
TEST(ShapeDebugTest, TagsAxesAndSmallRecords) {
  EXPECT_EQ(debug_string(AxisTag::labelled("W")), "Label { inner: AxisTagLabel { inner: \"W\" } }");
  EXPECT_EQ(debug_string(AxisTag::label_stride("C", 4)),
            "LabelStride { label: AxisTagLabel { inner: \"C\" }, stride: 4 }");
  EXPECT_EQ(debug_string(AxisTag::none()), "None");
  // The record appears twice by name, once for the tag's variant and once for the value it holds,
  // so both levels have to be printed.
  EXPECT_EQ(debug_string(AxisTag::sparse_label_stride(SparseAxis{{"s"}, 4, 1}, "C", 2)),
            "SparseLabelStride { inner: SparseLabelStride { sparse_axis: SparseAxis { symbol: "
            "SparseAxisSymbol { inner: \"s\" }, valid_length: 4, stride: 1 }, label: "
            "AxisTagLabel { inner: \"C\" }, stride: 2 } }");
  EXPECT_EQ(debug_string(Axis::WidthOuter), "WidthOuter");
  // Width was put in first and is printed first; the map keeps the given order, as the
  // Height-first case in the next test also shows.
  EXPECT_EQ(debug_string(AxisSizeMap{{Axis::Width, 8}, {Axis::Height, 4}}),
            "AxisSizeMap { inner: {Width: 8, Height: 4} }");
  EXPECT_EQ(debug_string(AxisIndex{3}), "AxisIndex(3)");
  EXPECT_EQ(debug_string(MemoryKind::VAcc), "VAcc");
  EXPECT_EQ(debug_string(TensorUid{tensor_uid::PyTorch{"conv1", 0}}),
            "PyTorch { node: \"conv1\", index: 0 }");
  // This map prints as a list of pairs, unlike the brace form of AxisSizeMap above, though both
  // hold key and value entries.
  EXPECT_EQ(debug_string(SparseAxisMap{{{"C", SparseAxis{{"s"}, 3, 4}}}}),
            "SparseAxisMap { inner: [(AxisTagLabel { inner: \"C\" }, SparseAxis { symbol: "
            "SparseAxisSymbol { inner: \"s\" }, valid_length: 3, stride: 4 })] }");
  // Three fields are set and the rest keep their defaults, so the text also pins those: None for
  // the optional fields and 0 for the numbers. A changed default would fail here.
  AccessInfo info;
  info.orig_axis = AxisTagLabel("H");
  info.stride = 2;
  info.axis_class = AxisClass::InSlice;
  EXPECT_EQ(debug_string(info),
            "AccessInfo { orig_axis: Some(AxisTagLabel { inner: \"H\" }), named_dummy_axis: None, "
            "stride: 2, offset: 0, lpad: 0, valid_size: 0, rpad: 0, axis_class_stride: 0, "
            "axis_class: InSlice, sparse_axis: None }");
  // An axis of a bundle holds one stride per base, in the same order: 8 belongs to base 1, and -1
  // to base -2.
  EXPECT_EQ(debug_string(DmaBundle{{1, -2}, {{AxisTag::dummy(), 4, {8, -1}}}}),
            "DmaBundle { bases: [1, -2], axes: [DmaBundleAxis { tag: Dummy, size: 4, strides: "
            "[8, -1] }] }");
}

// Puts the shape kinds through TensorShape, so the checks cover the dispatch to the held kind as
// well as that kind's own text.
TEST(ShapeDebugTest, TensorShapeKinds) {
  // Shared by the plain buffer case and the split case, whose text is this buffer's text with the
  // split axes in front.
  BufferShape buffer{{}, {{ts("H", 4)}}, {{ts("W", 8)}}, {{ts("C", 32)}}, 32};
  // Sizes and strides are symbolic here, so the display form falls back on the debug text of the
  // entries and puts the offset on a second line.
  DynamicStridedShape dynamic{
      {{AxisTag::labelled("N"), SymExpr::var("s0"), SymExpr::constant(1)}}, 0};
  // Pairs a shape with the text expected from to_string and the text expected from debug_string.
  struct Case {
    TensorShape shape;
    std::string display;
    std::string debug;
  };
  // The debug form wraps the kind's name around an inner field. For tagged, strided, buffer,
  // projection, split and multi-shapes that field holds the display text unchanged; the labelled
  // and dynamic kinds spell out their fields instead. The wrapped scalar has nothing to hold and
  // prints its bare name in both forms.
  std::vector<Case> cases{
      {LabeledShape{{{Axis::Height, 2}, {Axis::Width, 3}}, true, false}, "[2x3] HxW",
       "LabeledShape { inner: LabeledShape { axis_size_map: AxisSizeMap { inner: {Height: 2, "
       "Width: 3} }, filter_hw_broadcasted: true, filter_diag_broadcasted: false } }"},
      {UnlabeledShape{{4, 2}}, "[4, 2]", "UnlabeledShape { inner: [4, 2] }"},
      {DynamicShape{dynamic_shape::Undetermined{3}}, "[?, ?, ?] (dynamic)",
       "DynamicShape { inner: Undetermined { ndim: 3 } }"},
      {DynamicShape{dynamic_shape::Determined{{1, 3}}}, "[1, 3] (dynamic)",
       "DynamicShape { inner: Determined { sizes: [1, 3] } }"},
      {ProjectionShape{{}, {{tss("H", 4, 256)}, 0}, {{tss("W", 8, 32)}, 0}, {{tss("C", 32, 1)}, 0},
                       32},
       "0:[] | 0:[H=4:256] | 0:[W=8:32] | 0:[C=32:1](32)",
       "ProjectionShape { inner: 0:[] | 0:[H=4:256] | 0:[W=8:32] | 0:[C=32:1](32) }"},
      {buffer, "[] | [H=4] | [W=8] | [C=32](32)",
       "BufferShape { inner: [] | [H=4] | [W=8] | [C=32](32) }"},
      {TaggedShape{{ts("W", 4), ts("H", 2)}}, "[W=4, H=2]", "TaggedShape { inner: [W=4, H=2] }"},
      {StridedShape{{tss("H", 4, 8)}, 0}, "offset: 0, [H=(size: 4, stride: 8)]",
       "StridedShape { inner: offset: 0, [H=(size: 4, stride: 8)] }"},
      {dynamic,
       "[DynamicAxisTagSizeStride { tag: Label { inner: AxisTagLabel { inner: \"N\" } }, size: "
       "Var(\"s0\"), stride: Const(1) }]\noffset: 0",
       "DynamicStridedShape { inner: DynamicStridedShape { axes: [DynamicAxisTagSizeStride { "
       "tag: Label { inner: AxisTagLabel { inner: \"N\" } }, size: Var(\"s0\"), stride: "
       "Const(1) }], offset: 0 } }"},
      {TensorShape::wrapped_scalar(), "WrappedScalarShape", "WrappedScalarShape"},
      {MultiShape{}, "[] (0)", "MultiShape { inner: [] (0) }"},
      {SplitShape{{{ts("N", 2)}}, buffer}, "[N=2] | [] | [H=4] | [W=8] | [C=32](32)",
       "SplitShape { inner: [N=2] | [] | [H=4] | [W=8] | [C=32](32) }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_string(c.shape), c.display);
    EXPECT_EQ(debug_string(c.shape), c.debug);
  }
  // Kept out of the table because its debug text is a drawn box of several lines. The expectation
  // is built from debug_text, so this checks the wrapping and leaves the drawing itself to a
  // direct check of debug_text.
  BufferStridedShape strided{{}, {}, {{tss("W", 8, 1)}, 0}, {}, 0};
  EXPECT_EQ(debug_string(TensorShape(strided)),
            "BufferStridedShape { inner: " + debug_text(strided) + " }");
  // Formatting through fmt has to give the same text as to_string, which the table above already
  // pins for this buffer.
  EXPECT_EQ(fmt::format("{}", TensorShape(buffer)), "[] | [H=4] | [W=8] | [C=32](32)");
}

// The alternate form breaks records and lists into indented lines with trailing commas. Shapes and
// tag-size entries with their own compact text must stay on one line inside it: the outer record
// opens up, while [W=4, H=2] does not.
TEST(ShapeDebugTest, HandWrittenFormsStayCompactInAlternateForm) {
  TensorShape shape = TaggedShape{{ts("W", 4), ts("H", 2)}};
  EXPECT_EQ(debug_string(shape, /*alternate=*/true), "TaggedShape {\n    inner: [W=4, H=2],\n}");
  std::vector<TagSize> entries{ts("W", 4)};
  EXPECT_EQ(debug_string(entries, true), "[\n    W=4,\n]");
}

}  // namespace
}  // namespace npu::ir_common
