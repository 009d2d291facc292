// Parameter data of real PyTorch modules: hand-made torch.fx graphs and graphs traced by the
// stand-in tracer. The DFG buffer must be the parameter's own storage memory (mode Share) or a
// copy of it (Copy, Take), cover the whole view and outlive the module.
#include <gtest/gtest.h>
#include <pybind11/stl.h>

#include <cstring>

#include "ir_common/tensor/shape_queries.h"
#include "tests/torch_import/tensors/population_fixture.h"

namespace npu::torch_import {
namespace {

using ir_common::TensorIndex;
using ir_common::TensorLike;

// The script reads REPO_PYTHON without defining it, so that name must exist before it runs. In
// attrs_module, building the GraphModule turns a plain tensor into a buffer, so the entry is
// deleted and set again as an ordinary attribute; otherwise the "plain" kind would test the same
// thing as "buffer". ShapeProp then records the tensor metadata that a static import demands of
// its nodes.
constexpr const char* kTorch = R"PY(
import sys
sys.path.insert(0, REPO_PYTHON)
import torch, torch.fx, torchvision, velmora_torch_ext
from torch.fx.passes.shape_prop import ShapeProp

def attrs_module(**tensors):
    """A GraphModule whose graph reads each named parameter, buffer or plain tensor."""
    root = torch.nn.Module()
    for name, tensor in tensors.items():
        kind, value = tensor
        if kind == "parameter":
            root.register_parameter(name, torch.nn.Parameter(value, requires_grad=False))
        elif kind == "buffer":
            root.register_buffer(name, value)
        else:
            setattr(root, name, value)
    graph = torch.fx.Graph()
    nodes = [graph.get_attr(name) for name in tensors]
    graph.output(tuple(nodes))
    gm = torch.fx.GraphModule(root, graph)
    for name, (kind, value) in tensors.items():
        if kind == "plain":  # GraphModule made it a buffer
            del gm._buffers[name]
            setattr(gm, name, value)
    ShapeProp(gm).propagate()
    return gm

def storage_ptr(t):
    return t.storage().untyped().data_ptr()

class MaxWithIndices(torch.nn.Module):
    def forward(self, x):
        values, indices = torch.max(x, 1)
        return values + 1, indices
)PY";

class ParametersTest : public testing::PopulationTest {
 protected:
  // The base class sets up first because the script runs in the state it prepares; the helpers
  // defined by the script stay available to every test of the suite.
  static void SetUpTestSuite() {
    PopulationTest::SetUpTestSuite();
    exec(kTorch);
  }

  // Looks up output 0 of the node. The reference points into the table, so the table must outlive
  // it; a test that needs the tensor for longer has to copy it.
  static const TensorLike& tensor_of(const TensorTable& table, const std::string& node) {
    return table.tensors.get(index_of(table, node, 0));
  }

  // The float32 elements a tensor's shape addresses in its buffer, in row-major order.
  static std::vector<float> addressed_values(const TensorLike& tensor) {
    // The offset counts elements from the start of the storage, which is also where the buffer
    // starts, so it has to be passed on with the sizes and strides. The bytes are read as float
    // whatever the tensor's element type is, so call this for float32 tensors only.
    auto layout = ir_common::to_sizes_strides(tensor.shape).value();
    auto view = tensor.buffer
                    .range_view<float>(ir_common::ShapeWithStride{layout.sizes, layout.strides},
                                       layout.offset)
                    .value();
    std::vector<float> values;
    view.for_each([&](float value) { values.push_back(value); });
    return values;
  }
};

// Each element of base equals its own index in the storage, so a lost offset shows up as wrong
// values. The view begins at element 4 and holds 16, so the buffer must reach (4 + 16) * 4 = 80
// bytes, not the 64 of the view alone.
TEST_F(ParametersTest, AViewPastTheStorageStartKeepsItsOffsetAndTail) {
  exec("base = torch.arange(32, dtype=torch.float32)\n"
       "gm = attrs_module(w=('parameter', base[4:20].view(4, 4)))\n");
  auto table = populate("gm");
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  const TensorLike& w = tensor_of(*table, "w");
  EXPECT_EQ(ir_common::as_strided(w.shape).value()->offset, 4u);
  EXPECT_EQ(w.buffer.size(), 80u);
  // The address compared is that of the storage, 16 bytes before the view's first element; the
  // offset in the shape accounts for the difference.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.buffer.storage().pointer()),
            eval("storage_ptr(gm.w)").cast<std::uintptr_t>());
  std::vector<float> expected;
  for (int i = 4; i < 20; ++i) expected.push_back(static_cast<float>(i));
  EXPECT_EQ(addressed_values(w), expected);
}

