#pragma once
// The rules of the low-level kinds that cut or mask a lowered tensor in place: LowLevelSlice,
// LowLevelSplit, LowLevelTrim, LowLevelMask and LowLevelLastMask. Each stops at its first broken
// rule, whose report is the result; tensors are read through the lookup, and a missing one is
// the lookup's report. Sums and products of operator fields and sizes are checked: one beyond 64
// bits fails the rule with a report of its own.

#include <cstdint>

#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

// The target axis lies at or before the input's slice-major axis, both shapes are projections or
// both buffers, and no output axis exceeds the input axis at its position.
base::Status verify_low_level_slice(const ir_common::TensorLookup& tensors,
                                    ir_common::TensorIndex input, ir_common::TensorIndex output,
                                    ir_common::AxisIndex axis);
// The slice rules without the target axis (neither axis nor offset is read).
base::Status verify_low_level_split(const ir_common::TensorLookup& tensors,
                                    ir_common::TensorIndex input, ir_common::TensorIndex output);
// Equal projection shapes, and a valid size within the extent of the axes whose label the trimmed
// tag carries (owner first: a trim on C counts C/o, one on C/o does not count C).
base::Status verify_low_level_trim(const ir_common::TensorLookup& tensors,
                                   ir_common::TensorIndex input, ir_common::TensorIndex output,
                                   const ir_common::AxisTag& axis, std::uint64_t valid_size);
// Equal shapes, one range per configured cluster, a projection input whose first in-slice axis
// has exactly one matching partitioning axis, and every range ending within their product.
base::Status verify_low_level_mask(const ir_common::TensorLookup& tensors,
                                   ir_common::TensorIndex input, ir_common::TensorIndex output,
                                   const kind::U64PairList& ranges_per_cluster);
// Equal buffer forms, valid pad entries, one tail axis, and every entry ending within the tail
// axis aligned up to the tail alignment (an alignment of 0 is refused).
base::Status verify_low_level_last_mask(const ir_common::TensorLookup& tensors,
                                        ir_common::TensorIndex input, ir_common::TensorIndex output,
                                        const ir_common::PadInfo& pad_info);

}  // namespace npu::ir
