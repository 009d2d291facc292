// Rewiring uses, outputs and hidden outputs, and appending graphs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "tests/ir/graph/graph_fixtures.h"

namespace npu::ir::graph_testing {
namespace {

// 0 input; op0 0->1 (output); op1 0->2 (dead); op2 reads 1 twice -> 3 (hidden output); 4 spare.
Graph rewiring_fixture() {
  // The operators take indices 0, 1 and 2 in this order, and the expected relation texts rely on
  // it. Tensor 2 starts with a producer but no use and tensor 4 with neither, so the cases can
  // redirect uses to either kind.
  Graph graph = graph_of(5, {0}, {1}, {3});
  graph.add_operator(noop(0, 1)).value();
  graph.add_operator(noop(0, 2)).value();
  graph.add_operator(multi({1, 1}, {3})).value();
  return graph;
}

// The separator goes before every entry but the first, so tensors 2 and 1 print as "[2, 1]" and an
// empty list as "[]", which the remove_hidden_output row expects.
std::string index_list_text(const std::vector<TensorIndex>& list) {
  std::string text = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    text += (i ? ", " : "") + std::to_string(list[i].value);
  }
  return text + "]";
}

// One edit and the state it must leave behind. `change` works on a fresh fixture, so rows do not
// depend on one another, and it may hold expectations of its own, as the add_hidden_output rows
// do.
struct RewireCase {
  std::string what;
  std::function<void(Graph&)> change;
  std::string outputs;  // "outputs / hidden outputs"
  std::string relations;
};

TEST(GraphRewiring, EditsKeepTheRelationsRight) {
  const std::string fixture_relations = relations(rewiring_fixture());
  // Rows whose edit must leave the relations alone compare with this text, so it is pinned to a
  // literal first. Operator 1 is missing from the readers of tensor 0 because nothing uses its
  // result, and operator 2 is listed once under tensor 1 although it reads it twice.
  ASSERT_EQ(fixture_relations, "t0>[0] t1<0>[2] t2<1 t3<2 | valid 0 2");
  // In the second row the copy of operator 2 becomes operator 3, reads tensor 2 twice and takes
  // over tensor 3. Output 1 turns into 2 as well, so operator 1 becomes valid, while operators 0
  // and 2 no longer contribute to an output and drop out: valid 1 3.
  const std::vector<RewireCase> cases = {
      {"replace_all_uses of a tensor by itself",
       [](Graph& g) { g.replace_all_uses(tid(1), tid(1)).value(); }, "[1] / [3]",
       fixture_relations},
      {"replace_all_uses of a tensor read twice: one copy reads b at both positions",
       [](Graph& g) { g.replace_all_uses(tid(1), tid(2)).value(); }, "[2] / [3]",
       "t0>[1] t1<0 t2<1>[3] t3<3 | valid 1 3"},
      {"replace_all_uses of an output without consumers only swaps the entry",
       [](Graph& g) { g.replace_all_uses(tid(3), tid(2)).value(); }, "[1] / [2]",
       "t0>[0,1] t1<0 t2<1 t3<2 | valid 0 1"},
      {"replace_output with a listed twice replaces the first entry",
       [](Graph& g) {
         // The outputs are now [1, 1], and replacing one entry gives [2, 1]. Operator 0 stays
         // valid through the remaining 1, and operator 1 becomes valid through the new 2.
         g.outputs.push_back(tid(1));
         g.replace_output(tid(1), tid(2));
       },
       "[2, 1] / [3]", "t0>[0,1] t1<0>[2] t2<1 t3<2 | valid 0 1 2"},
      {"replace_output of a tensor not listed changes nothing",
       [](Graph& g) { g.replace_output(tid(4), tid(2)); }, "[1] / [3]", fixture_relations},
      {"replace_hidden_output",
       [](Graph& g) { g.replace_hidden_output(tid(3), tid(2)); }, "[1] / [2]",
       "t0>[0,1] t1<0 t2<1 t3<2 | valid 0 1"},
      {"add_hidden_output of a dead operator's tensor",
       [](Graph& g) { EXPECT_EQ(g.add_hidden_output(tid(2)), 1u); }, "[1] / [3, 2]",
       "t0>[0,1] t1<0>[2] t2<1 t3<2 | valid 0 1 2"},
      {"add_hidden_output of a tensor without producer",
       [](Graph& g) { EXPECT_EQ(g.add_hidden_output(tid(4)), 1u); }, "[1] / [3, 4]",
       fixture_relations},
      {"remove_hidden_output",
       [](Graph& g) { g.remove_hidden_output(tid(3)); }, "[1] / []",
       "t0>[0] t1<0 t2<1 t3<2 | valid 0"},
      {"remove_hidden_output of a tensor that is also an output",
       [](Graph& g) {
         // Tensor 1 is now in both lists. Taking it off the hidden one must not invalidate
         // operator 0, whose result is still an output.
         g.add_hidden_output(tid(1));
         g.remove_hidden_output(tid(1));
       },
       "[1] / [3]", fixture_relations},
      {"remove_hidden_output of a tensor listed twice",
       [](Graph& g) {
         // The hidden list becomes [3, 3] and the removal takes away one entry, so operator 2
         // stays valid through the other.
         g.add_hidden_output(tid(3));
         g.remove_hidden_output(tid(3));
       },
       "[1] / [3]", fixture_relations},
  };
  for (const RewireCase& c : cases) {
    Graph graph = rewiring_fixture();
    c.change(graph);
    EXPECT_EQ(index_list_text(graph.outputs) + " / " + index_list_text(graph.hidden_outputs),
              c.outputs)
        << c.what;
    EXPECT_EQ(relations(graph), c.relations) << c.what;
    // The streamed message is evaluated on failure alone, so error() is not called on a passing
    // result.
    EXPECT_TRUE(graph.verify().has_value()) << c.what << ": " << graph.verify().error().to_string();
  }
}

// Replacing a tensor by itself must add no operator, which the full debug text would reveal. The
// real replacement adds one copy for both reads, making four operators: the old reader stays in
// the table at index 2, no longer valid, and the copy sits at index 3.
TEST(GraphRewiring, ReplaceAllUsesCopiesTheReaderOnce) {
  Graph graph = rewiring_fixture();
  const std::string before = base::debug_string(graph);
  graph.replace_all_uses(tid(1), tid(1)).value();
  EXPECT_EQ(base::debug_string(graph), before);
  graph.replace_all_uses(tid(1), tid(2)).value();
  ASSERT_EQ(graph.operators.size(), 4u);
  EXPECT_EQ(graph.operator_at(oid(3)).option.inputs(), tids({2, 2}));
  EXPECT_FALSE(graph.is_valid_operator(oid(2)));
}

TEST(GraphRewiring, ReplaceAllUsesReturnsTheCopysError) {
  Graph graph = rewiring_fixture();
  graph.tensors.inner.map.erase(tid(3));  // the reader's output: its copy fails verification
  // The failure comes back as a status rather than a panic, and the last link of its chain names
  // the cause.
  const base::Status result = graph.replace_all_uses(tid(1), tid(2));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().chain().back(), "no tensor exists for 3");
  EXPECT_EQ(graph.outputs, tids({1}));  // stopped before the lists
}

