#pragma once
// The rules of the kinds that run on the tensor unit with a model of their own: the contraction
// (LowLevelTuContraction), the tensor-unit programs (LowLevelTuOps) and the binary vector operator
// (LowLevelBinaryOp). The models' checks come first where a rule has one; then the operands
// are read through the lookup and compared with the model. Each stops at its first broken rule.

#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

// The contraction's own check; the input, filter and output as buffer shapes; every contraction
// axis in the operands that do not tile it (an input axis may also be a filter or weight axis);
// then every distinct axis of the three shapes (input, filter, output, each in axis order) is a
// sliding's or a contraction axis.
base::Status verify_low_level_tu_contraction(const ir_common::TensorLookup& tensors,
                                             const kind::LowLevelTuContraction& op);
// Each unit's whole-unit check in order; the first failure carries the whole unit list in its
// alternate debug form, and the units after it are not checked.
base::Status verify_low_level_tu_ops(const kind::LowLevelTuOps& op);
// lhs, rhs and output have one shape; element types may differ.
base::Status verify_low_level_binary_op(const ir_common::TensorLookup& tensors,
                                        const kind::LowLevelBinaryOp& op);

}  // namespace npu::ir
