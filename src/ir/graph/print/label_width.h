#pragma once
// Label widths of the DFG text: how wide the tensor labels of one operator's comment block are
// padded. The width of one tensor is Graph::tensor_label_width.

#include <cstdint>
#include <span>
#include <string>

#include "ir_common/types/tensor_index.h"

namespace npu::ir {

struct Graph;

// The tensor's name, or "t<index>" when it has none: what the text shows on the left of tensor
// lines and in operator comments. An absent index stops ("no tensor exists for <index>").
std::string tensor_label(const Graph& graph, ir_common::TensorIndex tensor);
// The largest of `start` and the label widths of the tensors (`start` for none). An absent
// index stops as tensor_label does.
std::uint64_t max_tensor_label_width(const Graph& graph, std::uint64_t start,
                                     std::span<const ir_common::TensorIndex> tensors);

}  // namespace npu::ir
