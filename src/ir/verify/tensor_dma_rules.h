#pragma once
// The rules of the index-driven DMA kinds (TensorDmaGather and DmaCommandGather, TensorDmaScatter
// and DmaCommandScatter) and the indirect-transfer rule both end in. Each stops at its first
// broken rule; tensors are read through the lookup, a missing one being the lookup's report. An
// `axis` past the data axes, a split table of another axis count than the table and data types
// without a bit width are refused with a report.

#include <cstdint>
#include <span>

#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/element_type.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// The gathered values keep the data's element type, then the indirect rule with the values'
// tail checked.
base::Status verify_tensor_dma_gather(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex input, ir_common::TensorIndex indices,
                                      ir_common::TensorIndex output, std::uint64_t axis);
// The table, updates and output agree; the split table lies inside the table axis by axis; then
// the indirect rule over the split table's axes.
base::Status verify_tensor_dma_scatter(const ir_common::TensorLookup& tensors,
                                       ir_common::TensorIndex table, ir_common::TensorIndex updates,
                                       ir_common::TensorIndex indices,
                                       ir_common::TensorIndex output,
                                       const ir_common::StridedShape& split_table_shape,
                                       std::uint64_t axis);
// Raw i32 indices, data of whole bytes, a values projection at least as large as the data axes
// with the index axes in place of `axis` (compared by tag), and with `check_values_tail` a values
// tail ending in stride 1.
base::Status verify_indirect_dma(std::span<const ir_common::TagSizeStride> data_axes,
                                 const ir_common::TensorShape& index_shape,
                                 const ir_common::TensorShape& values_shape,
                                 const ir_common::ElementType& data_type,
                                 const ir_common::ElementType& index_type, std::uint64_t axis,
                                 bool check_values_tail);

}  // namespace npu::ir
