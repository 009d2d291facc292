#pragma once
// A join's operands in its result's type. PyTorch joins in the type its operands promote to,
// which the node's output carries; the import leaves out the one-dimensional empty operands
// (the cat importer), whose type may be the one that won, so an operand of another type than
// the output's is cast first, as PyTorch casts it: a ToCopy named after the node into a new
// tensor of the operand's sizes, densely laid out (plain sizes, or symbolic ones with row-major
// strides), holding the output's type.

#include <vector>

#include "ir/graph/graph.h"  // an Operator is complete only with the nested graph type
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::torch_import {

// `op` alone unless it is an aten Cat with an operand of another type than its output's; then
// the casts of those operands (their tensors pushed to `tensors`) followed by `op` joining the
// cast tensors in their places.
std::vector<ir::Operator> cat_in_result_type(ir::Operator op, ir_common::TensorLikeMap& tensors);

}  // namespace npu::torch_import
