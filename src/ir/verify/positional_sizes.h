#pragma once
// Sizes by axis position and padded sizes, asked only of shape kinds that answer them: the shape
// queries stop the call for the others, while an operator from a stored container must be
// refused with a report naming the tensor.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// Whether both the size at every position and the padded sizes can be formed.
bool has_positional_sizes(const ir_common::TensorShape& shape);
// The size at every position, in order.
base::Result<std::vector<std::uint64_t>> positional_sizes(ir_common::TensorIndex index,
                                                          const ir_common::TensorShape& shape);
// The padded sizes (a buffer shape's last axis aligned up to its tail alignment).
base::Result<std::vector<std::uint64_t>> positional_padded_sizes(
    ir_common::TensorIndex index, const ir_common::TensorShape& shape);

}  // namespace npu::ir
