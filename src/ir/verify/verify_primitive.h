#pragma once
// The rules of the Primitive operator kind: one elementary operation over plainly sized tensors.
// verify_primitive checks, stopping at the first failure: every operand has an unlabeled shape,
// then an unquantised element type; the operation's own operand count and rules; and finally
// that the output has the sizes the operation's inference gives (no broadcasting anywhere).
// Tensors are read through the lookup only; a missing one is the lookup's report.

#include <span>

#include "base/result.h"
#include "ir/ops/primitive_op.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

base::Status verify_primitive(const ir_common::TensorLookup& tensors,
                              std::span<const ir_common::TensorIndex> inputs,
                              ir_common::TensorIndex output, const PrimitiveOp& op);

// Whether a Mul (Sub) of `left` and `right` may write the output's element type although it is
// not the left operand's: only when it is the widened type of the operand pair. Called once the
// plain same-type check has failed; that failure is the caller's to drop.
base::Status verify_mul_element_types(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex left, ir_common::TensorIndex right,
                                      ir_common::TensorIndex output);
base::Status verify_sub_element_types(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex left, ir_common::TensorIndex right,
                                      ir_common::TensorIndex output);

}  // namespace npu::ir
