#pragma once
// The rules of the kinds that move a lowered tensor's data between layouts unchanged: aligned
// and single-dimension repartitions (buffer layouts, compared in their merged form) and the halo
// exchange (compact partitions in, sliding-window partitions out). Each stops at its first broken
// rule; tensors are read through the lookup, a missing one being the lookup's report. Operator
// fields that would stop the arithmetic (zero windows, strides or sizes, tags without a stride,
// element types without a whole number of elements per SRAM access) are refused with a report.

#include <cstdint>

#include "base/result.h"
#include "ir/ops/lowered_slide.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// Equal element types, then both merged buffer forms factor into each other.
base::Status verify_aligned_repartition(const ir_common::TensorLookup& tensors,
                                        ir_common::TensorIndex input,
                                        ir_common::TensorIndex output);
// Two merged buffer shapes: equal cluster parts, then, label by label in sorted order, equal
// extents whose axes refine each other (labels only the output splits are not examined).
base::Status verify_aligned_repartition_shapes(const ir_common::BufferShape& input,
                                               const ir_common::BufferShape& output);
// Only `axis` changes its layout, held once in the partitioning and once in the tail part of
// both merged forms; its extent grows from at least `original_axis_size`, every other label
// keeps its extent, and the output's first tail axis is a whole number of SRAM accesses.
base::Status verify_single_dim_repartition(const ir_common::TensorLookup& tensors,
                                           ir_common::TensorIndex input,
                                           ir_common::TensorIndex output,
                                           const ir_common::AxisTagLabel& axis,
                                           std::uint64_t original_axis_size);
// A compact input projection, enough frames per partition for the slide, and an output of the
// same projection laid out as one span of frames per partition.
base::Status verify_halo_exchange(const ir_common::TensorLookup& tensors,
                                  ir_common::TensorIndex input, ir_common::TensorIndex output,
                                  const LoweredSlide& lowered_slide,
                                  std::uint64_t original_axis_size);

}  // namespace npu::ir
