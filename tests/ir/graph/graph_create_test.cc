// Graph::create: the operators of the list get indices from 0 in list order and become the
// producers of their outputs without being verified one by one; the whole-graph check then
// decides, and its first error means no graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ir/graph/graph_fixtures.h"

namespace npu::ir::graph_testing {
namespace {

ir_common::TensorLikeMap tensor_map(std::uint64_t count) {
  ir_common::TensorLikeMap map;
  for (std::uint64_t i = 0; i < count; ++i) map.push(small_tensor());
  return map;
}

TEST(GraphCreate, RegistersTheOperatorsInListOrderUnderIndicesFromZero) {
  // 0 -> a -> 1 -> b -> 2, listed so that the reader comes before its producer.
  std::vector<Operator> ops = {Operator{"b", noop(1, 2)}, Operator{"a", noop(0, 1)}};
  auto graph = Graph::create(tensor_map(3), std::move(ops), tids({0}), tids({2}));
  ASSERT_TRUE(graph.has_value()) << graph.error().to_string();
  EXPECT_EQ(graph->operator_at(oid(0)).name, "b");
  EXPECT_EQ(graph->operator_at(oid(1)).name, "a");
  EXPECT_EQ(graph->operators.next_operator_index, 2u);
  EXPECT_EQ(graph->producer(tid(1)), oid(1));
  EXPECT_EQ(graph->producer(tid(2)), oid(0));
  EXPECT_EQ(relations(*graph), "t0>[1] t1<1>[0] t2<0 | valid 0 1");
  EXPECT_TRUE(graph->verify().has_value());
}

TEST(GraphCreate, AnOperatorFailingVerificationGivesItsErrorAndNoGraph) {
  // The bridge reads a tensor the map does not hold.
  std::vector<Operator> ops = {Operator{"bridge", kind::Bridge{tid(9), tid(1)}}};
  auto graph = Graph::create(tensor_map(2), std::move(ops), tids({0}), tids({1}));
  ASSERT_FALSE(graph.has_value());
  const std::vector<std::string> chain = graph.error().chain();
  ASSERT_EQ(chain.size(), 3u) << graph.error().to_string();
  EXPECT_EQ(chain[0], "operator 'bridge' at index 0 failed to pass the validity check");
  EXPECT_EQ(chain[2], "no tensor exists for 9");
}

TEST(GraphCreate, AnOperatorWritingOneTensorTwiceIsRefused) {
  std::vector<Operator> ops = {Operator{"twice", multi({0}, {1, 1})}};
  auto graph = Graph::create(tensor_map(2), std::move(ops), tids({0}), tids({1}));
  ASSERT_FALSE(graph.has_value());
  EXPECT_EQ(graph.error().message(), "Should use handle_operator_mutation() for mutated operator.");
}

TEST(GraphCreate, AGraphWhoseOutputHasNoSourceFailsTheWholeCheck) {
  auto graph = Graph::create(tensor_map(2), {}, tids({0}), tids({1}));
  ASSERT_FALSE(graph.has_value());
  EXPECT_EQ(graph.error().message(),
            "graph output tensor 1 should have a producer or a buffer, or should be a graph "
            "input itself.");
}

}  // namespace
}  // namespace npu::ir::graph_testing
