// The import driver on graphs traced from small torch modules by the stand-in tracer and on
// hand-made torch.fx graphs carrying tensor metadata, in an embedded interpreter: the clusters,
// the merged graph, its bindings to the FX graph, refused nodes and parameter memory.
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <pybind11/embed.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/trace.h"
#include "tests/fx/fx_python.h"
#include "torch_import/cluster/check_clusters.h"
#include "torch_import/driver/graph_importer.h"

namespace py = pybind11;

namespace npu::torch_import {
namespace {

// Python source run once per suite: small modules to trace, and body functions from which
// `hand_made` builds FX graphs with tensor metadata on their nodes. A test passes `import` an
// expression over these; the module it gives is stored in the Python global `gm`, imported, and
// returned as clusters, merged graph and bindings. Later expressions, including those of
// `fx_node`, read node names from `gm` to compare with the merged graph. Each import replaces
// `gm`, so names belonging to one import have to be read before the next.
constexpr const char* kModels = R"PY(
import sys
sys.path.insert(0, REPO_PYTHON)
import gc, operator, torch, velmora_torch_ext
from torch.fx.passes.shape_prop import _extract_tensor_metadata

aten = torch.ops.aten
torch.manual_seed(0)

class AddParameter(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.w = torch.nn.Parameter(torch.randn(2, 3), requires_grad=False)
    def forward(self, x):
        return torch.relu(x + self.w)

class AddParameterViewed(AddParameter):
    def forward(self, x):
        return super().forward(x).view(3, 2).permute(1, 0)

class TwoInputs(torch.nn.Module):
    def forward(self, x, y):
        doubled = y * 2
        return doubled + x, doubled

def traced(model, *inputs):
    return velmora_torch_ext.trace_module(model, list(inputs), {})

def meta_of(node, *tensors):
    node.meta["tensor_meta"] = (_extract_tensor_metadata(tensors[0]) if len(tensors) == 1
                                else [_extract_tensor_metadata(t) for t in tensors])
    return node

# A hand-made graph: placeholders x and y of shape [2, 3], then `body(graph, x, y)`, which
# returns the node or nodes to output.
def hand_made(body):
    g = torch.fx.Graph()
    t = torch.zeros(2, 3)
    x = meta_of(g.placeholder("x"), t)
    y = meta_of(g.placeholder("y"), t)
    result = body(g, x, y, t)
    g.output(result)
    return torch.fx.GraphModule(torch.nn.Module(), g)

def in_place_add(g, x, y, t):
    added = meta_of(g.call_function(aten.add_.Tensor, (x, y)), t)
    after = meta_of(g.call_function(aten.relu.default, (added,)), t)
    return meta_of(g.call_function(aten.mul.Tensor, (x, after)), t)

# mul's reader `early` comes before the in-place add and must read what mul computed; the
# clustering takes its ready nodes last in first out, so it takes `early` after the add.
def read_before_in_place_add(g, x, y, t):
    mul = meta_of(g.call_function(aten.mul.Tensor, (x, 2)), t)
    early = meta_of(g.call_function(aten.add.Tensor, (mul, 1)), t)
    meta_of(g.call_function(aten.add_.Tensor, (mul, y)), t)
    late = meta_of(g.call_function(aten.relu.default, (mul,)), t)
    return (early, late)

# In-place writes into a view, into a base viewed before, and into one viewed only after.
def write_into_view(g, x, y, t):
    mul = meta_of(g.call_function(aten.mul.Tensor, (x, 2)), t)
    row = meta_of(g.call_function(aten.select.int, (mul, 0, 0)), t[0])
    meta_of(g.call_function(aten.add_.Tensor, (row, 1)), t[0])
    return mul

def write_into_viewed_base(g, x, y, t):
    mul = meta_of(g.call_function(aten.mul.Tensor, (x, 2)), t)
    flat = meta_of(g.call_function(aten.view.default, (mul, [-1])), t.reshape(-1))
    meta_of(g.call_function(aten.copy_.default, (mul, y)), t)
    return meta_of(g.call_function(aten.relu.default, (flat,)), t.reshape(-1))

def view_after_write(g, x, y, t):
    mul = meta_of(g.call_function(aten.mul.Tensor, (x, 2)), t)
    added = meta_of(g.call_function(aten.add_.Tensor, (mul, y)), t)
    return meta_of(g.call_function(aten.view.default, (added, [-1])), t.reshape(-1))

def add_true(g, x, y, t):
    bad = meta_of(g.call_function(aten.add.Tensor, (x, True)), t)
    return meta_of(g.call_function(aten.relu.default, (bad,)), t)

def getitem_of_max(g, x, y, t):
    m = meta_of(g.call_function(aten.max.dim, (x, 1)), torch.zeros(2), torch.zeros(2, dtype=torch.int64))
    values = meta_of(g.call_function(operator.getitem, (m, 0)), torch.zeros(2))
    return meta_of(g.call_function(aten.relu.default, (values,)), torch.zeros(2))

def relu_with_unused_keyword(g, x, y, t):
    y.meta["tensor_meta"] = []
    return meta_of(g.call_function(aten.relu.default, (x,), {"unused": y}), t)

def storage_ptr(t):
    return t.storage().untyped().data_ptr()
)PY";

// Keeps every trace event while alive.
class CapturedEvents {
 public:
  // `set_trace_receiver` hands back the receiver it replaces, which is kept for the destructor.
  // Events emitted before this object exists are not captured, so tests create it ahead of the
  // import.
  explicit CapturedEvents(base::TraceLevel level)
      : receiver_(std::make_shared<base::CapturingTraceReceiver>(level)),
        previous_(base::set_trace_receiver(receiver_)) {}
  // Puts the former receiver back, so captures have to end in the reverse order of their creation.
  ~CapturedEvents() { base::set_trace_receiver(previous_); }
  // Level, whole message and target must all match.
  bool has(base::TraceLevel level, const std::string& message) const {
    return std::any_of(receiver_->events.begin(), receiver_->events.end(), [&](const auto& e) {
      return e.level == level && e.message == message &&
             e.target == "npu_torch_common::dfg_import";
    });
  }
  // `rfind` with position 0 can match only at the start, so this tests a prefix without scanning
  // the message. Unlike `has`, it does not look at the target.
  bool has_prefix(base::TraceLevel level, const std::string& prefix) const {
    return std::any_of(receiver_->events.begin(), receiver_->events.end(), [&](const auto& e) {
      return e.level == level && e.message.rfind(prefix, 0) == 0;
    });
  }

