#pragma once
// The operator verification entry: verify_operator_kind checks an operator against the tensors
// of a lookup (a tensor map or a whole graph) and changes nothing; wrap_verification_error puts
// the context "verification of operator failed:\n" and the operator on top of a failure.
//
// For now the check is that every input, then every output, is in the lookup (the first missing
// one is the result, "no tensor exists for <index>"); the per-kind rules come on top of it.

#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

base::Status verify_operator_kind(const ir_common::TensorLookup& tensors, const Operator& op);

// Success passes through with nothing formatted.
base::Status wrap_verification_error(base::Status result, const ir_common::TensorLookup& tensors,
                                     const Operator& op);

}  // namespace npu::ir
