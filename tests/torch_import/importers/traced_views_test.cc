// Graphs traced from small torch modules by the stand-in tracer, imported node by node: each node
// of a view, a copy of a view or addmm gives its operator, takes the tensors of its node operands
// and its own output, and the aten inference from the operands' sizes gives the sizes that
// PyTorch recorded for the output.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <algorithm>
#include <map>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/fx/fx_python.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/dispatch.h"
#include "torch_import/importers/tensor_arguments.h"
#include "torch_import/tensors/populate.h"

namespace py = pybind11;

namespace npu::torch_import {
namespace {

namespace op = aten::op;

class TracedViewsTest : public testing::TracedImportTest {
 protected:
  static void SetUpTestSuite() {
    TracedImportTest::SetUpTestSuite();
    exec("torch.manual_seed(0)\n");
  }

  // What one node imports to: the operator and the names of the nodes whose tensors are its
  // inputs, in order; kConstant stands for a scalar constant that the import adds.
  struct Expected {
    aten::Aten op;
    std::vector<std::string> operands;
  };
  static constexpr const char* kConstant = "";

  // Traces `module` (a Python expression) on `inputs` and imports every call of an aten operator
  // that the dispatch serves; each node named in `expected` must give what it says.
  static void expect_imports(const std::string& module, const std::string& inputs,
                             const std::map<std::string, Expected>& expected) {
    exec("gm = velmora_torch_ext.trace_module(" + module + ", " + inputs + ", {})\n");
    const fx::Graph graph = traced_graph();
    auto table = traced_tensors(graph);
    ASSERT_TRUE(table.has_value()) << table.error().to_string();

    const auto served = served_aten_names();
    std::size_t checked = 0;
    for (const auto& [name, node] : graph.named_nodes) {
      const auto* target = std::get_if<fx::TargetTorchOp>(&node.target.value);
      if (target == nullptr) continue;
      SCOPED_TRACE(name + " " + target->name);
      auto wanted = expected.find(name);
      if (std::find(served.begin(), served.end(), target->name) == served.end()) {
        ASSERT_EQ(wanted, expected.end()) << "an expected node has no importer";
        continue;  // an operator of another group, not served yet
      }
      const ir_common::TensorIndex next_constant{table->tensors.inner.map.last()->first.value + 1};
      auto imported = import_aten(node, name, *table);
      ASSERT_TRUE(imported.has_value()) << imported.error().to_string();
      EXPECT_EQ(imported->outputs, collect_all_outputs(*table, name));

      auto inferred = imported->op.infer_output_shapes(imported->inputs, table->tensors);
      ASSERT_TRUE(inferred.has_value()) << inferred.error().to_string();
      EXPECT_EQ(*inferred, testing::recorded_sizes(*table, imported->outputs));

      if (wanted == expected.end()) continue;
      ++checked;
      EXPECT_EQ(base::debug_string(imported->op), base::debug_string(wanted->second.op));
      std::vector<ir_common::TensorIndex> operands;
      for (const std::string& operand : wanted->second.operands) {
        operands.push_back(operand == kConstant ? next_constant : *get_tensor(*table, operand, 0));
      }
      EXPECT_EQ(imported->inputs, operands);
    }
    EXPECT_EQ(checked, expected.size()) << "every expected node is in the traced graph";
  }
};

const aten::Scalar kUnit = aten::Scalar::of_int(1);

TEST_F(TracedViewsTest, TransposeSliceConcatenateAndReshape) {
  exec(R"PY(
class Rearrange(torch.nn.Module):
    def forward(self, x):
        s = x.transpose(0, 1)[1:3]
        return torch.cat([s, s], 0).reshape(-1)
)PY");
  expect_imports("Rearrange()", "[torch.randn(2, 4)]",
                 {{"transpose", {op::TransposeCopyInt{0, 1}, {"arg0_1"}}},
                  {"slice_1", {op::SliceTensor{0, 1, 3, 1}, {"transpose"}}},
                  {"_reshape_alias", {op::ViewCopy{{8}}, {"cat"}}}});
}

TEST_F(TracedViewsTest, ALinearLayerOnAMatrix) {
  expect_imports("torch.nn.Linear(4, 3)", "[torch.randn(2, 4)]",
                 {{"t", {op::TCopy{}, {"weight"}}},
                  {"addmm", {op::Addmm{kUnit, kUnit}, {"bias", "arg0_1", "t"}}}});
}

TEST_F(TracedViewsTest, ALinearLayerOnABatchOfMatrices) {
  expect_imports("torch.nn.Linear(4, 3)", "[torch.randn(5, 2, 4)]",
                 {{"t", {op::TCopy{}, {"weight"}}},
                  {"view", {op::View{{10, 4}}, {"arg0_1"}}},
                  {"addmm", {op::Addmm{kUnit, kUnit}, {"bias", "view", "t"}}},
                  {"view_1", {op::View{{5, 2, 3}}, {"addmm"}}}});
}

TEST_F(TracedViewsTest, SplitsSelectionsRearrangementsAndSubtractions) {
  exec(R"PY(
class Mixed(torch.nn.Module):
    def forward(self, x, y):
        a, b = x.split([1, 3], 1)
        u = torch.unbind(y, 0)
        w = torch.where(x > 0, x, y) - 1.5
        e = x[0].unsqueeze(0).expand(3, 4).permute(1, 0).flip(0).roll([1], [1])
        return a.squeeze(1), b, u[1] - u[0], w, e, x.detach()
)PY");
  expect_imports("Mixed()", "[torch.randn(2, 4), torch.randn(2, 4)]",
                 {{"split_with_sizes", {op::SplitWithSizes{{1, 3}, 1}, {"arg0_1"}}},
                  {"unbind", {op::UnbindCopyInt{0}, {"arg1_1"}}},
                  {"where", {op::WhereSelf{}, {"gt", "arg0_1", "arg1_1"}}},
                  {"sub", {op::SubTensor{kUnit}, {"where", kConstant}}},
                  {"select", {op::SelectInt{0, 0}, {"arg0_1"}}},
                  {"unsqueeze", {op::Unsqueeze{0}, {"select"}}},
                  {"permute", {op::Permute{{1, 0}}, {"expand"}}},
                  {"flip", {op::Flip{{0}}, {"permute"}}},
                  {"roll", {op::Roll{{1}, {1}}, {"flip"}}},
                  {"squeeze", {op::SqueezeDim{1}, {"getitem"}}},
                  {"sub_1", {op::SubTensor{kUnit}, {"getitem_3", "getitem_2"}}},
                  {"detach", {op::DetachCopy{}, {"arg0_1"}}}});
}

}  // namespace
}  // namespace npu::torch_import
