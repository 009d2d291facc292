// Random sequences of the passes' graph edits (insertions, copies, checkpoints with commits and
// rollbacks, replace_all_uses, output and hidden-output edits, pruning): after every step the
// whole-graph check passes and the valid operators are exactly the reachable ones. Every tensor
// is a graph input or written by the operator that created it, operators always read lower
// tensor indices than they write and every operator reads something, so no step builds a cycle,
// a source without data or a dead operator that is valid by definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "base/debug.h"
#include "ir/graph/operator_mut.h"
#include "tests/ir/graph/graph_fixtures.h"

namespace npu::ir::graph_testing {
namespace {

// Works from the operands of the operators and the producer lookup alone, without consumer lists
// or validity flags, so an error in those cannot hide itself. The insert into seen ends the walk
// at operators already visited. Graph inputs are filtered only when they are read: an output that
// is also a graph input is still followed to its producer.
std::set<std::uint64_t> pass_reachable(const Graph& g) {
  std::set<std::uint64_t> seen;
  std::vector<TensorIndex> stack = g.output_tensors();
  while (!stack.empty()) {
    const TensorIndex t = stack.back();
    stack.pop_back();
    const auto p = g.producer(t);
    if (!p || !seen.insert(p->value).second) continue;
    for (const TensorIndex in : g.operator_at(*p).option.inputs()) {
      if (std::find(g.inputs.begin(), g.inputs.end(), in) == g.inputs.end()) stack.push_back(in);
    }
  }
  return seen;
}

// Holds one graph and applies one random edit per step. It starts with tensors 0 and 1 and an
// operator between them, because the whole-graph check refuses an output without a source and has
// to pass from the first step on.
class RandomPasses {
 public:
  explicit RandomPasses(unsigned seed) : rng_(seed), graph_(graph_of(2, {0}, {1})) {
    graph_.add_operator(noop(0, 1)).value();
  }

  const Graph& graph() const { return graph_; }
  // Text of the latest edit for failure messages. An edit that returns early leaves it alone, so
  // it can still name an earlier step.
  std::string last;

  void step() {
    // Both ends are included, which makes eleven equally likely values: add and close get two
    // each, the others one, and default stands for 10.
    switch (pick(0, 10)) {
      case 0:
      case 1: add(); break;
      case 2: copy(); break;
      case 3: replace_all_uses(); break;
      case 4: replace_output(); break;
      case 5: add_hidden(); break;
      case 6: remove_hidden(); break;
      case 7: checkpoint(); break;
      case 8: close(); break;
      case 9: close(); break;
      default: prune(); break;
    }
  }

 private:
  // Both bounds are inclusive and lo must not exceed hi. Callers pass size() - 1 as the upper
  // bound, so the container must not be empty; an unsigned 0 - 1 would wrap to a huge number.
  std::uint64_t pick(std::uint64_t lo, std::uint64_t hi) {
    return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng_);
  }
  // Steps through the map rather than drawing a number, so the result is an index that exists even
  // when the indices have gaps.
  TensorIndex random_tensor() {
    auto it = graph_.tensors.inner.map.begin();
    std::advance(it, pick(0, graph_.tensors.size() - 1));
    return it->first;
  }
  // Draws from valid and invalid operators alike, so a copy can also start from one that has
  // already been displaced.
  std::optional<OperatorIndex> random_operator() {
    if (graph_.operators.empty()) return std::nullopt;
    auto it = graph_.operators.begin();
    std::advance(it, pick(0, graph_.operators.size() - 1));
    return it->first;
  }