 private:
  // Must stay declared before `previous_`: members are initialised in declaration order, and the
  // initialiser of `previous_` installs this receiver.
  std::shared_ptr<base::CapturingTraceReceiver> receiver_;
  std::shared_ptr<base::TraceReceiver> previous_;
};

class GraphImporterTest : public fx::testing::PythonTest {
 protected:
  static void SetUpTestSuite() {
    PythonTest::SetUpTestSuite();
    // The text seeds torch once, here, and not before each test. Values drawn later, such as the
    // parameter of `AddParameter`, depend on which tests ran before.
    exec(std::string("REPO_PYTHON = '") + NPU_REPO_PYTHON_DIR + "'\n" + kModels);
  }

  // Imports the module the expression evaluates to, with a sharing parameter cache.
  static base::Result<ImportResult> import(const std::string& module,
                                           bool ignore_compile_error = false) {
    // Storing the module first means that the import and every later expression see the same
    // object; evaluating the expression again would trace or build another one.
    exec("gm = " + module);
    auto importer =
        GraphImporter::create(fx::PyRef::borrow(eval("gm").ptr()), ignore_compile_error);
    // A failure to create the importer is passed on as this function's own error, so a test sees
    // both kinds of refusal through one result.
    if (!importer) return std::move(importer).error();
    // The cache ends with this call, while the returned graph lives on. What the graph holds of a
    // parameter must not depend on the cache.
    ParameterCache cache;
    return importer->import_and_cluster(cache, false);
  }

