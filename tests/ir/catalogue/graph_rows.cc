// Catalogue rows of graphs, checkpoints, operator groups, tensor maps, the graph logger and the
// graph transformers. Maps are filled out of order so that the printed order is the pinned one:
// producer and consumer maps by ascending tensor index, an operator group by insertion.
#include <vector>

#include "ir/graph/graph.h"
#include "preprocess/transform/empty_tensor_remover.h"
#include "preprocess/transform/noop_remover.h"
#include "tests/ir/catalogue/catalogue_row.h"
#include "tu/records/shared_output.h"

namespace npu::ir::catalogue_testing {

using ir_common::TensorIndex;
using ir_common::TensorLike;

namespace {

TensorLike graph_row_tensor(const char* name, std::uint64_t size) {
  TensorLike tensor =
      TensorLike::from_sizes({size}, ir_common::ElementType(ir_common::ElementKind::Bool));
  tensor.name = name;
  return tensor;
}

Checkpoint graph_row_checkpoint() {
  Checkpoint c;
  c.num_tensors = 3;
  c.next_operator_index = 2;
  c.inputs = {TensorIndex{0}};
  c.hidden_outputs = {TensorIndex{2}};
  c.producer_map[TensorIndex{2}] = OperatorIndex{1};
  c.producer_map[TensorIndex{1}] = OperatorIndex{0};
  c.consumer_map[TensorIndex{1}] = {OperatorIndex{1}};
  c.consumer_map[TensorIndex{0}] = {OperatorIndex{0}};
  return c;
}

}  // namespace

std::vector<CatalogueRow> graph_catalogue_rows() {
  OperatorGroup group;
  group.insert(OperatorIndex{5}, Operator{"late", kind::Noop{TensorIndex{1}, TensorIndex{2}}});
  group.insert(OperatorIndex{2}, Operator{"early", kind::Noop{TensorIndex{0}, TensorIndex{1}}});
  group.next_operator_index = 6;

  ir_common::TensorLikeMap tensors;
  tensors.inner.map.emplace(TensorIndex{3}, graph_row_tensor("b", 2));
  tensors.inner.map.emplace(TensorIndex{1}, graph_row_tensor("a", 1));

  Graph graph;
  graph.tensors = tensors;
  graph.inputs = {TensorIndex{3}};
  graph.outputs = {TensorIndex{1}};
  graph.operators.insert(OperatorIndex{0},
                         Operator{"n", kind::Noop{TensorIndex{3}, TensorIndex{1}}});
  graph.operators.next_operator_index = 1;
  graph.producer_map[TensorIndex{9}] = OperatorIndex{1};
  graph.producer_map[TensorIndex{1}] = OperatorIndex{0};
  graph.consumer_map[TensorIndex{3}] = {OperatorIndex{1}, OperatorIndex{0}};
  graph.consumer_map[TensorIndex{1}] = {};
  graph.checkpoints = {graph_row_checkpoint(), Checkpoint{}};

  utils::GraphLoggerInner logger_state;
  logger_state.filepath = std::filesystem::path("/tmp/it's\xff.dot");
  logger_state.text = "a\n";
  logger_state.graph_index = 2;
  logger_state.enabled = true;

  std::vector<CatalogueRow> rows;
  rows.push_back(checked_row(
      "Checkpoint", graph_row_checkpoint(),
      "Checkpoint { num_tensors: 3, next_operator_index: 2, inputs: [TensorIndex(0)], outputs: "
      "[], hidden_outputs: [TensorIndex(2)], producer_map: {TensorIndex(1): OperatorIndex(0), "
      "TensorIndex(2): OperatorIndex(1)}, consumer_map: {TensorIndex(0): [OperatorIndex(0)], "
      "TensorIndex(1): [OperatorIndex(1)]} }"));
  rows.push_back({"EmptyTensorRemover",
                  "EmptyTensorRemover",
                  [](bool alternate) {
                    return base::debug_string(preprocess::EmptyTensorRemover{}, alternate);
                  },
                  {}});
  rows.push_back(checked_row(
      "Graph", graph,
      "Graph { tensors: TensorLikeMap { inner: IndexedMap({TensorIndex(1): TensorLike { shape: "
      "UnlabeledShape { inner: [1] }, element_type: Bool, buffer: empty, name: \"a\", source: "
      "Unknown, buffer_type: Sram }, TensorIndex(3): TensorLike { shape: UnlabeledShape { "
      "inner: [2] }, element_type: Bool, buffer: empty, name: \"b\", source: Unknown, "
      "buffer_type: Sram }}) }, inputs: [TensorIndex(3)], outputs: [TensorIndex(1)], "
      "hidden_outputs: [], operators: OperatorGroup { operators: {OperatorIndex(0): Operator { "
      "name: \"n\", option: Noop { input: TensorIndex(3), output: TensorIndex(1) } }}, "
      "next_operator_index: 1 }, logger: GraphLogger { inner: Mutex { data: GraphLoggerInner { "
      "filepath: \"\", text: [], graph_index: 0, enabled: false }, poisoned: false, .. } }, "
      "producer_map: {TensorIndex(1): OperatorIndex(0), TensorIndex(9): OperatorIndex(1)}, "
      "consumer_map: {TensorIndex(1): [], TensorIndex(3): [OperatorIndex(1), "
      "OperatorIndex(0)]}, checkpoints: [Checkpoint { num_tensors: 3, next_operator_index: 2, "
      "inputs: [TensorIndex(0)], outputs: [], hidden_outputs: [TensorIndex(2)], producer_map: "
      "{TensorIndex(1): OperatorIndex(0), TensorIndex(2): OperatorIndex(1)}, consumer_map: "
      "{TensorIndex(0): [OperatorIndex(0)], TensorIndex(1): [OperatorIndex(1)]} }, Checkpoint "
      "{ num_tensors: 0, next_operator_index: 0, inputs: [], outputs: [], hidden_outputs: [], "
      "producer_map: {}, consumer_map: {} }] }"));
  rows.push_back(
      checked_row("GraphLogger", utils::GraphLogger(),
                  "GraphLogger { inner: Mutex { data: GraphLoggerInner { filepath: \"\", text: [], "
                  "graph_index: 0, enabled: false }, poisoned: false, .. } }"));
  rows.push_back(checked_row(
      "GraphLoggerInner", logger_state,
      "GraphLoggerInner { filepath: \"/tmp/it\\'s\\xFF.dot\", text: [97, 10], graph_index: 2, "
      "enabled: true }"));
  rows.push_back(checked_row(
      "IndexedMap", tensors.inner,
      "IndexedMap({TensorIndex(1): TensorLike { shape: UnlabeledShape { inner: [1] }, "
      "element_type: Bool, buffer: empty, name: \"a\", source: Unknown, buffer_type: Sram }, "
      "TensorIndex(3): TensorLike { shape: UnlabeledShape { inner: [2] }, element_type: Bool, "
      "buffer: empty, name: \"b\", source: Unknown, buffer_type: Sram }})"));
  rows.push_back(
      {"NoopRemover",
       "NoopRemover",
       [](bool alternate) { return base::debug_string(preprocess::NoopRemover{}, alternate); },
       {}});
  rows.push_back(checked_row(
      "OperatorGroup", group,
      "OperatorGroup { operators: {OperatorIndex(5): Operator { name: \"late\", option: Noop { "
      "input: TensorIndex(1), output: TensorIndex(2) } }, OperatorIndex(2): Operator { name: "
      "\"early\", option: Noop { input: TensorIndex(0), output: TensorIndex(1) } }}, "
      "next_operator_index: 6 }"));
  config::Config one_cluster;
  one_cluster.num_slices = 8;
  one_cluster.num_clusters = 1;
  rows.push_back(configured_row(
      "SharedOutput",
      tu::SharedOutput{ir_common::TensorIndex{4}, tu::SharedOffset{3}, ir_common::MemoryKind::Sram},
      "SharedOutput { inner: TensorIndex(4), offset: AlignedNum(alignment: 64, inner: 3), "
      "buffer_type: Sram }",
      one_cluster));
  rows.push_back(checked_row("TensorLikeMap", ir_common::TensorLikeMap{},
                             "TensorLikeMap { inner: IndexedMap({}) }"));
  return rows;
}

}  // namespace npu::ir::catalogue_testing
