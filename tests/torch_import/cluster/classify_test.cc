// Node classification: the name sets, targets of every kind, getitem chains (including ones that
// lead nowhere or back to themselves) and the debug events.
#include <gtest/gtest.h>

#include <set>

#include "base/trace.h"
#include "tests/torch_import/cluster/fx_graph_builder.h"
#include "torch_import/cluster/classify.h"
#include "torch_import/cluster/messages.h"
#include "torch_import/cluster/op_names.h"

namespace npu::torch_import {
namespace {

using testing::FxGraphBuilder;
using testing::kAcc;
using testing::kHost;

// Each row pairs a name list with its own membership function, and the names are then pooled to
// compare the three sets with each other.
TEST(OpNamesTest, ListsHoldDistinctNamesOfTheirOwnSetOnly) {
  struct Case {
    std::span<const std::string_view> names;
    std::size_t count;
    bool (*member)(std::string_view);
  };
  // The sizes are fixed numbers, so adding or dropping an operator name means changing the count
  // here as well: a fourth name in the rewriter list fails against 3.
  const Case cases[] = {{aten_op_names(), 191, is_aten_op},
                        {model_compression_op_names(), 4, is_model_compression_op},
                        {model_rewriter_op_names(), 3, is_model_rewriter_op}};
  // Shared by all three rows, so the failed insert catches a name repeated inside one list as well
  // as a name that stands in two lists.
  std::set<std::string_view> all;
  for (const auto& c : cases) {
    EXPECT_EQ(c.names.size(), c.count);
    for (std::string_view name : c.names) {
      EXPECT_TRUE(c.member(name)) << name;
      EXPECT_TRUE(all.insert(name).second) << "listed twice: " << name;
    }
  }
  for (std::string_view name : all) {
    // The three bools add up as integers. A sum of 2 would mean that one membership function also
    // accepts a name from another list, which the loop above cannot notice.
    int sets = is_aten_op(name) + is_model_compression_op(name) + is_model_rewriter_op(name);
    EXPECT_EQ(sets, 1) << name;
  }
}

TEST(OpNamesTest, MembershipComparesWholeNames) {
  using namespace std::string_literals;
  // Near misses of real members: a suffix, an overload, a cut name, other case, a missing
  // namespace, stray spaces. The s suffix on the relu entry with the zero byte matters, because a
  // plain literal would end at that byte and become "aten::relu", which is a member.
  const std::vector<std::string> outsiders = {
      "aten::relu_", "aten::relu.default", "aten::rel", "ATEN::relu", "relu", " aten::relu",
      "aten::relu\0"s, "velmora::sparse_selectx", "velmora::sparse_selec", "velmora::gather_i64",
      "velmora::type_emulation_in ", "aten::erfinv", ""};
  for (const auto& name : outsiders) {
    EXPECT_FALSE(is_aten_op(name) || is_model_compression_op(name) || is_model_rewriter_op(name))
        << name;
  }
}

TEST(ClassifyNodeTest, KindsOfNodes) {
  // Inputs may name nodes that are added later or not at all, since the builder links users only
  // in build(). That is what makes the two loops, "method_item" before "method", and "ghost"
  // possible.
  const fx::Graph graph =
      FxGraphBuilder()
          .placeholder("x")
          .op("relu", "aten::relu", {"x"})
          .op("max", "aten::max.dim", {"x"})
          .builtin("item", "getitem", {"max"})
          .builtin("item_of_item", "getitem", {"item"})
          .builtin("host_add", "add", {"x", "x"})
          .builtin("host_item", "getitem", {"host_add"})
          .builtin("method_item", "getitem", {"method"})
          .add("method", fx::NodeOp::CallMethod, {fx::TargetTorchOp{"aten::relu", {}}}, {"x"})
          .add("module", fx::NodeOp::CallModule, {fx::TargetStr{"linear"}}, {"x"})
          .add("str_target", fx::NodeOp::CallFunction, {fx::TargetStr{"aten::relu"}}, {"x"})
          .add("callable", fx::NodeOp::CallFunction, {fx::TargetCallable{}}, {"x"})
          .op("sparse", "velmora::sparse_select", {"x"})
          .op("sparse_plus", "velmora::sparse_selectx", {"x"})
          .op("emulate", "velmora::type_emulation_in", {"x"})
          .op("gather", "velmora::gather_i32", {"x"})
          .op("erfinv", "aten::erfinv", {"x"})
          .builtin("relu_by_builtin", "aten::relu", {"x"})
          .builtin("item_no_input", "getitem", {})
          .builtin("item_of_ghost", "getitem", {"ghost"})
          .builtin("loop_a", "getitem", {"loop_b"})
          .builtin("loop_b", "getitem", {"loop_a"})
          .builtin("self_loop", "getitem", {"self_loop"})
          .builtin("into_loop", "getitem", {"loop_a"})
          .output({"relu"})
          .build();
  // For a getitem the answer is that of the node its chain ends at: item_of_item goes to item,
  // then to max, whose aten::max.dim gives kAcc. Chains that end nowhere or go round give kHost,
  // and into_loop shows this for a node that enters a loop without being part of it.
  const std::vector<std::pair<std::string, ClusterKind>> cases = {
      {"x", kHost},
      {"relu", kAcc},
      {"max", kAcc},
      {"item", kAcc},          // picks from an accelerable node
      {"item_of_item", kAcc},  // the chain leads to it
      {"host_add", kHost},     // operator.add is no aten operator
      {"host_item", kHost},
      {"method_item", kHost},
      {"method", kHost},      // not a call_function, whatever its target
      {"module", kHost},
      {"str_target", kHost},  // a plain string target names no operator
      {"callable", kHost},
      {"sparse", kAcc},
      {"sparse_plus", kHost},
      {"emulate", kAcc},
      {"gather", kAcc},
      {"erfinv", kHost},
      {"relu_by_builtin", kAcc},  // built-in names are looked up in the same sets
      {"item_no_input", kHost},
      {"item_of_ghost", kHost},
      {"loop_a", kHost},
      {"self_loop", kHost},
      {"into_loop", kHost},
      {"output", kHost},
  };
  for (const auto& [name, kind] : cases) {
    EXPECT_EQ(classify_node(graph, graph.named_nodes.at(name)), kind) << name;
  }
}

TEST(ClassifyNodeTest, LongGetitemChainsAreFollowedWithoutRecursion) {
  // Long enough that one stack frame per getitem could exhaust the stack.
  constexpr int kLength = 50'000;
  FxGraphBuilder builder;
  builder.placeholder("x").op("max", "aten::max.dim", {"x"});
  std::string previous = "max";
  for (int i = 0; i < kLength; ++i) {
    std::string name = "item" + std::to_string(i);
    builder.builtin(name, "getitem", {previous});
    previous = name;
  }
  const fx::Graph graph = builder.build();
  // Asks for the last getitem, so the walk has to pass all 50,000 links before it meets max.
  EXPECT_EQ(classify_node(graph, graph.named_nodes.at(previous)), kAcc);
}

TEST(ClassifyNodeTest, DebugEvents) {
  const fx::Graph graph = FxGraphBuilder()
                              .placeholder("x")
                              .op("max", "aten::max.dim", {"x"})
                              .builtin("item", "getitem", {"max"})
                              .add("method", fx::NodeOp::CallMethod, {fx::TargetStr{"relu"}}, {"x"})
                              .add("str_target", fx::NodeOp::CallFunction, {fx::TargetStr{"f"}}, {})
                              .build();
  // A getitem logs one event per node visited, starting with itself, so item gives two. A
  // call_function with a string target passes the check on the node's op but has no operator name
  // to report, hence no event.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"method", {"classify unacceleratable for not CallFunction nodes"}},
      {"x", {"classify unacceleratable for not CallFunction nodes"}},
      {"str_target", {}},
      {"item",
       {"checking cluster kind for target name: getitem",
        "checking cluster kind for target name: aten::max.dim"}},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    auto receiver = std::make_shared<base::CapturingTraceReceiver>(base::TraceLevel::Debug);
    // Installed after the graph is built and put back right after the call, so the receiver sees
    // this one classification and later cases or tests get the earlier receiver again.
    auto previous = base::set_trace_receiver(receiver);
    classify_node(graph, graph.named_nodes.at(name));
    base::set_trace_receiver(previous);
    std::vector<std::string> texts;
    for (const auto& event : receiver->events) {
      EXPECT_EQ(event.target, messages::kDfgImportTarget);
      EXPECT_EQ(event.level, base::TraceLevel::Debug);
      texts.push_back(event.message);
    }
    // Comparing whole vectors fixes the number and the order of the events, so a missing or an
    // extra one fails too.
    EXPECT_EQ(texts, expected);
  }
}

}  // namespace
}  // namespace npu::torch_import
