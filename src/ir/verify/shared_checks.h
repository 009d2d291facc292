#pragma once
// The relations between operands that many operator kinds require: equal element types, equal
// padded sizes, and a convolution bias quantised consistently with its input and filter. Tensors
// are read through the lookup only; a missing one is the lookup's "no tensor exists for <index>".

#include "base/result.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/element_type.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// The two tensors' element types are equal, quantisation included (parameters compare as floats,
// so a NaN never matches); else both types in debug form.
base::Status verify_same_element_type(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex a, ir_common::TensorIndex b);
// The same check as a yes/no answer; any failure, a missing tensor included, is no.
bool same_element_type(const ir_common::TensorLookup& tensors, ir_common::TensorIndex a,
                       ir_common::TensorIndex b);

// The two tensors' padded sizes are equal lists, unless both shapes are dynamic. A shape without
// padded sizes (an undetermined or strided dynamic shape against a static one, a buffer-strided
// or split shape, a buffer shape whose tail cannot be aligned) is a failure naming it.
base::Status verify_same_ndim(const ir_common::TensorLookup& tensors, ir_common::TensorIndex a,
                              ir_common::TensorIndex b);

// For an input and filter both Int8 or both Uint8: an i32 bias with zero points 0 and one scale
// per filter scale, a per-tensor input, and each bias scale equal to input scale times filter
// scale within max(0.0001, 0.00001 * (|e| + |g|)). Other combinations pass at once.
base::Status verify_conv_quantization(const ir_common::ElementType& input,
                                      const ir_common::ElementType& filter,
                                      const ir_common::ElementType& bias);

}  // namespace npu::ir
