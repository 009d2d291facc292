// Handing the tensor data of nested graphs to the IR container and taking it back: one child per
// operator that holds a graph, keyed by the operator's index, nested as deep as the graphs are.

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/check.h"
#include "ir/graph/graph.h"
#include "ir/ops/messages.h"
#include "ir/ops/operator_group.h"

namespace npu::ir {

namespace {

// The graph an operator of a composite kind holds, or null.
Graph* held_graph(OperatorKind& kind) {
  if (auto* k = kind.get_if<kind::SubGraph>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::Repeat>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::RepeatedContraction>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::RepeatOverSplit>()) return &k->inner.get();
  return nullptr;
}

}  // namespace

ir_common::NestedBufferMap OperatorGroup::take_buffers() {
  ir_common::NestedBufferMap taken;
  for (auto it = operators.begin(); it != operators.end(); ++it) {
    Graph* graph = held_graph(it.value().option);
    if (graph == nullptr) continue;
    ir_common::NestedBufferMap child;
    child.buffers = graph->tensors.take_buffers();
    child.children = graph->operators.take_buffers().children;
    taken.children.insert_or_assign(it->first.value, std::move(child));
  }
  return taken;
}

base::Status OperatorGroup::put_buffers(ir_common::NestedBufferMap map) {
  NPU_ENSURE_TEXT(map.buffers.empty(), std::string(messages::kTopLevelBuffers));
  // The children come in a hash map: they are given in ascending index order, so the first
  // error is the same on every run.
  std::vector<std::uint64_t> order;
  order.reserve(map.children.size());
  for (const auto& [index, child] : map.children) order.push_back(index);
  std::sort(order.begin(), order.end());
  for (const std::uint64_t index : order) {
    Operator* op = find_mut(OperatorIndex{index});
    if (op == nullptr) {
      return base::make_error(fmt::format(fmt::runtime(messages::kNoOperator), index));
    }
    Graph* graph = held_graph(op->option);
    if (graph == nullptr) {
      return base::make_error(fmt::format(fmt::runtime(messages::kNoGraph), index));
    }
    auto child = map.children.extract(index);
    NPU_TRY(put_into_graph(*graph, std::move(child.mapped())));
  }
  return {};
}

base::Status put_into_graph(Graph& graph, ir_common::NestedBufferMap map) {
  NPU_TRY(graph.tensors.restore_buffers(std::move(map.buffers)));
  return graph.operators.put_buffers(ir_common::NestedBufferMap{{}, std::move(map.children)});
}

}  // namespace npu::ir
