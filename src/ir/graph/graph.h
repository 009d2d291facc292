#pragma once
// The records of the dataflow graph (DFG): Graph, with its tensors, input and output lists,
// operators, logger, producer and consumer maps and checkpoint layers, and Checkpoint, one saved
// layer; and the graph's core operations: lookups through the layers (graph_lookups.cc),
// insertion and validity propagation (graph_insertion.cc), operator handles (operator_mut.h),
// the output walker (output_walker.h) and the dependency graph (dependency_graph.h); and the
// passes' tools: checkpoints and rounds (checkpoints.cc), the whole-graph check
// (graph_verify.cc), assembly of a checked graph (graph_create.cc), pruning (pruning.cc) and
// rewiring and appending (rewiring.cc); its graphviz cluster (graphviz_cluster.cc, with the
// nodes of graphviz_tensor.h and graphviz_operator.h, logged through graph_logging.h); and the
// Python-like text printer (print/).
//
// Relations. The producer and consumer relations live in layers: the graph's own maps are the
// top layer, each checkpoint holds the layer that was on top when it was taken. A lookup takes
// the entry of the first layer, top first, then newest checkpoint first, that holds the tensor;
// every write goes to the top layer (a list found lower down is copied up before it changes).
//
// Validity. An operator is valid when it is in the consumer list of each of its inputs. The
// insertion and mutation operations keep the valid operators equal to those reachable backwards
// from the outputs and hidden outputs; an operator that loses its last use stays in the group,
// invalid, until unused operators are removed.
//
// Copying a graph copies everything deeply, checkpoints included, except what is shared by
// design: tensor data buffers (by reference count) and the logger's state. Equality compares
// every member but the logger. The producer and consumer maps are ordered by tensor index, so
// their debug form lists tensors in ascending order and two maps compare entry by entry.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/dense_index_map.h"
#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir/ops/operator_group.h"
#include "ir/ops/operator_index.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/tensor.h"
#include "utils/graph_logger.h"

namespace npu::ir {

using ProducerMap = base::DenseIndexMap<ir_common::TensorIndex, OperatorIndex>;
using ConsumerMap = base::DenseIndexMap<ir_common::TensorIndex, std::vector<OperatorIndex>>;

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

struct BodyPrintState;
class DependencyGraph;
class OperatorMut;
class OutputWalker;
class RoundRunner;
struct AppendedGraph;
struct SerializedGraph;

struct Graph final : ir_common::TensorLookup {
  // A graph of these tensors and lists whose operators are added in list order under indices
  // from 0 and registered without verifying them one by one; then the whole-graph check runs.
  // Its first error is returned and the graph dropped (graph_create.cc).
  static base::Result<Graph> create(ir_common::TensorLikeMap tensors, std::vector<Operator> ops,
                                    std::vector<ir_common::TensorIndex> inputs,
                                    std::vector<ir_common::TensorIndex> outputs);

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

  // ---- Lookups (graph_lookups.cc); the tensor lookups search `tensors` ----
  // The operator under the index; an absent index stops ("no operator exists for <index>").
  const Operator& operator_at(OperatorIndex index) const;
  // The tensor's producer / consumers through the layers; none / empty when no layer holds it.
  std::optional<OperatorIndex> producer(ir_common::TensorIndex tensor) const;
  // The list as stored (valid until the next change of the graph).
  const std::vector<OperatorIndex>& consumers(ir_common::TensorIndex tensor) const;
  // The operator writing the operator's input at `position`; none when the position is past the
  // inputs or the input has no producer. A producer missing from the group stops.
  const Operator* producer_of_input(const Operator& op, std::uint64_t position) const;
  // The outputs followed by the hidden outputs.
  std::vector<ir_common::TensorIndex> output_tensors() const;
  // Whether the operator is in the consumer list of each of its inputs (true without inputs).
  bool is_valid_operator(OperatorIndex index) const;
  bool checkpointed() const { return !checkpoints.empty(); }
  // The walk over the operators reachable from the outputs and hidden outputs.
  OutputWalker output_walker() const;
  // Every operator of the group as a node, an edge from producer to consumer per input.
  DependencyGraph to_directed_graph() const;

