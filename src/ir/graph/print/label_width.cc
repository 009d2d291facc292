/*
 * Chooses the label a tensor is shown with and measures that same label, so padding computed from
 * the width fits the text that is printed.
 */
#include "ir/graph/print/label_width.h"

#include <algorithm>

#include "ir/graph/graph.h"
#include "ir/graph/print/text_pieces.h"

namespace npu::ir {

std::string tensor_label(const Graph& graph, ir_common::TensorIndex tensor) {
  const ir_common::TensorLike& found = graph.get(tensor);
  return found.name.empty() ? tensor_ref(tensor) : found.name;
}

std::uint64_t Graph::tensor_label_width(ir_common::TensorIndex tensor) const {
  // size() counts bytes, so a two-byte UTF-8 character adds 2.
  return tensor_label(*this, tensor).size();
}

std::uint64_t max_tensor_label_width(const Graph& graph, std::uint64_t start,
                                     std::span<const ir_common::TensorIndex> tensors) {
  std::uint64_t width = start;
  for (const ir_common::TensorIndex tensor : tensors) {
    // With start 2, the labels "t7" and "weight" give 6.
    width = std::max(width, graph.tensor_label_width(tensor));
  }
  return width;
}

}  // namespace npu::ir
