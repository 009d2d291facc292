// Checkpoints, rollback, commit and transformation rounds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/error.h"
#include "ir/graph/operator_mut.h"
#include "tests/ir/graph/graph_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir::graph_testing {
namespace {

// 0 (input) -> op0 -> 1 -> op1 -> 2 (output), and a spare tensor 3.
Graph checkpoint_chain() {
  // Four tensors with 0 as input and 2 as output. The operators receive indexes 0 and 1 in the
  // order they are added, and the tests below rely on those numbers.
  Graph graph = graph_of(4, {0}, {2});
  graph.add_operator(noop(0, 1)).value();
  graph.add_operator(noop(1, 2)).value();
  return graph;
}

TEST(GraphCheckpoint, CheckpointThenCloseLeavesTheGraphAsItWas) {
  // Nothing changes between opening and closing the checkpoint, so rollback and commit must both
  // lead back to the same debug text.
  const std::vector<std::pair<std::string, std::function<void(Graph&)>>> closes = {
      {"rollback", [](Graph& g) { g.rollback(); }},
      {"commit", [](Graph& g) { g.commit(); }},
  };
  for (const auto& [what, close] : closes) {
    Graph graph = checkpoint_chain();
    const std::string before = base::debug_string(graph);
    graph.checkpoint();
    EXPECT_TRUE(graph.checkpointed());
    close(graph);
    EXPECT_FALSE(graph.checkpointed());
    EXPECT_EQ(base::debug_string(graph), before) << what;
  }
}

TEST(GraphCheckpoint, RollbackUndoesTheChangesSinceTheCheckpoint) {
  struct Case {
    std::string what;
    std::function<void(Graph&)> change;
  };
  // Tensors 0 to 3 exist already, so the first one added in a case is tensor 4, which the added
  // operators then write. The last case commits an inner checkpoint before the outer rollback: the
  // commit must hand its saved state to the outer layer, or the inner changes would outlive the
  // rollback.
  const std::vector<Case> cases = {
      {"two tensors and an operator",
       [](Graph& g) {
         g.add_tensor(small_tensor());
         g.add_tensor(small_tensor());
         g.add_operator(noop(1, 4)).value();
       }},
      {"a new producer of the output",
       [](Graph& g) { g.add_operator(noop(0, 2)).value(); }},
      {"list edits",
       [](Graph& g) {
         g.add_hidden_output(tid(3));
         g.inputs.push_back(tid(3));
         g.replace_output(tid(2), tid(1));
       }},
      {"replace_all_uses", [](Graph& g) { g.replace_all_uses(tid(1), tid(0)).value(); }},
      {"nested checkpoint committed",
       [](Graph& g) {
         g.add_operator(noop(0, 2)).value();
         g.checkpoint();
         g.add_tensor(small_tensor());
         g.add_operator(noop(1, 4)).value();
         g.add_hidden_output(tid(4));
         g.commit();
       }},
  };
  for (const Case& c : cases) {
    Graph graph = checkpoint_chain();
    const std::string before = base::debug_string(graph);
    const std::string relations_before = relations(graph);
    graph.checkpoint();
    // Taken after the checkpoint is opened, so that the checkpoint itself cannot pass for a change
    // made by the case.
    const std::string checkpointed = base::debug_string(graph);
    c.change(graph);
    EXPECT_NE(base::debug_string(graph), checkpointed) << c.what << ": the change changed nothing";
    graph.rollback();
    EXPECT_EQ(base::debug_string(graph), before) << c.what;
    EXPECT_EQ(relations(graph), relations_before) << c.what;
    EXPECT_TRUE(graph.verify().has_value()) << c.what;
  }
}

TEST(GraphCheckpoint, NextOperatorReusesTheRolledBackIndex) {
  Graph graph = checkpoint_chain();
  graph.checkpoint();
  EXPECT_EQ(graph.add_tensor(small_tensor()), tid(4));
  EXPECT_EQ(graph.add_tensor(small_tensor()), tid(5));
  EXPECT_EQ(graph.add_operator(noop(4, 5)).value(), oid(2));
  graph.rollback();
  EXPECT_EQ(graph.tensors.size(), 4u);
  EXPECT_FALSE(graph.operators.contains(oid(2)));
  // Rollback also resets the counter, so the next operator gets index 2 again. An OperatorIndex
  // kept from before the rollback may thus name a different operator afterwards.
  EXPECT_EQ(graph.operators.next_operator_index, 2u);
  EXPECT_EQ(graph.add_operator(noop(1, 3)).value(), oid(2));
}

TEST(GraphCheckpoint, InvalidatedProducerIsValidAgainAfterRollback) {
  Graph graph = checkpoint_chain();
  graph.checkpoint();
  graph.add_operator(noop(0, 2)).value();  // takes over tensor 2 from op1
  EXPECT_FALSE(graph.is_valid_operator(oid(1)));
  // The loss spreads backwards: op1 no longer produces tensor 2, so tensor 1 has no valid consumer
  // left, and op0, which produces only tensor 1, stops being valid too.
  EXPECT_FALSE(graph.is_valid_operator(oid(0)));
  graph.rollback();
  EXPECT_TRUE(graph.is_valid_operator(oid(1)));
  EXPECT_TRUE(graph.is_valid_operator(oid(0)));
}

TEST(GraphCheckpoint, EmptiedConsumerListHidesTheSavedOne) {
  Graph graph = checkpoint_chain();
  graph.checkpoint();
  graph.add_operator(noop(0, 2)).value();
  // Once op1 has lost its output, tensor 1 has no consumers. The current empty list must count as
  // the answer; falling through to the checkpoint's saved list would bring op1 back.
  EXPECT_TRUE(graph.consumers(tid(1)).empty());
  ASSERT_EQ(graph.checkpoints.back().consumer_map.at(tid(1)), std::vector<OperatorIndex>{oid(1)});
  graph.commit();
  // Merging the layers must keep the empty list as well, since dropping it as if it held nothing
  // would expose the older entry.
  EXPECT_TRUE(graph.consumers(tid(1)).empty());
}

TEST(GraphCheckpoint, CommitKeepsTheLookupsAndTheOuterRollbackUndoesAll) {
  Graph graph = checkpoint_chain();
  const std::string before = base::debug_string(graph);
  graph.checkpoint();  // A
  graph.add_tensor(small_tensor());
  graph.add_operator(noop(1, 4)).value();
  graph.add_hidden_output(tid(4));
  graph.checkpoint();  // B
  graph.add_operator(noop(0, 2)).value();
  const std::string inner = relations(graph);
  graph.commit();
  // Commit removes a layer but must not change what lookups return. Operator 3, added under B,
  // took tensor 2 from op1, and that has to remain visible with only A left open.
  EXPECT_EQ(relations(graph), inner);
  EXPECT_EQ(graph.checkpoints.size(), 1u);
  // A now also covers the changes made under B, so a single rollback returns to the state before
  // both.
  graph.rollback();
  EXPECT_EQ(base::debug_string(graph), before);
}

TEST(GraphCheckpoint, RollbackAndCommitWithoutCheckpointStop) {
  Graph graph = checkpoint_chain();
  EXPECT_EQ(::npu::testing::panic_text_of([&] { graph.rollback(); }),
            "assertion failed: !checkpoints.empty()");
  EXPECT_EQ(::npu::testing::panic_text_of([&] { graph.commit(); }),
            "assertion failed: !checkpoints.empty()");
}

// Replaces each operator it is applied to by a copy, failing at the call numbered `fail_at`.
class CopyingRunner final : public RoundRunner {
 public:
  explicit CopyingRunner(int fail_at) : fail_at_(fail_at) {}
  base::Status apply(Graph& graph, OperatorIndex op) const override {
    // The counter is raised before the comparison, so the first call is number 1 and a `fail_at`
    // of 0 lets the whole round succeed.
    if (++calls_ == fail_at_) return base::make_error("transformer failed");
    NPU_TRY(graph.copy_operator(op));
    return {};
  }
  // Mutable because apply is const in the runner's interface, yet the calls have to be counted.
  mutable int calls_ = 0;