  // ---- Insertion and mutation (graph_insertion.cc, operator_mut.cc) ----
  // Adds the tensor under the largest index plus one (0 in an empty graph).
  ir_common::TensorIndex add_tensor(ir_common::TensorLike tensor);
  // The same, as an always successful result, for callers that chain fallible steps.
  base::Result<ir_common::TensorIndex> try_add_tensor(ir_common::TensorLike tensor);
  // Verifies the operator against the tensors, then stores it under next_operator_index and
  // registers it. On failure the graph is unchanged and the verification report is returned.
  base::Result<OperatorIndex> add_operator(Operator op);
  base::Result<OperatorIndex> add_operator(OperatorKind kind);  // with an empty name
  // A Noop named "connector" from `input` to `output`, through add_operator.
  base::Result<OperatorIndex> add_connector(ir_common::TensorIndex input,
                                            ir_common::TensorIndex output);
  // Makes an operator of the group the producer of its outputs and propagates validity; the
  // former producers lose what only they were needed for. Registering an operator twice, or one
  // naming a tensor twice among its outputs, stops.
  void register_operator(OperatorIndex index);
  // Registers the operator, and in cascade the producers of its inputs, as consumers when one
  // of the outputs it produces is used.
  void validate_from(OperatorIndex index);
  // Takes the operator, and in cascade the producers of what only it read, out of the consumer
  // lists, unless an output it still produces is used.
  void invalidate_from(OperatorIndex index);
  // Takes the operator out of the tensor's consumer list; an unused tensor's producer follows.
  void remove_consumer(ir_common::TensorIndex tensor, OperatorIndex index);
  // Brings the relations in line after the operator was changed in place: it becomes the
  // producer of its outputs, displaced producers lose what only they were needed for, and it
  // leaves the lists of inputs it no longer reads. With the former outputs, tensors it no longer
  // writes lose it as producer (where no checkpoint layer holds an entry for them).
  void handle_operator_mutation(OperatorIndex index,
                                const std::vector<ir_common::TensorIndex>& previous_inputs);
  void handle_operator_mutation(OperatorIndex index,
                                const std::vector<ir_common::TensorIndex>& previous_inputs,
                                const std::vector<ir_common::TensorIndex>& previous_outputs);
  // A handle for changing the operator, or "no operator#<index> exists.".
  base::Result<OperatorMut> operator_mut(OperatorIndex index);
  // Adds a copy (kind and name) of the operator, which takes over its outputs; a handle on the
  // copy or the copy's verification error. An absent index stops.
  base::Result<OperatorMut> copy_operator(OperatorIndex index);

  // ---- Checkpoints (checkpoints.cc) ----
  // Saves the counts and the three lists and moves the relations aside as a layer.
  void checkpoint();
  // Pops the newest checkpoint and undoes what was added since; in-place changes of older
  // tensors and operators stay. Without a checkpoint it stops.
  void rollback();
  // Pops the newest checkpoint and keeps everything since, merging the top layer into it.
  void commit();
  // One checkpointed round: the runner is applied to each operator of the work list, which is
  // then refilled with the operators the round added. The first error undoes the round and is
  // returned with the work list left empty.
  base::Status transform_round(const RoundRunner& runner, std::vector<OperatorIndex>& work);

  // ---- The whole-graph check (graph_verify.cc) ----
  // The first of the graph's structural faults, or success; changes nothing.
  base::Status verify() const;

  // ---- The text printer (print/) ----
  // The Python-like text of the graph: stub classes, the note on quantised types and the body
  // "def graph(...):". With `detailed`, operands carry their origin and operators their
  // attributes. Fails only when a tensor or operator name is not UTF-8.
  base::Result<std::string> pretty_print(bool detailed) const;
  // Appends one function definition titled `title`, its def line at `level` and its body one
  // level deeper; SubGraph operators' graphs as nested definitions, each with a fresh state.
  void print_body(BodyPrintState& state, std::string& out, std::string_view title,
                  std::uint64_t level) const;
  // The width of the tensor's label in the text: the bytes of its name, or of "t<index>" when
  // it has none. An absent index stops ("no tensor exists for <index>").
  std::uint64_t tensor_label_width(ir_common::TensorIndex tensor) const;

  // ---- Pruning (pruning.cc); both stop on a checkpointed graph ----
  // Removes the operators the outputs and hidden outputs do not need (nested graphs first),
  // then the tensors nothing names; returns how many tensors left this graph.
  std::uint64_t remove_unused();
  // Removes the tensors that no list and no operand names; returns how many.
  std::uint64_t remove_unused_tensors();
  // Recomputes the producer relation from the operators, largest index winning.
  void rebuild_producer_map();
  // Recomputes the consumer relation from the producer relation: afterwards exactly the
  // reachable operators are valid.
  void rebuild_maps();

