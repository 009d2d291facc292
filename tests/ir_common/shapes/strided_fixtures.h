#pragma once
// Short builders for tags, tagged axes and strided entries, shared by the shape tests.

#include <cstdint>
#include <utility>

#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common::strided_fixtures {

inline AxisTag L(const char* label) { return AxisTag::labelled(label); }
inline AxisTag LS(const char* label, std::uint64_t stride) {
  return AxisTag::label_stride(label, stride);
}
inline TagSizeStride E(AxisTag tag, std::uint64_t size, std::int64_t stride) {
  return {std::move(tag), size, stride};
}
inline TagSizeStride U(std::uint64_t size, std::int64_t stride) {
  return {AxisTag::none(), size, stride};
}
// A labelled axis and a labelled strided axis.
inline TagSize ts(const char* label, std::uint64_t size) { return {L(label), size}; }
inline TagSizeStride tss(const char* label, std::uint64_t size, std::int64_t stride) {
  return {L(label), size, stride};
}

}  // namespace npu::ir_common::strided_fixtures
