#pragma once
// OperatorGroup: the operators of one graph in insertion order, with the index the next one
// receives. Indices are handed out once per graph: removals keep the counter, so an index is
// never given out twice; only a checkpoint rollback sets it back to the value it saved.
//
// The group checks nothing: the graph verifies an operator and registers its edges itself.
// Iteration (index, operator) follows insertion order, the order of every walk over a graph.
// Debug form OperatorGroup { operators: {OperatorIndex(0): Operator { .. }}, next_operator_index: 1 }.
//
// For the IR container the group hands the tensor data of its nested graphs out and takes it back
// (operator_group_buffers.cc), and has a JSON form (operator_group_json.cc):
// {"operators":{"0":<operator>,...},"next_operator_index":N}, keys in insertion order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir/ops/operator_index.h"
#include "ir/ops/operator_map.h"
#include "ir_common/tensor/nested_buffer_map.h"

namespace npu::ir_common {
class TensorLikeMap;
}

namespace npu::ir {

struct Graph;

// Notes on operators that a graphviz drawing of their group shows beside them, by index.
using OperatorMarks = std::map<OperatorIndex, std::string>;

struct OperatorGroup {
  using Map = OperatorMap;

  Map operators;
  std::uint64_t next_operator_index = 0;

  // Stores the operator under next_operator_index, which then grows by one; returns the index.
  OperatorIndex add_operator(Operator op);
  // Stores the operator under `index`: at the end for a new index, in place of the present
  // operator otherwise, which is handed back. next_operator_index does not change.
  std::optional<Operator> insert(OperatorIndex index, Operator op);

  // The operator under the index; an absent index is a broken invariant of the caller and stops
  // with "no operator exists for <index>".
  const Operator& get(OperatorIndex index) const;
  Operator& get_mut(OperatorIndex index);
  // The operator under the index, or null.
  const Operator* find(OperatorIndex index) const;
  Operator* find_mut(OperatorIndex index);
  bool contains(OperatorIndex index) const { return operators.contains(index); }
  std::size_t size() const { return operators.size(); }
  bool empty() const { return operators.empty(); }

  // (index, operator) pairs in insertion order.
  Map::const_iterator begin() const { return operators.begin(); }
  Map::const_iterator end() const { return operators.end(); }

  // Keeps the operators for which keep(index, operator) holds, in their order, in one walk
  // (OperatorMap::retain). next_operator_index does not change.
  template <class Keep>
  void retain(Keep&& keep) {
    operators.retain(std::forward<Keep>(keep));
  }
  // Drops every operator whose index is not below `saved` and sets next_operator_index to it.
  void rollback_to(std::uint64_t saved);

  // ---- Tensor data of nested graphs (operator_group_buffers.cc) ----
  // One child per operator holding a graph (SubGraph, Repeat, RepeatedContraction,
  // RepeatOverSplit), keyed by its index: the nested graph's buffers and, recursively, its
  // group's children. The nested tensors hold no data afterwards. `buffers` of the result is
  // empty.
  ir_common::NestedBufferMap take_buffers();
  // Gives each child back to the nested graph of the operator it names, in ascending index
  // order (put_into_graph). A non-empty `buffers`, an index the group does not hold or an
  // operator without a graph is an error; the first error ends the operation, children given
  // before it stay given.
  base::Status put_buffers(ir_common::NestedBufferMap map);

  // ---- JSON form (operator_group_json.cc) ----
  void serialize(base::JsonWriter& w) const;
  // Reads both fields, collecting their failures. Operator keys are unsigned decimal texts; a
  // key met twice keeps the later operator at the earlier place. A stored counter not above the
  // largest key is raised to one past it, so no later insertion replaces a stored operator.
  static base::Result<OperatorGroup, base::FromValueError> from_value(
      const base::JsonValue& value);

  // The graphviz cluster `id` captioned `label`: each operator's node with the nodes of the
  // tensors it reads and writes and an edge per operand, dotted gray where `graph` has not
  // registered the operator as that tensor's consumer or producer. `tensors` is the map of
  // `graph`, which owns the group (graph/graphviz_cluster.cc). With `marks`, each marked operator
  // is drawn as a red box with its note beside it and the operators are kept in index order;
  // `sequence` adds numbered edges between consecutive listed operators. With neither (null and
  // empty) the text is the plain drawing.
  std::string write_cluster(const ir_common::TensorLikeMap& tensors, const Graph& graph,
                            const OperatorMarks* marks, std::span<const OperatorIndex> sequence,
                            std::string_view label, std::string_view id) const;

  bool operator==(const OperatorGroup&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<OperatorGroup>(
        "OperatorGroup", field("operators", &OperatorGroup::operators),
        field("next_operator_index", &OperatorGroup::next_operator_index));
  }
};

void debug_fmt(base::DebugFormatter& f, const OperatorGroup& group);
void write_json(base::JsonWriter& w, const OperatorGroup& group);
base::Result<OperatorGroup, base::FromValueError> read_json(const base::JsonValue& value,
                                                            base::Tag<OperatorGroup>);

// Gives a scope's tensor data back to a graph: `buffers` to its tensor map ("no tensor exists
// for N" for an index it lacks), then `children` to its group through put_buffers. The first
// error is returned.
base::Status put_into_graph(Graph& graph, ir_common::NestedBufferMap map);

}  // namespace npu::ir
