#pragma once
// The operators of a cluster whose results its graph never reads: what only the one-dimensional
// empty operands of a join were made for, since the cat importer leaves those out as PyTorch does.
// A graph holds every operator it is built from as reachable, so they are left out before.

#include <span>
#include <vector>

#include "ir/ops/operator.h"
#include "ir_common/types/tensor_index.h"

namespace npu::torch_import {

// `operators` (in an order where each reads what earlier ones write) without those whose results
// neither a later kept operator nor `outputs` read; the order stays.
std::vector<ir::Operator> without_unread_operators(
    std::vector<ir::Operator> operators, std::span<const ir_common::TensorIndex> outputs);

}  // namespace npu::torch_import
