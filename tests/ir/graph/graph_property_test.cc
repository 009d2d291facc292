// Random sequences of insertions and changes on single- and two-output operators: afterwards the
// valid operators are exactly those reachable from the outputs and hidden outputs (and those
// without inputs, valid by definition), and consumer lists name only valid operators. Operators always read lower tensor indices than they write,
// so no sequence builds a cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "base/debug.h"
#include "ir/graph/operator_mut.h"
#include "ir/graph/output_walker.h"
#include "tests/ir/graph/graph_fixtures.h"

namespace npu::ir::graph_testing {
namespace {

// Reachability computed apart from the graph's bookkeeping: producers of the outputs and hidden
// outputs, then of their inputs that are not graph inputs.
std::set<std::uint64_t> reachable_by_hand(const Graph& g) {
  std::set<std::uint64_t> seen;
  std::vector<TensorIndex> stack = g.outputs;
  // Hidden outputs keep their producers alive just as outputs do, so both lists start the walk.
  stack.insert(stack.end(), g.hidden_outputs.begin(), g.hidden_outputs.end());
  while (!stack.empty()) {
    const TensorIndex t = stack.back();
    stack.pop_back();
    const auto p = g.producer(t);
    if (!p || !seen.insert(p->value).second) continue;
    for (const TensorIndex in : g.operator_at(*p).option.inputs()) {
      // Only operands are filtered, not the starting tensors, so an output that is also a graph
      // input still leads to its producer.
      if (std::find(g.inputs.begin(), g.inputs.end(), in) == g.inputs.end()) stack.push_back(in);
    }
  }
  return seen;
}

// Lists the operands of invalid operators too. The relations text leaves these out, yet they are
// needed to replay a failing step.
std::string operators_text(const Graph& g) {
  std::string text;
  for (const auto& [index, op] : g.operators) {
    text += std::to_string(index.value) + ": " + base::debug_string(op.option.inputs()) + " -> " +
            base::debug_string(op.option.outputs()) + "\n";
  }
  return text + "outputs " + base::debug_string(g.outputs) + " hidden " +
         base::debug_string(g.hidden_outputs);
}

// Starts with eight tensors and no operators: 0 is the input, 6 the output and 7 the hidden
// output. Tensors 6 and 7 have no source until some step writes them, so the test compares
// validity and does not call verify(), which refuses an output without a source.
class RandomGraph {
 public:
  explicit RandomGraph(unsigned seed) : rng_(seed), graph_(graph_of(8, {0}, {6}, {7})) {}

  Graph& graph() { return graph_; }

  // Holds just the number drawn in step(), to be read against the cases of its switch.
  std::string last;
  void step() {
    const auto what = pick(0, 6);
    last = std::to_string(what);
    switch (what) {
      // Each new tensor widens the range from which later operands are drawn.
      case 0: graph_.add_tensor(small_tensor()); break;
      case 1:
      case 2: add(); break;
      case 3: set_input(); break;
      case 4: set_outputs(); break;
      case 5: set_kind(); break;
      default: copy(); break;
    }
  }

 private:
  std::uint64_t pick(std::uint64_t lo, std::uint64_t hi) {
    return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng_);
  }
  // Steps add tensors but never erase one, so the indices run without gaps and each number below
  // the count names an existing tensor. The draws below rely on this.
  std::uint64_t tensor_count() const { return graph_.tensors.size(); }

