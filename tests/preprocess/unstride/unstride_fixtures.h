#pragma once
// Graphs shaped as the import makes them for the unstride tests: float tensors with strided
// shapes (PyTorch views), plain tensors, parameters with data, aten operators between them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "ir/graph/graph.h"

namespace npu::preprocess::unstride_testing {

using ir_common::TensorIndex;

inline TensorIndex ut(std::uint64_t n) { return TensorIndex{n}; }

inline ir_common::ElementType f32() { return ir_common::ElementType(ir_common::ElementKind::Float32); }

inline ir_common::TensorLike strided(std::vector<std::int64_t> sizes,
                                     std::vector<std::int64_t> strides, std::uint64_t offset = 0) {
  ir_common::StridedShape shape = ir_common::StridedShape::from_sizes_strides(sizes, strides).value();
  shape.offset = offset;
  return ir_common::TensorLike::from_shape(ir_common::TensorShape(std::move(shape)), f32());
}

inline ir_common::TensorLike plain(std::vector<std::uint64_t> sizes) {
  return ir_common::TensorLike::from_sizes(std::move(sizes), f32());
}

// A parameter: the tensor with `bytes` bytes of data.
inline ir_common::TensorLike with_data(ir_common::TensorLike tensor, std::size_t bytes) {
  tensor.buffer = ir_common::Buffer::from_vec(std::vector<std::int8_t>(bytes, 1));
  return tensor;
}

inline ir::OperatorKind aten_kind(aten::Aten inner, std::vector<TensorIndex> inputs,
                                  std::vector<TensorIndex> outputs) {
  return ir::kind::Aten{std::move(inputs), std::move(outputs), std::move(inner)};
}

inline ir::Operator aten_op(std::string name, aten::Aten inner, std::vector<TensorIndex> inputs,
                            std::vector<TensorIndex> outputs) {
  return ir::Operator{std::move(name), aten_kind(std::move(inner), std::move(inputs), std::move(outputs))};
}

inline ir_common::TensorShape unlabeled(std::vector<std::uint64_t> sizes) {
  return ir_common::UnlabeledShape{std::move(sizes)};
}

// The operators of the graph, in insertion order.
inline std::vector<ir::Operator> graph_operators(const ir::Graph& graph) {
  std::vector<ir::Operator> ops;
  for (const auto& [index, op] : graph.operators) ops.push_back(op);
  return ops;
}

}  // namespace npu::preprocess::unstride_testing
