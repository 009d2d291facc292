#pragma once
// An in-place elementwise operator's pure form in the type of the tensor it writes. PyTorch
// computes `self += other` in the type its operands promote to and casts the result to the type
// of `self`; the pure operator computes the promoted type, so where that differs from the
// written tensor's type the operator writes a new tensor of the promoted type and a ToCopy casts
// it into the written tensor.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "ir/graph/graph.h"  // an Operator is complete only with the nested graph type
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::torch_import {

// `op`, the pure operator that node `op.name` (of the in-place operator `op_name`) became, with
// inputs [self, other] and the written tensor as its one output: `op` alone when its operands
// promote to the written tensor's type, else `op` writing a new tensor of the promoted type
// (pushed to `tensors`) followed by the cast into the written tensor. Refused, naming the node,
// the operator and the types, when the operands' types have no promotion or PyTorch does not
// cast the promoted type into the written one in place (a floating result into an integer
// tensor).
base::Result<std::vector<ir::Operator>> in_written_type(ir::Operator op, std::string_view op_name,
                                                        ir_common::TensorLikeMap& tensors);

}  // namespace npu::torch_import
