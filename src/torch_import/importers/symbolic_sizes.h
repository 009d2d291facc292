#pragma once
// Sizes that may be symbolic: the importers of ranges, fills, views, view copies and expansions
// build the symbolic variant and keep its concrete twin when every size reduces to a constant.

#include "aten/aten.h"

namespace npu::torch_import {

// The concrete twin of `op` when every size expression simplifies to a constant without any
// symbol values; otherwise `op` unchanged (a size that stays symbolic is no fault).
aten::Aten concrete_when_constant(aten::Aten op);

}  // namespace npu::torch_import