// The two views split one storage of 32 elements, a at offset 0 and b at offset 16, and one is a
// parameter while the other is a buffer. Sharing must therefore follow the storage, not the name
// or the kind of attribute.
TEST_F(ParametersTest, ViewsOfOneStorageShareOneBuffer) {
  exec("base = torch.arange(32, dtype=torch.float32)\n"
       "gm = attrs_module(a=('parameter', base[:16].view(4, 4)),\n"
       "                  b=('buffer', base[16:].view(4, 4)))\n");
  // A second get_attr of the same name goes through the name cache.
  exec("g = torch.fx.Graph()\n"
       "g.output((g.get_attr('a'), g.get_attr('b'), g.get_attr('a')))\n"
       "gm = torch.fx.GraphModule(gm, g)\n"
       "ShapeProp(gm).propagate()\n");
  auto table = populate("gm");
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  const TensorLike& a = tensor_of(*table, "a");
  const TensorLike& b = tensor_of(*table, "b");
  // torch.fx keeps node names unique, so the second read of 'a' becomes node a_1 with the same
  // target.
  const TensorLike& a_again = tensor_of(*table, "a_1");
  EXPECT_TRUE(a.buffer.shares_storage_with(b.buffer));
  EXPECT_TRUE(a.buffer.shares_storage_with(a_again.buffer));
  EXPECT_EQ(ir_common::as_strided(b.shape).value()->offset, 16u);
  EXPECT_EQ(addressed_values(a), addressed_values(a_again));
  EXPECT_EQ(addressed_values(b)[0], 16.0f);
}

TEST_F(ParametersTest, ModesShareCopyOrTakeTheData) {
  struct Row {
    ParameterMode mode;
    bool copied;
    bool removed;
  };
  for (const Row& row : {Row{ParameterMode::Share, false, false},
                         Row{ParameterMode::Copy, true, false},
                         Row{ParameterMode::Take, true, true}}) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    // The extra reference w keeps the parameter reachable after Take has removed it from the
    // module, so its address can still be compared and its values changed.
    exec("gm = attrs_module(w=('parameter', torch.ones(2, 3)))\n"
         "w = gm.w\n");
    // A new cache for each row keeps a buffer made under one mode from being reused under the
    // next.
    ParameterCache cache;
    cache.mode = row.mode;
    auto table = populate("gm", false, &cache);
    ASSERT_TRUE(table.has_value()) << table.error().to_string();
    const TensorLike& w = tensor_of(*table, "w");
    EXPECT_EQ(w.buffer.storage().is_foreign(), !row.copied);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.buffer.storage().pointer()) ==
                  eval("storage_ptr(w)").cast<std::uintptr_t>(),
              !row.copied);
    EXPECT_EQ(eval("'w' in gm._parameters").cast<bool>(), !row.removed);

    // An in-place change of the parameter shows through a shared buffer only.
    exec("with torch.no_grad(): w.mul_(5)\n");
    // The 2 * 3 = 6 ones were copied before the multiplication, so a copy still holds 1, while a
    // shared buffer sees 5.
    EXPECT_EQ(addressed_values(w), std::vector<float>(6, row.copied ? 1.0f : 5.0f));
  }
}

TEST_F(ParametersTest, SharedStorageOutlivesTheModule) {
  exec("gm = attrs_module(w=('parameter', torch.full((64,), 3.0)))\n");
  // Declared outside the block so that this copy alone remains once the table is destroyed.
  TensorLike w;
  {
    auto table = populate("gm");
    ASSERT_TRUE(table.has_value()) << table.error().to_string();
    w = tensor_of(*table, "w");
  }
  // Both Python names for the module have to go, and the collection also frees reference cycles.
  // The new zero tensors have the size of the freed parameter, so they are likely to reuse its
  // memory if the buffer failed to keep it alive, and the read below would then not give 3.
  exec("del gm, module\nimport gc\ngc.collect()\n"
       "junk = [torch.zeros(64) for _ in range(64)]\n");
  EXPECT_EQ(addressed_values(w), std::vector<float>(64, 3.0f));
}

