#pragma once
// Tensors of a given byte size and memory kind, nested graphs with operators but no verification,
// and a one-line text of a memory-kind or offset map, for the memory-kind and requirement tables.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/debug.h"
#include "config/builtin_targets.h"
#include "config/global_config.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"

namespace npu::ir::memory_testing {

using ir_common::MemoryKind;
using ir_common::TensorIndex;
using ir_common::TensorLike;

inline TensorIndex mt(std::uint64_t n) { return TensorIndex{n}; }

// A one-axis tensor of `bytes` one-byte elements, recorded in `memory`.
inline TensorLike byte_tensor(std::uint64_t bytes, MemoryKind memory = MemoryKind::Sram) {
  TensorLike tensor = TensorLike::from_sizes({bytes}, ir_common::ElementType(ir_common::ElementKind::RawInt8));
  tensor.buffer_type = memory;
  return tensor;
}

inline TensorLike dynamic_tensor() {
  return TensorLike::from_shape(ir_common::DynamicShape{},
                                ir_common::ElementType(ir_common::ElementKind::RawInt8));
}

// A graph whose tensor i is tensors[i], with the given inputs and outputs and the operators added
// to its group as they are (nothing verified, nothing registered).
inline Graph nested_graph(std::vector<TensorLike> tensors, std::vector<TensorIndex> inputs,
                          std::vector<TensorIndex> outputs, std::vector<OperatorKind> ops = {}) {
  Graph graph;
  for (TensorLike& tensor : tensors) graph.add_tensor(std::move(tensor));
  graph.inputs = std::move(inputs);
  graph.outputs = std::move(outputs);
  for (OperatorKind& op : ops) graph.operators.add_operator(Operator{"", std::move(op)});
  return graph;
}

// A tensor map whose tensor i has sizes[i] bytes.
inline ir_common::TensorLikeMap byte_tensors(std::initializer_list<std::uint64_t> sizes) {
  ir_common::TensorLikeMap map;
  for (const std::uint64_t bytes : sizes) map.push(byte_tensor(bytes));
  return map;
}

// "1:Sram 2:Dram" in the map's order.
template <class Map>
std::string map_text(const Map& map) {
  std::string text;
  for (const auto& [tensor, value] : map) {
    if (!text.empty()) text += " ";
    text += fmt::format("{}:{}", tensor.value, base::dbg(value));
  }
  return text;
}

inline std::string list_text(const std::vector<TensorIndex>& tensors) {
  std::string text;
  for (const TensorIndex& tensor : tensors) text += (text.empty() ? "" : " ") + std::to_string(tensor.value);
  return text;
}

// The corvane-s configuration with SRAM pages of `page` bytes.
inline config::Config config_with_page_size(std::uint32_t page) {
  config::Config c = *config::from_npu_id("corvane-s");
  c.size_actual_sram_slice = page;
  c.num_slices = 1;
  c.num_clusters = 1;
  c.physical_pages = 1;
  return c;
}

}  // namespace npu::ir::memory_testing
