#pragma once
// The rules of the kinds that move a tensor between its original layout and a lowered one:
// Lower, Unlower, LowLevelLower, LowLevelUnlower and DmaCommandSramToSpm (checked as a
// LowLevelUnlower without limits). A lowered projection must place every element where the
// original strided layout has it; a lowered multi-shape or split shape must cover every original
// axis with pieces whose tag strides chain up; low-level projections must also fit the
// sequencers (signed 32-bit strides, a contiguous tail). Each rule stops at its first failure;
// tensors are read through the lookup, and a missing one is the lookup's report.

#include "base/result.h"
#include "ir/ops/kind_types.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// Restrides a copy of the projection against the original layout and compares both, flattened
// and merge-normalised, axis by axis.
base::Status verify_projection_strides(const ir_common::ProjectionShape& projection,
                                       const ir_common::StridedShape& original);
// The lowered tensor's projection against the unlowered tensor's original strided form. The
// lowering form looks up the unlowered input first; the unlowering form the lowered input.
base::Status verify_lowering_strides(const ir_common::TensorLookup& tensors,
                                     ir_common::TensorIndex input, ir_common::TensorIndex output);
base::Status verify_unlowering_strides(const ir_common::TensorLookup& tensors,
                                       ir_common::TensorIndex input, ir_common::TensorIndex output);

// Input unlowered, output a projection or a multi-shape.
base::Status verify_lower(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                          ir_common::TensorIndex output);
// Input a projection or a split shape, output unlowered.
base::Status verify_unlower(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                            ir_common::TensorIndex output);
// As verify_lower, except that equal shapes pass at once and a projection output also needs a
// contiguous tail and sequencer strides.
base::Status verify_low_level_lower(const ir_common::TensorLookup& tensors,
                                    ir_common::TensorIndex input, ir_common::TensorIndex output);
// The output's original form comes first (every limit must name one of its base labels), then
// the input: a projection (with sequencer strides) or a multi-shape.
base::Status verify_low_level_unlower(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex input, ir_common::TensorIndex output,
                                      const kind::LabelLimitList& limits);

}  // namespace npu::ir
