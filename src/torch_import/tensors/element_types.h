#pragma once
// The element type a tensor of an FX dtype gets in the DFG.

#include "base/result.h"
#include "fx/enums.h"
#include "ir_common/types/element_type.h"

namespace npu::torch_import {

// Integers become the raw integer types, never the quantised ones; complex types and float16
// fail with "Unimplemented to import for torch.dtype, " and the dtype's name.
base::Result<ir_common::ElementType> element_type_of(fx::Dtype dtype);

}  // namespace npu::torch_import
