// The read side: tensor lookups through the graph and its map, layered producer and consumer
// lookups, the output walker, the dependency graph, connectors and collect_tensors.
#include <gtest/gtest.h>

#include <functional>

#include "base/debug.h"
#include "ir/graph/collect_tensors.h"
#include "ir/graph/dependency_graph.h"
#include "ir/graph/output_walker.h"
#include "tests/ir/graph/graph_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir::graph_testing {
namespace {

// Keeps the order in which the walker yields operators, because the cases below fix the order and
// not just the set.
std::vector<std::uint64_t> walk(const Graph& g) {
  std::vector<std::uint64_t> order;
  OutputWalker walker = g.output_walker();
  while (const auto op = walker.next()) order.push_back(op->value);
  return order;
}

// Registers an operator without verification or propagation, as bulk construction does.
void put(Graph& g, OperatorKind k) { g.register_operator(g.operators.add_operator({"", std::move(k)})); }

// Lookups of an absent tensor give no producer and an empty list; they do not fail.
TEST(GraphRead, EmptyGraph) {
  const Graph g;
  EXPECT_FALSE(g.producer(tid(0)).has_value());
  EXPECT_TRUE(g.consumers(tid(0)).empty());
  EXPECT_TRUE(g.output_tensors().empty());
  EXPECT_TRUE(walk(g).empty());
  EXPECT_FALSE(g.checkpointed());
  EXPECT_EQ(g.to_directed_graph().node_count(), 0u);
}

TEST(GraphRead, TensorLookupsMatchTheMap) {
  Graph g = graph_of(2, {0}, {1});
  g.get_mut(tid(1)).name = "renamed";
  // Both references have the interface type, so the same calls reach the tensors once through the
  // graph and once through its map. Of the indices tried, 5 is the absent one.
  const ir_common::TensorLookup& through_graph = g;
  const ir_common::TensorLookup& through_map = g.tensors;
  for (const std::uint64_t i : {0, 1, 5}) {
    const auto a = through_graph.try_get(tid(i));
    const auto b = through_map.try_get(tid(i));
    ASSERT_EQ(a.has_value(), b.has_value()) << i;
    if (a.has_value()) {
      EXPECT_EQ(*a, *b) << i;
    } else {
      EXPECT_EQ(a.error().message(), "no tensor exists for 5");
      EXPECT_EQ(a.error().message(), b.error().message());
    }
  }
  EXPECT_EQ(g.get(tid(1)).name, "renamed");
  // get panics on a missing tensor where try_get returns an error, and both use the same text.
  EXPECT_EQ(::npu::testing::panic_text_of([&] { (void)g.get(tid(5)); }), "no tensor exists for 5");
}

TEST(GraphRead, LayersTopFirstThenNewestCheckpoint) {
  Graph g;
  Checkpoint older;
  older.producer_map[tid(1)] = oid(1);
  older.consumer_map[tid(1)] = {oid(4)};
  older.consumer_map[tid(2)] = {oid(5)};
  Checkpoint newer;
  newer.producer_map[tid(1)] = oid(2);
  // An empty list is still an entry. It ends the lookup here, so the older reader 5 is not found;
  // tensor 1 has no list in this checkpoint, and its lookup goes on to the older one.
  newer.consumer_map[tid(2)] = {};
  // The last element is the newest checkpoint, so lookups run from the back to the front after the
  // graph's own maps.
  g.checkpoints = {older, newer};
  g.consumer_map[tid(3)] = {oid(6)};
  EXPECT_TRUE(g.checkpointed());
  EXPECT_EQ(g.producer(tid(1)), oid(2));
  EXPECT_EQ(g.consumers(tid(1)), std::vector<OperatorIndex>{oid(4)});
  EXPECT_TRUE(g.consumers(tid(2)).empty()) << "an emptied list hides the older one";
  EXPECT_EQ(g.consumers(tid(3)), std::vector<OperatorIndex>{oid(6)});
  // An entry in the graph's own map wins over both checkpoints.
  g.producer_map[tid(1)] = oid(3);
  EXPECT_EQ(g.producer(tid(1)), oid(3));
}

TEST(GraphRead, ChangesUnderACheckpointCopyListsUp) {
  Graph g = graph_of(3, {0}, {2});
  ASSERT_TRUE(g.add_operator(single({0}, 1)).has_value());
  ASSERT_TRUE(g.add_operator(single({1}, 2)).has_value());
  Checkpoint saved;
  // Builds the checkpoint by hand by moving the relations out of the graph. A moved-from map has
  // unspecified contents, hence the clear() calls that follow.
  saved.producer_map = std::move(g.producer_map);
  saved.consumer_map = std::move(g.consumer_map);
  g.producer_map.clear();
  g.consumer_map.clear();
  // Pushes a copy, so saved remains available for the comparison at the end.
  g.checkpoints.push_back(saved);
  // The new operator 2 takes tensor 2 over, which invalidates operator 1 and then 0. Their removal
  // from the lists of tensors 1 and 0 must go into the graph's own maps, while the checkpoint
  // still names both as readers.
  ASSERT_TRUE(g.add_operator(single({0}, 2)).has_value());
  EXPECT_EQ(relations(g), "t0>[2] t1<0 t2<2 | valid 2");
  EXPECT_EQ(g.checkpoints[0].consumer_map, saved.consumer_map) << "lower layers stay intact";
}

TEST(GraphRead, Walker) {
  struct Case {
    const char* what;
    std::function<Graph()> build;
    std::vector<std::uint64_t> order;
  };
  const std::vector<Case> cases = {
      {"depth first, last pushed first",
       [] {
         Graph g = graph_of(5, {0}, {4});
         put(g, single({0}, 1));     // 0
         put(g, single({0}, 2));     // 1
         put(g, single({1}, 3));     // 2
         // Operator 3 reads tensors 3 and 2 in that order. The last one is followed first, so
         // operator 1 comes before operator 2, and operator 0 is reached last through tensor 1.
         put(g, single({3, 2}, 4));  // 3
         return g;
       },
       {3, 1, 2, 0}},
      {"a repeated output's producer once, hidden outputs after outputs",
       [] {
         // Hidden tensor 3 is put on after the outputs and so taken off first, which yields
         // operator 1 before operator 0. Operator 0 appears once although its tensor is listed
         // twice.
         Graph g = graph_of(4, {0}, {2, 2}, {3});
         put(g, single({0}, 2));
         put(g, single({0}, 3));
         return g;
       },
       {1, 0}},
      {"graph inputs stop the walk, an output that is an input starts it",
       [] {
         // Operator 0 is visited only because tensor 1 is also an output. The read of tensor 1 by
         // operator 1 would not lead there, since graph inputs are not followed.
         Graph g = graph_of(3, {0, 1}, {2, 1});
         put(g, single({0}, 1));
         put(g, single({1}, 2));
         return g;
       },
       {0, 1}},
      {"an unused operator is not reached",
       [] {
         Graph g = graph_of(3, {0}, {1});
         put(g, single({0}, 1));
         put(g, single({0}, 2));
         return g;
       },
       {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(walk(c.build()), c.order) << c.what;
}

TEST(GraphRead, ProducerOfInput) {
  Graph g = graph_of(3, {0}, {2});
  put(g, single({0}, 1));
  put(g, single({1, 0}, 2));
  const Operator& second = g.operator_at(oid(1));
  // Compares addresses: the lookup returns a pointer to the operator stored in the graph, and null
  // when there is none.
  EXPECT_EQ(g.producer_of_input(second, 0), &g.operator_at(oid(0)));
  EXPECT_EQ(g.producer_of_input(second, 1), nullptr) << "an input without producer";
  EXPECT_EQ(g.producer_of_input(second, 2), nullptr) << "past the inputs";
  EXPECT_EQ(::npu::testing::panic_text_of([&] { (void)g.operator_at(oid(7)); }),
            "no operator exists for 7");
}

// Writes each edge as producer, reader, tensor and input position. Nodes have their own numbering,
// so weight() is needed to get back to operator indices. Edges are printed by edge number, so the
// expected strings also fix the order in which they are made.
std::string edges(const DependencyGraph& d) {
  std::string text;
  for (std::uint32_t e = 0; e < d.edge_count(); ++e) {
    const DependencyEdge& edge = d.edge(e);
    text += std::to_string(d.weight(edge.from).value) + "->" + std::to_string(d.weight(edge.to).value) +
            "(t" + std::to_string(edge.tensor.value) + "@" + std::to_string(edge.position) + ") ";
  }
  return text;
}

TEST(GraphRead, DependencyGraph) {
  struct Case {
    const char* what;
    std::function<Graph()> build;
    std::string edges;
    bool cyclic;
  };
  const std::vector<Case> cases = {
      {"parallel edges for a tensor read twice, none for an input without producer",
       [] {
         Graph g = graph_of(3, {0}, {2});
         put(g, single({0}, 1));
         // Tensor 1 stands at positions 0 and 2 and gives two edges. Position 1 reads tensor 0,
         // which has no producer, and gives none.
         put(g, single({1, 0, 1}, 2));
         return g;
       },
       "0->1(t1@0) 0->1(t1@2) ", false},
      {"reading its own output is a self-loop",
       [] {
         Graph g = graph_of(2, {0}, {1});
         put(g, single({0, 1}, 1));
         return g;
       },
       "0->0(t1@1) ", true},
      {"two operators writing each other's inputs",
       [] {
         Graph g = graph_of(3, {0}, {});
         // Operator 0 reads a tensor whose producer is registered after it. Its edge still comes
         // first, because edges follow the readers in order.
         put(g, single({2}, 1));
         put(g, single({1}, 2));
         return g;
       },
       "1->0(t2@0) 0->1(t1@0) ", true},
      {"invalid operators are nodes too",
       [] {
         Graph g = graph_of(3, {0}, {});
         // The graph has no outputs, so nothing needs these operators, yet both become nodes and
         // the edge between them is kept.
         put(g, single({0}, 1));
         put(g, single({1}, 2));
         return g;
       },
       "0->1(t1@0) ", false},
  };
  for (const Case& c : cases) {
    const Graph g = c.build();
    const DependencyGraph d = g.to_directed_graph();
    EXPECT_EQ(d.node_count(), g.operators.size()) << c.what;
    EXPECT_EQ(edges(d), c.edges) << c.what;
    EXPECT_EQ(d.is_cyclic(), c.cyclic) << c.what;
  }
}

TEST(GraphRead, DependencyEdgesPerNodeInInsertionOrder) {
  Graph g = graph_of(4, {0}, {3});
  put(g, single({0}, 1));     // 0
  put(g, single({1}, 2));     // 1
  // The edges are 0->1 for tensor 1, then 1->2 for tensor 2 and 0->2 for tensor 1. Node 0
  // therefore has two outgoing edges in that order, and operator 2 has two incoming ones.
  put(g, single({2, 1}, 3));  // 2
  const DependencyGraph d = g.to_directed_graph();
  const auto out = d.outgoing(*d.node_of(oid(0)));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(d.weight(d.edge(out[0]).to), oid(1));
  EXPECT_EQ(d.weight(d.edge(out[1]).to), oid(2));
  EXPECT_EQ(d.incoming(*d.node_of(oid(2))).size(), 2u);
}

TEST(GraphRead, Connectors) {
  Graph g = graph_of(4, {0}, {2});
  ASSERT_TRUE(g.add_operator(single({0}, 2)).has_value());
  // The index the next operator will get, so the test can show that a connector is numbered like
  // any other operator.
  const std::uint64_t before = g.operators.next_operator_index;
  const auto first = g.add_connector(tid(1), tid(2));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->value, before);
  EXPECT_EQ(g.operator_at(*first), (Operator{"connector", kind::Noop{tid(1), tid(2)}}));
  EXPECT_EQ(g.producer(tid(2)), *first) << "the connector takes the output over";
  const auto second = g.add_connector(tid(0), tid(3));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->value, first->value + 1);
  EXPECT_EQ(g.operator_at(*second).name, "connector");

  const std::string unchanged = base::debug_string(g);
  // Tensor 8 lies outside 0 to 3. The error keeps the missing tensor as its cause, under a
  // verification message that names the connector.
  const auto missing = g.add_connector(tid(0), tid(8));
  ASSERT_TRUE(missing.is_error());
  const std::vector<std::string> chain = missing.error().chain();
  ASSERT_EQ(chain.size(), 2u);
  // rfind with position 0 matches only at the start of the text, so this is a prefix test.
  EXPECT_EQ(chain[0].rfind("verification of operator failed:\n", 0), 0u);
  EXPECT_NE(chain[0].find("connector"), std::string::npos);
  EXPECT_EQ(chain[1], "no tensor exists for 8");
  EXPECT_EQ(base::debug_string(g), unchanged);
}

// A lookup that records what was asked of it.
class RecordingLookup final : public ir_common::TensorLookup {
 public:
  // Keeps only a reference, so the map must outlive the lookup.
  explicit RecordingLookup(const ir_common::TensorLikeMap& map) : map_(map) {}
  // Mutable because find_tensor is const and still has to record the request.
  mutable std::vector<std::uint64_t> asked;

 protected:
  const ir_common::TensorLike* find_tensor(TensorIndex index) const override {
    asked.push_back(index.value);
    const auto found = map_.try_get(index);
    // Null stands for a missing tensor; the caller then sees the usual "no tensor exists" error.
    return found.has_value() ? *found : nullptr;
  }
  ir_common::TensorLike* find_tensor_mut(TensorIndex) override { return nullptr; }

 private:
  const ir_common::TensorLikeMap& map_;
};

TEST(GraphRead, CollectTensors) {
  const Graph g = graph_of(3, {0}, {2});
  const RecordingLookup lookup(g.tensors);
  const auto missing = collect_tensors(lookup, tids({1, 99, 2}));
  ASSERT_TRUE(missing.is_error());
  EXPECT_EQ(missing.error().message(), "no tensor exists for 99");
  // The collection stops at the first missing tensor: 2 comes after 99 and is never asked for.
  EXPECT_EQ(lookup.asked, (std::vector<std::uint64_t>{1, 99}));
  const auto found = collect_tensors(g, tids({2, 0, 2}));
  ASSERT_TRUE(found.has_value());
  // The result holds pointers to the graph's own tensors, in the order requested and with the
  // repeated index kept.
  EXPECT_EQ(*found, (std::vector<const ir_common::TensorLike*>{&g.get(tid(2)), &g.get(tid(0)),
                                                                &g.get(tid(2))}));
}

}  // namespace
}  // namespace npu::ir::graph_testing
