// The stored form of a graph: conversion from and to a Graph, its JSON form and reader, and the
// checks that keep a stored graph from outside away from the accessors' stops.

#include "ir/graph/stored_form.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "base/panic.h"
#include "ir/graph/messages.h"

namespace npu::ir {

namespace {

using base::FromValueError;
using ir_common::TensorIndex;

// Both write_json overloads end here, so a Graph and a SerializedGraph with equal members give the
// same text. The keys are spelled out by hand, so a new member needs a piece here as well as a
// field in describe(), under the same name.
void write_stored_members(base::JsonWriter& w, const ir_common::TensorLikeMap& tensors,
                          const std::vector<TensorIndex>& inputs,
                          const std::vector<TensorIndex>& outputs, const OperatorGroup& operators,
                          const std::vector<TensorIndex>& hidden_outputs) {
  // The opening brace travels with the first key and each later raw piece starts with its own
  // comma, so a piece cannot be dropped or moved to the front without mending the punctuation.
  w.write_raw(R"({"tensors":)");
  base::json_write(w, tensors);
  w.write_raw(R"(,"inputs":)");
  base::json_write(w, inputs);
  w.write_raw(R"(,"outputs":)");
  base::json_write(w, outputs);
  w.write_raw(R"(,"operators":)");
  operators.serialize(w);
  w.write_raw(R"(,"hidden_outputs":)");
  base::json_write(w, hidden_outputs);
  w.write_char('}');
}

// Looks each index up in the stored tensor map and reports the first one that has no entry. The
// name goes only into the message. An empty list has no fault.
std::optional<FromValueError> stored_list_fault(const SerializedGraph& stored,
                                                std::string_view name,
                                                const std::vector<TensorIndex>& list) {
  for (const TensorIndex tensor : list) {
    if (!stored.tensors.inner.map.contains(tensor)) {
      return FromValueError::custom(
          fmt::format(fmt::runtime(graph_messages::kStoredListTensor), name, tensor.value));
    }
  }
  return std::nullopt;
}

// The first fault, in a fixed order: the lists, then the operators in insertion order.
std::optional<FromValueError> stored_graph_fault(const SerializedGraph& stored) {
  // The pairs hold pointers, so no list is copied. In the deduced pair type the literals decay to
  // const char*, which gives all three pairs one type, as the braced list requires.
  for (const auto& [name, list] : {std::pair{"inputs", &stored.inputs},
                                   std::pair{"outputs", &stored.outputs},
                                   std::pair{"hidden_outputs", &stored.hidden_outputs}}) {
    if (auto fault = stored_list_fault(stored, name, *list)) return fault;
  }
  for (const auto& [index, op] : stored.operators) {
    // The inner operator is checked before the operands, so an operator with both faults reports
    // its inner kind and not a missing tensor.
    if (const auto* spec = op.option.get_if<kind::CorvaneCommandSpec>()) {
      if (!spec->inner->is<kind::CorvaneCommand>()) {
        return FromValueError::custom(fmt::format(fmt::runtime(graph_messages::kStoredSpecInner),
                                                  index.value, spec->inner->name()));
      }
    }
    // The inputs come first in the braced list, so a missing input is reported ahead of a missing
    // output of the same operator.
    for (const auto& operands : {op.option.inputs(), op.option.outputs()}) {
      for (const TensorIndex tensor : operands) {
        if (!stored.tensors.inner.map.contains(tensor)) {
          return FromValueError::custom(fmt::format(
              fmt::runtime(graph_messages::kStoredOperandTensor), index.value, tensor.value));
        }
      }
    }
  }
  return std::nullopt;
}

// Shared by from_graph and the Graph overload of write_json, the two ways from a Graph to its
// stored form, so both stop with the same text.
void assert_writable(const Graph& graph) {
  NPU_ASSERT_TEXT(!graph.checkpointed(), std::string(graph_messages::kNotCheckpointed));
}

}  // namespace

// Takes the graph by value: a caller that is done with its graph can move it in, and one that
// still needs it passes a copy.
SerializedGraph SerializedGraph::from_graph(Graph graph) {
  assert_writable(graph);
  // The members are matched by position with those of SerializedGraph, operators standing before
  // hidden_outputs. The three index lists have one type, so swapping two of them would still
  // compile.
  return SerializedGraph{std::move(graph.tensors), std::move(graph.inputs),
                         std::move(graph.outputs), std::move(graph.operators),
                         std::move(graph.hidden_outputs)};
}

void SerializedGraph::serialize(base::JsonWriter& w) const {
  write_stored_members(w, tensors, inputs, outputs, operators, hidden_outputs);
}

// Reads the fields only. Whether the lists and operators name tensors that exist is checked in
// Graph::from_value, not here.
base::Result<SerializedGraph, base::FromValueError> SerializedGraph::from_value(
    const base::JsonValue& value) {
  return base::json_read_detail::read_record<SerializedGraph>(value);
}

// Makes no check of its own and relies on the caller for consistent members; Graph::from_value
// runs stored_graph_fault before calling it.
Graph Graph::from_serialized(SerializedGraph stored) {
  Graph graph;
  graph.tensors = std::move(stored.tensors);
  graph.inputs = std::move(stored.inputs);
  graph.outputs = std::move(stored.outputs);
  graph.hidden_outputs = std::move(stored.hidden_outputs);
  graph.operators = std::move(stored.operators);
  // The relations are derived from the members, so both rebuilds must come after all the moves.
  graph.rebuild_producer_map();
  graph.rebuild_maps();
  return graph;
}

base::Result<Graph, base::FromValueError> Graph::from_value(const base::JsonValue& value) {
  auto stored = SerializedGraph::from_value(value);
  if (stored.is_error()) return std::move(stored).error();
  // The check reads the stored graph in place, so it has to run before the next statement moves
  // the value out.
  if (auto fault = stored_graph_fault(*stored)) return std::move(*fault);
  return from_serialized(std::move(stored).value());
}

// Writing reads the graph only, so it is written in place: the text is the stored form's.
void write_json(base::JsonWriter& w, const Graph& graph) {
  // This path does not go through from_graph, so it needs the checkpoint test itself.
  assert_writable(graph);
  write_stored_members(w, graph.tensors, graph.inputs, graph.outputs, graph.operators,
                       graph.hidden_outputs);
}

// Overloads cannot differ by return type alone, so the Tag argument picks the type to read.
base::Result<Graph, base::FromValueError> read_json(const base::JsonValue& value,
                                                    base::Tag<Graph>) {
  return Graph::from_value(value);
}

void debug_fmt(base::DebugFormatter& f, const SerializedGraph& stored) {
  base::debug_detail::write_described(f, stored);
}

void write_json(base::JsonWriter& w, const SerializedGraph& stored) { stored.serialize(w); }

// Unlike the Graph overload, this one returns a graph whose indices have not been checked against
// its tensors.
base::Result<SerializedGraph, base::FromValueError> read_json(const base::JsonValue& value,
                                                              base::Tag<SerializedGraph>) {
  return SerializedGraph::from_value(value);
}

}  // namespace npu::ir