TEST(GraphRewiring, AppendGraphRenumbersTensorsAndOperators) {
  Graph graph = graph_of(10, {0}, {9});
  graph.add_operator(noop(0, 9)).value();
  Graph other = graph_of(3, {0}, {2}, {1});
  other.add_operator(noop(0, 1)).value();
  other.add_operator(noop(1, 2)).value();
  // The checkpoint belongs to `other` and must not carry over to the receiving graph.
  other.checkpoint();

  const AppendedGraph appended = graph.append_graph(std::move(other));
  // Tensors 0 to 9 and operator 0 are taken, so incoming tensor n becomes 10 + n and incoming
  // operator n becomes 1 + n. The returned maps lead from old index to new.
  EXPECT_EQ(base::debug_string(appended.tensors),
            "{TensorIndex(0): TensorIndex(10), TensorIndex(1): TensorIndex(11), "
            "TensorIndex(2): TensorIndex(12)}");
  EXPECT_EQ(base::debug_string(appended.operators),
            "{OperatorIndex(0): OperatorIndex(1), OperatorIndex(1): OperatorIndex(2)}");
  EXPECT_EQ(graph.inputs, tids({0, 10}));
  EXPECT_EQ(graph.outputs, tids({9, 12}));
  EXPECT_EQ(graph.hidden_outputs, tids({11}));
  // Operands inside the moved operators are renumbered too: the reader of tensor 1 now reads 11.
  EXPECT_EQ(graph.operator_at(oid(2)).option.inputs(), tids({11}));
  EXPECT_FALSE(graph.checkpointed());
  EXPECT_EQ(relations(graph), "t0>[0] t9<0 t10>[1] t11<1>[2] t12<2 | valid 0 1 2");
  EXPECT_TRUE(graph.verify().has_value());
}

TEST(GraphRewiring, AppendingAnEmptyGraphChangesNothing) {
  Graph graph = rewiring_fixture();
  const std::string before = base::debug_string(graph);
  const AppendedGraph appended = graph.append_graph(Graph());
  EXPECT_TRUE(appended.tensors.empty());
  EXPECT_TRUE(appended.operators.empty());
  EXPECT_EQ(base::debug_string(graph), before);
}

}  // namespace
}  // namespace npu::ir::graph_testing
