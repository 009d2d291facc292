#pragma once
// The rules of the low-level kinds that join, pad or reorder lowered tensors:
// LowLevelConcatenation, LowLevelJoin, LowLevelIntraPad and LowLevelTranspose2. Each stops at its
// first broken rule, whose report is the result; tensors are read through the lookup, and a
// missing one is the lookup's report. Sums of operator fields and sizes are checked: one beyond
// 64 bits fails the rule with a report of its own.

#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

// Equal element types, a non-empty input list, the axis at or before the first input's
// slice-major axis, inputs agreeing everywhere but on the axis, and an output whose padded sizes
// are the inputs' joined along the axis. An operand whose kind has no sizes by position is
// refused with a report naming it.
base::Status verify_low_level_concatenation(const ir_common::TensorLookup& tensors,
                                            const kind::IndexList& inputs,
                                            ir_common::TensorIndex output,
                                            ir_common::AxisIndex axis);
// The concatenation rules without the slice-major axis; the output is looked up last.
base::Status verify_low_level_join(const ir_common::TensorLookup& tensors,
                                   const kind::IndexList& inputs, ir_common::TensorIndex output,
                                   ir_common::AxisIndex axis);
// Equal buffer forms, exactly one pad entry naming an in-slice axis of the output, and each entry's
// two amounts within the axis of its tag.
base::Status verify_low_level_intra_pad(const ir_common::TensorLookup& tensors,
                                        ir_common::TensorIndex input, ir_common::TensorIndex output,
                                        const kind::AxisPairList& output_pad);
// Equal partitioning parts; the same in-slice and tail axes once the slices are applied and unit
// axes dropped; a sliced tail is a single axis sliced from offset 0; no broadcast axis is an input
// tail axis. Tag sets print in sorted order.
base::Status verify_low_level_transpose_2(const ir_common::TensorLookup& tensors,
                                          ir_common::TensorIndex input,
                                          ir_common::TensorIndex output,
                                          const kind::AxisPairList& input_slice,
                                          const kind::AxisPairList& output_slice,
                                          const kind::AxisTagList& broadcast_axes);

}  // namespace npu::ir
