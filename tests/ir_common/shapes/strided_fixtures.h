#pragma once
// Short builders for tags and strided entries, shared by the strided-layout tests.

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

}  // namespace npu::ir_common::strided_fixtures
