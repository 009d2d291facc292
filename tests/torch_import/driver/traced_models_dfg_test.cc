// Real models through the import road of compile (driver::import_dfg) in an embedded
// interpreter: torchvision's resnet18 and mobilenet_v2 and a transformer encoder layer in both
// layouts, traced by the stand-in tracer. The DFG each gives must pass the whole-graph checks,
// hold only operators with verification rules and no aten view, keep strided shapes only where
// preprocessing leaves them, have the example's and the traced outputs' sizes at its ends in FX
// order, and read every parameter from the module's own storage, copying nothing.
#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "aten/aten.h"
#include "driver/import_dfg.h"
#include "ir/graph/graph.h"
#include "ir/verify/verify_operator.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/fx/fx_python.h"

namespace py = pybind11;

namespace npu::driver {
namespace {

constexpr const char* kTracedModels = R"PY(
import sys
sys.path.insert(0, REPO_PYTHON)
import functools, torch, torchvision, velmora_torch_ext
from torch.utils import _pytree as pytree

def model_and_input(name):
    torch.manual_seed(0)
    return {
        "resnet18": lambda: (torchvision.models.resnet18(), torch.randn(1, 3, 64, 64)),
        "mobilenet_v2": lambda: (torchvision.models.mobilenet_v2(), torch.randn(1, 3, 64, 64)),
        "encoder_layer_sequence_first": lambda: (
            torch.nn.TransformerEncoderLayer(32, 4, 64), torch.randn(5, 2, 32)),
        "encoder_layer_batch_first": lambda: (
            torch.nn.TransformerEncoderLayer(32, 4, 64, batch_first=True), torch.randn(2, 5, 32)),
    }[name]()

def trace(name):
    global gm, x, clones
    model, x = model_and_input(name)
    gm = velmora_torch_ext.trace_module(model.eval(), [x], {})
    clones = {}

def output_sizes():
    with torch.no_grad():
        return [list(t.shape) for t in pytree.tree_flatten(gm(x))[0]]

# get_attr node -> (storage address, storage bytes, address of a copy of its bytes, bytes).
def attribute_memory():
    memory = {}
    for node in gm.graph.nodes:
        if node.op != "get_attr":
            continue
        t = functools.reduce(getattr, node.target.split("."), gm)
        storage = t.storage().untyped()
        clones[node.name] = t.detach().clone().contiguous()
        copy = clones[node.name]
        memory[node.name] = (storage.data_ptr(), storage.nbytes(), copy.data_ptr(),
                             copy.numel() * copy.element_size())
    return memory
)PY";

using Sizes = std::vector<std::uint64_t>;
using Memory = std::tuple<std::uintptr_t, std::size_t, std::uintptr_t, std::size_t>;

class TracedModelsDfgTest : public fx::testing::PythonTest,
                            public ::testing::WithParamInterface<const char*> {
 protected:
  static void SetUpTestSuite() {
    PythonTest::SetUpTestSuite();
    exec(std::string("REPO_PYTHON = '") + NPU_REPO_PYTHON_DIR + "'\n" + kTracedModels);
  }
};

// The get_attr node a tensor was made for, or empty.
std::string traced_dfg_attribute_of(const ir_common::TensorLike& tensor,
                                    const std::map<std::string, Memory>& attributes) {
  const auto* some = std::get_if<ir_common::tensor_source::Some>(&tensor.source.value);
  if (some == nullptr) return {};
  for (const auto& uid : some->tensor_uids) {
    const auto* torch_uid = std::get_if<ir_common::tensor_uid::PyTorch>(&uid.value);
    if (torch_uid != nullptr && attributes.count(torch_uid->node) != 0) return torch_uid->node;
  }
  return {};
}

TEST_P(TracedModelsDfgTest, ImportsIntoACheckedPreprocessedGraphOverTheModulesParameters) {
  exec(std::string("trace('") + GetParam() + "')");
  auto imported = import_dfg(eval("gm"), false);
  ASSERT_TRUE(imported.has_value()) << imported.error().to_string();
  const ir::Graph& dfg = *imported;

  const auto verified = dfg.verify();
  EXPECT_TRUE(verified.has_value()) << verified.error().to_string();

  // Its ends have the sizes of the example input and of the traced outputs, in FX order.
  std::vector<Sizes> inputs;
  std::vector<Sizes> outputs;
  for (auto index : dfg.inputs) inputs.push_back(ir_common::sizes(dfg.tensors.get(index).shape));
  for (auto index : dfg.outputs) outputs.push_back(ir_common::sizes(dfg.tensors.get(index).shape));
  EXPECT_EQ(inputs, std::vector<Sizes>{eval("list(x.shape)").cast<Sizes>()});
  EXPECT_EQ(outputs, eval("output_sizes()").cast<std::vector<Sizes>>());

  // No aten view is left; strided shapes only at Reshape ends.
  std::set<ir_common::TensorIndex> may_be_strided(dfg.inputs.begin(), dfg.inputs.end());
  may_be_strided.insert(dfg.outputs.begin(), dfg.outputs.end());
  may_be_strided.insert(dfg.hidden_outputs.begin(), dfg.hidden_outputs.end());
  for (const auto& [index, op] : dfg.operators) {
    if (const auto* aten = op.option.get_if<ir::kind::Aten>()) {
      auto twin = aten->inner->to_copy_variant();
      ASSERT_TRUE(twin.has_value()) << op.name;
      EXPECT_FALSE(twin->has_value()) << "aten view left: " << op.name;
    }
    if (op.option.is<ir::kind::Reshape>()) {
      for (auto tensor : op.option.inputs()) may_be_strided.insert(tensor);
      for (auto tensor : op.option.outputs()) may_be_strided.insert(tensor);
    }
  }
  for (const auto& [index, tensor] : dfg.tensors.inner.map) {
    const bool strided = tensor.shape.get_if<ir_common::StridedShape>() != nullptr;
    const bool boundary = may_be_strided.count(index) != 0 || !tensor.buffer.as_bytes().empty();
    EXPECT_TRUE(!strided || boundary) << "strided tensor inside the graph: " << index.value;
  }

  // Every parameter tensor lies inside the storage of its attribute, equal to it byte for byte,
  // over memory lent by PyTorch.
  const auto attributes = eval("attribute_memory()").cast<std::map<std::string, Memory>>();
  std::set<std::string> seen;
  for (const auto& [index, tensor] : dfg.tensors.inner.map) {
    const std::string attribute = traced_dfg_attribute_of(tensor, attributes);
    if (attribute.empty()) continue;
    seen.insert(attribute);
    const auto [storage, storage_bytes, copy, bytes] = attributes.at(attribute);
    const auto data = tensor.buffer.as_bytes();
    const auto address = reinterpret_cast<std::uintptr_t>(data.data());
    EXPECT_TRUE(tensor.buffer.storage().is_foreign()) << attribute;
    ASSERT_EQ(data.size(), bytes) << attribute;
    EXPECT_TRUE(address >= storage && address - storage + bytes <= storage_bytes) << attribute;
    EXPECT_EQ(std::memcmp(data.data(), reinterpret_cast<const void*>(copy), bytes), 0)
        << attribute;
  }
  EXPECT_EQ(seen.size(), attributes.size());
}

INSTANTIATE_TEST_SUITE_P(Models, TracedModelsDfgTest,
                         ::testing::Values("resnet18", "mobilenet_v2",
                                           "encoder_layer_sequence_first",
                                           "encoder_layer_batch_first"));

}  // namespace
}  // namespace npu::driver
