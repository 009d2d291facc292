#pragma once
// Tensor descriptors: a tensor's shape with its element type. Two descriptors are equal when the
// shapes are equal and then the element types are (quantisation parameters under IEEE equality:
// a NaN matches nothing). all_same_descriptor requires one descriptor of an operator's inputs,
// its inner graph's inputs, its output and its inner graph's first output.

#include <span>

#include "base/result.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

struct Graph;

bool same_descriptor(const ir_common::TensorLike& a, const ir_common::TensorLike& b);

// Walks the operator's inputs (through `tensors`), the inner graph's inputs (through its own
// tensors), then the output and the inner graph's first output, comparing each with the first and
// stopping at the first difference (later inputs are not looked up). The two outputs are looked
// up before any comparison. A missing tensor, or an inner graph without outputs, is a report.
base::Result<bool> all_same_descriptor(const ir_common::TensorLookup& tensors,
                                       std::span<const ir_common::TensorIndex> inputs,
                                       ir_common::TensorIndex output, const Graph& inner);

}  // namespace npu::ir
