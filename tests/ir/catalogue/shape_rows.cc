// Catalogue rows of shapes, axes, axis tags, multi-shapes and symbolic sizes.
#include <vector>

#include "ir/ops/command/store_commands.h"
#include "ir_common/axes/axis.h"
#include "ir_common/axes/axis_index.h"
#include "ir_common/axes/sparse_axis_map.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/tensor/shape.h"
#include "tests/ir/catalogue/catalogue_row.h"
#include "tu/records/shared_output.h"

namespace npu::ir::catalogue_testing {

using namespace ir_common;

namespace {

// Builds a list of rows, where a row joins a printed type name, one or more sample values and the
// exact text expected for them. Two small helpers assemble tag entries, and the samples created at
// the top of the function (a sparse axis, a buffer shape, a strided part, a dynamic axis and a
// symbolic sum) are shared by the rows below them. Changing one of those samples therefore changes
// the expected text of several rows, including rows that only nest it. Rows are pushed in
// alphabetical order of their names, ignoring case.
TagSize shape_row_entry(const char* label, std::uint64_t size) {
  return {AxisTag::labelled(label), size};
}
// Size is unsigned and stride is signed, so a sample can run backwards: W with 4 and 1 prints as
// W=4:1 in the short form, H_2 with 2 and -4 as H_2=2:-4.
TagSizeStride shape_row_strided(AxisTag tag, std::uint64_t size, std::int64_t stride) {
  return {std::move(tag), size, stride};
}

}  // namespace

std::vector<CatalogueRow> shape_catalogue_rows() {
  // Symbol s, valid length 3 and stride 4 all differ, so swapped members would show up in the
  // text. Four rows repeat this text: AxisTag, SparseAxis, SparseAxisMap and SparseLabelStride.
  const SparseAxis sparse{{"s"}, 3, 4};
  // The groups print from left to right with bars between them, and the empty first group still
  // shows as []. The number in parentheses after the last group is the final member of the record,
  // not the C size printed twice.
  const BufferShape buffer{{},
                           {{shape_row_entry("H", 4)}},
                           {{shape_row_entry("W", 8)}},
                           {{shape_row_entry("C", 32)}},
                           32};
  // The final member, -3, is printed in front of the axes: -3:[W=4:1, H_2=2:-4]. A tag made from a
  // label and a stride joins them with an underscore, hence H_2. Keep the axes in this order,
  // because the TagSizeStride row picks the second one by index.
  const AxesBase part{{shape_row_strided(AxisTag::labelled("W"), 4, 1),
                       shape_row_strided(AxisTag::label_stride("H", 2), 2, -4)},
                      -3};
  const DynamicAxisTagSizeStride dynamic_axis{AxisTag::labelled("N"), SymExpr::var("s0"),
                                              SymExpr::constant(1)};
  // The tree for n + (-2 * m), given node by node. The expected text keeps that shape, with Mul
  // nested as the second argument of Add and the constant on the left of the product.
  const SymExpr sum = SymExpr::raw_binop(
      SymExprBinOp::Add, SymExpr::var("n"),
      SymExpr::raw_binop(SymExprBinOp::Mul, SymExpr::constant(-2), SymExpr::var("m")));
  std::vector<CatalogueRow> rows;
  // A shared output's offset, under four slices in each of two clusters.
  config::Config two_clusters;
  // Both counts have to be set before the row is pushed, because the configuration is handed over
  // in that call.
  two_clusters.num_slices = 4;
  two_clusters.num_clusters = 2;
  // The row is named after the word its text opens with, AlignedNum, while the value itself is a
  // tu::SharedOffset.
  rows.push_back(configured_row("AlignedNum", tu::SharedOffset{-2},
                                "AlignedNum(alignment: 64, inner: -2)", two_clusters));
  rows.push_back(
      checked_row("Axis",
                  std::vector<Axis>{Axis::Width, Axis::Height, Axis::Channel, Axis::Batch,
                                    Axis::Group, Axis::WidthOuter, Axis::HeightOuter,
                                    Axis::ChannelOuter, Axis::BatchOuter, Axis::GroupOuter},
                  "[Width, Height, Channel, Batch, Group, WidthOuter, HeightOuter, ChannelOuter, "
                  "BatchOuter, GroupOuter]"));
  rows.push_back(checked_row("AxisIndex", AxisIndex{7}, "AxisIndex(7)"));
  rows.push_back(checked_row("AxisSizeMap", AxisSizeMap{{Axis::Width, 8}, {Axis::Batch, 1}},
                             "AxisSizeMap { inner: {Width: 8, Batch: 1} }"));
  // Tags without data print as a bare name. SparseLabelStride appears twice in the text, first as
  // the kind of tag and then as the record held inside it.
  rows.push_back(checked_row(
      "AxisTag",
      std::vector<AxisTag>{AxisTag::none(), AxisTag::labelled("W"), AxisTag::label_stride("H", 2),
                           AxisTag::sparse_label_stride(sparse, "C", 8), AxisTag::broadcast(),
                           AxisTag::dummy()},
      "[None, Label { inner: AxisTagLabel { inner: \"W\" } }, LabelStride { label: "
      "AxisTagLabel { inner: \"H\" }, stride: 2 }, SparseLabelStride { inner: "
      "SparseLabelStride { sparse_axis: SparseAxis { symbol: SparseAxisSymbol { inner: \"s\" "
      "}, valid_length: 3, stride: 4 }, label: AxisTagLabel { inner: \"C\" }, stride: 8 } }, "
      "Broadcast, Dummy]"));
  // The label holds an apostrophe and a tab to pin the escaping: the apostrophe stays as it is and
  // the tab is written as a backslash and a t.
  rows.push_back(
      checked_row("AxisTagLabel", AxisTagLabel("W'\t"), "AxisTagLabel { inner: \"W'\\t\" }"));
  rows.push_back(checked_row("BufferShape", buffer, "[] | [H=4] | [W=8] | [C=32](32)"));
  rows.push_back(checked_row(
      "DynamicAxisTagSizeStride", dynamic_axis,
      "DynamicAxisTagSizeStride { tag: Label { inner: AxisTagLabel { inner: \"N\" } }, size: "
      "Var(\"s0\"), stride: Const(1) }"));
  // A determined shape with an empty size list is a different value from an undetermined one,
  // which knows only its number of dimensions.
  rows.push_back(checked_row("DynamicShape",
                             std::vector<DynamicShape>{DynamicShape{dynamic_shape::Undetermined{3}},
                                                       DynamicShape{dynamic_shape::Determined{{}}}},
                             "[Undetermined { ndim: 3 }, Determined { sizes: [] }]"));
  rows.push_back(checked_row(
      "DynamicStridedShape", DynamicStridedShape{{dynamic_axis}, 5},
      "DynamicStridedShape { axes: [DynamicAxisTagSizeStride { tag: Label { inner: "
      "AxisTagLabel { inner: \"N\" } }, size: Var(\"s0\"), stride: Const(1) }], offset: 5 }"));
  // Entries print in the order given: Height comes first here, although the Axis row lists Width
  // before it.
  rows.push_back(
      checked_row("LabeledShape", LabeledShape{{{Axis::Height, 2}, {Axis::Width, 3}}, true, false},
                  "LabeledShape { axis_size_map: AxisSizeMap { inner: {Height: 2, Width: 3} }, "
                  "filter_hw_broadcasted: true, filter_diag_broadcasted: false }"));
  rows.push_back(checked_row("MultiShape", MultiShape{}, "[] (0)"));
  // Four strided parts, then the number printed in parentheses. An empty part still shows its
  // offset, so {} becomes 0:[] and {{}, 2} becomes 2:[].
  rows.push_back(checked_row("ProjectionShape", ProjectionShape{{}, part, {}, {{}, 2}, 16},
                             "0:[] | -3:[W=4:1, H_2=2:-4] | 0:[] | 2:[](16)"));
  rows.push_back(checked_row(
      "SparseAxis", sparse,
      "SparseAxis { symbol: SparseAxisSymbol { inner: \"s\" }, valid_length: 3, stride: 4 }"));
  rows.push_back(checked_row(
      "SparseAxisMap", SparseAxisMap{{{"C", sparse}, {"H", SparseAxis{{"t"}, 1, 2}}}},
      "SparseAxisMap { inner: [(AxisTagLabel { inner: \"C\" }, SparseAxis { symbol: "
      "SparseAxisSymbol { inner: \"s\" }, valid_length: 3, stride: 4 }), (AxisTagLabel { "
      "inner: \"H\" }, SparseAxis { symbol: SparseAxisSymbol { inner: \"t\" }, valid_length: "
      "1, stride: 2 })] }"));
  rows.push_back(
      checked_row("SparseAxisSymbol", SparseAxisSymbol{"s"}, "SparseAxisSymbol { inner: \"s\" }"));
  rows.push_back(checked_row(
      "SparseLabelStride", SparseLabelStride{sparse, AxisTagLabel("C"), 8},
      "SparseLabelStride { sparse_axis: SparseAxis { symbol: SparseAxisSymbol { inner: \"s\" "
      "}, valid_length: 3, stride: 4 }, label: AxisTagLabel { inner: \"C\" }, stride: 8 }"));
  rows.push_back(checked_row("StridedAxes", part, "-3:[W=4:1, H_2=2:-4]"));
  // Only the axes of the shared part are taken, so the offset is the 6 given here and not -3. The
  // same axes print in a longer form than in the StridedAxes row.
  rows.push_back(checked_row("StridedShape", StridedShape{part.axes, 6},
                             "offset: 6, [W=(size: 4, stride: 1), H_2=(size: 2, stride: -4)]"));
  rows.push_back(checked_row(
      "SymExpr", std::vector<SymExpr>{SymExpr::constant(-3), SymExpr::var("n"), sum},
      "[Const(-3), Var(\"n\"), BinOp { op: Add, args: (Var(\"n\"), BinOp { op: Mul, args: "
      "(Const(-2), Var(\"m\")) }) }]"));
  rows.push_back(checked_row("SymOp", std::vector<SymOp>{SymOp::Add, SymOp::Mul}, "[Add, Mul]"));
  // The second entry is written out by hand because shape_row_entry makes labelled tags only; a
  // dummy tag prints its name where a label would stand.
  rows.push_back(checked_row("TaggedShape",
                             TaggedShape{{shape_row_entry("W", 4), {AxisTag::dummy(), 2}}},
                             "[W=4, Dummy=2]"));
  rows.push_back(checked_row("TagSize", shape_row_entry("W", 4), "W=4"));
  rows.push_back(checked_row("TagSizeStride", part.axes[1], "H_2=(size: 2, stride: -4)"));
  // The alternatives print as their name around an inner value, and that value keeps its own form,
  // be it bars, brackets or named members. The wrapped scalar has no inner value and prints its
  // name alone. The strided part sits in the fourth place here, so -3 comes last, just before (4).
  // SplitShape prints its own group ahead of the four groups of the buffer.
  rows.push_back(checked_row(
      "TensorShape",
      std::vector<TensorShape>{LabeledShape{{{Axis::Channel, 2}}, false, true},
                               UnlabeledShape{{4, 2}}, DynamicShape{dynamic_shape::Undetermined{2}},
                               ProjectionShape{{}, {}, {}, part, 4}, buffer,
                               TaggedShape{{shape_row_entry("W", 4)}}, StridedShape{{}, 0},
                               DynamicStridedShape{{}, 0}, TensorShape::wrapped_scalar(),
                               MultiShape{}, SplitShape{{{shape_row_entry("N", 2)}}, buffer}},
      "[LabeledShape { inner: LabeledShape { axis_size_map: AxisSizeMap { inner: {Channel: 2} "
      "}, filter_hw_broadcasted: false, filter_diag_broadcasted: true } }, UnlabeledShape { "
      "inner: [4, 2] }, DynamicShape { inner: Undetermined { ndim: 2 } }, ProjectionShape { "
      "inner: 0:[] | 0:[] | 0:[] | -3:[W=4:1, H_2=2:-4](4) }, BufferShape { inner: [] | [H=4] "
      "| [W=8] | [C=32](32) }, TaggedShape { inner: [W=4] }, StridedShape { inner: offset: 0, "
      "[] }, DynamicStridedShape { inner: DynamicStridedShape { axes: [], offset: 0 } }, "
      "WrappedScalarShape, MultiShape { inner: [] (0) }, SplitShape { inner: [N=2] | [] | "
      "[H=4] | [W=8] | [C=32](32) }]"));
  rows.push_back(checked_row("UInt30", UInt30{5}, "UInt30(5)"));
  // Printed by itself an unlabeled shape is just its size list; the type name appears only when it
  // is wrapped in a TensorShape.
  rows.push_back(checked_row("UnlabeledShape", UnlabeledShape{{}}, "[]"));
  return rows;
}

}  // namespace npu::ir::catalogue_testing
