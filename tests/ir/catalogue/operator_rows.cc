// Catalogue rows of the operator record and the attribute types that operator kinds carry. Where
// the owning type is named differently from its row (the sync direction, the contraction reduce
// mode, the model rewriter and compression payloads), the row prints the owner.
#include <optional>
#include <vector>

#include "aten/value_types.h"
#include "ir/kernels/ein_ops.h"
#include "ir/ops/model_compression_op.h"
#include "ir/ops/model_rewriter_op.h"
#include "ir/ops/operator.h"
#include "ir/ops/primitive_op.h"
#include "tests/ir/catalogue/catalogue_row.h"
#include "tu/compute/dpe_modes.h"

namespace npu::ir::catalogue_testing {

using namespace ir_common;

// Returns a new vector with the rows sorted by row name, which is the place to keep when adding
// one. In contrast to the kind rows, the values here are mostly distinct and not defaults, so that
// a swapped member shows in the text. Enumerations and variant types are printed as one vector,
// which puts several alternatives into a single row.
std::vector<CatalogueRow> operator_catalogue_rows() {
  using namespace primitive_op;
  // Chosen to cover absent and negative arguments: Slice{1, nullopt, -2} must print start as None
  // and end as Some(-2), and Reshape must keep its -1 instead of a computed size. The order
  // matters, as the PrimitiveOp row compares the whole list as one string.
  const std::vector<PrimitiveOp> primitives = {
      PrimitiveOp(Noop{}),
      PrimitiveOp(Gather{2, std::nullopt}),
      PrimitiveOp(Pad{1, 0, 3, PadValue::custom(7)}),
      PrimitiveOp(Permute{{}}),
      PrimitiveOp(primitive_op::Reduce{{0, 2}, ReduceOpKind::Max}),
      PrimitiveOp(Reshape{{-1, 4}}),
      PrimitiveOp(Slice{1, std::nullopt, -2}),
      PrimitiveOp(primitive_op::Stride{0, -1}),
      PrimitiveOp(Where{}),
  };
  std::vector<CatalogueRow> rows;
  rows.push_back(checked_row(
      "AccMajorMode", std::vector<AccMajorMode>{AccMajorMode::RowMajor, AccMajorMode::ColMajor},
      "[RowMajor, ColMajor]"));
  // Negative zero compares equal to zero as a number, so only the printed sign can show whether it
  // was kept.
  rows.push_back(checked_row("Clipping", Clipping{-0.0, 6.5}, "Clipping { min: -0.0, max: 6.5 }"));
  // ReduceMode has its own spelling of Add, Max and Mul, separate from the ReduceOpKind row below,
  // which lists six operations in another order.
  rows.push_back(
      checked_row("ContractionReduceMode",
                  std::vector<ReduceMode>{ReduceMode::Add, ReduceMode::Max, ReduceMode::Mul},
                  "[Add, Max, Mul]"));
  rows.push_back(
      checked_row("HeightWidth", HeightWidth{3, 5}, "HeightWidth { height: 3, width: 5 }"));
  // Six different numbers, one per member, so exchanging any two, such as lpad 5 and rpad 6,
  // changes the text.
  rows.push_back(checked_row(
      "LoweredSlide", LoweredSlide{1, 2, 3, 4, 5, 6},
      "LoweredSlide { frame_per_partition: 1, stride: 2, window: 3, dilation: 4, lpad: 5, "
      "rpad: 6 }"));
  // Covers the optional scope both absent and set. Alternatives without members, such as FpToFxp,
  // print as a bare name with no braces.
  rows.push_back(checked_row(
      "ModelCompressionKind",
      std::vector<ModelCompressionOp>{
          ModelCompressionOp{model_compression_op::TypeEmulationCastIn{
              ElementType(ElementKind::Float16), std::nullopt}},
          ModelCompressionOp{model_compression_op::TypeEmulationCastOut{"s"}},
          ModelCompressionOp{model_compression_op::FpToFxp{}},
          ModelCompressionOp{model_compression_op::Fp32ToFp8e4{}}},
      "[TypeEmulationCastIn { cast_type: Float16, scope: None }, TypeEmulationCastOut { scope: "
      "Some(\"s\") }, FpToFxp, Fp32ToFp8e4]"));
  // The SparseSelect numbers 1, 0, 2, 3 go to axis, dummy_index, index_group_size and
  // valid_count_tile_size. The mean 0.25 has an exact binary form, so its text does not depend on
  // float rounding.
  rows.push_back(checked_row(
      "ModelRewriterKind",
      std::vector<ModelRewriterOp>{ModelRewriterOp{model_rewriter_op::GatherI32{-1, true}},
                                   ModelRewriterOp{model_rewriter_op::SparseSelect{
                                       {}, 1, 0, 2, 3, SparseRatio{0.25f, 0.0f, false}}}},
      "[GatherI32 { dim: -1, sparse_grad: true }, SparseSelect { indices: [], axis: 1, "
      "dummy_index: 0, index_group_size: 2, valid_count_tile_size: 3, sparse_ratio: "
      "SparseRatio { mean: 0.25, sigma: 0.0, sorted: false } }]"));
  // The kind is held in the member printed as "option", and it appears there without an
  // OperatorKind wrapper around it.
  rows.push_back(checked_row(
      "Operator", Operator{"", kind::Cast{TensorIndex{1}, TensorIndex{2}}},
      "Operator { name: \"\", option: Cast { input: TensorIndex(1), output: TensorIndex(2) } }"));
  rows.push_back(checked_row("OperatorIndex", OperatorIndex{12}, "OperatorIndex(12)"));
  rows.push_back(checked_row("OperatorKind",
                             OperatorKind(kind::Reshape{TensorIndex{3}, TensorIndex{4}}),
                             "Reshape { input: TensorIndex(3), output: TensorIndex(4) }"));
  rows.push_back(checked_row("Padding", ir_common::Padding{1, 2, 3, 4},
                             "Padding { top: 1, left: 2, bottom: 3, right: 4 }"));
  // The custom pad value 7 prints in hexadecimal, as Custom(0x7), while the axis and padding
  // widths beside it print in decimal.
  rows.push_back(checked_row(
      "PrimitiveOp", primitives,
      "[Noop, Gather { axis: 2, sparsity: None }, Pad { axis: 1, left: 0, right: 3, value: "
      "Custom(0x7) }, Permute { permutation: [] }, Reduce { axes: [0, 2], op_kind: Max }, "
      "Reshape { sizes: [-1, 4] }, Slice { axis: 1, start: None, end: Some(-2) }, Stride { "
      "axis: 0, step: -1 }, Where]"));
  rows.push_back(checked_row(
      "ReduceOpKind",
      std::vector<ReduceOpKind>{ReduceOpKind::Add, ReduceOpKind::Sub, ReduceOpKind::Mul,
                                ReduceOpKind::Div, ReduceOpKind::Max, ReduceOpKind::Min},
      "[Add, Sub, Mul, Div, Max, Min]"));
  // One send and one receive with different sync kinds, so the text shows both the direction and
  // its argument.
  rows.push_back(checked_row("SyncDirection",
                             std::vector<SyncCommandKind>{SyncCommandKind::send(SyncKind::Core),
                                                          SyncCommandKind::recv(SyncKind::Cluster)},
                             "[Send(Core), Recv(Cluster)]"));
  rows.push_back(checked_row(
      "SyncKind", std::vector<SyncKind>{SyncKind::Cluster, SyncKind::Core, SyncKind::CoreCluster},
      "[Cluster, Core, CoreCluster]"));
  rows.push_back(checked_row(
      "TensorOptions",
      std::vector<aten::TensorOptions>{
          aten::TensorOptions{aten::ScalarType::Uint8, aten::Device::cpu()},
          aten::TensorOptions{aten::ScalarType::Bool, aten::Device::cuda(1)}},
      "[TensorOptions { kind: Uint8, device: Cpu }, TensorOptions { kind: Bool, device: "
      "Cuda(1) }]"));
  // Covers the three cases of no zero point, a constant and a tensor reference. The constant is
  // negative to show that its sign is printed.
  rows.push_back(checked_row(
      "ZeroPoint",
      std::vector<ZeroPointSource>{ZeroPointSource{zero_point_source::None{}},
                                   ZeroPointSource{zero_point_source::Constant{-128}},
                                   ZeroPointSource{zero_point_source::Tensor{TensorIndex{6}}}},
      "[None, Constant(-128), Tensor(TensorIndex(6))]"));
  return rows;
}

}  // namespace npu::ir::catalogue_testing
