/*
 * Checks one elementary operation over tensors with unlabeled shapes. verify_primitive resolves
 * the operands through the lookup into one PrimitiveOperands record, which the later steps
 * receive. The order of the steps matters: the shape check is what lets later code dereference
 * get_if<UnlabeledShape>() without a null test, and the operation's own rules run before its shape
 * inference. The Mul and Sub entries stand apart from that path: they look at element types only
 * and share one helper that asks the operation for its widened type.
 */
#include "ir/verify/verify_primitive.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "base/debug.h"
#include "ir/verify/primitive_operands.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape.h"

namespace npu::ir {

namespace verify_primitive_detail {

using ir_common::UnlabeledShape;

// Steps 1 to 3: shape kinds of every operand, then element types, then the sizes.
base::Result<PrimitiveOperands> gather_primitive_operands(const ir_common::TensorLookup& tensors,
                                                          std::span<const TensorIndex> inputs,
                                                          TensorIndex output) {
  // The output tensor pointer stays null until the output has passed its shape check below; an
  // early return never hands out the half-filled record.
  PrimitiveOperands operands{tensors, inputs, output, {}, nullptr, {}, {}};
  operands.input_tensors.reserve(inputs.size());
  for (const TensorIndex index : inputs) {
    // NPU_TRY passes on a failure of the lookup itself, while a true result means the tensor was
    // found but has another shape kind.
    if (NPU_TRY(tensor_shape_not_unlabeled(tensors, index))) {
      return primitive_error(msg::kPrimitiveNotUnlabeled);
    }
    operands.input_tensors.push_back(NPU_TRY(tensors.try_get(index)));
  }
  // The output is checked after all inputs and before any element type, so a wrong shape kind is
  // reported ahead of a quantised operand.
  if (NPU_TRY(tensor_shape_not_unlabeled(tensors, output))) {
    return primitive_error(msg::kPrimitiveNotUnlabeled);
  }
  operands.output_tensor = NPU_TRY(tensors.try_get(output));

  // One predicate serves inputs and output, so a single quantised operand on either side refuses
  // the whole operation.
  const auto refused = [](const TensorLike* tensor) { return tensor->element_type.is_quantized(); };
  if (std::any_of(operands.input_tensors.begin(), operands.input_tensors.end(), refused) ||
      refused(operands.output_tensor)) {
    return primitive_error(msg::kPrimitiveElementType);
  }

  operands.input_shapes.reserve(inputs.size());
  for (const TensorLike* tensor : operands.input_tensors) {
    // The dereference relies on the shape-kind check above: get_if would give null for any other
    // kind.
    operands.input_shapes.push_back(tensor->shape.get_if<UnlabeledShape>()->sizes);
  }
  operands.output_sizes = operands.output_tensor->shape.get_if<UnlabeledShape>()->sizes;
  return operands;
}
base::Status verify_widened_element_type(const ir_common::TensorLookup& tensors, TensorIndex left,
                                         TensorIndex right, TensorIndex output,
                                         const PrimitiveOp& op) {
  // The lookup is read directly here, without gather_primitive_operands, so neither shape kinds
  // nor quantisation are checked on this path.
  const TensorLike* left_tensor = NPU_TRY(tensors.try_get(left));
  const TensorLike* right_tensor = NPU_TRY(tensors.try_get(right));
  const TensorLike* output_tensor = NPU_TRY(tensors.try_get(output));
  // An array cannot hold references, hence the wrappers; the order is left, then right.
  const std::array<std::reference_wrapper<const ir_common::ElementType>, 2> pair{
      std::cref(left_tensor->element_type), std::cref(right_tensor->element_type)};
  const std::optional<ir_common::ElementType> widened = op.binary_output_element_type(pair);
  // An empty result means the operation has no widened type for this pair, and it ends in the same
  // error as a widened type that differs from the output's.
  if (widened && *widened == output_tensor->element_type) return {};
  return primitive_error_of(msg::kPrimitiveIncompatibleWidening, op.name(), left,
                            base::dbg(left_tensor->element_type), right,
                            base::dbg(right_tensor->element_type), output,
                            base::dbg(output_tensor->element_type));
}
// Step 5: the output has exactly the sizes the operation's inference gives.
base::Status verify_primitive_output_sizes(const PrimitiveOperands& in, const PrimitiveOp& op) {
  // The inference takes shapes by reference, so these wrappers point into the looked-up tensors,
  // which must stay alive until it returns.
  std::vector<std::reference_wrapper<const UnlabeledShape>> shapes;
  shapes.reserve(in.input_tensors.size());
  for (const TensorLike* tensor : in.input_tensors) {
    shapes.push_back(std::cref(*tensor->shape.get_if<UnlabeledShape>()));
  }
  const UnlabeledShape expected = NPU_TRY(op.infer_output_shape(shapes));
  // Sizes are compared exactly: if inference gives 4x4, an output of 1x4 is refused and not
  // stretched.
  if (expected.sizes == in.output_sizes) return {};
  return primitive_error_of(msg::kPrimitiveOutputShape, base::dbg(in.output_sizes),
                            base::dbg(expected.sizes));
}
}  // namespace verify_primitive_detail

base::Status verify_primitive(const ir_common::TensorLookup& tensors,
                              std::span<const ir_common::TensorIndex> inputs,
                              ir_common::TensorIndex output, const PrimitiveOp& op) {
  using namespace verify_primitive_detail;
  // A failure here ends verification before the operation's rules see any operand.
  const PrimitiveOperands operands = NPU_TRY(gather_primitive_operands(tensors, inputs, output));
  // Runs before the output check so that infer_output_shape is only asked about operands the
  // operation has already accepted.
  NPU_TRY(verify_operation_rules(operands, op));
  return verify_primitive_output_sizes(operands, op);
}

// Builds a Mul only to ask for its widened element type; shapes and sizes play no part in the
// answer.
base::Status verify_mul_element_types(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex left, ir_common::TensorIndex right,
                                      ir_common::TensorIndex output) {
  return verify_primitive_detail::verify_widened_element_type(tensors, left, right, output,
                                                              PrimitiveOp(primitive_op::Mul{}));
}

// Same path as the Mul entry, but the widened type is the one Sub gives, which need not be judged
// by Mul's rule.
base::Status verify_sub_element_types(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex left, ir_common::TensorIndex right,
                                      ir_common::TensorIndex output) {
  return verify_primitive_detail::verify_widened_element_type(tensors, left, right, output,
                                                              PrimitiveOp(primitive_op::Sub{}));
}

}  // namespace npu::ir
