#pragma once
// Internal to the multi-shape class operations.

#include "base/result.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/multi_shape.h"

namespace npu::ir_common {

// The class's list for editing, or "axis_class {} is not member of shape {}".
base::Result<AxisList*> class_list(MultiShape& shape, AxisClass axis_class);

}  // namespace npu::ir_common