 private:
  int fail_at_;
};

TEST(GraphCheckpoint, RoundCommitsOrRollsBack) {
  struct Case {
    std::string what;
    std::vector<OperatorIndex> work;
    int fail_at;
    std::vector<OperatorIndex> work_after;
    bool changed;
  };
  // On success the work list is replaced by the operators the round created: copies of 0 and 1
  // become 2 and 3. In the failing case the first copy has already been made when the second call
  // fails, so the graph must be rolled back, and the work list ends up empty.
  const std::vector<Case> cases = {
      {"empty work list", {}, 0, {}, false},
      {"both operators copied", {oid(0), oid(1)}, 0, {oid(2), oid(3)}, true},
      {"second apply fails", {oid(0), oid(1)}, 2, {}, false},
  };
  for (const Case& c : cases) {
    Graph graph = checkpoint_chain();
    const std::string before = base::debug_string(graph);
    CopyingRunner runner(c.fail_at);
    std::vector<OperatorIndex> work = c.work;
    const base::Status result = graph.transform_round(runner, work);
    EXPECT_EQ(result.has_value(), c.fail_at == 0) << c.what;
    if (!result) {
      EXPECT_EQ(result.error().message(), "transformer failed") << c.what;
    }
    EXPECT_EQ(work, c.work_after) << c.what;
    // The round opens its own checkpoint and has to close it on success and failure alike.
    EXPECT_FALSE(graph.checkpointed()) << c.what;
    EXPECT_EQ(base::debug_string(graph) != before, c.changed) << c.what;
    EXPECT_TRUE(graph.verify().has_value()) << c.what;
  }
}

TEST(GraphCheckpoint, OperatorsSinceTheNewestCheckpoint) {
  Graph graph = graph_of(10, {0}, {9});
  for (const std::uint64_t index : {2, 5, 9}) {
    // Inserted directly at chosen indexes, leaving gaps that add_operator would not produce; the
    // counter is then set by hand to one past the highest.
    graph.operators.insert(oid(index), Operator{"", noop(0, index)});
  }
  graph.operators.next_operator_index = 10;
  // Without a checkpoint there is no lower bound, so the whole set of operators is returned.
  EXPECT_EQ(operators_since_checkpoint(graph), (std::vector<OperatorIndex>{oid(2), oid(5), oid(9)}));
  for (const std::uint64_t saved : {1, 5}) {
    Checkpoint layer;
    layer.next_operator_index = saved;
    graph.checkpoints.push_back(layer);
  }
  // The newest layer saved 5, and operators from that index on count as new, so 5 itself is
  // included. Using the older layer's 1 would wrongly bring in operator 2.
  EXPECT_EQ(operators_since_checkpoint(graph), (std::vector<OperatorIndex>{oid(5), oid(9)}));
}

}  // namespace
}  // namespace npu::ir::graph_testing