  // A kind of one or two distinct outputs, each above every input.
  OperatorKind random_kind() {
    const std::uint64_t n = tensor_count();
    const bool two = pick(0, 1) == 1;
    // The upper bound leaves room for a second output above the first. With 8 tensors and two
    // outputs, low is at most 6 and the other is then 7. The lower bound of 1 keeps tensor 0 free
    // to be read, so low - 1 below cannot wrap.
    const std::uint64_t low = pick(1, n - (two ? 2 : 1));
    std::vector<TensorIndex> outs{tid(low)};
    if (two) outs.push_back(tid(pick(low + 1, n - 1)));
    std::vector<TensorIndex> ins;
    // Zero inputs are possible, which gives the operators that are valid by definition.
    for (std::uint64_t k = pick(0, 2); k > 0; --k) ins.push_back(tid(pick(0, low - 1)));
    return two ? multi_kind(ins, outs) : single_kind(ins, outs[0]);
  }
  std::optional<OperatorIndex> random_operator() {
    if (graph_.operators.empty()) return std::nullopt;
    auto it = graph_.operators.begin();
    std::advance(it, pick(0, graph_.operators.size() - 1));
    return it->first;
  }
  // The outputs may already have a producer, so an insertion here often takes tensors over.
  void add() { ASSERT_TRUE(graph_.add_operator(random_kind()).has_value()); }
  void set_input() {
    const auto op = random_operator();
    if (!op) return;
    const Operator& current = graph_.operator_at(*op);
    const auto ins = current.option.inputs();
    if (ins.empty()) return;
    const auto outs = current.option.outputs();
    // The new input must lie below the smallest output to keep the graph free of cycles: for
    // outputs 3 and 5 it comes from 0 to 2. No output is ever tensor 0, so low is at least 1.
    const std::uint64_t low = std::min_element(outs.begin(), outs.end())->value;
    ASSERT_TRUE(graph_.operator_mut(*op)->set_input(pick(0, ins.size() - 1), tid(pick(0, low - 1)))
                    .has_value());
  }
  void set_outputs() {
    const auto op = random_operator();
    if (!op) return;
    const Operator& current = graph_.operator_at(*op);
    const auto ins = current.option.inputs();
    // One past the highest input. Without inputs it is 1, which keeps tensor 0 from being written.
    const std::uint64_t above = ins.empty() ? 1 : std::max_element(ins.begin(), ins.end())->value + 1;
    const std::size_t count = current.option.outputs().size();
    // Skips when the outputs do not fit above the inputs. With 8 tensors and highest input 6, two
    // outputs would need 7 + 2 = 9 places, whereas one output fits exactly at 7.
    if (above + count > tensor_count()) return;
    std::vector<TensorIndex> outs{tid(pick(above, tensor_count() - count))};
    // Drawn above the first output, so the two differ; an operator that writes one tensor twice is
    // refused. The number of outputs is kept because set_outputs demands the same length.
    if (count == 2) outs.push_back(tid(pick(outs[0].value + 1, tensor_count() - 1)));
    ASSERT_TRUE(graph_.operator_mut(*op)->set_outputs(outs).has_value());
  }
  // Unlike set_outputs, this can change how many outputs the operator has.
  void set_kind() {
    if (const auto op = random_operator()) graph_.operator_mut(*op)->set_kind(random_kind());
  }
  void copy() {
    if (const auto op = random_operator()) {
      ASSERT_TRUE(graph_.copy_operator(*op).has_value());
    }
  }

  std::mt19937 rng_;
  Graph graph_;
};

TEST(GraphProperty, ValidOperatorsAreTheReachableOnes) {
  for (unsigned seed = 0; seed < 300; ++seed) {
    RandomGraph random(seed);
    for (int i = 0; i < 40; ++i) {
      const std::string before = relations(random.graph()) + "\n" + operators_text(random.graph());
      random.step();
      if (::testing::Test::HasFatalFailure()) return;
      const Graph& g = random.graph();
      std::set<std::uint64_t> valid;
      for (const auto& [index, op] : g.operators) {
        if (g.is_valid_operator(index)) valid.insert(index.value);
      }
      const std::set<std::uint64_t> reachable = reachable_by_hand(g);
      // An operator without inputs is valid by definition, reachable or not.
      std::set<std::uint64_t> expected = reachable;
      // These are added to the expected valid set only. The walker is compared with the plain
      // reachable set further down, since it does not visit an operator that no output needs.
      for (const auto& [index, op] : g.operators) {
        if (op.option.inputs().empty()) expected.insert(index.value);
      }
      ASSERT_EQ(valid, expected) << "seed " << seed << " step " << i << " kind " << random.last << "\n"
                                  << relations(g) << "\n" << operators_text(g) << "\nbefore:\n" << before;
      std::set<std::uint64_t> walked;
      // The insert fails on a repeated operator, so this also checks that the walker yields each
      // one once.
      OutputWalker walker = g.output_walker();
      while (const auto op = walker.next()) ASSERT_TRUE(walked.insert(op->value).second);
      ASSERT_EQ(walked, reachable) << "seed " << seed;
      // Reads the graph's own map directly. No checkpoint is opened in this test, so there are no
      // lower layers to miss.
      for (const auto& [tensor, list] : g.consumer_map) {
        for (const OperatorIndex op : list) {
          ASSERT_TRUE(valid.contains(op.value)) << "seed " << seed << " tensor " << tensor.value;
        }
      }
    }
  }
}

}  // namespace
}  // namespace npu::ir::graph_testing
