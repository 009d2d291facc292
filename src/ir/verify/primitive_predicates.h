#pragma once
// The small walks the primitive-operator rules phrase their checks with: shape-kind and
// element-type tests on a looked-up tensor, and yes/no questions over element types, size lists
// and axes. Each answers a question and reports nothing; the caller chooses the message. Lists of
// unequal or too-short lengths are a mismatch, never read past.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

using SizeList = std::vector<std::uint64_t>;

// Whether the tensor's shape is of any kind but UnlabeledShape; a missing tensor is the lookup's
// report.
base::Result<bool> tensor_shape_not_unlabeled(const ir_common::TensorLookup& tensors,
                                              ir_common::TensorIndex index);
// Whether the tensor's element type is Uint8, Int8, Int32, Int4 or Int4Decoded. DoubleInt4 does
// not count here, unlike ElementType::is_quantized; a missing tensor is the lookup's report.
base::Result<bool> tensor_is_quantized(const ir_common::TensorLookup& tensors,
                                       ir_common::TensorIndex index);

// Whether every listed tensor has the reference tensor's element type (the shared same-type
// check, its report dropped); true for an empty list.
bool all_same_element_type(const ir_common::TensorLookup& tensors,
                           std::span<const ir_common::TensorIndex> indices,
                           ir_common::TensorIndex reference);

// Whether every list equals the reference at each position of the reference other than `axis`.
// A list shorter than the reference is a mismatch.
bool same_sizes_except_axis(std::span<const SizeList> lists, const SizeList& reference,
                            std::uint64_t axis);

// Whether every axis is below the number of sizes of the first list; false without a list.
bool all_axes_below_rank(std::span<const std::uint64_t> axes, std::span<const SizeList> lists);

// Whether, at some position other than `axis`, the first list's size is below the second's.
// Lists of unequal lengths are a mismatch: true.
bool any_below_except_axis(const SizeList& first, const SizeList& second, std::uint64_t axis);

}  // namespace npu::ir
