// Clustering of graphs traced by the stand-in tracer from real PyTorch modules, read through the
// FX reader in an embedded interpreter.
#include <gtest/gtest.h>

#include <set>

#include "base/debug.h"
#include "fx/graph.h"
#include "tests/fx/fx_python.h"
#include "torch_import/cluster/check_clusters.h"
#include "torch_import/cluster/cluster_graph.h"
#include "torch_import/cluster/op_names.h"

namespace npu::torch_import {
namespace {

// Python source that a suite runs once, after which each model test calls `trace` by name,
// extracts the returned graph into an `fx::Graph` and clusters it. `split` then divides the
// clusters into the count and the list that `check_clusters` takes, so a test can compare both the
// cluster order and the verdict. `REPO_PYTHON` has to be assigned before this text runs, because
// its second statement puts that directory on the import path. The last test traces nothing and
// compares two sets of operator names.
constexpr const char* kModels = R"PY(
import sys
sys.path.insert(0, REPO_PYTHON)
import torch, torchvision, velmora_torch_ext

class ErfinvBetween(torch.nn.Module):
    def forward(self, x):
        return torch.relu(torch.erfinv(torch.sigmoid(x)) * 2)

class MaxWithIndices(torch.nn.Module):
    def forward(self, x):
        values, indices = torch.max(x, 1)
        return values + 1, indices

def trace(name):
    torch.manual_seed(0)
    model, x = {
        "resnet18": lambda: (torchvision.models.resnet18(), torch.randn(1, 3, 64, 64)),
        "mobilenet_v2": lambda: (torchvision.models.mobilenet_v2(), torch.randn(1, 3, 64, 64)),
        "transformer_encoder_layer": lambda: (torch.nn.TransformerEncoderLayer(32, 4, 64),
                                              torch.randn(5, 2, 32)),
        "erfinv_between": lambda: (ErfinvBetween(), torch.rand(3)),
        "max_with_indices": lambda: (MaxWithIndices(), torch.randn(3, 4)),
    }[name]()
    model.eval()
    return velmora_torch_ext.trace_module(model, [x], {}).graph
)PY";

class TracedModelsTest : public fx::testing::PythonTest {
 protected:
  // A static method of this name hides the base's, and gtest calls only the derived one, so the
  // base set-up is called here by hand before any Python runs.
  static void SetUpTestSuite() {
    PythonTest::SetUpTestSuite();
    exec(std::string("REPO_PYTHON = '") + NPU_REPO_PYTHON_DIR + "'\n" + kModels);
  }
  // The name must be a key of the dictionary in `trace`; another one raises a KeyError in Python.
  // The dictionary's values are lambdas, so only the chosen model is built.
  static fx::Graph traced(const std::string& name) {
    return fx::Graph::extract(eval("trace('" + name + "')"));
  }
};

struct Split {
  std::vector<ClusterKind> kinds;
  // A count is enough for the accelerated side. The host clusters are kept whole because the check
  // names the operators left in them.
  std::size_t accelerated = 0;
  std::vector<ClusteredNode> unaccelerated;
};
Split split(const std::vector<ClusteredNode>& clusters) {
  Split s;
  for (const auto& cluster : clusters) {
    s.kinds.push_back(cluster.kind);
    if (cluster.kind == ClusterKind::Acceleratable) {
      ++s.accelerated;
    } else {
      // Cluster order is kept: with the kinds host, accelerated, host, index 0 is the cluster
      // before the operators and index 1 the one after them.
      s.unaccelerated.push_back(cluster);
    }
  }
  return s;
}

TEST_F(TracedModelsTest, TracedModelsAreOneAcceleratedClusterBetweenTwoHostOnes) {
  using K = ClusterKind;
  for (const std::string name : {"resnet18", "mobilenet_v2", "transformer_encoder_layer"}) {
    SCOPED_TRACE(name);
    const fx::Graph graph = traced(name);
    auto clusters = cluster_graph(graph);
    ASSERT_TRUE(clusters.has_value()) << clusters.error().to_string();
    const Split s = split(*clusters);
    EXPECT_EQ(s.kinds, (std::vector<K>{K::UnAcceleratable, K::Acceleratable, K::UnAcceleratable}));
    auto status = check_clusters(graph, s.accelerated, s.unaccelerated);
    EXPECT_TRUE(status.has_value()) << status.error().to_string();
    // Every operator is in the accelerated cluster; the hosts hold inputs, weights and output.
    std::size_t calls = 0;
    for (const auto& [node_name, node] : graph.named_nodes) {
      // The comparison adds 1 for a function call and 0 for other nodes, such as placeholders and
      // the output.
      calls += node.op == fx::NodeOp::CallFunction;
    }
    const ClusteredNode& body = (*clusters)[1];
    // A single operator left on the host would make the cluster one node smaller than the number
    // of calls.
    EXPECT_EQ(body.node_names.size(), calls);
    EXPECT_EQ(base::debug_string(s.unaccelerated[1].node_names), "{\"output\"}");
  }
}

TEST_F(TracedModelsTest, UnsupportedOperatorBetweenTwoSupportedOnesIsRefused) {
  const fx::Graph graph = traced("erfinv_between");
  auto clusters = cluster_graph(graph);
  // Clustering itself succeeds on this graph; the refusal comes later, from `check_clusters`.
  ASSERT_TRUE(clusters.has_value()) << clusters.error().to_string();
  std::vector<std::string> members;
  for (const auto& cluster : *clusters) {
    members.push_back(base::debug_string(cluster.kind) + " " +
                      base::debug_string(cluster.node_names));
  }
  // The kinds alternate along the data flow: `erfinv` cuts the operators into `sigmoid` before it
  // and `mul`, `relu` after it, which gives five clusters instead of three.
  EXPECT_EQ(members, (std::vector<std::string>{
                         "UnAcceleratable {\"arg0_1\"}", "Acceleratable {\"sigmoid\"}",
                         "UnAcceleratable {\"erfinv\"}", "Acceleratable {\"mul\", \"relu\"}",
                         "UnAcceleratable {\"output\"}"}));
  const Split s = split(*clusters);
  auto status = check_clusters(graph, s.accelerated, s.unaccelerated);
  ASSERT_TRUE(status.is_error());
  // The chain goes from the outer message to its cause. The host clusters also hold `arg0_1` and
  // `output`, but the cause names just the operator `erfinv`.
  EXPECT_EQ(status.error().chain(),
            (std::vector<std::string>{
                "Unexpected number of clusters: 2 accelerated and 3 unaccelerated (1 and 2 "
                "expected, respectively)",
                "1 node stays on the host side: erfinv (aten::erfinv)"}));
}

TEST_F(TracedModelsTest, MaxWithIndicesKeepsBothItemsInItsCluster) {
  const fx::Graph graph = traced("max_with_indices");
  auto clusters = cluster_graph(graph);
  ASSERT_TRUE(clusters.has_value()) << clusters.error().to_string();
  ASSERT_EQ(clusters->size(), 3u);
  const ClusteredNode& body = (*clusters)[1];
  EXPECT_EQ(body.kind, ClusterKind::Acceleratable);
  EXPECT_EQ(base::debug_string(body.node_names),
            "{\"max_1\", \"getitem_1\", \"getitem\", \"add\"}");
  // `max_1` and `getitem` are read only inside the cluster, so they are no outputs. The module
  // returns `values + 1` and the indices, which are `add` and `getitem_1`.
  EXPECT_EQ(base::debug_string(body.output_nodes(graph)), "{\"add\", \"getitem_1\"}");
}

// The stand-in tracer rewrites models into the operators the import accepts; both must name
// the same set.
TEST_F(TracedModelsTest, TracerAndImportAcceptTheSameAtenNames) {
  // Sets drop order and repeats, so the comparison fails only when a name is on one side and not
  // on the other.
  std::set<std::string> tracer;
  for (auto name : eval("velmora_torch_ext.ACCEPTED_OPS")) tracer.insert(name.cast<std::string>());
  const std::set<std::string> native(aten_op_names().begin(), aten_op_names().end());
  EXPECT_EQ(tracer, native);
}

}  // namespace
}  // namespace npu::torch_import
