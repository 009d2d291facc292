#pragma once
// Writing strided regions of a tensor's buffer in place: filling a region with a pad value and
// copying a region of one tensor into a region of another. Offsets and strides of a region count
// elements of the buffer seen as a slice of one width: 8 bits for RawInt5, 16 for RawInt9, the
// element size for the other types; packed 4-bit data (RawInt4, Int4) is worked on in its decoded
// form, one value a byte, and packed again, the tensor keeping its element type and quantisation.
//
// The written buffer is first made the tensor's own (copy on write). A region with an axis of
// size 0 writes nothing. The reach of a region is computed exactly (overflow-checked) before
// anything is written: a fill region reaching outside the buffer, or the shorter of two copy
// regions, stops the call with the buffer untouched; every run is checked again as it is written
// (strided_layout.h).

#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/pad_value.h"

namespace npu::ir_common {

// Writes the pad value's bit pattern for the tensor's element type into every element of the
// region.
base::Status fill_region(TensorLike& tensor, StridedShape region, const PadValue& pad);

// Copies the elements of the source region, in row-major order, into those of the target region,
// until either is exhausted. The element types must be equal, else
// "element types of source and destination should be same". The source is never changed.
base::Status copy_region(const TensorLike& source, StridedShape source_region, TensorLike& target,
                         StridedShape target_region);

}  // namespace npu::ir_common
