// The compile driver's cluster check: one case per rule, in the order the rules are tried.
#include <gtest/gtest.h>

#include "tests/torch_import/cluster/fx_graph_builder.h"
#include "torch_import/cluster/check_clusters.h"
#include "torch_import/cluster/cluster_graph.h"
#include "torch_import/cluster/refusal_context.h"

namespace npu::torch_import {
namespace {

using testing::FxGraphBuilder;
using Names = std::vector<std::string>;

// Runs check_clusters on small FX graphs and compares its refusals, both the message and the
// causes chained under it, with the expected text. Most cases write the clusters by hand through
// host(), so a count or a membership can disagree with the graph and reach one chosen rule; one
// test takes them from cluster_graph instead. The list of unaccelerated clusters is positional:
// the first is taken as the inputs' cluster and the second as the output's. A cause is added below
// the refusal when nodes stay on the host side, when the model returns something unsuitable, or
// when training mode explains the refusal.
ClusteredNode host(Names members, Names producers = {}, Names consumers = {}) {
  ClusteredNode c;
  c.kind = ClusterKind::UnAcceleratable;
  c.node_names.insert(members.begin(), members.end());
  c.producers.insert(producers.begin(), producers.end());
  c.consumers.insert(consumers.begin(), consumers.end());
  return c;
}

// x -> relu -> output, the shape every accepted model has.
FxGraphBuilder simple_model() {
  // The output node is left out so that a test can add more nodes first, or leave the graph
  // without one.
  return FxGraphBuilder().placeholder("x").op("relu", "aten::relu", {"x"});
}

// The number of accelerated clusters and the host clusters are given directly and not derived from
// the graph, so a case may contradict its graph on purpose, as the one with two accelerated
// clusters does.
struct Case {
  std::string name;
  fx::Graph graph;
  std::size_t accelerated;
  std::vector<ClusteredNode> unaccelerated;
  std::string message;  // empty: the check passes
};

TEST(CheckClustersTest, RulesInOrder) {
  // A case that breaks a later rule has to satisfy the earlier ones. The membership cases, for
  // example, all give 1 accelerated and 2 host clusters without forbidden producers or consumers,
  // since otherwise an earlier message would be returned.
  const std::vector<Case> cases = {
      {"an accepted model", simple_model().output({"relu"}).build(), 1,
       {host({"x"}, {}, {"relu"}), host({"output"}, {"relu"})}, ""},
      {"no cluster at all", FxGraphBuilder().build(), 0, {},
       "Unexpected number of clusters: 0 accelerated and 0 unaccelerated (1 and 2 expected, "
       "respectively)"},
      {"one host cluster too many", simple_model().output({"relu"}).build(), 1,
       {host({"x"}), host({"y"}), host({"output"})},
       "Unexpected number of clusters: 1 accelerated and 3 unaccelerated (1 and 2 expected, "
       "respectively)"},
      {"two accelerated clusters", simple_model().output({"relu"}).build(), 2,
       {host({"x"}), host({"output"})},
       "Unexpected number of clusters: 2 accelerated and 2 unaccelerated (1 and 2 expected, "
       "respectively)"},
      // Producers are checked before consumers, both before any node.
      {"the inputs read something", simple_model().output({"relu"}).build(), 1,
       {host({"x"}, {"relu"}), host({"output"}, {}, {"x"})},
       "The first unaccelerated cluster should not have any producers"},
      {"the output feeds something", simple_model().output({"relu"}).build(), 1,
       {host({"x"}), host({"output"}, {}, {"x"})},
       "The second unaccelerated cluster should not have any consumers"},
      {"a placeholder with an operator target",
       FxGraphBuilder().add("x", fx::NodeOp::Placeholder, {fx::TargetTorchOp{"aten::relu", {}}},
                            {}).output({"x"}).build(),
       1, {host({"y"}), host({"output"})},
       "Placeholder node \"x\" has an unexpected target TorchOp(\"aten::relu\", Py(0x0))"},
      {"a placeholder outside the inputs",
       simple_model().placeholder("late").output({"relu"}).build(), 1,
       {host({"x"}), host({"late", "output"})},
       "The accelerated cluster has a placeholder node \"late\" that is not present in the first "
       "unaccelerated cluster"},
      {"an output outside the last cluster", simple_model().output({"relu"}).build(), 1,
       {host({"x", "output"}), host({"relu"})},
       "The accelerated cluster has the output node \"output\" that is not present in the second "
       "unaccelerated cluster"},
      // The second output is refused as a repeat even though it is a member.
      {"two output nodes",
       simple_model().output({"relu"}).output({"x"}, "output_1").build(), 1,
       {host({"x"}), host({"output", "output_1"})},
       "Multiple output nodes in the accelerated cluster"},
      {"no output node", simple_model().build(), 1, {host({"x"}), host({"relu"})},
       "No output nodes in the accelerated cluster"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto status = check_clusters(c.graph, c.accelerated, c.unaccelerated);
    if (c.message.empty()) {
      EXPECT_TRUE(status.has_value()) << status.error().to_string();
    } else {
      // Asserted, not just expected, because the next line reads the error and a passing status
      // has none.
      ASSERT_TRUE(status.is_error());
      EXPECT_EQ(status.error().message(), c.message);
    }
  }
}

// The builtin add stays on the host and sits between two accelerated operators, so a and b cannot
// share a cluster: b needs the result of h, which needs the result of a.
TEST(CheckClustersTest, HostOperatorBetweenAcceleratedPartsIsRefused) {
  const fx::Graph graph = FxGraphBuilder()
                              .placeholder("x")
                              .op("a", "aten::relu", {"x"})
                              .builtin("h", "add", {"a", "a"})
                              .op("b", "aten::relu", {"h"})
                              .output({"b"})
                              .build();
  auto clusters = cluster_graph(graph);
  ASSERT_TRUE(clusters.has_value()) << clusters.error().to_string();
  // One cluster for each of x, a, h, b and output. Those of a and b are accelerated, which leaves
  // the 2 and 3 that the refusal counts.
  ASSERT_EQ(clusters->size(), 5u);
  std::size_t accelerated = 0;
  std::vector<ClusteredNode> unaccelerated;
  // The host clusters are collected in the order cluster_graph returns them, because the check
  // gives meaning to their positions.
  for (const auto& cluster : *clusters) {
    if (cluster.kind == ClusterKind::Acceleratable) {
      ++accelerated;
    } else {
      unaccelerated.push_back(cluster);
    }
  }
  auto status = check_clusters(graph, accelerated, unaccelerated);
  ASSERT_TRUE(status.is_error());
  // The chain starts with the refusal and continues with its cause. The cause names h alone: x and
  // output are in host clusters too but compute nothing.
  EXPECT_EQ(status.error().chain(),
            (std::vector<std::string>{
                "Unexpected number of clusters: 2 accelerated and 3 unaccelerated (1 and 2 "
                "expected, respectively)",
                "1 node stays on the host side: h (add)"}));
}

// A refusal keeps its text as the message; its cause names what the user must change: the nodes
// that compute on the host side (values that only pass through are left out), the first five,
// then a count, and an output value no DFG output can bind to.
TEST(CheckClustersTest, RefusalsNameWhatStaysOnTheHost) {
  const std::string count_refusal =
      "Unexpected number of clusters: 1 accelerated and 3 unaccelerated (1 and 2 expected, "
      "respectively)";
  // Takes seven erfinv nodes, e0 to e6, two more than a cause lists by name. The names are kept in
  // a list so that the same ones can form the host cluster of the case.
  FxGraphBuilder seven = simple_model();
  Names names;
  for (int i = 0; i < 7; ++i) {
    names.push_back("e" + std::to_string(i));
    seven.op(names.back(), "aten::erfinv", {"relu"});
  }
  // An output node whose argument is a bare value rather than a node. It is built by hand and put
  // into the graph's node map directly, under the name the host cluster uses for it.
  fx::Node dict_output;
  dict_output.name = "output";
  dict_output.op = fx::NodeOp::Output;
  dict_output.target = {fx::TargetStr{"output"}};
  dict_output.args.push_back({fx::ArgValue{}});
  fx::Graph returns_a_value = simple_model().build();
  returns_a_value.named_nodes.insert_or_assign("output", dict_output);
  // Every case has 1 accelerated and 3 host clusters, so the refusal is the same count message
  // throughout and only the cause under it varies. A chain of one entry means that no cause is
  // added.
  struct Case {
    std::string name;
    fx::Graph graph;
    std::vector<ClusteredNode> unaccelerated;
    std::vector<std::string> chain;
  } cases[] = {
      {"only values that pass through",
       FxGraphBuilder()
           .placeholder("x")
           .get_attr("w")
           .op("relu", "aten::relu", {"x"})
           .builtin("getitem", "getitem", {"relu"})
           .output({"getitem"})
           .build(),
       {host({"x", "w"}), host({"getitem"}), host({"output"})},
       {count_refusal}},
      {"five named, two counted", seven.output({"relu"}).build(),
       {host({"x"}), host(names), host({"output"})},
       {count_refusal,
        "7 nodes stay on the host side: e0 (aten::erfinv), e1 (aten::erfinv), e2 (aten::erfinv), "
        "e3 (aten::erfinv), e4 (aten::erfinv) and 2 more"}},
      {"a returned value", returns_a_value, {host({"x"}), host({"y"}), host({"output"})},
       {count_refusal,
        "the model returns a value of type unknown: only a tensor, or a tuple or list of "
        "tensors, binds to the DFG's outputs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cluster named y in the last case matches no node of its graph. It only brings the count
    // to 3, and the expected cause does not mention it.
    auto status = check_clusters(c.graph, 1, c.unaccelerated);
    ASSERT_TRUE(status.is_error());
    EXPECT_EQ(status.error().chain(), c.chain);
  }
}

// A model whose nodes compute nothing on its inputs is told so; a model in training mode is told
// to evaluate when its host side holds what only training computes (batch norm over the batch
// while it keeps running statistics, dropout's mask), and only then. The lines of the cause
// come in that order, before the host side's.
TEST(CheckClustersTest, RefusalsSayWhatTheModelComputes) {
  const std::string none_accelerated =
      "Unexpected number of clusters: 0 accelerated and 1 unaccelerated (1 and 2 expected, "
      "respectively)";
  const std::string three_host =
      "Unexpected number of clusters: 1 accelerated and 3 unaccelerated (1 and 2 expected, "
      "respectively)";
  // Expected where nothing reads the input to compute. An aten::ones on the host takes no input,
  // so this line appears together with the one naming ones; an erfinv that reads x does compute on
  // the input, so there this line is absent.
  const std::string nothing_computed =
      "no node of the model computes on its inputs (its outputs are its inputs or constants), so "
      "there is nothing for the NPU to run";
  // x -> relu -> norm -> output, norm being native_batch_norm(relu, w, b, mean, var, training).
  auto batch_norm = [](bool training, bool running_stats) {
    // The builder supplies relu as argument 0 and the pushes below append arguments 1 to 5 in the
    // signature's order, so their order must not change: w and b are None, then mean, var and the
    // training flag.
    fx::Graph graph = simple_model()
                          .get_attr("mean")
                          .op("norm", "aten::native_batch_norm", {"relu"})
                          .output({"norm"})
                          .build();
    auto& args = graph.named_nodes["norm"].args;
    args.push_back({fx::ArgNone{}});
    args.push_back({fx::ArgNone{}});
    // Running statistics are represented by the mean alone; var stays None in both variants. Both
    // branches are wrapped in fx::Argument because the two sides of the conditional need a common
    // type.
    args.push_back(running_stats ? fx::Argument{fx::ArgNode{"mean"}} : fx::Argument{fx::ArgNone{}});
    args.push_back({fx::ArgNone{}});
    args.push_back({fx::ArgBool{training}});
    return graph;
  };
  // The norm cluster is the third host cluster, one more than allowed, which is what makes each
  // batch norm case fail.
  const std::vector<ClusteredNode> norm_on_host = {host({"x"}), host({"norm"}),
                                                   host({"output"})};
  const std::string norm_stays = "1 node stays on the host side: norm (aten::native_batch_norm)";
  // The advice to call model.eval() on a batch norm needs three things at once: a module in
  // training mode, a true training flag and running statistics. The first batch norm case has all
  // three, and the last three cases each drop one and expect just the host side's line.
  struct Case {
    std::string name;
    fx::Graph graph;
    std::size_t accelerated;
    std::vector<ClusteredNode> unaccelerated;
    // The path of the module found in training mode: an empty path means the model itself, a path
    // such as inner.drop names a submodule, and nullopt means that nothing is in training mode.
    // The wording of the expected advice follows this choice.
    std::optional<std::string> training_module;
    // Several lines of cause form a single entry joined by newlines, so a chain here has two
    // entries even when the cause gives two reasons.
    std::vector<std::string> chain;
  } cases[] = {
      {"the input returned", FxGraphBuilder().placeholder("x").output({"x"}).build(), 0,
       {host({"x", "output"})}, std::nullopt, {none_accelerated, nothing_computed}},
      {"a constant made on the host, the input passed through a getitem",
       FxGraphBuilder()
           .placeholder("x")
           .builtin("first", "getitem", {"x"})
           .op("ones", "aten::ones", {})
           .output({"first", "ones"})
           .build(),
       0, {host({"x", "first", "ones", "output"})}, std::nullopt,
       {none_accelerated,
        nothing_computed + "\n1 node stays on the host side: ones (aten::ones)"}},
      {"the input computed on the host",
       FxGraphBuilder().placeholder("x").op("e", "aten::erfinv", {"x"}).output({"e"}).build(), 0,
       {host({"x", "e", "output"})}, std::nullopt,
       {none_accelerated, "1 node stays on the host side: e (aten::erfinv)"}},
      {"batch norm in a model in training mode", batch_norm(true, true), 1, norm_on_host, "",
       {three_host,
        "the model is in training mode, which computes norm (aten::native_batch_norm): an "
        "inference compile wants model.eval()\n" +
            norm_stays}},
      {"a submodule in training mode",
       simple_model().op("mask", "aten::bernoulli_.float", {"relu"}).output({"mask"}).build(), 1,
       {host({"x"}), host({"mask"}), host({"output"})}, "inner.drop",
       {three_host,
        "the model's submodule `inner.drop` is in training mode, which computes mask "
        "(aten::bernoulli_.float): an inference compile wants model.eval()\n"
        "1 node stays on the host side: mask (aten::bernoulli_.float)"}},
      {"batch norm without running statistics, which evaluation computes alike",
       batch_norm(true, false), 1, norm_on_host, "", {three_host, norm_stays}},
      {"batch norm in evaluation", batch_norm(false, true), 1, norm_on_host, "",
       {three_host, norm_stays}},
      {"batch norm of a model in eval mode", batch_norm(true, true), 1, norm_on_host,
       std::nullopt, {three_host, norm_stays}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The training context is worked out from the same graph and host clusters before the check
    // runs, and is handed over for every case, including those where it must add nothing to the
    // refusal.
    auto status = check_clusters(c.graph, c.accelerated, c.unaccelerated,
                                 training_mode_context(c.graph, c.unaccelerated, c.training_module));
    ASSERT_TRUE(status.is_error());
    EXPECT_EQ(status.error().chain(), c.chain);
  }
}

}  // namespace
}  // namespace npu::torch_import
