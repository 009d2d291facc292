#pragma once
// The shapes of a cast into emulated 4-bit integers: the output holds two elements for each input
// byte along the last axis, so its last size is twice the input's and every other size equal.

#include "base/result.h"
#include "ir_common/tensor/shape.h"

namespace npu::ir {

// Both shapes in standard layout (input asked first), then the last sizes (output twice input),
// then the same axis count and sizes before the last. A shape that cannot tell its layout or has
// no last size (no axes, or no sizes at all) is refused with a report naming its side.
base::Status verify_rawint4_emulation_shapes(const ir_common::TensorShape& input,
                                             const ir_common::TensorShape& output);

}  // namespace npu::ir
