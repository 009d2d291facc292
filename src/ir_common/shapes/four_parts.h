#pragma once
// The four parts of the buffer-like shapes in their fixed order: cluster, partitioning,
// in-slice, tail. A flat axis position counts across them in that order.

#include <array>

#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

inline std::array<const AxesBase*, 4> four_parts(const ProjectionShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}
inline std::array<AxesBase*, 4> four_parts(ProjectionShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}
inline std::array<const AxesBase*, 4> four_parts(const BufferStridedShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}
inline std::array<AxesBase*, 4> four_parts(BufferStridedShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}
inline std::array<const TaggedShape*, 4> four_parts(const BufferShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}
inline std::array<TaggedShape*, 4> four_parts(BufferShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}

}  // namespace npu::ir_common