  // The FX node a DFG tensor was made for.
  static std::string node_of(const ir::Graph& dfg, ir_common::TensorIndex index) {
    // Gives "?" when the tensor has no source, has more than one uid, or has a uid of another kind
    // than PyTorch. A comparison of names then fails with readable text instead of a bad access.
    const auto* some = std::get_if<ir_common::tensor_source::Some>(&dfg.tensors.get(index).source.value);
    if (some == nullptr || some->tensor_uids.size() != 1) return "?";
    const auto* uid =
        std::get_if<ir_common::tensor_uid::PyTorch>(&some->tensor_uids.begin()->value);
    return uid == nullptr ? "?" : uid->node;
  }
  static std::vector<std::string> nodes_of(const ir::Graph& dfg,
                                           const std::vector<ir_common::TensorIndex>& list) {
    std::vector<std::string> names;
    for (ir_common::TensorIndex index : list) names.push_back(node_of(dfg, index));
    return names;
  }
  // The name of the FX graph's node at `position`.
  static std::string fx_node(int position) {
    // Positions count every node, placeholders included. In a `hand_made` graph 0 is `x`, 1 is
    // `y`, and 2 is the first node that the body function added.
    return eval(fmt::format("[n.name for n in gm.graph.nodes][{}]", position)).cast<std::string>();
  }
  static std::vector<std::string> aten_names(const ir::Graph& dfg) {
    std::vector<std::string> names;
    // Operators of other kinds are skipped, so the list can be shorter than the graph's operator
    // list.
    for (const auto& [index, op] : dfg.operators) {
      if (const auto* k = op.option.get_if<ir::kind::Aten>()) names.emplace_back(k->inner->name());
    }
    return names;
  }
};

TEST_F(GraphImporterTest, AWhollyAcceleratedModelIsOneCheckedGraphBetweenTwoHostClusters) {
  CapturedEvents events(base::TraceLevel::Info);
  auto result = import("traced(AddParameterViewed(), torch.randn(2, 3))");
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(result->accelerated.size(), 1u);
  EXPECT_EQ(result->unaccelerated.size(), 2u);
  EXPECT_TRUE(events.has(base::TraceLevel::Info, "clustering graph..."));
  EXPECT_TRUE(events.has(base::TraceLevel::Info, "num acceleratable subgraph: 1"));
  EXPECT_TRUE(events.has(base::TraceLevel::Info, "num unacceleratable subgraph: 2"));
  EXPECT_TRUE(result->dfg.verify().has_value());
  // Preprocessing left no view: the views became their copying twins.
  const std::vector<std::string> names = aten_names(result->dfg);
  // The traced module calls `view` and `permute`, so at least those two would show up here if they
  // were left as they are.
  for (const char* view : {"View", "Permute", "Expand", "SelectInt", "SliceTensor",
                           "SplitWithSizes", "SqueezeDim"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), view), 0) << view;
  }
  // Shows that the list is filled and spelled as expected; on an empty list the zero counts above
  // would pass too.
  EXPECT_EQ(std::count(names.begin(), names.end(), "AddTensor"), 1);
  // Reorders the inputs and outputs inside `result->dfg`, so the lists read below are already in
  // the FX graph's order.
  ASSERT_TRUE(reorder_by_bindings(result->dfg, result->bindings).has_value());
  // The parameter `w` is also read by the addition, yet it is no input of the graph: just the
  // placeholder is.
  EXPECT_EQ(nodes_of(result->dfg, result->dfg.inputs), std::vector<std::string>{"arg0_1"});
  ASSERT_EQ(result->dfg.outputs.size(), 1u);
  exec("fx_graph = gm.graph");
  const fx::Graph graph = fx::Graph::extract(eval("fx_graph"));
  EXPECT_TRUE(check_clusters(graph, result->accelerated.size(), result->unaccelerated).has_value());
}

TEST_F(GraphImporterTest, TheClusterGraphTextFollowsToDfgOnlyWhenDebugEventsAreWanted) {
  for (const base::TraceLevel level : {base::TraceLevel::Debug, base::TraceLevel::Info}) {
    // Created inside the loop, so the events of the Debug round are gone, and its receiver is
    // uninstalled, before the Info round starts.
    CapturedEvents events(level);
    auto result = import("traced(AddParameter(), torch.randn(2, 3))");
    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    // Compares two truth values: the text must be present in the Debug round and absent in the
    // Info round.
    EXPECT_EQ(events.has_prefix(base::TraceLevel::Debug, "to dfg:\n"),
              level == base::TraceLevel::Debug);
  }
}

TEST_F(GraphImporterTest, InputsFollowThePlaceholdersAndOutputsTheOutputNode) {
  auto result = import("traced(TwoInputs(), torch.randn(2, 3), torch.randn(2, 3))");
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  // The cluster reads y first, so its graph lists y first; the bindings put x first.
  EXPECT_EQ(nodes_of(result->dfg, result->dfg.inputs),
            (std::vector<std::string>{"arg1_1", "arg0_1"}));
  // Entry i is the place of placeholder i among the graph's inputs: `arg0_1` is at 1 and `arg1_1`
  // at 0.
  EXPECT_EQ(result->bindings.inputs, (std::vector<std::optional<std::uint64_t>>{1, 0}));
  ASSERT_TRUE(reorder_by_bindings(result->dfg, result->bindings).has_value());
  EXPECT_EQ(nodes_of(result->dfg, result->dfg.inputs),
            (std::vector<std::string>{"arg0_1", "arg1_1"}));
  // The module returns `doubled + x` before `doubled`, so `add` comes first although `mul` is
  // computed first.
  EXPECT_EQ(nodes_of(result->dfg, result->dfg.outputs), (std::vector<std::string>{"add", "mul"}));
}

