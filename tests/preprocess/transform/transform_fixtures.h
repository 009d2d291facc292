#pragma once
// Small graphs and runners for the transformer tests: graphs of float tensors of given sizes,
// reshapes and aten Cats between them, and a runner over a list of transformers.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "ir/graph/graph.h"
#include "preprocess/transform/runner.h"

namespace npu::preprocess::transform_testing {

using ir_common::TensorIndex;

inline TensorIndex tx(std::uint64_t n) { return TensorIndex{n}; }

inline ir_common::TensorLike float_tensor(std::vector<std::uint64_t> sizes) {
  return ir_common::TensorLike::from_sizes(std::move(sizes),
                                           ir_common::ElementType(ir_common::ElementKind::Float32));
}

// Tensors 0..n-1 of the given sizes, with the given inputs and outputs.
inline ir::Graph graph_of_sizes(std::initializer_list<std::vector<std::uint64_t>> sizes,
                                std::initializer_list<std::uint64_t> inputs,
                                std::initializer_list<std::uint64_t> outputs) {
  ir::Graph graph;
  for (const auto& s : sizes) graph.add_tensor(float_tensor(s));
  for (const std::uint64_t i : inputs) graph.inputs.push_back(tx(i));
  for (const std::uint64_t o : outputs) graph.outputs.push_back(tx(o));
  return graph;
}

inline ir::Operator reshape_op(std::string name, std::uint64_t input, std::uint64_t output) {
  return ir::Operator{std::move(name), ir::kind::Reshape{tx(input), tx(output)}};
}

inline ir::OperatorKind cat_kind(std::vector<TensorIndex> tensors, std::vector<TensorIndex> outputs,
                                 std::int64_t dim = 0) {
  return ir::kind::Aten{{}, std::move(outputs), aten::Aten(aten::op::Cat{std::move(tensors), dim})};
}

inline bool is_reshape(const ir::Operator& op) { return op.option.is<ir::kind::Reshape>(); }

// A runner of the transformers, without logger, removing unused parts when asked.
template <class... T>
GraphTransformerRunner runner_of(bool remove_unused, std::unique_ptr<T>... transformers) {
  GraphTransformerRunner runner;
  (runner.transformers.push_back(std::move(transformers)), ...);
  runner.remove_unused = remove_unused;
  return runner;
}

// The operators of the graph, in insertion order.
inline std::vector<ir::Operator> operators_of(const ir::Graph& graph) {
  std::vector<ir::Operator> ops;
  for (const auto& [index, op] : graph.operators) ops.push_back(op);
  return ops;
}

}  // namespace npu::preprocess::transform_testing