  void add() {
    std::vector<TensorIndex> ins;
    // Inputs are drawn before the output tensors exist, so an operator cannot read what it writes.
    // With tensors 0 to 4 present, the inputs come from 0 to 4 and the outputs become 5 and
    // perhaps 6. At least one input is drawn.
    for (std::uint64_t k = pick(1, 2); k > 0; --k) ins.push_back(random_tensor());
    std::vector<TensorIndex> outs;
    for (std::uint64_t k = pick(1, 2); k > 0; --k) outs.push_back(graph_.add_tensor(small_tensor()));
    last = "add " + base::debug_string(ins) + " -> " + base::debug_string(outs);
    const OperatorKind kind = ins.size() == 1 && outs.size() == 1
                                  ? OperatorKind(kind::Noop{ins[0], outs[0]})
                                  : multi_kind(ins, outs);
    ASSERT_TRUE(graph_.add_operator(kind).has_value());
  }
  void copy() {
    const auto op = random_operator();
    if (!op) return;
    last = "copy " + std::to_string(op->value);
    ASSERT_TRUE(graph_.copy_operator(*op).has_value());
  }
  void replace_all_uses() {
    // b below a: the copies write above a, so they never read what they write.
    TensorIndex a = random_tensor();
    TensorIndex b = random_tensor();
    // Two equal picks are allowed and pass through unchanged. Picks of 2 and then 5 are swapped,
    // giving replace_all_uses(5, 2).
    if (b > a) std::swap(a, b);
    last = "replace_all_uses " + std::to_string(a.value) + " " + std::to_string(b.value);
    ASSERT_TRUE(graph_.replace_all_uses(a, b).has_value());
  }
  void replace_output() {
    const TensorIndex a = graph_.outputs[pick(0, graph_.outputs.size() - 1)];
    // Whatever is drawn can serve as an output, since each tensor here has a producer or is the
    // graph input, and the whole-graph check accepts both.
    const TensorIndex b = random_tensor();
    last = "replace_output " + std::to_string(a.value) + " " + std::to_string(b.value);
    graph_.replace_output(a, b);
  }
  void add_hidden() {
    const TensorIndex t = random_tensor();
    last = "add_hidden_output " + std::to_string(t.value);
    graph_.add_hidden_output(t);
  }
  void remove_hidden() {
    if (graph_.hidden_outputs.empty()) return;
    const TensorIndex t = graph_.hidden_outputs[pick(0, graph_.hidden_outputs.size() - 1)];
    last = "remove_hidden_output " + std::to_string(t.value);
    graph_.remove_hidden_output(t);
  }
  void checkpoint() {
    // At most three checkpoints are open at once; further requests do nothing.
    if (graph_.checkpoints.size() >= 3) return;
    last = "checkpoint";
    graph_.checkpoint();
  }
  void close() {
    // commit and rollback are called only while a checkpoint is open; otherwise the step changes
    // nothing.
    if (!graph_.checkpointed()) return;
    if (pick(0, 1) == 0) {
      last = "commit";
      graph_.commit();
    } else {
      last = "rollback";
      graph_.rollback();
    }
  }
  void prune() {
    // Pruning is exercised only with no checkpoint open, so a prune drawn under one is skipped.
    if (graph_.checkpointed()) return;
    last = "remove_unused";
    graph_.remove_unused();
  }

  // Seeded once and used for all draws, so a seed replays its whole sequence. The standard leaves
  // the algorithm of uniform_int_distribution open, so another standard library may give a
  // different sequence for the same seed.
  std::mt19937 rng_;
  Graph graph_;
};

TEST(GraphPassProperty, EveryStepLeavesAVerifiedGraph) {
  for (unsigned seed = 0; seed < 200; ++seed) {
    RandomPasses random(seed);
    for (int i = 0; i < 60; ++i) {
      // Taken before the edit because the step changes the graph in place.
      const std::string before = base::debug_string(random.graph());
      random.step();
      // An ASSERT inside an edit only leaves that edit, so the loop has to look for the failure
      // itself.
      if (::testing::Test::HasFatalFailure()) return;
      const Graph& g = random.graph();
      const base::Status verified = g.verify();
      ASSERT_TRUE(verified.has_value()) << "seed " << seed << " step " << i << " " << random.last
                                        << "\n" << verified.error().to_string() << "\n"
                                        << relations(g) << "\nbefore:\n" << before;
      std::set<std::uint64_t> valid;
      for (const auto& [index, op] : g.operators) {
        if (g.is_valid_operator(index)) valid.insert(index.value);
      }
      // Comparing whole sets catches both a needed operator left invalid and an unneeded one left
      // valid. No exception for operators without inputs is needed, as every operator here reads
      // something.
      ASSERT_EQ(valid, pass_reachable(g)) << "seed " << seed << " step " << i << " "
                                          << random.last << "\n" << relations(g);
    }
  }
}

}  // namespace
}  // namespace npu::ir::graph_testing
