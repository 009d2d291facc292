#pragma once
// SerializedGraph: the stored form in which a DFG travels in JSON: its tensors, its three tensor
// lists and its operator group, without the relations, logger and checkpoints, which are
// derived or belong to the running process. The tensor data is not part of it: the IR container
// takes it out before writing and gives it back after reading.
//
// JSON: {"tensors":{"inner":{"0":..}},"inputs":[..],"outputs":[..],"operators":{..},
// "hidden_outputs":[..]}, keys in this order, tensors in ascending index. The reader collects
// the failures of all five fields in that order.

#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator_group.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

struct SerializedGraph {
  ir_common::TensorLikeMap tensors;
  std::vector<ir_common::TensorIndex> inputs;
  std::vector<ir_common::TensorIndex> outputs;
  OperatorGroup operators;
  std::vector<ir_common::TensorIndex> hidden_outputs;

  // Moves the graph's members in; a checkpointed graph stops ("assertion failed:
  // !self.checkpointed()").
  static SerializedGraph from_graph(Graph graph);
  void serialize(base::JsonWriter& w) const;
  static base::Result<SerializedGraph, base::FromValueError> from_value(
      const base::JsonValue& value);

  static constexpr auto describe() {
    using namespace base::fields;
    return record<SerializedGraph>("SerializedGraph", field("tensors", &SerializedGraph::tensors),
                                   field("inputs", &SerializedGraph::inputs),
                                   field("outputs", &SerializedGraph::outputs),
                                   field("operators", &SerializedGraph::operators),
                                   field("hidden_outputs", &SerializedGraph::hidden_outputs));
  }
};

NPU_DECLARE_FORMS(SerializedGraph)

}  // namespace npu::ir
