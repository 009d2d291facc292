#pragma once
// The unlowered axes of the data an index-driven gather reads, which the gather's checks compare
// its lowered output against.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir {

// The data axes with the one at `position` replaced by the index axes, strides dropped: the
// axes before it, every index axis, the axes after it. A position not below the number of data
// axes (an operator's stored axis) is the error "gather axis {} is not below the {} data axes".
base::Result<std::vector<ir_common::TagSize>> gathered_axes(
    std::span<const ir_common::TagSizeStride> data_axes, std::uint64_t position,
    std::span<const ir_common::TagSizeStride> index_axes);

}  // namespace npu::ir
