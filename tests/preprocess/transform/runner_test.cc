// The transformer runner: rounds, the work lists, validity, rollback and logging.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "ir/graph/operator_mut.h"
#include "tests/ir/graph/graph_fixtures.h"
#include "tests/preprocess/transform/transform_fixtures.h"

namespace npu::preprocess::transform_testing {
namespace {

using ir::graph_testing::graph_of;
using ir::graph_testing::noop;
using ir::graph_testing::relations;

// Writes "<operator>@<round>" for each operator offered, the round named by the next operator
// index its checkpoint saved; then, as scripted for that operator, adds a tensor, fails, or
// copies an operator (the copy takes over that operator's outputs and so invalidates it).
class ScriptedTransformer final : public GraphTransformer {
 public:
  std::string* seen = nullptr;
  std::map<std::uint64_t, std::uint64_t> copies;  // offered operator -> operator to copy
  std::set<std::uint64_t> adds_tensor_on;
  std::optional<std::uint64_t> fails_on;
  std::string label = "Scripted";

  void fmt(base::DebugFormatter& f) const override { f.write(label); }
  base::Status transform(ir::Graph& graph, ir::OperatorIndex op) const override {
    *seen += std::to_string(op.value) + "@" +
             std::to_string(graph.checkpoints.back().next_operator_index) + " ";
    if (adds_tensor_on.contains(op.value)) graph.add_tensor(float_tensor({1}));
    if (fails_on == op.value) return base::make_error("boom");
    if (const auto it = copies.find(op.value); it != copies.end()) {
      NPU_TRY(graph.copy_operator(ir::OperatorIndex{it->second}));
    }
    return {};
  }
};

std::unique_ptr<ScriptedTransformer> scripted(std::string& seen,
                                              std::map<std::uint64_t, std::uint64_t> copies = {}) {
  auto transformer = std::make_unique<ScriptedTransformer>();
  transformer->seen = &seen;
  transformer->copies = std::move(copies);
  return transformer;
}

// t0 -> op0 -> t1 -> op1 -> ... -> t<n>, t0 the input and t<n> the output.
ir::Graph noop_chain(std::uint64_t n) {
  ir::Graph graph = graph_of(n + 1, {0}, {});
  graph.outputs = {tx(n)};
  for (std::uint64_t i = 0; i < n; ++i) graph.add_operator(noop(i, i + 1)).value();
  return graph;
}

TEST(GraphTransformerRunner, GraphWithoutOperatorsRunsNoRoundButStillRemovesUnused) {
  ir::Graph graph = graph_of(2, {0}, {0});  // t1 is unused
  std::string seen;
  ASSERT_TRUE(runner_of(true, scripted(seen)).run(graph));
  EXPECT_EQ(seen, "");
  EXPECT_EQ(graph.tensors.size(), 1u);
}

TEST(GraphTransformerRunner, RoundsFollowTheOperatorsEachRoundAdds) {
  struct Case {
    std::string what;
    std::map<std::uint64_t, std::uint64_t> copies;
    std::string seen;
    std::uint64_t operators;
  };
  const Case cases[] = {
      {"nothing changes: one round, every operator once", {}, "0@3 1@3 2@3 ", 3},
      {"an added operator is visited in the next round, until a round adds nothing",
       {{0, 0}, {3, 3}},
       "0@3 1@3 2@3 3@4 4@5 ",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ir::Graph graph = noop_chain(3);
    std::string seen;
    ASSERT_TRUE(runner_of(false, scripted(seen, c.copies)).run(graph));
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(graph.operators.size(), c.operators);
    EXPECT_FALSE(graph.checkpointed());
  }
}

TEST(GraphTransformerRunner, InvalidatedOperatorIsOfferedToNoFurtherTransformer) {
  // Round 1: op0 is copied to op2 (op0 invalid, not offered to the second transformer); at op1
  // op2 is copied to op3, so op2 was added and invalidated in the same round: listed in round 2,
  // it is skipped there.
  ir::Graph graph = noop_chain(2);
  std::string first;
  std::string second;
  ASSERT_TRUE(runner_of(false, scripted(first, {{0, 0}, {1, 2}}), scripted(second)).run(graph));
  EXPECT_EQ(first, "0@2 1@2 3@4 ");
  EXPECT_EQ(second, "1@2 3@4 ");
}

TEST(GraphTransformerRunner, FailingRoundIsUndoneAndItsErrorReturnedUnchanged) {
  // Round 1 copies op0..op2 to op3..op5; round 2 copies op3 and op4, adds a tensor, then fails on
  // op5, the third operator of that round.
  ir::Graph graph = noop_chain(3);
  std::string seen;
  auto transformer = scripted(seen, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
  transformer->adds_tensor_on = {4};
  transformer->fails_on = 5;
  const base::Status status = runner_of(true, std::move(transformer)).run(graph);

  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "boom");
  EXPECT_EQ(status.error().depth(), 1u);
  EXPECT_EQ(seen, "0@3 1@3 2@3 3@6 4@6 5@6 ");

  ir::Graph after_first_round = noop_chain(3);
  for (std::uint64_t i = 0; i < 3; ++i) after_first_round.copy_operator(ir::OperatorIndex{i}).value();
  EXPECT_EQ(relations(graph), relations(after_first_round));
  EXPECT_EQ(graph.operators.size(), 6u);
  EXPECT_EQ(graph.operators.next_operator_index, 6u);
  EXPECT_EQ(graph.tensors.size(), 4u);
  EXPECT_FALSE(graph.checkpointed());
  EXPECT_TRUE(graph.verify());
}

TEST(GraphTransformerRunner, FirstWorkListOfCheckpointedGraphHoldsOnlyOperatorsAddedSince) {
  ir::Graph graph = graph_of(4, {0}, {2, 3});
  graph.add_operator(noop(0, 1)).value();
  graph.add_operator(noop(1, 2)).value();
  graph.checkpoint();
  graph.add_operator(noop(2, 3)).value();
  std::string seen;
  ASSERT_TRUE(runner_of(false, scripted(seen)).run(graph));
  EXPECT_EQ(seen, "2@3 ");
  EXPECT_EQ(graph.checkpoints.size(), 1u);
}

std::filesystem::path runner_log_path(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("npu_runner_" + name + "_" + std::to_string(::getpid()) + ".dot");
}

TEST(GraphTransformerRunner, LogsTheStartEachAddingTransformerAndTheRemoval) {
  const std::filesystem::path path = runner_log_path("log");
  ir::Graph graph = noop_chain(1);
  std::string seen;
  auto copier = scripted(seen, {{0, 0}});
  copier->label = "Copier";
  GraphTransformerRunner runner = runner_of(true, std::move(copier));
  runner.logger = utils::GraphLogger::to_file(path);
  ASSERT_TRUE(runner.run(graph));
  ASSERT_TRUE(runner.logger->flush());

  // Round 2 visits the copy without adding anything: nothing more is logged.
  EXPECT_EQ(runner.logger->lock()->graph_index, 3u);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string dot = text.str();
  const std::size_t start = dot.find("DFG");
  const std::size_t copier_title = dot.find("Copier");
  const std::size_t removal = dot.find("remove_unused");
  ASSERT_NE(removal, std::string::npos);
  EXPECT_LT(start, copier_title);
  EXPECT_LT(copier_title, removal);
  runner.logger.reset();
  std::filesystem::remove(path);
}

TEST(GraphTransformerRunner, WithoutLoggerNothingIsRendered) {
  // Not even into the graph's own logger.
  const std::filesystem::path path = runner_log_path("none");
  ir::Graph graph = noop_chain(1);
  graph.logger = utils::GraphLogger::to_file(path);
  std::string seen;
  ASSERT_TRUE(runner_of(true, scripted(seen, {{0, 0}})).run(graph));
  EXPECT_EQ(graph.logger.lock()->graph_index, 0u);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace npu::preprocess::transform_testing
