// The operator group: indices handed out once, insertion order kept through removal and
// rollback, replacement in place.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ir/graph/graph.h"
#include "ir/ops/operator_group.h"
#include "tests/ir/kind_samples.h"
#include "tests/support/panic_text.h"

namespace npu::ir::testing {
namespace {

Operator noop(std::string name, std::uint64_t in = 0, std::uint64_t out = 1) {
  return Operator{std::move(name), kind::Noop{t(in), t(out)}};
}

std::vector<std::uint64_t> indices(const OperatorGroup& group) {
  std::vector<std::uint64_t> out;
  for (const auto& [index, op] : group) out.push_back(index.value);
  return out;
}

TEST(OperatorGroup, IndicesThroughRollbackAndRemoval) {
  struct Step {
    const char* what;
    std::function<void(OperatorGroup&)> change;
    std::vector<std::uint64_t> order;
    std::uint64_t next;
  };
  auto add = [](OperatorGroup& g) { g.add_operator(noop("op")); };
  const std::vector<Step> steps = {
      {"three insertions", [&](OperatorGroup& g) { add(g), add(g), add(g); }, {0, 1, 2}, 3},
      {"rollback to 1", [](OperatorGroup& g) { g.rollback_to(1); }, {0}, 1},
      {"insertion after rollback", add, {0, 1}, 2},
      {"rollback to the counter", [](OperatorGroup& g) { g.rollback_to(2); }, {0, 1}, 2},
      {"rollback to 0", [](OperatorGroup& g) { g.rollback_to(0); }, {}, 0},
      {"three more", [&](OperatorGroup& g) { add(g), add(g), add(g); }, {0, 1, 2}, 3},
      {"remove 1",
       [](OperatorGroup& g) { g.retain([](OperatorIndex i, const Operator&) { return i.value != 1; }); },
       {0, 2}, 3},
      {"insertion after removal", add, {0, 2, 3}, 4},
      {"remove by operator",
       [](OperatorGroup& g) {
         g.get_mut(OperatorIndex{2}).name = "drop";
         g.retain([](OperatorIndex, const Operator& op) { return op.name != "drop"; });
       },
       {0, 3}, 4},
  };
  OperatorGroup group;
  for (const Step& step : steps) {
    step.change(group);
    EXPECT_EQ(indices(group), step.order) << step.what;
    EXPECT_EQ(group.next_operator_index, step.next) << step.what;
  }
}

TEST(OperatorGroup, AddReturnsTheIndexUsed) {
  OperatorGroup group;
  EXPECT_EQ(group.add_operator(noop("a")), OperatorIndex{0});
  EXPECT_EQ(group.add_operator(noop("b")), OperatorIndex{1});
  EXPECT_EQ(group.get(OperatorIndex{1}).name, "b");
  EXPECT_EQ(group.find(OperatorIndex{2}), nullptr);
  EXPECT_EQ(npu::testing::panic_text_of([&] { (void)group.get(OperatorIndex{7}); }),
            "no operator exists for 7");
}

// A group read with keys out of step with its counter: insertion replaces in place and hands the
// replaced operator back; later insertions go to the end.
TEST(OperatorGroup, InsertionUnderAPresentKeyReplacesInPlace) {
  OperatorGroup group;
  EXPECT_EQ(group.insert(OperatorIndex{5}, noop("five")), std::nullopt);
  EXPECT_EQ(group.insert(OperatorIndex{7}, noop("seven")), std::nullopt);
  group.next_operator_index = 5;
  EXPECT_EQ(group.add_operator(noop("again")), OperatorIndex{5});
  EXPECT_EQ(indices(group), (std::vector<std::uint64_t>{5, 7}));
  EXPECT_EQ(group.get(OperatorIndex{5}).name, "again");
  const std::optional<Operator> replaced = group.insert(OperatorIndex{7}, noop("new seven"));
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(replaced->name, "seven");
  EXPECT_EQ(indices(group), (std::vector<std::uint64_t>{5, 7}));
  EXPECT_EQ(group.next_operator_index, 6u);
  EXPECT_EQ(group.add_operator(noop("six")), OperatorIndex{6});
  EXPECT_EQ(indices(group), (std::vector<std::uint64_t>{5, 7, 6}));
}

// A stored group may name an index far beyond the others before the dense ones reach it; many
// operators later, it is still found, order is still insertion order and no operator has moved.
TEST(OperatorGroup, FarIndexFoundAfterDenseIndicesPassIt) {
  OperatorGroup group;
  group.insert(OperatorIndex{5000}, noop("far"));
  group.insert(OperatorIndex{0}, noop("first"));
  const Operator* first = &group.get(OperatorIndex{0});
  for (std::uint64_t i = 1; i < 6000; ++i) {
    if (i != 5000) group.insert(OperatorIndex{i}, noop("dense"));
  }
  EXPECT_EQ(group.size(), 6000u);
  EXPECT_EQ(group.get(OperatorIndex{5000}).name, "far");
  EXPECT_EQ(&group.get(OperatorIndex{0}), first);
  EXPECT_FALSE(group.contains(OperatorIndex{6000}));
  const std::vector<std::uint64_t> order = indices(group);
  EXPECT_EQ(order[0], 5000u);
  EXPECT_EQ(order[1], 0u);
  EXPECT_EQ(order.back(), 5999u);
  const OperatorGroup copy = group;
  EXPECT_EQ(copy, group);
  EXPECT_EQ(copy.get(OperatorIndex{5000}).name, "far");
  group.retain([](OperatorIndex i, const Operator&) { return i.value % 1000 == 0; });
  EXPECT_EQ(indices(group), (std::vector<std::uint64_t>{5000, 0, 1000, 2000, 3000, 4000}));
  EXPECT_EQ(group.get(OperatorIndex{5000}).name, "far");
}

// Removal moves the kept operators down over several chunks; names too long to sit inside the
// string make a lost or doubly destroyed operator visible to the sanitizers. A keep that throws
// leaves every operator it had not judged yet, findable under its index.
TEST(OperatorGroup, RetainMovesKeptOperatorsAndKeepsTheRestWhenKeepThrows) {
  auto long_name = [](std::uint64_t i) {
    return "an operator with a long name, number " + std::to_string(i);
  };
  auto filled = [&] {
    OperatorGroup group;
    for (std::uint64_t i = 0; i < 200; ++i) group.add_operator(noop(long_name(i)));
    return group;
  };
  auto expect_found_by_index = [&](const OperatorGroup& group) {
    for (const auto& [index, op] : group) EXPECT_EQ(group.get(index).name, long_name(index.value));
  };

  OperatorGroup thirds = filled();
  thirds.retain([](OperatorIndex i, const Operator&) { return i.value % 3 == 0; });
  ASSERT_EQ(thirds.size(), 67u);
  EXPECT_EQ(indices(thirds).back(), 198u);
  EXPECT_FALSE(thirds.contains(OperatorIndex{1}));
  expect_found_by_index(thirds);
  EXPECT_EQ(thirds.add_operator(noop(long_name(200))), OperatorIndex{200});
  expect_found_by_index(thirds);

  OperatorGroup interrupted = filled();
  auto even_until_100 = [](OperatorIndex i, const Operator&) {
    if (i.value == 100) throw std::runtime_error("keep failed");
    return i.value % 2 == 0;
  };
  EXPECT_THROW(interrupted.retain(even_until_100), std::runtime_error);
  std::vector<std::uint64_t> expected;
  for (std::uint64_t i = 0; i < 200; ++i) {
    if (i >= 100 || i % 2 == 0) expected.push_back(i);
  }
  EXPECT_EQ(indices(interrupted), expected);
  expect_found_by_index(interrupted);
}

TEST(OperatorGroup, EqualityFollowsOrder) {
  OperatorGroup a, b;
  a.insert(OperatorIndex{0}, noop("x"));
  a.insert(OperatorIndex{1}, noop("y"));
  b.insert(OperatorIndex{1}, noop("y"));
  b.insert(OperatorIndex{0}, noop("x"));
  EXPECT_NE(a, b);
  OperatorGroup c = a;
  EXPECT_EQ(a, c);
  c.get_mut(OperatorIndex{0}).option = kind::Cast{t(0), t(1)};
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace npu::ir::testing
