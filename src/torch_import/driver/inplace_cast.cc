/*
 * Fits the output type of a rewritten in-place operator to the type PyTorch would compute in. It
 * compares the promoted type of the two operands with the type of the written tensor and returns
 * the operator alone, or the operator followed by a cast. In both cases the value ends up in the
 * written tensor, so later readers need no change.
 */
#include "torch_import/driver/inplace_cast.h"

#include <fmt/format.h>

#include <utility>

#include "aten/aten.h"
#include "aten/type_promotion.h"
#include "base/bounded_text.h"
#include "base/checked.h"
#include "torch_import/driver/messages.h"

namespace npu::torch_import {

namespace {

using ir_common::ElementKind;
using ir_common::TensorIndex;

}  // namespace

base::Result<std::vector<ir::Operator>> in_written_type(ir::Operator op, std::string_view op_name,
                                                        ir_common::TensorLikeMap& tensors) {
  // `op` must already hold an aten operator with two inputs and an output; `pure` refers into it
  // and is usable only until `op` is moved.
  auto& pure = *op.option.get_if<ir::kind::Aten>();
  const ir_common::TensorLike& self = tensors.get(base::at(pure.inputs, 0));
  const ir_common::TensorLike& other = tensors.get(base::at(pure.inputs, 1));
  const TensorIndex written = base::at(pure.outputs, 0);
  const ir_common::TensorLike& target = tensors.get(written);
  const ElementKind target_kind = target.element_type.kind();
  const std::string node = base::bounded_text(op.name);

  const auto computed = aten::elementwise_result_kind(self, other);
  if (!computed) {
    return base::make_error(fmt::format(import_messages::kNoResultType, node, op_name,
                                        ir_common::element_kind_name(self.element_type.kind()),
                                        ir_common::element_kind_name(other.element_type.kind())));
  }
  std::vector<ir::Operator> operators;
  if (*computed == target_kind) {
    operators.push_back(std::move(op));
    return operators;
  }
  const auto cast_type = aten::aten_scalar_type(target_kind);
  // Adding a float tensor to an integer one promotes to float and is refused here. Adding float32
  // to float16, both with axes, promotes to float32 and goes on to the cast.
  if (!cast_type || !aten::casts_in_place(*computed, target_kind)) {
    return base::make_error(fmt::format(import_messages::kNoInPlaceCast, node, op_name,
                                        ir_common::element_kind_name(*computed),
                                        ir_common::element_kind_name(target_kind)));
  }
  // The written tensor's layout, holding the promoted type.
  const TensorIndex result = tensors.push(
      ir_common::TensorLike::from_shape(target.shape, ir_common::ElementType(*computed)));
  // Redirects the output while `op` is still owned here; the cast then fills the tensor it used to
  // write.
  pure.outputs[0] = result;
  const aten::op::ToCopy cast{aten::TensorOptions{*cast_type, aten::Device::cpu()}, false};
  // Copied before `op` is moved away, so both operators carry the node's name.
  std::string name = op.name;
  operators.push_back(std::move(op));
  operators.push_back(ir::Operator{
      std::move(name), ir::kind::Aten{{result}, {written}, aten::Aten(cast)}});
  return operators;
}

}  // namespace npu::torch_import
