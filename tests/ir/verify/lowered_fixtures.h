#pragma once
// Lowered layouts for the repartition, halo and index-driven DMA tables: buffer and projection
// shapes built part by part from (label, tag stride, size) axes.

#include <cstdint>
#include <string>
#include <vector>

#include "ir_common/shapes/kinds.h"

namespace npu::ir::verify_testing {

// One axis of label `label` and tag stride `stride`, `size` long.
struct LoweredAxis {
  std::string label;
  std::uint64_t stride = 1;
  std::uint64_t size = 1;
  std::int64_t memory_stride = 1;  // projection shapes only
};
using LoweredPart = std::vector<LoweredAxis>;

inline ir_common::AxisTag lowered_tag(const LoweredAxis& axis) {
  return ir_common::AxisTag::label_stride(ir_common::AxisTagLabel(axis.label), axis.stride);
}

inline ir_common::TaggedShape lowered_tagged_part(const LoweredPart& axes) {
  ir_common::TaggedShape part;
  for (const LoweredAxis& axis : axes) part.inner.push_back({lowered_tag(axis), axis.size});
  return part;
}

inline ir_common::AxesBase lowered_strided_part(const LoweredPart& axes) {
  ir_common::AxesBase part;
  for (const LoweredAxis& axis : axes) {
    part.axes.push_back({lowered_tag(axis), axis.size, axis.memory_stride});
  }
  return part;
}

inline ir_common::BufferShape lowered_buffer(const LoweredPart& cluster,
                                             const LoweredPart& partitioning,
                                             const LoweredPart& in_slice, const LoweredPart& tail,
                                             std::uint64_t alignment = 1) {
  return {lowered_tagged_part(cluster), lowered_tagged_part(partitioning),
          lowered_tagged_part(in_slice), lowered_tagged_part(tail), alignment};
}

inline ir_common::ProjectionShape lowered_projection(const LoweredPart& partitioning,
                                                     const LoweredPart& in_slice,
                                                     const LoweredPart& tail) {
  return {{},
          lowered_strided_part(partitioning),
          lowered_strided_part(in_slice),
          lowered_strided_part(tail),
          1};
}

}  // namespace npu::ir::verify_testing
