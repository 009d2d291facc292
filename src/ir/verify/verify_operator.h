#pragma once
// The operator verification entry: verify_operator_kind checks an operator against the tensors
// of a lookup (a tensor map or a whole graph) and changes nothing; wrap_verification_error
// (failure_report.h) puts the operator and its tensors on top of a failure.
//
// Verification runs, stopping at the first failure: the lowered-tensor pre-check of low-level
// kinds (every operand outside DRAM and SPM must have a lowered shape), the empty-output
// pre-check of every kind, the kind's own rules, and the output-shape rule of Conv and Conv2d.

#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir/verify/failure_report.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

base::Status verify_operator_kind(const ir_common::TensorLookup& tensors, const Operator& op);

}  // namespace npu::ir
