// Insertion and mutation on small hand-built graphs: after each change the producers, consumer
// lists and validity are what the graph's outputs need, and failures change nothing.
#include <gtest/gtest.h>

#include <functional>

#include "base/debug.h"
#include "ir/graph/operator_mut.h"
#include "tests/ir/graph/graph_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir::graph_testing {
namespace {

// ASSERT_TRUE returns from the enclosing function, so it needs one that returns void. The build
// lambdas return a Graph, which is why they insert through this helper; a failure here is
// recorded, but the lambda carries on.
void add(Graph& g, OperatorKind k) { ASSERT_TRUE(g.add_operator(std::move(k)).has_value()); }
// The result of operator_mut is dereferenced unchecked, so op must be an index the graph already
// holds.
void set_input(Graph& g, std::uint64_t op, std::uint64_t position, std::uint64_t tensor) {
  ASSERT_TRUE(g.operator_mut(oid(op))->set_input(position, tid(tensor)).has_value());
}

TEST(GraphInsertion, RelationsAfterEachChange) {
  struct Case {
    const char* what;
    std::function<Graph()> build;
    std::string relations;
  };
  const std::vector<Case> cases = {
      {"an operator whose outputs nobody uses is producer but invalid",
       [] {
         Graph g = graph_of(3, {0}, {2});
         add(g, single({0}, 1));
         return g;
       },
       "t1<0 | valid"},
      {"writing a graph output validates the producers without consumers in cascade",
       [] {
         // Operators 0 and 1 are producers but not yet consumers: an invalid operator is not
         // entered in the lists of the tensors it reads, so the first check shows no ">[".
         // Operator 2 writes output 3, becomes valid and registers on tensors 2 and 1, and only
         // then do 1 and 0 follow. That is why the list of tensor 1 is [2,1] and not [1,2].
         Graph g = graph_of(4, {0}, {3});
         add(g, single({0}, 1));
         add(g, single({1}, 2));
         EXPECT_EQ(relations(g), "t1<0 t2<1 | valid");
         add(g, single({2, 1}, 3));
         return g;
       },
       "t0>[0] t1<0>[2,1] t2<1>[2] t3<2 | valid 0 1 2"},
      {"a hidden output counts as used",
       [] {
         Graph g = graph_of(3, {0}, {}, {2});
         add(g, single({0}, 1));
         add(g, single({1}, 2));
         return g;
       },
       "t0>[0] t1<0>[1] t2<1 | valid 0 1"},
      {"a second producer invalidates the first and what only it needed, not output producers",
       [] {
         // 0 -> A -> 1 -> B -> 2 -> C(2, 5) -> 3; G: 0 -> 5 (output); H: 0 -> 4 (hidden).
         Graph g = graph_of(6, {0}, {3, 5}, {4});
         add(g, single({0}, 1));     // A 0
         add(g, single({1}, 2));     // B 1
         add(g, single({0}, 5));     // G 2
         add(g, single({2, 5}, 3));  // C 3
         add(g, single({0}, 4));     // H 4
         EXPECT_EQ(relations(g), "t0>[2,0,4] t1<0>[1] t2<1>[3] t3<3 t4<4 t5<2>[3] | valid 0 1 2 3 4");
         // C loses its only output and leaves the lists of tensors 2 and 5. B and then A fall with
         // it, since nothing else reads what they write, while G stays because tensor 5 is itself
         // an output. A and B remain the recorded producers of tensors 1 and 2 although they are
         // invalid.
         add(g, single({4}, 3));     // N 5 takes tensor 3 over
         return g;
       },
       "t0>[2,4] t1<0 t2<1 t3<5 t4<4>[5] t5<2 | valid 2 4 5"},
      {"an operator whose only used output is a graph input stays invalid",
       [] {
         // Tensor 1 is a graph input and also has a producer. Operator 1 is entered as its reader,
         // but validation does not pass through a graph input, so operator 0 is left invalid.
         Graph g = graph_of(3, {0, 1}, {2});
         add(g, single({0}, 1));
         add(g, single({1}, 2));
         return g;
       },
       "t1<0>[1] t2<1 | valid 1"},
      {"set_input with the tensor already there changes nothing",
       [] {
         Graph g = graph_of(3, {0}, {2});
         add(g, single({0}, 1));
         add(g, single({1, 0}, 2));
         // Position 0 of operator 1 already holds tensor 1, so the expected text is the state the
         // two insertions left.
         set_input(g, 1, 0, 1);
         return g;
       },
       "t0>[1,0] t1<0>[1] t2<1 | valid 0 1"},
      {"set_input on an invalid operator changes the operand and registers nothing",
       [] {
         Graph g = graph_of(4, {0}, {3});
         add(g, single({0}, 1));
         add(g, single({1}, 2));
         // Tensor 3 has no writer, so neither operator is valid. The relations text shows no
         // operands of invalid operators, hence the separate check of the inputs.
         set_input(g, 1, 0, 0);
         EXPECT_EQ(g.operator_at(oid(1)).option.inputs(), tids({0}));
         return g;
       },
       "t1<0 t2<1 | valid"},
      {"set_input moves a valid operator to another tensor; the old producer loses its use",
       [] {
         Graph g = graph_of(4, {0}, {3});
         add(g, single({0}, 1));  // 0
         add(g, single({0}, 2));  // 1
         add(g, single({1}, 3));  // 2
         // Validity moves in both directions: operator 1 gains its first reader and enters the
         // list of tensor 0, while operator 0 loses its only reader and leaves it.
         set_input(g, 2, 0, 2);
         return g;
       },
       "t0>[1] t1<0 t2<1>[2] t3<2 | valid 1 2"},
      {"a two-output operator whose other output is still read stays valid",
       [] {
         // M: 0 -> (1, 2); 1 -> 3 and 2 -> 4 are outputs.
         Graph g = graph_of(5, {0}, {3, 4});
         add(g, multi({0}, {1, 2}));  // M 0
         add(g, single({1}, 3));      // 1
         add(g, single({2}, 4));      // 2
         add(g, single({0}, 1));      // 3 takes tensor 1 over
         EXPECT_EQ(relations(g), "t0>[0,3] t1<3>[1] t2<0>[2] t3<1 t4<2 | valid 0 1 2 3");
         // Operator 2 loses its only output, so tensor 2 has no reader left. Tensor 1 already
         // belongs to operator 3, which leaves M without a used output. In the expected list of
         // tensor 0, [4,3], the newest reader stands before the older one, so a consumer list need
         // not stay in insertion order after a removal.
         add(g, single({0}, 4));  // 4 takes tensor 4 over: tensor 2 loses its last use
         return g;
       },
       "t0>[4,3] t1<3>[1] t2<0 t3<1 t4<4 | valid 1 3 4"},
      {"set_outputs hands the outputs over: the displaced producer and the dropped tensor follow",
       [] {
         Graph g = graph_of(4, {0}, {3});
         add(g, single({0}, 3));  // 0
         add(g, single({0}, 1));  // 1
         // Operator 1 gives up tensor 1, which then has neither producer nor reader and vanishes
         // from the text. Operator 0 no longer produces tensor 3 and becomes invalid.
         EXPECT_TRUE(g.operator_mut(oid(1))->set_outputs(tids({3})).has_value());
         return g;
       },
       "t0>[1] t3<1 | valid 1"},
      {"set_kind relinks inputs and outputs",
       [] {
         Graph g = graph_of(4, {0}, {3});
         add(g, single({0}, 1));
         add(g, single({1}, 3));
         // The output stays tensor 3 and only the input moves from 1 to 0, so operator 0 loses its
         // last reader.
         g.operator_mut(oid(1))->set_kind(single({0}, 3));
         return g;
       },
       "t0>[1] t1<0 t3<1 | valid 1"},
      {"copy_operator takes the outputs over and leaves the original invalid",
       [] {
         Graph g = graph_of(3, {0}, {2});
         add(g, single({0}, 1));
         add(g, single({1}, 2));
         // The copy gets the next free index, 2. It reads tensor 1 like its original, so operator
         // 0 stays valid and just the reader in the list changes from 1 to 2.
         EXPECT_EQ(g.copy_operator(oid(1))->index(), oid(2));
         return g;
       },
       "t0>[0] t1<0>[2] t2<2 | valid 0 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(relations(c.build()), c.relations) << c.what;
}

// One graph serves all rows and is compared with the same snapshot after each, so a change is
// reported at the row that made it. The snapshot is the debug text of the whole graph, which is
// wider than the relations text.
TEST(GraphInsertion, FailuresChangeNothing) {
  Graph g = graph_of(3, {0}, {2});
  ASSERT_TRUE(g.add_operator(single({0}, 1)).has_value());
  const std::string before = base::debug_string(g);
  struct Case {
    const char* what;
    std::function<base::Status(Graph&)> change;
    // Beginnings of the expected messages, outermost first. A prefix is enough because the
    // verification message goes on after its line break.
    std::vector<std::string> chain;
  };
  const std::vector<Case> cases = {
      {"an operator writing a missing tensor",
       [](Graph& graph) -> base::Status {
         // The map holds tensors 0 to 2, so 7 is missing. NPU_TRY returns the error from the
         // lambda, which turns the result of add_operator into the plain Status the table needs.
         NPU_TRY(graph.add_operator(Operator{"bad", single({0}, 7)}));
         return {};
       },
       {"verification of operator failed:\n", "no tensor exists for 7"}},
      {"set_outputs one short",
       [](Graph& graph) { return graph.operator_mut(oid(0))->set_outputs({}); },
       {"Length of indices should match number of operator's outputs"}},
      {"set_input past the inputs",
       [](Graph& graph) { return graph.operator_mut(oid(0))->set_input(3, tid(2)); },
       {"invalid input index#3"}},
      {"operator_mut of an absent index",
       [](Graph& graph) -> base::Status {
         NPU_TRY(graph.operator_mut(oid(9)));
         return {};
       },
       {"no operator#9 exists."}},
  };
  for (const Case& c : cases) {
    const base::Status result = c.change(g);
    ASSERT_TRUE(result.is_error()) << c.what;
    const std::vector<std::string> chain = result.error().chain();
    // This has to be an ASSERT: the loop below indexes the expected chain by the length of the
    // actual one.
    ASSERT_EQ(chain.size(), c.chain.size()) << c.what;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(chain[i].substr(0, c.chain[i].size()), c.chain[i]) << c.what;
    }
    EXPECT_EQ(base::debug_string(g), before) << c.what;
  }
}

TEST(GraphInsertion, KindAloneGetsAnEmptyNameAndTensorsTakeTheNextIndex) {
  Graph g;
  EXPECT_EQ(g.add_tensor(small_tensor()), tid(0));
  EXPECT_EQ(*g.try_add_tensor(small_tensor()), tid(1));
  // With tensor 1 erased the map holds only 0, and the next tensor is given 1 again. The index
  // follows what the map holds, not how many tensors were ever added.
  g.tensors.inner.map.erase(tid(1));
  EXPECT_EQ(g.add_tensor(small_tensor()), tid(1));
  const OperatorIndex index = *g.add_operator(single({0}, 1));
  EXPECT_EQ(g.operator_at(index).name, "");
}

TEST(GraphInsertion, RegisteringTwiceStops) {
  Graph g = graph_of(2, {0}, {1});
  // add_operator has already made the operator the producer of tensor 1, so the direct call below
  // is the second registration. It stops with a panic instead of returning an error.
  const OperatorIndex index = *g.add_operator(single({0}, 1));
  EXPECT_EQ(::npu::testing::panic_text_of([&] { g.register_operator(index); }),
            "Should use handle_operator_mutation() for mutated operator.");
}

}  // namespace
}  // namespace npu::ir::graph_testing
