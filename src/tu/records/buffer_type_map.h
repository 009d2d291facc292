#pragma once
// Operand -> memory kind, in insertion order: a tensor inserted twice takes the later kind and
// keeps its first position, so lists drawn from a map come out the same on every run.

#include "base/ordered_map.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/tensor_index.h"

namespace npu::tu {

using BufferTypeMap = base::OrderedMap<ir_common::TensorIndex, ir_common::MemoryKind>;

}  // namespace npu::tu
