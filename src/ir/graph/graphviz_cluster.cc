// The graphviz clusters of a graph and of its operator group. A graph's cluster holds the nodes
// of the tensors no operator touches and the group's cluster; the group's holds every operator's
// node, the nodes of the tensors it reads and writes (repeated per appearance: graphviz merges
// them) and an edge per operand between tensor nodes and the operator's ports. Marks and a
// sequence of operators, when a caller gives them, add statements after that; without them the
// text is the plain drawing.

#include "ir/graph/graphviz_cluster.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "base/panic.h"
#include "base/utf8.h"
#include "ir/graph/graph.h"
#include "ir/graph/graphviz_tensor.h"
#include "ir/graph/messages.h"
#include "ir/graph/operator_node_pairs.h"

namespace npu::ir {

namespace {

// The end of an edge the graph has registered, and of one it has not.
constexpr std::string_view kRegisteredEdgeEnd = ";\n";
constexpr std::string_view kUnregisteredEdgeEnd = " [style=\"dotted\" color=\"gray\"];\n";

std::string cluster_tensor_node_name(std::string_view prefix, ir_common::TensorIndex tensor) {
  return fmt::format("{}_tensor{}", prefix, tensor.value);
}

void write_cluster_tensor(std::string& out, const ir_common::TensorLikeMap& tensors,
                          const Graph& graph, std::string_view node_name,
                          ir_common::TensorIndex tensor) {
  write_tensor_node(out, node_name, tensor, tensors.get(tensor), graph_tensor_role(graph, tensor));
}

// A marked operator's node restated as a red box, and its note, when it has one, as a note node
// beside it.
void write_operator_mark(std::string& out, std::string_view node_name, std::string_view note) {
  auto sink = std::back_inserter(out);
  fmt::format_to(sink, "{} [shape=\"box\" color=\"red\" penwidth=\"3\"];\n", node_name);
  if (note.empty()) return;
  fmt::format_to(sink,
                 "{0}_mark [label=\"{1}\" shape=\"note\" color=\"red\" fontcolor=\"red\"];\n"
                 "{0}_mark -> {0} [style=\"dashed\" color=\"red\" arrowhead=\"none\"];\n",
                 node_name, ir_common::escape_graphviz_label(note));
}

// Invisible edges between the nodes of consecutive operator indices from 0 to the number of nodes
// written, so that graphviz lays the operators out in index order. A pair naming an index the
// group does not hold (a removed operator) is left out: graphviz would draw an empty node for it.
void write_operator_order(std::string& out, const OperatorGroup& group, std::string_view id) {
  const auto end = static_cast<std::int32_t>(
      std::min<std::size_t>(group.operators.size(), std::numeric_limits<std::int32_t>::max()));
  OperatorNodePairs pairs = operator_node_pairs(id, 0, end);
  for (std::uint64_t first = 0; auto pair = pairs.next(); ++first) {
    if (!group.operators.contains(OperatorIndex{first}) ||
        !group.operators.contains(OperatorIndex{first + 1})) {
      continue;
    }
    fmt::format_to(std::back_inserter(out), "{} -> {} [style=\"invis\"];\n", pair->first,
                   pair->second);
  }
}

// Blue edges numbered from 1 between consecutive operators of the sequence; a step naming an
// operator the group does not hold is left out.
void write_operator_sequence(std::string& out, const OperatorGroup& group,
                             std::span<const OperatorIndex> sequence, std::string_view id) {
  for (std::size_t step = 1; step < sequence.size(); ++step) {
    const OperatorIndex from = sequence[step - 1];
    const OperatorIndex to = sequence[step];
    if (!group.operators.contains(from) || !group.operators.contains(to)) continue;
    fmt::format_to(std::back_inserter(out),
                   "{}_operator{} -> {}_operator{} [color=\"blue\" penwidth=\"2\" "
                   "label=\"{}\"];\n",
                   id, from.value, id, to.value, step);
  }
}

}  // namespace

std::string cluster_text_from_bytes(std::string bytes) {
  if (!base::is_valid_utf8(bytes)) base::panic(std::string(graph_messages::kClusterNotText));
  return bytes;
}

std::string OperatorGroup::write_cluster(const ir_common::TensorLikeMap& tensors,
                                         const Graph& graph, const OperatorMarks* marks,
                                         std::span<const OperatorIndex> sequence,
                                         std::string_view label, std::string_view id) const {
  std::string out = fmt::format("subgraph cluster_{} {{\n", id);
  auto sink = std::back_inserter(out);
  for (const auto& [index, op] : operators) {
    // A requirement the operator cannot state (a dynamic shape, a malformed nested graph) is
    // drawn as 0 rather than failing the dump.
    const base::Result<std::uint64_t> sram =
        op.option.memory_requirement(tensors, ir_common::MemoryKind::Sram);
    const std::string node_name = fmt::format("{}_operator{}", id, index.value);
    op.write_graphviz_node(out, index, sram ? *sram : 0, node_name);
    if (marks != nullptr) {
      if (const auto mark = marks->find(index); mark != marks->end()) {
        write_operator_mark(out, node_name, mark->second);
      }
    }

    const std::vector<ir_common::TensorIndex> inputs = op.option.inputs();
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      const std::string tensor_name = cluster_tensor_node_name(id, inputs[j]);
      write_cluster_tensor(out, tensors, graph, tensor_name, inputs[j]);
      const auto& consumers = graph.consumers(inputs[j]);
      const bool registered = std::find(consumers.begin(), consumers.end(), index) != consumers.end();
      fmt::format_to(sink, "{} -> {}:Input{}{}", tensor_name, node_name, j,
                     registered ? kRegisteredEdgeEnd : kUnregisteredEdgeEnd);
    }
    const std::vector<ir_common::TensorIndex> outputs = op.option.outputs();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const std::string tensor_name = cluster_tensor_node_name(id, outputs[i]);
      write_cluster_tensor(out, tensors, graph, tensor_name, outputs[i]);
      const bool registered = graph.producer(outputs[i]) == index;
      fmt::format_to(sink, "{}:Output{} -> {}{}", node_name, i, tensor_name,
                     registered ? kRegisteredEdgeEnd : kUnregisteredEdgeEnd);
    }
  }
  if (marks != nullptr) write_operator_order(out, *this, id);
  write_operator_sequence(out, *this, sequence, id);
  fmt::format_to(sink, "  label = \"{}\";\n}}\n", label);
  return out;
}

std::string Graph::write_cluster(const OperatorMarks* marks,
                                 std::span<const OperatorIndex> sequence, std::string_view id,
                                 std::string_view title) const {
  std::string out = fmt::format("subgraph cluster_{} {{\n", id);
  const std::string prefix = fmt::format("{}_subgraph0", id);
  // Tensors that an operator reads or writes are drawn with it, in the group's cluster.
  for (const auto& [index, tensor] : tensors.inner.map) {
    if (producer(index) || !consumers(index).empty()) continue;
    write_tensor_node(out, cluster_tensor_node_name(prefix, index), index, tensor,
                      graph_tensor_role(*this, index));
  }
  out += operators.write_cluster(tensors, *this, marks, sequence, prefix, prefix);
  fmt::format_to(std::back_inserter(out), "  label = \"{}\";\n}}\n", title);
  return cluster_text_from_bytes(std::move(out));
}

void Graph::write_graphviz(std::string& out, std::string_view id, std::string_view title) const {
  out += write_cluster(nullptr, {}, id, title);
}

}  // namespace npu::ir
