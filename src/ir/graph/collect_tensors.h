#pragma once
// The tensors of a list of indices, looked up in list order through any tensor lookup (a tensor
// map or a graph). The first index that is missing ends the walk: its "no tensor exists for
// <index>" is the result and no later index is looked up.

#include <span>
#include <vector>

#include "base/result.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

base::Result<std::vector<const ir_common::TensorLike*>> collect_tensors(
    const ir_common::TensorLookup& tensors, std::span<const ir_common::TensorIndex> indices);

}  // namespace npu::ir
