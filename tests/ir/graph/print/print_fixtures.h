#pragma once
// Small graphs for the text printer's tests: tensors with or without data, names and origins,
// and operators stored and registered without verification (the printer shows whatever a graph
// holds), so the cases stay a few lines each.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "ir/graph/graph.h"
#include "ir/ops/primitive_op.h"

namespace npu::ir::print_testing {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;
using ir_common::TensorLike;

inline TensorIndex tid(std::uint64_t n) { return TensorIndex{n}; }
inline std::vector<TensorIndex> tids(std::initializer_list<std::uint64_t> ns) {
  std::vector<TensorIndex> out;
  for (const std::uint64_t n : ns) out.push_back(TensorIndex{n});
  return out;
}

// An f32 tensor of sizes 2 and 3 without data.
inline TensorLike plain() {
  return TensorLike::from_sizes({2, 3}, ElementType(ElementKind::Float32));
}
inline TensorLike with_data(TensorLike tensor) {
  tensor.buffer = ir_common::Buffer::from_vec(std::vector<std::int8_t>(24, 1));
  return tensor;
}
inline TensorLike named(TensorLike tensor, std::string name) {
  tensor.name = std::move(name);
  return tensor;
}
inline TensorLike from_nodes(TensorLike tensor, std::initializer_list<const char*> nodes) {
  ir_common::tensor_source::Some some;
  for (const char* node : nodes) {
    some.tensor_uids.insert(ir_common::TensorUid{ir_common::tensor_uid::PyTorch{node, 0}});
  }
  tensor.source = ir_common::TensorSource{std::move(some)};
  return tensor;
}

// A graph holding the tensors under 0, 1, ... with the given inputs and outputs.
inline Graph graph_with(std::vector<TensorLike> tensors, std::initializer_list<std::uint64_t> inputs,
                        std::initializer_list<std::uint64_t> outputs) {
  Graph graph;
  for (TensorLike& tensor : tensors) graph.add_tensor(std::move(tensor));
  graph.inputs = tids(inputs);
  graph.outputs = tids(outputs);
  return graph;
}

// Stores and registers the operator as the graph constructors do, without verification.
inline OperatorIndex put(Graph& graph, OperatorKind kind, std::string name = "") {
  const OperatorIndex index = graph.operators.add_operator(Operator{std::move(name), std::move(kind)});
  graph.register_operator(index);
  return index;
}

inline OperatorKind aten_kind(aten::Aten inner, std::vector<TensorIndex> inputs,
                              std::vector<TensorIndex> outputs) {
  return kind::Aten{std::move(inputs), std::move(outputs), std::move(inner)};
}
inline OperatorKind relu(std::uint64_t input, std::uint64_t output) {
  return aten_kind(aten::op::Relu{}, {tid(input)}, {tid(output)});
}
inline OperatorKind sub_graph(std::vector<TensorIndex> inputs, std::vector<TensorIndex> outputs,
                              Graph inner) {
  return kind::SubGraph{std::move(inputs), std::move(outputs), std::move(inner)};
}

}  // namespace npu::ir::print_testing