TEST_F(GraphImporterTest, InPlaceAddWritesItsNodeOutputWhichTheLaterReaderReads) {
  auto result = import("hand_made(in_place_add)");
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  const ir::Graph& dfg = result->dfg;
  // The in-place `add_` has become the pure `AddTensor`. The order is that of the FX calls, which
  // is why the indices 0 and 2 below are the addition and the multiplication.
  ASSERT_EQ(aten_names(dfg), (std::vector<std::string>{"AddTensor", "Relu", "MulTensor"}));
  const ir::Operator& add = dfg.operator_at(ir::OperatorIndex{0});
  const ir::Operator& mul = dfg.operator_at(ir::OperatorIndex{2});
  const std::string add_name = eval("[n.name for n in gm.graph.nodes][2]").cast<std::string>();
  EXPECT_EQ(add.name, add_name);
  // The addition writes a tensor made for its own node and leaves the one of `x` as it was.
  EXPECT_EQ(nodes_of(dfg, add.option.outputs()), std::vector<std::string>{add_name});
  // The multiplication reads x after the in-place add: it reads what the add wrote.
  EXPECT_EQ(mul.option.inputs().front(), add.option.outputs().front());
  EXPECT_TRUE(dfg.verify().has_value());
}

TEST_F(GraphImporterTest, AReaderBeforeAnInPlaceWriteReadsTheValueBeforeIt) {
  auto result = import("hand_made(read_before_in_place_add)");
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  const ir::Graph& dfg = result->dfg;
  std::map<std::string, const ir::Operator*> by_name;
  // Looked up by name because the operators need not be in FX order: the clustering may take
  // `early` after the add. The pointers refer into `result->dfg`, which stays unchanged for the
  // rest of the test.
  for (const auto& [index, op] : dfg.operators) by_name[op.name] = &op;
  const ir::Operator& mul = *by_name.at(fx_node(2));
  const ir::Operator& early = *by_name.at(fx_node(3));
  const ir::Operator& add = *by_name.at(fx_node(4));
  const ir::Operator& late = *by_name.at(fx_node(5));
  // In the FX graph `early`, the add and `late` all name `mul` as their operand. Only `late` comes
  // after the write, so only it is redirected to the add's output.
  EXPECT_EQ(early.option.inputs().front(), mul.option.outputs().front());
  EXPECT_EQ(add.option.inputs().front(), mul.option.outputs().front());
  EXPECT_EQ(late.option.inputs().front(), add.option.outputs().front());
}

TEST_F(GraphImporterTest, AnInPlaceWriteThroughAViewIsRefusedNamingTheNodes) {
  const std::string cannot = ": views are copies in the DFG, so a write through a view cannot "
                             "be imported";
  // Into the view: named with the node that made the memory it views.
  auto into_view = import("hand_made(write_into_view)");
  ASSERT_FALSE(into_view.has_value());
  // Node 2 is the `mul`, 3 the `select` and 4 the `add_` that writes into the selected row. The
  // names are fetched here, before the next import replaces `gm`.
  EXPECT_EQ(into_view.error().message(),
            fmt::format("node {} writes in place into {}, a view of the memory that {} made{}",
                        fx_node(4), fx_node(3), fx_node(2), cannot));
  // Into the memory a view shares: named with the view.
  auto into_base = import("hand_made(write_into_viewed_base)");
  ASSERT_FALSE(into_base.has_value());
  // Here 2 is the `mul`, 3 the `view` of it and 4 the `copy_` into the `mul`. The message names
  // the view even though the write does not go through it.
  EXPECT_EQ(into_base.error().message(),
            fmt::format("node {} writes in place into {}, whose memory the view {} shares{}",
                        fx_node(4), fx_node(2), fx_node(3), cannot));
  // With the write done before the view is taken, a copy of the written value is all the view has
  // to be, so nothing is refused.
  auto viewed_after = import("hand_made(view_after_write)");
  ASSERT_TRUE(viewed_after.has_value()) << viewed_after.error().to_string();
}

TEST_F(GraphImporterTest, AGetitemGivesNoOperator) {
  auto result = import("hand_made(getitem_of_max)");
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  std::vector<std::string> names;
  for (const auto& [index, op] : result->dfg.operators) names.push_back(op.name);
  // `max_dim` has two outputs, and `getitem` merely picks the first. The pick is resolved to that
  // output tensor, so `relu` is the only other operator.
  EXPECT_EQ(names, (std::vector<std::string>{"max_dim", "relu_default"}));
}

