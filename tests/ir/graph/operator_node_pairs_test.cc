// The pairs of consecutive operator node names a cluster writer walks.
#include "ir/graph/operator_node_pairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace npu::ir {
namespace {

using NamePairs = std::vector<std::pair<std::string, std::string>>;

NamePairs all_pairs(std::string_view prefix, std::int32_t first, std::int32_t end) {
  NamePairs pairs;
  OperatorNodePairs walk = operator_node_pairs(prefix, first, end);
  while (auto pair = walk.next()) pairs.push_back(std::move(*pair));
  // Exhausted stays exhausted.
  EXPECT_FALSE(walk.next().has_value());
  return pairs;
}

TEST(OperatorNodePairs, ConsecutiveNamesOverTheRange) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t first, end;
    NamePairs expected;
  };
  const std::vector<Case> cases = {
      {0, 3, {{"g_operator0", "g_operator1"}, {"g_operator1", "g_operator2"}}},
      {4, 5, {}},
      {2, 2, {}},
      {5, 1, {}},
      {-2, 1, {{"g_operator-2", "g_operator-1"}, {"g_operator-1", "g_operator0"}}},
      {kMax - 2, kMax, {{"g_operator2147483645", "g_operator2147483646"}}},
      {kMax, kMax, {}},
      {kMin, kMin + 2, {{"g_operator-2147483648", "g_operator-2147483647"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(all_pairs("g", c.first, c.end), c.expected) << c.first << ".." << c.end;
  }
}

TEST(OperatorNodePairs, PairsOutliveTheNextRequest) {
  OperatorNodePairs walk = operator_node_pairs("p", 5, 8);
  const auto first = walk.next();
  const auto second = walk.next();
  ASSERT_TRUE(first && second);
  using NamePair = std::pair<std::string, std::string>;
  EXPECT_EQ(*first, NamePair("p_operator5", "p_operator6"));
  EXPECT_EQ(*second, NamePair("p_operator6", "p_operator7"));
}

}  // namespace
}  // namespace npu::ir