  // ---- Graphviz (graphviz_cluster.cc) ----
  // The graph as the graphviz cluster `id` titled `title`: the tensors no operator touches, then
  // the operators' own cluster, named after `id` with "_subgraph0", to which `marks` and
  // `sequence` are handed (OperatorGroup::write_cluster).
  std::string write_cluster(const OperatorMarks* marks, std::span<const OperatorIndex> sequence,
                            std::string_view id, std::string_view title) const;
  // Appends write_cluster's text, without marks or sequence, to `out`.
  void write_graphviz(std::string& out, std::string_view id, std::string_view title) const;

  // ---- Rewiring (rewiring.cc) ----
  // Replaces every valid reader of `a` by a copy reading `b`, and `a` among the outputs and
  // hidden outputs by `b`. The first error of a copy or operand change is returned; what was
  // done before it stays.
  base::Status replace_all_uses(ir_common::TensorIndex a, ir_common::TensorIndex b);
  // Replace the first occurrence of `a` in the list by `b`; a's producer loses what only that
  // use needed and b's producer becomes valid.
  void replace_output(ir_common::TensorIndex a, ir_common::TensorIndex b);
  void replace_hidden_output(ir_common::TensorIndex a, ir_common::TensorIndex b);
  // Appends the tensor to the hidden outputs and returns its position there.
  std::uint64_t add_hidden_output(ir_common::TensorIndex tensor);
  // Removes the first occurrence of the tensor from the hidden outputs.
  void remove_hidden_output(ir_common::TensorIndex tensor);
  // Takes the other graph's tensors (under new indices), lists and operators (registered
  // without verification) into this one; returns the two renumberings.
  AppendedGraph append_graph(Graph other);

  // ---- Stored form (stored_form.cc) ----
  // A graph of the stored members with a new disabled logger, no checkpoints, the producer
  // relation rebuilt (largest index winning) and the consumer relation from it; nothing is
  // verified. The operators' accessors must answer: a stored form from outside goes through
  // from_value.
  static Graph from_serialized(SerializedGraph stored);
  // SerializedGraph::from_value, then the faults the graph's accessors and walks would stop on
  // refused as errors naming the operator or list (a CorvaneCommandSpec around another kind, a
  // tensor the map lacks), then from_serialized.
  static base::Result<Graph, base::FromValueError> from_value(const base::JsonValue& value);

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

 protected:
  const ir_common::TensorLike* find_tensor(ir_common::TensorIndex index) const override;
  ir_common::TensorLike* find_tensor_mut(ir_common::TensorIndex index) override;

 private:
  friend class OperatorMut;

  // Whether the operator still produces (is the producer of) an output that is used: a graph
  // output, a hidden output or a tensor with consumers, and not a graph input.
  bool is_needed(OperatorIndex index) const;
  bool is_output_or_hidden(ir_common::TensorIndex tensor) const;
  bool is_graph_input(ir_common::TensorIndex tensor) const;
  // The consumer list of the top layer, copied up from the layer the lookup finds.
  std::vector<OperatorIndex>& top_consumers(ir_common::TensorIndex tensor);
};

// The renumbering of an appended graph: its old indices to those they took in this graph.
struct AppendedGraph {
  std::map<ir_common::TensorIndex, ir_common::TensorIndex> tensors;
  std::map<OperatorIndex, OperatorIndex> operators;
};

// What a round applies to each operator of its work list; the preprocessing's transformer
// runner implements it, so the graph does not depend on the transformers.
class RoundRunner {
 public:
  virtual ~RoundRunner() = default;
  // Success or the first error of a transformer applied to the operator.
  virtual base::Status apply(Graph& graph, OperatorIndex op) const = 0;
};

// The operators of the group whose kind holds a nested graph, in insertion order.
std::vector<OperatorIndex> nested_graph_operators(const OperatorGroup& group);
// The operators added since the newest checkpoint (all without one), in insertion order.
std::vector<OperatorIndex> operators_since_checkpoint(const Graph& graph);

void debug_fmt(base::DebugFormatter& f, const Checkpoint& checkpoint);
void debug_fmt(base::DebugFormatter& f, const Graph& graph);
// A graph inside a larger JSON document (a composite operator's nested graph, an IR level) is
// written in its stored form, without consuming or changing it; a checkpointed graph stops
// ("assertion failed: !self.checkpointed()"). Read back with Graph::from_value.
void write_json(base::JsonWriter& w, const Graph& graph);
base::Result<Graph, base::FromValueError> read_json(const base::JsonValue& value, base::Tag<Graph>);

// Same indices and the same tensors, data compared by its bytes whether or not buffers share
// storage (the tensor part of Graph's equality).
bool same_tensors(const ir_common::TensorLikeMap& a, const ir_common::TensorLikeMap& b);

}  // namespace npu::ir
