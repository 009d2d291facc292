#include "ir/graph/graph.h"

#include "base/debug.h"

#include <algorithm>

namespace npu::ir {

namespace {

// Tensors compare by value: their data by its bytes, whether or not the buffers share storage.
bool same_tensor(const ir_common::TensorLike& a, const ir_common::TensorLike& b) {
  const auto a_bytes = a.buffer.as_bytes();
  const auto b_bytes = b.buffer.as_bytes();
  return a.shape == b.shape && a.element_type == b.element_type &&
         std::equal(a_bytes.begin(), a_bytes.end(), b_bytes.begin(), b_bytes.end()) &&
         a.name == b.name && a.source == b.source && a.buffer_type == b.buffer_type;
}

}  // namespace

bool same_tensors(const ir_common::TensorLikeMap& a, const ir_common::TensorLikeMap& b) {
  return std::equal(a.inner.map.begin(), a.inner.map.end(), b.inner.map.begin(),
                    b.inner.map.end(), [](const auto& x, const auto& y) {
                      return x.first == y.first && same_tensor(x.second, y.second);
                    });
}

bool Graph::operator==(const Graph& other) const {
  return same_tensors(tensors, other.tensors) && inputs == other.inputs &&
         outputs == other.outputs && hidden_outputs == other.hidden_outputs &&
         operators == other.operators && producer_map == other.producer_map &&
         consumer_map == other.consumer_map && checkpoints == other.checkpoints;
}

void debug_fmt(base::DebugFormatter& f, const Checkpoint& checkpoint) {
  base::debug_detail::write_described(f, checkpoint);
}

void debug_fmt(base::DebugFormatter& f, const Graph& graph) {
  base::debug_detail::write_described(f, graph);
}

}  // namespace npu::ir
