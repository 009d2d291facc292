#pragma once
// The shape questions verification rules ask of a tensor (its sizes, its element count, whether
// it lies in standard layout), asked only of shape kinds that can answer them. The shape queries
// themselves stop the call for a kind without an answer; a rule checking an operator read from a
// stored container must refuse such an operator instead, with a report naming the tensor.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// The sizes in axis order; a dynamic strided shape, an undetermined dynamic shape and a split
// shape have none.
base::Result<std::vector<std::uint64_t>> answer_sizes(ir_common::TensorIndex index,
                                                      const ir_common::TensorShape& shape);
// The elements addressed (the product of the sizes for a strided shape, the volume otherwise); a
// dynamic strided shape and an undetermined dynamic shape have no such number.
base::Result<std::uint64_t> answer_num_elements(ir_common::TensorIndex index,
                                                const ir_common::TensorShape& shape);
// The volume (element slots the shape occupies), under the same limits.
base::Result<std::uint64_t> answer_volume(ir_common::TensorIndex index,
                                          const ir_common::TensorShape& shape);
// Whether the shape is in standard layout; only labelled, unlabelled, buffer, tagged, strided,
// split and scalar shapes can tell.
bool can_tell_contiguity(const ir_common::TensorShape& shape);
base::Result<bool> answer_contiguous(ir_common::TensorIndex index,
                                     const ir_common::TensorShape& shape);

}  // namespace npu::ir