// A plain attribute is in neither the parameter nor the buffer dictionary. Its node still gets a
// tensor, but with an empty buffer, while p holds 2 * 4 = 8 bytes.
TEST_F(ParametersTest, PlainTensorAttributesStayWithoutData) {
  exec("gm = attrs_module(p=('parameter', torch.ones(2)), c=('plain', torch.ones(2)))\n");
  auto table = populate("gm");
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  EXPECT_EQ(tensor_of(*table, "p").buffer.size(), 8u);
  EXPECT_EQ(tensor_of(*table, "c").buffer.size(), 0u);
}

// Only the outermost message of the error is compared here; the causes beneath it are checked with
// the population refusals.
TEST_F(ParametersTest, Float16ParameterIsRefused) {
  exec("gm = attrs_module(h=('parameter', torch.ones(2, dtype=torch.float16)))\n");
  auto table = populate("gm");
  ASSERT_TRUE(table.is_error());
  EXPECT_EQ(table.error().message(), "Unimplemented to import for torch.dtype, Float16");
}

TEST_F(ParametersTest, TracedResnetReadsEveryWeightInPlace) {
  exec("torch.manual_seed(0)\n"
       "model = torchvision.models.resnet18().eval()\n"
       "gm = velmora_torch_ext.trace_module(model, [torch.randn(1, 3, 32, 32)], {})\n"
       "attrs = [n for n in gm.graph.nodes if n.op == 'get_attr']\n");
  auto table = populate("gm");
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  const auto names = eval("[n.name for n in attrs]").cast<std::vector<std::string>>();
  // Keeps the loop from passing on a trace that lifted few or no weights into get_attr nodes.
  ASSERT_GT(names.size(), 60u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const TensorLike& tensor = tensor_of(*table, names[i]);
    // names was built from attrs in order, so the same index gives the Python attribute behind the
    // node.
    const std::string param = "getattr(gm, attrs[" + std::to_string(i) + "].target)";
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(tensor.buffer.storage().pointer()),
              eval("storage_ptr(" + param + ")").cast<std::uintptr_t>());
    // Batch normalisation also has integer counters, which addressed_values cannot read, so for
    // those only the address is compared. The flattened list is in row-major order, as are the
    // addressed values.
    if (eval(param + ".dtype == torch.float32").cast<bool>()) {
      EXPECT_EQ(addressed_values(tensor),
                eval(param + ".detach().flatten().tolist()").cast<std::vector<float>>());
    }
  }
}

// The module uses both results of torch.max, one in an addition and one as an output, so the trace
// has a getitem for each. The key of a getitem must lead to the very output of the max node that
// its second argument selects.
TEST_F(ParametersTest, TracedMaxDimGivesTwoOutputsAndGetitemsPickThem) {
  exec("gm = velmora_torch_ext.trace_module(MaxWithIndices(), [torch.randn(3, 4)], {})\n"
       "max_node = [n for n in gm.graph.nodes if str(n.target) == 'aten.max.dim'][0]\n"
       "picks = [(n.name, n.args[1]) for n in max_node.users]\n");
  auto table = populate("gm");
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  const auto max_name = eval("max_node.name").cast<std::string>();
  const TensorIndex values = index_of(*table, max_name, 0);
  const TensorIndex indices = index_of(*table, max_name, 1);
  // The outputs of one node take consecutive indices in the order of its metadata.
  EXPECT_EQ(indices.value, values.value + 1);
  EXPECT_EQ(table->tensors.get(indices).element_type,
            ir_common::ElementType(ir_common::ElementKind::RawInt64));
  const auto picks = eval("picks").cast<std::vector<std::pair<std::string, int>>>();
  ASSERT_EQ(picks.size(), 2u);
  for (const auto& [name, position] : picks) {
    EXPECT_EQ(index_of(*table, name, 0), position == 0 ? values : indices) << name;
  }
}

}  // namespace
}  // namespace npu::torch_import
