// The printing order: roots taken last first, a node's newest edge pushed first, each operator
// once its producers are all taken, invalid operators included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ir/graph/print/printing_order.h"
#include "tests/ir/graph/print/print_fixtures.h"

namespace npu::ir::print_testing {
namespace {

OperatorKind op(std::initializer_list<std::uint64_t> inputs, std::uint64_t output) {
  return kind::Concatenation{tids(inputs), tid(output), {}};
}

std::string order_of(const Graph& graph) {
  std::string text;
  for (const OperatorIndex index : printing_order(graph)) {
    text += (text.empty() ? "" : " ") + std::to_string(index.value);
  }
  return text;
}

TEST(PrintingOrder, Cases) {
  struct Case {
    const char* what;
    std::function<Graph()> build;
    const char* order;
  };
  const std::vector<Case> cases = {
      {"a chain in reverse insertion order still runs producer first",
       [] {
         Graph g = graph_with(std::vector<TensorLike>(4, plain()), {0}, {3});
         put(g, op({2}, 3));
         put(g, op({1}, 2));
         put(g, op({0}, 1));
         return g;
       },
       "2 1 0"},
      {"roots go on the stack in node order: the last root is taken first",
       [] {
         Graph g = graph_with(std::vector<TensorLike>(4, plain()), {0}, {1, 2, 3});
         put(g, op({0}, 1));
         put(g, op({0}, 2));
         put(g, op({0}, 3));
         return g;
       },
       "2 1 0"},
      {"the newest outgoing edge is pushed first, so the oldest consumer comes next",
       [] {
         Graph g = graph_with(std::vector<TensorLike>(4, plain()), {0}, {2, 3});
         put(g, op({0}, 1));
         put(g, op({1}, 2));
         put(g, op({1}, 3));
         return g;
       },
       "0 1 2"},
      {"a join waits for all of its producers; a depth-first branch comes before the other root",
       [] {
         // 0: t0 -> t1, 1: t0 -> t2, 2: (t1, t2) -> t3, 3: t1 -> t4
         Graph g = graph_with(std::vector<TensorLike>(5, plain()), {0}, {3, 4});
         put(g, op({0}, 1));
         put(g, op({0}, 2));
         put(g, op({1, 2}, 3));
         put(g, op({1}, 4));
         return g;
       },
       "1 0 2 3"},
      {"an operator reading one tensor twice is taken once; an invalid operator is listed too",
       [] {
         Graph g = graph_with(std::vector<TensorLike>(4, plain()), {0}, {2});
         put(g, op({0}, 1));
         put(g, op({1, 1}, 2));
         put(g, op({0}, 3));  // invalid: nothing uses t3
         return g;
       },
       "2 0 1"},
      {"an operator of a cycle is never taken",
       [] {
         Graph g = graph_with(std::vector<TensorLike>(3, plain()), {0}, {2});
         put(g, op({0}, 1));
         put(g, op({2}, 2));  // reads its own output
         return g;
       },
       "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(order_of(c.build()), c.order) << c.what;
}

}  // namespace
}  // namespace npu::ir::print_testing
