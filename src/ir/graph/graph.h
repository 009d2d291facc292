#pragma once
// The records of the dataflow graph (DFG): Graph, with its tensors, input and output lists,
// operators, logger, producer and consumer maps and checkpoint layers, and Checkpoint, one saved
// layer. The graph's operations (lookups, insertion, checkpoints, the whole-graph check) build on
// these records elsewhere.
//
// Copying a graph copies everything deeply, checkpoints included, except what is shared by
// design: tensor data buffers (by reference count) and the logger's state. Equality compares
// every member but the logger. The producer and consumer maps are ordered by tensor index, so
// their debug form lists tensors in ascending order and two maps compare entry by entry.

#include <cstdint>
#include <map>
#include <vector>

#include "base/describe.h"
#include "ir/ops/operator_group.h"
#include "ir/ops/operator_index.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/tensor.h"
#include "utils/graph_logger.h"

namespace npu::ir {

using ProducerMap = std::map<ir_common::TensorIndex, OperatorIndex>;
using ConsumerMap = std::map<ir_common::TensorIndex, std::vector<OperatorIndex>>;

// The state of a graph when a checkpoint was taken.
struct Checkpoint {
  std::uint64_t num_tensors = 0;
  std::uint64_t next_operator_index = 0;
  std::vector<ir_common::TensorIndex> inputs;
  std::vector<ir_common::TensorIndex> outputs;
  std::vector<ir_common::TensorIndex> hidden_outputs;
  ProducerMap producer_map;  // the layer that was on top then
  ConsumerMap consumer_map;

  bool operator==(const Checkpoint&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Checkpoint>("Checkpoint", field("num_tensors", &Checkpoint::num_tensors),
                              field("next_operator_index", &Checkpoint::next_operator_index),
                              field("inputs", &Checkpoint::inputs),
                              field("outputs", &Checkpoint::outputs),
                              field("hidden_outputs", &Checkpoint::hidden_outputs),
                              field("producer_map", &Checkpoint::producer_map),
                              field("consumer_map", &Checkpoint::consumer_map));
  }
};

struct Graph {
  ir_common::TensorLikeMap tensors;
  std::vector<ir_common::TensorIndex> inputs;
  std::vector<ir_common::TensorIndex> outputs;
  // Tensors that count as used although they are not graph outputs.
  std::vector<ir_common::TensorIndex> hidden_outputs;
  OperatorGroup operators;
  utils::GraphLogger logger;  // a new graph's is disabled; copies share its state
  ProducerMap producer_map;   // top layer of the producer relation
  ConsumerMap consumer_map;   // top layer of the consumer relation
  std::vector<Checkpoint> checkpoints;  // oldest first

  // Every member but the logger.
  bool operator==(const Graph& other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Graph>("Graph", field("tensors", &Graph::tensors), field("inputs", &Graph::inputs),
                         field("outputs", &Graph::outputs),
                         field("hidden_outputs", &Graph::hidden_outputs),
                         field("operators", &Graph::operators), field("logger", &Graph::logger),
                         field("producer_map", &Graph::producer_map),
                         field("consumer_map", &Graph::consumer_map),
                         field("checkpoints", &Graph::checkpoints));
  }
};

void debug_fmt(base::DebugFormatter& f, const Checkpoint& checkpoint);
void debug_fmt(base::DebugFormatter& f, const Graph& graph);

}  // namespace npu::ir
