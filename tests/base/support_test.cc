/*
 * Checks small building blocks: a cell initialised once, an owning box with value semantics, a map
 * in insertion order, and tracing. Counters inside the builder lambdas show whether a callback or
 * macro argument was evaluated at all. The tracing tests install a receiver through
 * set_trace_receiver and clear it again before their final checks, because the first of them
 * relies on starting without one.
 */
#include <gtest/gtest.h>

#include <optional>

#include "base/box.h"
#include "base/once_cell.h"
#include "base/ordered_map.h"
#include "base/trace.h"

namespace npu::base {
namespace {

TEST(FailingOnceCell, StaysFailedAfterAFailedBuild) {
  FailingOnceCell<int> cell;
  int builds = 0;
  auto failing = [&]() -> Result<int> {
    ++builds;
    return ErrorReport("config broken");
  };
  auto succeeding = [&]() -> Result<int> {
    ++builds;
    return 7;
  };
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(cell.get_or_init(failing).error().message(), "config broken");
  // The first failure is stored, so the second builder never runs and the old error comes back;
  // builds stays at 1.
  EXPECT_EQ(cell.get_or_init(succeeding).error().message(), "config broken");
  EXPECT_EQ(builds, 1);
}

TEST(FailingOnceCell, KeepsTheFirstValue) {
  FailingOnceCell<std::string> cell;
  EXPECT_EQ(*cell.get_or_init([] { return Result<std::string>(std::string("a")); }), "a");
  EXPECT_EQ(*cell.get_or_init([] { return Result<std::string>(std::string("b")); }), "a");
}

struct Node {
  int value = 0;
  std::vector<Box<Node>> children;
  bool operator==(const Node&) const = default;
};

TEST(Box, CopiesDeeplyAndComparesPointees) {
  Node tree{1, {Box<Node>(Node{2, {}})}};
  Node copy = tree;
  EXPECT_EQ(copy, tree);
  copy.children[0]->value = 3;
  EXPECT_EQ(tree.children[0]->value, 2);
  EXPECT_NE(copy, tree);
}

// Box gives the recursive type a finite size; an optional holding a Chain directly could not be
// compiled.
struct Chain {
  int value = 0;
  std::optional<Box<Chain>> next;
  bool operator==(const Chain&) const = default;
};

TEST(Box, MovesHandThePointeeOver) {
  Box<Node> a(Node{1, {Box<Node>(Node{2, {}})}});
  // Remembers the address so the checks can tell a handover from a copy: after both moves the same
  // Node object must be found at the same place.
  const Node* pointee = &*a;
  Box<Node> b(std::move(a));
  EXPECT_EQ(&*b, pointee);
  Box<Node> c(Node{});
  c = std::move(b);
  EXPECT_EQ(&*c, pointee);
  // Assigning a box its own child (by move and by copy) keeps the child's value.
  c = std::move(c->children[0]);
  EXPECT_EQ(c->value, 2);
  Box<Chain> chain(Chain{1, Box<Chain>(Chain{2, std::nullopt})});
  // The source lives inside the value being replaced. Releasing the old pointee before taking the
  // new value would read a destroyed Chain.
  chain = *chain->next;
  EXPECT_EQ(*chain, (Chain{2, std::nullopt}));
}

TEST(Box, UsingAMovedFromBoxStops) {
  Box<Node> a(Node{1, {}});
  Box<Node> b(std::move(a));
  // Reading, copying and comparing an emptied box each raise Panic instead of following a null
  // pointer.
  EXPECT_THROW((void)a->value, Panic);
  EXPECT_THROW((void)Box<Node>(a), Panic);
  EXPECT_THROW((void)(a == b), Panic);
  a = b;  // assigning makes it usable again
  EXPECT_EQ(a->value, 1);
}

TEST(OrderedMap, IteratesInInsertionOrder) {
  OrderedMap<std::string, int> m;
  m["z"] = 1;
  m["a"] = 2;
  m["m"] = 3;
  std::string keys;
  for (const auto& [k, v] : m) keys += k;
  // A sorted map would give "amz" here.
  EXPECT_EQ(keys, "zam");
}

TEST(Trace, SilentWithoutReceiverAndCapturedWithOne) {
  EXPECT_FALSE(trace_enabled("telemetry", TraceLevel::Error));
  int built = 0;
  auto field = [&] { ++built; return std::string("x"); };
  // The field expression sits in a macro argument, so it can be skipped when nobody listens; a
  // plain function call would have evaluated field() first.
  NPU_TRACE(TraceLevel::Info, "telemetry", "ignored", {{"k", field()}});
  EXPECT_EQ(built, 0);

  auto receiver = std::make_shared<CapturingTraceReceiver>(TraceLevel::Info);
  set_trace_receiver(receiver);
  NPU_TRACE(TraceLevel::Debug, "telemetry", "below level", {});
  NPU_TRACE(TraceLevel::Info, "telemetry", "compile started", {{"target", "corvane"}});
  // Cleared before the ASSERT, which returns from the test on failure and would otherwise leave
  // the receiver installed for later tests.
  set_trace_receiver(nullptr);
  ASSERT_EQ(receiver->events.size(), 1u);
  EXPECT_EQ(receiver->events[0].target, "telemetry");
  EXPECT_EQ(receiver->events[0].message, "compile started");
  EXPECT_EQ(receiver->events[0].fields[0].second, "corvane");
}

TEST(Trace, SpansAreEnteredWithTheirFieldsAndLeftAtScopeEnd) {
  int built = 0;
  auto fields = [&] {
    ++built;
    return TraceFields{{"sizes", "[2, 3]"}};
  };
  { const TraceSpan silent = TraceSpan::enter("telemetry", TraceLevel::Debug, "silent", fields); }
  EXPECT_EQ(built, 0);

  auto receiver = std::make_shared<CapturingTraceReceiver>(TraceLevel::Debug);
  set_trace_receiver(receiver);
  {
    const TraceSpan outer = TraceSpan::enter("telemetry", TraceLevel::Debug, "outer", fields);
    // Trace is more detailed than the receiver's Debug level, so this span is neither recorded nor
    // counted on leaving, and its fields callback is not called. That is why built ends at 1.
    const TraceSpan below = TraceSpan::enter("telemetry", TraceLevel::Trace, "below", fields);
    NPU_TRACE(TraceLevel::Debug, "telemetry", "inside", {});
    EXPECT_EQ(receiver->spans_left, 0u);
  }
  set_trace_receiver(nullptr);
  EXPECT_EQ(built, 1);
  ASSERT_EQ(receiver->spans.size(), 1u);
  EXPECT_EQ(receiver->spans[0].name, "outer");
  EXPECT_EQ(receiver->spans[0].fields, (TraceFields{{"sizes", "[2, 3]"}}));
  EXPECT_EQ(receiver->spans_left, 1u);
  EXPECT_EQ(receiver->events.size(), 1u);
}

}  // namespace
}  // namespace npu::base
