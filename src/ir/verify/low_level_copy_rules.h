#pragma once
// The rules of the low-level kinds that copy, re-stride and synchronise lowered tensors:
// LowLevelTypecast, the two restrides, the synchronisation kinds, the scratch-pad copy, the
// tail crop and the custom broadcast. Each stops at its first broken rule, whose report is the
// result; tensors are read through the lookup, again at each step that needs them. Sizes come from
// stored records, so a size that would overflow, divide by zero or has no byte count is refused
// with a report.

#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

// Equal shapes; element types may differ.
base::Status verify_low_level_typecast(const ir_common::TensorLookup& tensors,
                                       const kind::LowLevelTypecast& op);
// Equal element types; the original shapes, their splits aligned, hold the same axes in any
// order; both original strided shapes have non-increasing strides.
base::Status verify_restride(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                             ir_common::TensorIndex output);
// Equal shapes (debug forms in the report).
base::Status verify_sync_shapes(const ir_common::TensorLookup& tensors,
                                ir_common::TensorIndex input, ir_common::TensorIndex output);
// A cluster or core synchronisation, checked before any tensor is read; then equal shapes.
base::Status verify_sync_command(const ir_common::TensorLookup& tensors,
                                 const kind::SyncCommand& op);
// Equal shapes, equal element types, and at most 128 KiB of input.
base::Status verify_scratch_pad_copy(const ir_common::TensorLookup& tensors,
                                     const kind::TensorDmaIdentityUsingSramAndScratchPad& op);
// The output is the input with its single tail axis cropped to the output's, once per offset.
base::Status verify_low_level_tail_crop(const ir_common::TensorLookup& tensors,
                                        const kind::LowLevelTailCrop& op);
// Equal element types, both shapes with buffer forms, and a fetch-network broadcast that lays
// the input out as the output.
base::Status verify_low_level_custom_broadcast(const ir_common::TensorLookup& tensors,
                                               const kind::LowLevelCustomBroadcast& op);

}  // namespace npu::ir
