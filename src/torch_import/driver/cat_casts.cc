/*
 * Gives a join operands of one element type by putting a cast ahead of it for each operand whose
 * type differs from the output's. The main function walks the join's operand list, takes each
 * cast's layout from the helper, pushes a tensor for it and swaps the new index into the list. An
 * operator that is no such join passes through unchanged.
 */
#include "torch_import/driver/cat_casts.h"

#include <optional>
#include <utility>

#include "aten/aten.h"
#include "aten/type_promotion.h"
#include "base/panic.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::torch_import {

namespace {

using ir_common::TensorShape;

// The operand's sizes laid out densely, as PyTorch lays out a cast of it: plain sizes, or
// symbolic ones with row-major symbolic strides.
TensorShape dense_layout(const TensorShape& shape) {
  const auto* symbolic = shape.get_if<ir_common::DynamicStridedShape>();
  if (symbolic == nullptr) return ir_common::UnlabeledShape{ir_common::sizes(shape)};
  // Strides are built from the last axis backwards, each the product of the sizes behind it: sizes
  // 2, 3, 4 give strides 12, 4, 1.
  ir_common::DynamicStridedShape dense{symbolic->axes, 0};
  ir_common::SymExpr stride = ir_common::SymExpr::constant(1);
  for (std::size_t i = dense.axes.size(); i-- > 0;) {
    dense.axes[i].stride = stride;
    stride = ir_common::SymExpr::new_binop(ir_common::SymOp::Mul, std::move(stride),
                                           dense.axes[i].size);
  }
  return dense;
}

}  // namespace

std::vector<ir::Operator> cat_in_result_type(ir::Operator op, ir_common::TensorLikeMap& tensors) {
  std::vector<ir::Operator> operators;
  auto* join = op.option.get_if<ir::kind::Aten>();
  auto* cat = join == nullptr ? nullptr : join->inner->get_if<aten::op::Cat>();
  if (cat == nullptr || join->outputs.size() != 1) {
    operators.push_back(std::move(op));
    return operators;
  }
  const ir_common::ElementType result = tensors.get(join->outputs.front()).element_type;
  // Each list entry is taken by reference, so that it can be replaced below, and tested by itself:
  // an operand listed twice gets two casts.
  for (ir_common::TensorIndex& operand : cat->tensors) {
    const ir_common::TensorLike& tensor = tensors.get(operand);
    if (tensor.element_type == result) continue;
    // The import's element types all come from PyTorch dtypes, which aten names.
    const std::optional<aten::ScalarType> cast_type = aten::aten_scalar_type(result.kind());
    NPU_ASSERT(cast_type.has_value());
    const ir_common::TensorIndex cast =
        tensors.push(ir_common::TensorLike::from_shape(dense_layout(tensor.shape), result));
    const aten::op::ToCopy to_result{aten::TensorOptions{*cast_type, aten::Device::cpu()}, false};
    // The cast has to take the old index before the entry is overwritten. The name is copied
    // because `op` itself is moved out only after the loop.
    operators.push_back(
        ir::Operator{op.name, ir::kind::Aten{{operand}, {cast}, aten::Aten(to_result)}});
    operand = cast;
  }
  operators.push_back(std::move(op));
  return operators;
}

}  // namespace npu::torch_import
