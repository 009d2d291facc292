// The clustering walk on small FX graphs: the order of clusters and of their members, when a
// node is released, which drain takes it, and the completeness error.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/trace.h"
#include "tests/torch_import/cluster/fx_graph_builder.h"
#include "torch_import/cluster/cluster_graph.h"
#include "torch_import/cluster/messages.h"

namespace npu::torch_import {
namespace {

using testing::FxGraphBuilder;
using Names = std::vector<std::string>;
using testing::kAcc;
using testing::kHost;

// A cluster as "Kind [members]", enough to show orders and kinds at a glance.
std::string summary(const ClusteredNode& cluster) {
  // Leaves out consumers and producers, which the tests on cluster edges compare through the full
  // debug string.
  return base::debug_string(cluster.kind) + " " + base::debug_string(cluster.node_names);
}
std::vector<std::string> summaries(const std::vector<ClusteredNode>& clusters) {
  std::vector<std::string> out;
  for (const auto& cluster : clusters) out.push_back(summary(cluster));
  return out;
}

// The order in expected counts twice: the clusters in list order, and the members inside each
// string in the order the walk took them.
struct WalkCase {
  std::string name;
  fx::Graph graph;
  std::vector<std::string> expected;
};

TEST(ClusterGraphTest, ClustersAndMemberOrders) {
  // Ready nodes are taken from the end of a stack. In the last in, first out case x releases a and
  // then b, so b is taken first, then a; c waits for both and comes last, giving b, a, c. Changing
  // the order in which nodes are pushed or popped changes these strings even where the clustering
  // stays valid.
  const std::vector<WalkCase> cases = {
      {"placeholders are taken from the end of the ready stack",
       FxGraphBuilder().placeholder("a").placeholder("b").op("add", "aten::add.Tensor", {"a", "b"})
           .output({"add"}).build(),
       {"UnAcceleratable {\"b\", \"a\"}", "Acceleratable {\"add\"}", "UnAcceleratable {\"output\"}"}},
      {"a node using x twice waits for both references",
       FxGraphBuilder().placeholder("x").op("add", "aten::add.Tensor", {"x", "x"}).output({"add"})
           .build(),
       {"UnAcceleratable {\"x\"}", "Acceleratable {\"add\"}", "UnAcceleratable {\"output\"}"}},
      // With a count of distinct inputs, the two releases by x would make n ready before h.
      {"repeated references count once each",
       FxGraphBuilder().placeholder("x").op("r", "aten::relu", {"x"}).builtin("h", "mul", {"r"})
           .op("n", "aten::add.Tensor", {"x", "x", "h"}).output({"n"}).build(),
       {"UnAcceleratable {\"x\"}", "Acceleratable {\"r\"}", "UnAcceleratable {\"h\"}",
        "Acceleratable {\"n\"}", "UnAcceleratable {\"output\"}"}},
      {"a keyword input is waited for like a positional one",
       FxGraphBuilder().placeholder("x").op("r", "aten::relu", {"x"}).builtin("h", "mul", {"r"})
           .op("n", "aten::add.Tensor", {"x"}).kwarg("n", "other", "h").output({"n"}).build(),
       {"UnAcceleratable {\"x\"}", "Acceleratable {\"r\"}", "UnAcceleratable {\"h\"}",
        "Acceleratable {\"n\"}", "UnAcceleratable {\"output\"}"}},
      {"a node without inputs joins the first accelerable drain",
       FxGraphBuilder().placeholder("x").op("c", "aten::arange", {})
           .op("add", "aten::add.Tensor", {"x", "c"}).output({"add"}).build(),
       {"UnAcceleratable {\"x\"}", "Acceleratable {\"c\", \"add\"}",
        "UnAcceleratable {\"output\"}"}},
      {"an accelerable node as the only ready node starts the list",
       FxGraphBuilder().op("c", "aten::arange", {}).output({"c"}).build(),
       {"Acceleratable {\"c\"}", "UnAcceleratable {\"output\"}"}},
      {"users released in a drain are taken last in, first out",
       FxGraphBuilder().placeholder("x").op("a", "aten::relu", {"x"}).op("b", "aten::neg", {"x"})
           .op("c", "aten::add.Tensor", {"a", "b"}).output({"c"}).build(),
       {"UnAcceleratable {\"x\"}", "Acceleratable {\"b\", \"a\", \"c\"}",
        "UnAcceleratable {\"output\"}"}},
      {"getitems of max.dim join its cluster",
       FxGraphBuilder().placeholder("x").op("m", "aten::max.dim", {"x"})
           .builtin("g0", "getitem", {"m"}).builtin("g1", "getitem", {"m"})
           .op("add", "aten::add.Tensor", {"g0"}).output({"add", "g1"}).build(),
       {"UnAcceleratable {\"x\"}", "Acceleratable {\"m\", \"g1\", \"g0\", \"add\"}",
        "UnAcceleratable {\"output\"}"}},
      {"a host operator splits the accelerable part",
       FxGraphBuilder().placeholder("x").op("a", "aten::relu", {"x"}).builtin("h", "add", {"a", "a"})
           .op("b", "aten::relu", {"h"}).output({"b"}).build(),
       {"UnAcceleratable {\"x\"}", "Acceleratable {\"a\"}", "UnAcceleratable {\"h\"}",
        "Acceleratable {\"b\"}", "UnAcceleratable {\"output\"}"}},
      {"a graph without supported operators is one host cluster",
       FxGraphBuilder().placeholder("x").builtin("h", "add", {"x", "x"}).output({"h"}).build(),
       {"UnAcceleratable {\"x\", \"h\", \"output\"}"}},
      {"an empty graph gives no cluster", FxGraphBuilder().build(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto clusters = cluster_graph(c.graph);
    // The streamed text is evaluated only on failure, so error() is not called on a good result.
    // ASSERT leaves the whole test, which keeps the dereference below from running on an error but
    // also skips the remaining cases.
    ASSERT_TRUE(clusters.has_value()) << clusters.error().to_string();
    EXPECT_EQ(summaries(*clusters), c.expected);
  }
}

// The get_attr node w is a member of the first cluster like x, yet the producers of the add
// cluster name x alone, although add reads both.
TEST(ClusterGraphTest, ParameterJoinsTheInputsButIsNoProducer) {
  const fx::Graph graph = FxGraphBuilder().placeholder("x").get_attr("w")
                              .op("add", "aten::add.Tensor", {"x", "w"}).output({"add"}).build();
  auto clusters = cluster_graph(graph);
  ASSERT_TRUE(clusters.has_value()) << clusters.error().to_string();
  // The full text is compared because the point lies in the edges: w appears among node_names and
  // in no producers set.
  EXPECT_EQ(base::debug_string(*clusters),
            "[ClusteredNode { kind: UnAcceleratable, node_names: {\"w\", \"x\"}, consumers: "
            "{\"add\"}, producers: {} }, "
            "ClusteredNode { kind: Acceleratable, node_names: {\"add\"}, consumers: {\"output\"}, "
            "producers: {\"x\"} }, "
            "ClusteredNode { kind: UnAcceleratable, node_names: {\"output\"}, consumers: {}, "
            "producers: {\"add\"} }]");
  // add is an output node because the output node, a member of another cluster, uses it.
  EXPECT_EQ(base::debug_string((*clusters)[1].output_nodes(graph)), "{\"add\"}");
}

TEST(ClusterGraphTest, ClusterEdgesKeepFirstUseOrder) {
  // Consumers and producers follow member order, then user or input order, without repeats;
  // output nodes follow the consumers' order.
  const fx::Graph graph =
      FxGraphBuilder().placeholder("x").placeholder("y")
          .op("a", "aten::add.Tensor", {"y", "x"}).op("b", "aten::mul.Tensor", {"a", "x"})
          .builtin("h1", "mul", {"b", "a"}).builtin("h2", "mul", {"a"})
          .output({"h1", "h2", "b"}).build();
  // Built directly from a member list, without the walk. Users of a are b, h1, h2, and b is
  // dropped as a member; b then adds h1 again and output, leaving h1, h2, output. Inputs of a give
  // y, x, and those of b add nothing new.
  const ClusteredNode cluster = ClusteredNode::create(graph, kAcc, {"a", "b"});
  EXPECT_EQ(base::debug_string(cluster),
            "ClusteredNode { kind: Acceleratable, node_names: {\"a\", \"b\"}, consumers: {\"h1\", "
            "\"h2\", \"output\"}, producers: {\"y\", \"x\"} }");
  // The order comes from the consumers and not from the members: h1 is the first consumer and
  // reads b before a, so b leads although a is the first member.
  EXPECT_EQ(base::debug_string(cluster.output_nodes(graph)), "{\"b\", \"a\"}");
}

// Three entries for n: two positional references to x and one by keyword. The repeats have to
// stay, because a node is released only after as many releases as it has references.
TEST(ClusterGraphTest, NodeInputsListEveryReferenceInGraphOrder) {
  const fx::Graph graph = FxGraphBuilder().placeholder("x").op("n", "aten::add.Tensor", {"x", "x"})
                              .kwarg("n", "alpha", "x").output({"n"}).build();
  EXPECT_EQ(base::debug_string(collect_node_inputs(graph)),
            "{\"x\": [], \"n\": [\"x\", \"x\", \"x\"], \"output\": [\"n\"]}");
}

// A node whose references are never all released stays out of every cluster, and so does whatever
// depends on it. The clustering then returns an error instead of a partial list.
TEST(ClusterGraphTest, NodesThatNeverBecomeReadyFailTheClustering) {
  struct Case {
    std::string name;
    fx::Graph graph;
    std::string message;
  };
  // In the first case x releases one of the two references of n, ghost can never release the
  // other, and output waits for n, so both end up under outer. In the second case a and b wait for
  // each other while c and output are still clustered, which shows that outer names just the stuck
  // nodes, in graph order.
  const std::vector<Case> cases = {
      {"an input that names no node",
       FxGraphBuilder().placeholder("x").op("n", "aten::add.Tensor", {"x", "ghost"})
           .output({"n"}).build(),
       "Failed to clustering nodes\nclustered nodes: [\"x\"]\ngraph nodes: [\"x\", \"n\", "
       "\"output\"]\nouter: [\"n\", \"output\"]"},
      {"a cycle among nodes",
       FxGraphBuilder().placeholder("x").op("a", "aten::add.Tensor", {"x", "b"})
           .op("b", "aten::relu", {"a"}).op("c", "aten::relu", {"x"}).output({"c"}).build(),
       "Failed to clustering nodes\nclustered nodes: [\"x\", \"c\", \"output\"]\ngraph nodes: "
       "[\"x\", \"a\", \"b\", \"c\", \"output\"]\nouter: [\"a\", \"b\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto clusters = cluster_graph(c.graph);
    ASSERT_TRUE(clusters.is_error());
    // The whole message is compared, so its line breaks and the order of its three lists are part
    // of what callers can rely on.
    EXPECT_EQ(clusters.error().message(), c.message);
  }
}

// Two events are expected under the cluster target: the node names first, then the finished list
// with its edges.
TEST(ClusterGraphTest, EmitsTheGraphAndTheClustersAtDebugLevel) {
  auto receiver = std::make_shared<base::CapturingTraceReceiver>(base::TraceLevel::Debug);
  auto previous = base::set_trace_receiver(receiver);
  auto clusters = cluster_graph(FxGraphBuilder().op("c", "aten::arange", {}).output({"c"}).build());
  // Restored before the first ASSERT, which could otherwise leave the test with the capturing
  // receiver still installed.
  base::set_trace_receiver(previous);
  ASSERT_TRUE(clusters.has_value());
  std::vector<std::string> cluster_events;
  for (const auto& event : receiver->events) {
    // The receiver takes events of other targets too, such as those of node classification, so
    // they are filtered out before the comparison.
    if (event.target == messages::kClusterTarget) {
      EXPECT_EQ(event.level, base::TraceLevel::Debug);
      cluster_events.push_back(event.message);
    }
  }
  EXPECT_EQ(cluster_events,
            (Names{"graph nodes: [\"c\", \"output\"]",
                   "clusters: [ClusteredNode { kind: Acceleratable, node_names: {\"c\"}, "
                   "consumers: {\"output\"}, producers: {} }, ClusteredNode { kind: "
                   "UnAcceleratable, node_names: {\"output\"}, consumers: {}, producers: "
                   "{\"c\"} }]"}));
}

// The guards cannot fail on a list the walk made; hand-made lists show that they hold.
TEST(ClusterListGuardTest, RefusesSharedNodesAndCircles) {
  // Consumers stay empty in these lists, so a circle has to be found from the producers alone.
  auto cluster = [](ClusterKind kind, Names members, Names producers) {
    ClusteredNode c;
    c.kind = kind;
    c.node_names.insert(members.begin(), members.end());
    c.producers.insert(producers.begin(), producers.end());
    return c;
  };
  struct Case {
    std::string name;
    std::vector<ClusteredNode> clusters;
    std::string message;  // empty: the list passes
  };
  // In the passing list o reaches x both directly and through a, so meeting a cluster a second
  // time is not yet a circle. In the last list a needs c, c needs b and b needs a, while x is
  // harmless and comes first, so a check that stopped after the first cluster would miss the
  // circle. The message for a shared node prints the later cluster as a and the earlier one as b.
  const std::vector<Case> cases = {
      {"producers pointing back to earlier clusters",
       {cluster(kHost, {"x"}, {}), cluster(kAcc, {"a"}, {"x"}), cluster(kHost, {"o"}, {"a", "x"})},
       ""},
      {"a node in two clusters",
       {cluster(kHost, {"x"}, {}), cluster(kAcc, {"a", "x"}, {})},
       "There is an intersection between clusters, common node: x\ncluster a: ClusteredNode { "
       "kind: Acceleratable, node_names: {\"a\", \"x\"}, consumers: {}, producers: {} }\ncluster "
       "b: ClusteredNode { kind: UnAcceleratable, node_names: {\"x\"}, consumers: {}, producers: "
       "{} }"},
      {"two clusters feeding each other",
       {cluster(kHost, {"x"}, {"a"}), cluster(kAcc, {"a"}, {"x"})},
       "Cycle is detected on Clusters!"},
      {"a circle of three behind a visited cluster",
       {cluster(kHost, {"x"}, {}), cluster(kAcc, {"a"}, {"x", "c"}), cluster(kHost, {"b"}, {"a"}),
        cluster(kAcc, {"c"}, {"b"})},
       "Cycle is detected on Clusters!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto status = check_cluster_list(c.clusters);
    // An empty message marks a list that has to pass, so a case meant to fail must carry its full
    // text.
    if (c.message.empty()) {
      EXPECT_TRUE(status.has_value()) << status.error().to_string();
    } else {
      ASSERT_TRUE(status.is_error());
      EXPECT_EQ(status.error().message(), c.message);
    }
  }
}

TEST(ClusterGraphStressTest, LongChainsNeedNoDeepRecursion) {
  // As deep as a chain can usefully be here: a walk or a circle check that recursed per node could
  // run out of stack.
  constexpr int kLength = 50'000;
  FxGraphBuilder builder;
  builder.placeholder("x");
  std::string previous = "x";
  for (int i = 0; i < kLength; ++i) {
    std::string name = "r" + std::to_string(i);
    builder.op(name, "aten::relu", {previous});
    previous = name;
  }
  const fx::Graph graph = builder.output({previous}).build();
  auto clusters = cluster_graph(graph);
  ASSERT_TRUE(clusters.has_value()) << clusters.error().to_string();
  // One cluster for x, one for the whole relu chain and one for output. The ASSERT also protects
  // the access to the second element below.
  ASSERT_EQ(clusters->size(), 3u);
  const ClusteredNode& body = (*clusters)[1];
  ASSERT_EQ(body.node_names.size(), static_cast<std::size_t>(kLength));
  // Checking both ends by position shows that members keep the order in which the chain released
  // them, r0 first and r49999 last.
  EXPECT_EQ(*body.node_names.nth(0), "r0");
  EXPECT_EQ(*body.node_names.nth(kLength - 1), previous);
  // Every other relu is used only by the next one inside the same cluster, so the last is the
  // single output node.
  EXPECT_EQ(base::debug_string(body.output_nodes(graph)), "{\"" + previous + "\"}");
}

}  // namespace
}  // namespace npu::torch_import
