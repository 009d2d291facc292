// Removing unused operators and tensors, and the relation rebuilds behind it.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "tests/ir/graph/graph_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir::graph_testing {
namespace {

// 0 input; op0 0->1 for the output 1; op1 0->2 for the hidden output 2; op2 0->3 dead; op3 0->4
// writes tensor 4, which carries data, and op4 4->5 feeds the output 5; op5 writes 7 from
// nothing, dead; tensor 6 is named by nothing.
Graph pruning_fixture() {
  Graph graph = graph_of(8, {0}, {1, 5}, {2});
  for (const auto& [from, to] : {std::pair{0, 1}, {0, 2}, {0, 3}, {0, 4}, {4, 5}}) {
    graph.add_operator(noop(from, to)).value();
  }
  graph.add_operator(multi({}, {7})).value();
  // Verification refuses an operator writing data, so tensor 4 gets its data afterwards.
  graph.tensors.inner.map.at(tid(4)).buffer = data_tensor().buffer;
  return graph;
}

TEST(GraphPruning, RemoveUnusedKeepsWhatTheOutputsNeed) {
  Graph graph = pruning_fixture();
  ASSERT_FALSE(graph.verify().has_value());  // the dead operator without inputs
  EXPECT_EQ(graph.remove_unused(), 3u);      // tensors 3, 6 and 7
  std::string kept;
  for (const auto& [index, op] : graph.operators) kept += std::to_string(index.value) + " ";
  EXPECT_EQ(kept, "0 1 4 ");
  EXPECT_EQ(base::debug_string(graph.tensors.inner.map.size()), "5");
  EXPECT_FALSE(graph.tensors.inner.map.contains(tid(3)));
  EXPECT_EQ(relations(graph), "t0>[1,0] t1<0 t2<1 t4>[4] t5<4 | valid 0 1 4");
  EXPECT_TRUE(graph.verify().has_value()) << graph.verify().error().to_string();
  // A second pass finds nothing.
  EXPECT_EQ(graph.remove_unused(), 0u);
  EXPECT_EQ(relations(graph), "t0>[1,0] t1<0 t2<1 t4>[4] t5<4 | valid 0 1 4");
}

TEST(GraphPruning, WritersWithHigherIndicesThanTheirReadersAreKept) {
  // Operators 0 and 2 read what a later operator writes (as after rewiring), in both directions
  // of the index walk; operator 3 is dead.
  Graph graph = graph_of(6, {0}, {3});
  graph.add_operator(noop(1, 2)).value();
  graph.add_operator(noop(0, 1)).value();
  graph.add_operator(noop(4, 3)).value();
  graph.add_operator(noop(0, 5)).value();
  graph.add_operator(noop(2, 4)).value();
  EXPECT_EQ(graph.remove_unused(), 1u);  // tensor 5
  std::string kept;
  for (const auto& [index, op] : graph.operators) kept += std::to_string(index.value) + " ";
  EXPECT_EQ(kept, "0 1 2 4 ");
  EXPECT_TRUE(graph.verify().has_value()) << graph.verify().error().to_string();
}

TEST(GraphPruning, RemoveUnusedTensorsKeepsTensorsOfDeadOperators) {
  Graph graph = graph_of(5, {0}, {1});
  graph.add_operator(noop(0, 1)).value();
  graph.add_operator(noop(3, 2)).value();  // dead, reads 3
  EXPECT_EQ(graph.remove_unused_tensors(), 1u);
  EXPECT_EQ(base::debug_string(graph.tensors.inner.map.size()), "4");
  EXPECT_FALSE(graph.tensors.inner.map.contains(tid(4)));
}

TEST(GraphPruning, RemovalsStopUnderACheckpoint) {
  Graph graph = pruning_fixture();
  graph.checkpoint();
  EXPECT_EQ(::npu::testing::panic_text_of([&] { graph.remove_unused(); }),
            "assertion failed: !self.checkpointed()");
  EXPECT_EQ(::npu::testing::panic_text_of([&] { graph.remove_unused_tensors(); }),
            "assertion failed: !self.checkpointed()");
  EXPECT_EQ(graph.operators.size(), 6u);
}

// An outer graph 0 -> SubGraph -> 1, 3 whose nested graph is the pruning fixture.
Graph nested_fixture(bool checkpointed) {
  Graph outer = graph_of(2, {0}, {1});
  outer.add_tensor(small_tensor());  // 2, unused
  outer.add_tensor(small_tensor());  // 3, the nested graph's second output
  outer.add_operator(kind::SubGraph{tids({0}), tids({1, 3}), pruning_fixture()}).value();
  if (checkpointed) outer.checkpoint();
  return outer;
}

TEST(GraphPruning, NestedGraphsArePrunedFirst) {
  for (const bool checkpointed : {false, true}) {
    Graph outer = nested_fixture(checkpointed);
    if (checkpointed) {
      EXPECT_EQ(::npu::testing::panic_text_of([&] { outer.remove_unused(); }),
                "assertion failed: !self.checkpointed()");
    } else {
      EXPECT_EQ(outer.remove_unused(), 1u);  // the nested graph's tensors do not count
    }
    const Graph& nested = outer.operator_at(oid(0)).option.get_if<kind::SubGraph>()->inner.get();
    EXPECT_EQ(nested.operators.size(), 3u) << checkpointed;
  }
}

TEST(GraphPruning, NestedGraphOperatorsAreTheCompositeKinds) {
  Graph graph = graph_of(3, {0}, {1, 2});
  graph.add_operator(multi({0}, {1})).value();  // a ScheduledSubGraph
  EXPECT_TRUE(nested_graph_operators(graph.operators).empty());
  Graph inner = graph_of(2, {0}, {1});
  inner.add_operator(noop(0, 1)).value();
  graph.add_operator(kind::SubGraph{tids({0}), tids({2}), std::move(inner)}).value();
  EXPECT_EQ(nested_graph_operators(graph.operators), std::vector<OperatorIndex>{oid(1)});
}

TEST(GraphPruning, RebuiltRelationsMakeTheReachableOperatorsValid) {
  Graph graph = graph_of(4, {0}, {3});
  graph.add_operator(noop(0, 1)).value();
  graph.add_operator(multi({1, 1}, {2})).value();
  graph.add_operator(noop(2, 3)).value();
  graph.add_operator(noop(0, 3)).value();  // takes over the output
  graph.operators.insert(oid(2), Operator{"", multi({1, 1}, {3})});  // rewritten without bookkeeping
  graph.rebuild_producer_map();
  graph.rebuild_maps();
  // Operator 3 wrote tensor 3 last by index; an operator reading a tensor twice is listed twice.
  EXPECT_EQ(relations(graph), "t0>[3] t1<0 t2<1 t3<3 | valid 3");
  graph.operators.retain([](OperatorIndex index, const Operator&) { return index != oid(3); });
  graph.rebuild_producer_map();
  graph.rebuild_maps();
  EXPECT_EQ(relations(graph), "t0>[0] t1<0>[2,2] t2<1 t3<2 | valid 0 2");
  EXPECT_TRUE(graph.verify().has_value()) << graph.verify().error().to_string();
}

}  // namespace
}  // namespace npu::ir::graph_testing
