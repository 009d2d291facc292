#pragma once
// Lowered shapes for the low-level rule tables: buffer and projection shapes built from four
// lists of (label, size) axes, label-stride tags, and the text of a rule's outcome.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ir_common/shapes/kinds.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {

using ir_common::BufferShape;
using ir_common::ProjectionShape;
using ir_common::TagSize;
using ir_common::TagSizeStride;

inline constexpr std::uint64_t kMaxU64 = ~std::uint64_t{0};

inline TagSize ax(const char* label, std::uint64_t size) {
  return {AxisTag::labelled(label), size};
}
inline TagSize strided_ax(const char* label, std::uint64_t stride, std::uint64_t size) {
  return {AxisTag::label_stride(label, stride), size};
}

// The four parts, outermost first, and the tail alignment.
struct Parts {
  std::vector<TagSize> cluster;
  std::vector<TagSize> partitioning;
  std::vector<TagSize> in_slice;
  std::vector<TagSize> tail;
  std::uint64_t alignment = 1;
};

inline BufferShape buffer_of_parts(const Parts& p) {
  BufferShape shape;
  shape.cluster_shape.inner = p.cluster;
  shape.partitioning_shape.inner = p.partitioning;
  shape.in_slice_shape.inner = p.in_slice;
  shape.tail_shape.inner = p.tail;
  shape.tail_shape_alignment = p.alignment;
  return shape;
}

inline ir_common::AxesBase unit_strided(const std::vector<TagSize>& axes) {
  ir_common::AxesBase part;
  for (const TagSize& a : axes) part.axes.push_back(TagSizeStride{a.tag, a.size, 1});
  return part;
}

inline ProjectionShape projection_of_parts(const Parts& p) {
  ProjectionShape shape;
  shape.cluster_shape = unit_strided(p.cluster);
  shape.partitioning_shape = unit_strided(p.partitioning);
  shape.in_slice_shape = unit_strided(p.in_slice);
  shape.tail_shape = unit_strided(p.tail);
  shape.tail_shape_alignment = p.alignment;
  return shape;
}

inline TensorLike buffer_tensor(const Parts& p, ElementKind kind = ElementKind::RawInt8) {
  return shaped(buffer_of_parts(p), kind);
}
inline TensorLike projection_tensor(const Parts& p, ElementKind kind = ElementKind::RawInt8) {
  return shaped(projection_of_parts(p), kind);
}

// Whether `text` begins with `prefix`, for messages whose shape forms are not the point.
inline bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace npu::ir::verify_testing
