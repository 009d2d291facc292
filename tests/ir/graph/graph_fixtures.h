#pragma once
// Small graphs for the graph core's tests: tensors of one shape, operators of one or more
// outputs (ScheduledSubGraph, whose verification adds no rule), and a one-line text of the relations
// that a table case states as its expectation.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ir/graph/graph.h"

namespace npu::ir::graph_testing {

using ir_common::TensorIndex;

inline TensorIndex tid(std::uint64_t n) { return TensorIndex{n}; }
inline OperatorIndex oid(std::uint64_t n) { return OperatorIndex{n}; }

inline std::vector<TensorIndex> tids(std::initializer_list<std::uint64_t> ns) {
  std::vector<TensorIndex> out;
  for (const std::uint64_t n : ns) out.push_back(TensorIndex{n});
  return out;
}

inline ir_common::TensorLike small_tensor() {
  return ir_common::TensorLike::from_sizes({2, 3}, ir_common::ElementType(ir_common::ElementKind::Float32));
}

// A graph of `count` tensors 0..count-1 with the given inputs, outputs and hidden outputs.
inline Graph graph_of(std::uint64_t count, std::initializer_list<std::uint64_t> inputs,
                      std::initializer_list<std::uint64_t> outputs,
                      std::initializer_list<std::uint64_t> hidden = {}) {
  Graph graph;
  for (std::uint64_t i = 0; i < count; ++i) graph.add_tensor(small_tensor());
  graph.inputs = tids(inputs);
  graph.outputs = tids(outputs);
  graph.hidden_outputs = tids(hidden);
  return graph;
}

// Any number of outputs. Its operands are recorded in DRAM, where verification lets a low-level
// kind read and write the fixtures' unlowered tensors.
inline OperatorKind multi_kind(std::vector<TensorIndex> inputs, std::vector<TensorIndex> outputs) {
  std::vector<ir_common::MemoryKind> input_memory(inputs.size(), ir_common::MemoryKind::Dram);
  std::vector<ir_common::MemoryKind> output_memory(outputs.size(), ir_common::MemoryKind::Dram);
  return kind::ScheduledSubGraph{std::move(inputs), std::move(outputs), std::move(input_memory),
                                 std::move(output_memory), 0, 0, 0};
}
// One output, any number of inputs.
inline OperatorKind single_kind(std::vector<TensorIndex> inputs, TensorIndex output) {
  return multi_kind(std::move(inputs), {output});
}
inline OperatorKind single(std::initializer_list<std::uint64_t> inputs, std::uint64_t output) {
  return single_kind(tids(inputs), tid(output));
}
inline OperatorKind multi(std::initializer_list<std::uint64_t> inputs,
                          std::initializer_list<std::uint64_t> outputs) {
  return multi_kind(tids(inputs), tids(outputs));
}

// One input to one output of the same shape: an operator whose verification rules always pass.
inline OperatorKind noop(std::uint64_t input, std::uint64_t output) {
  return kind::Noop{tid(input), tid(output)};
}

// A tensor of the fixtures' shape that carries data.
inline ir_common::TensorLike data_tensor() {
  ir_common::TensorLike tensor = small_tensor();
  tensor.buffer = ir_common::Buffer::from_vec(std::vector<std::int8_t>(24, 1));
  return tensor;
}

// "t1<0 t2<1>[2] | valid 2": per tensor with an entry, "<" and its producer and ">" and its
// consumer list; then the valid operators in insertion order.
inline std::string relations(const Graph& graph) {
  std::string text;
  for (const auto& [index, tensor] : graph.tensors.inner.map) {
    const auto producer = graph.producer(index);
    const auto& consumers = graph.consumers(index);
    if (!producer && consumers.empty()) continue;
    text += "t" + std::to_string(index.value);
    if (producer) text += "<" + std::to_string(producer->value);
    if (!consumers.empty()) {
      text += ">[";
      for (std::size_t i = 0; i < consumers.size(); ++i) {
        text += (i ? "," : "") + std::to_string(consumers[i].value);
      }
      text += "]";
    }
    text += " ";
  }
  text += "| valid";
  for (const auto& [index, op] : graph.operators) {
    if (graph.is_valid_operator(index)) text += " " + std::to_string(index.value);
  }
  return text;
}

}  // namespace npu::ir::graph_testing
