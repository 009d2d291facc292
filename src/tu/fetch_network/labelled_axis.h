#pragma once
// Finding the axes the fetch network labels: an axis aliased by a label is
// looked for in the Partitioning class, then in the InSlice class.

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"

namespace npu::tu {

// The valid size of the first axis of Partitioning, else of InSlice, that
// carries the alias; "cannot find " and the label when neither has one.
base::Result<std::uint64_t> labelled_axis_size(const ir_common::MultiShape &shape,
                                               std::string_view label);

}  // namespace npu::tu
