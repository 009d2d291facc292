#pragma once
// NestedBufferMap: the tensor data taken out of one graph-like scope for the IR container, with
// one nested map per scope inside it (a graph-holding operator's graph, an EDF node's program).
// The record only holds the data; its byte encoding and reader live in the container library,
// the taking out and putting back beside the IR levels.

#include <cstdint>
#include <unordered_map>

#include "ir_common/tensor/map.h"

namespace npu::ir_common {

struct NestedBufferMap {
  // Tensor index to the tensor's data (TensorLikeMap::take_buffers).
  BufferTable buffers;
  // Nested scopes; what a key names depends on the IR level (an operator index, a node position).
  std::unordered_map<std::uint64_t, NestedBufferMap> children;

  bool empty() const { return buffers.empty() && children.empty(); }
};

}  // namespace npu::ir_common