TEST_F(GraphImporterTest, ANodeNoImporterAcceptsFailsTheImportOrLeavesItsClusterToTheHost) {
  // `add_true` passes the Python value True where `add.Tensor` takes its second tensor, which the
  // aten importer cannot turn into a tensor index.
  auto refused = import("hand_made(add_true)");
  ASSERT_FALSE(refused.has_value());
  const std::string name = eval("[n.name for n in gm.graph.nodes][2]").cast<std::string>();
  const std::string text = refused.error().message();
  const std::string head = "Not importable, " + name +
                           "\naten_err: Failed to transform torch_gm_rs::Argument Bool(true) to "
                           "TensorIndex!\nmodel_compression_err: ";
  // Only the aten importer's reason is compared word for word. For the other two importers the
  // label alone is checked.
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_NE(text.find("\nmodel_rewriter_err: "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), " \n") << text;

  CapturedEvents events(base::TraceLevel::Warn);
  // The same graph again, now with compile errors ignored: the failure becomes a warning and the
  // import succeeds.
  auto ignored = import("hand_made(add_true)", true);
  ASSERT_TRUE(ignored.has_value()) << ignored.error().to_string();
  EXPECT_TRUE(ignored->accelerated.empty());
  // The failed cluster changes its kind but is not joined with its host neighbours, so there are
  // still three clusters and it keeps the middle place.
  ASSERT_EQ(ignored->unaccelerated.size(), 3u);
  EXPECT_EQ(ignored->unaccelerated[1].kind, ClusterKind::UnAcceleratable);
  // The whole cluster goes to the host: the `relu` goes with the refused addition although it
  // could be imported by itself.
  EXPECT_EQ(ignored->unaccelerated[1].node_names.size(), 2u);
  // With no accelerated cluster left, the graph and the bindings are empty and not partly filled.
  EXPECT_TRUE(ignored->dfg.tensors.empty());
  EXPECT_TRUE(ignored->dfg.operators.operators.empty());
  EXPECT_TRUE(ignored->bindings.inputs.empty() && ignored->bindings.outputs.empty());
  EXPECT_TRUE(events.has_prefix(base::TraceLevel::Warn,
                                "A cluster cannot be compiled to dfg because of "));
}

TEST_F(GraphImporterTest, AProducerWithoutTensorMetadataIsRefusedByName) {
  auto result = import("hand_made(relu_with_unused_keyword)");
  ASSERT_FALSE(result.has_value());
  // `y` is read only through the keyword argument `unused`, and that is enough to make it a
  // producer of the cluster. Its metadata was set to an empty list, so there is no tensor to
  // create for it.
  EXPECT_EQ(result.error().message(),
            "node y has no tensor to be a producer of the cluster's graph (its tensor metadata "
            "is empty)");
}

TEST_F(GraphImporterTest, ParametersLendTheirStorageToTheGraphAndOutliveTheModule) {
  // `tobytes` copies the values, so the expected bytes do not depend on the parameter's memory
  // when that is released below.
  exec("model = AddParameter()\n"
       "expected_bytes = bytes(model.w.detach().numpy().tobytes())\n");
  auto result = import("traced(model, torch.randn(2, 3))");
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  // The tensor whose buffer carries data is the parameter's.
  const ir_common::TensorLike* parameter = nullptr;
  // In this model just the parameter has a filled buffer; with several such tensors the last one
  // would be taken.
  for (const auto& [index, tensor] : result->dfg.tensors.inner.map) {
    if (!tensor.buffer.as_bytes().empty()) parameter = &tensor;
  }
  ASSERT_NE(parameter, nullptr);
  const auto address = reinterpret_cast<std::uintptr_t>(parameter->buffer.as_bytes().data());
  // Equal addresses prove that the graph reads the parameter's own storage and not a copy. The
  // list form also demands exactly one `get_attr` node. This has to run before `gm` is deleted.
  exec("attr_storages = [storage_ptr(getattr(gm, n.target)) for n in gm.graph.nodes"
       " if n.op == 'get_attr']");
  EXPECT_EQ(eval("str(attr_storages)").cast<std::string>(), "[" + std::to_string(address) + "]");

  // Drops the names of both modules and collects reference cycles, so from here on the memory must
  // be kept alive by what the graph itself holds.
  exec("del gm, model\ngc.collect()\n");
  const auto bytes = parameter->buffer.as_bytes();
  const std::string expected = eval("expected_bytes.hex()").cast<std::string>();
  std::string held;
  // Two lower-case digits per byte, as `bytes.hex()` writes them: six float32 values are 24 bytes,
  // hence 48 digits.
  for (std::byte b : bytes) held += fmt::format("{:02x}", static_cast<unsigned>(b));
  EXPECT_EQ(held, expected);
}

}  // namespace
}  // namespace npu::torch_import
