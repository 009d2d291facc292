// A small image-and-matrix module traced by the stand-in tracer, imported node by node in an
// embedded interpreter: convolutions with and without bias, cat, a multiplication by a float,
// exp and mm each import with the tensors of their arguments, and the aten inference of every
// imported operator gives the sizes that PyTorch recorded for its output.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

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
using ir_common::TensorIndex;

class TracedImageModuleTest : public testing::TracedImportTest {};

// The sizes tensor population gave a tensor, from PyTorch's recorded metadata.
std::vector<std::uint64_t> traced_sizes(const TensorTable& table, TensorIndex index) {
  return ir_common::sizes(table.tensors.get(index).shape);
}

TEST_F(TracedImageModuleTest, ConvolutionsCatMulExpAndMmImportWithTheirTracedSizes) {
  // Both convolutions keep the 6 x 6 image: the 3 x 3 kernel through its padding of 1, the 1 x 1
  // kernel by itself. Cat on dim 1 joins 4 and 2 channels into [1, 6, 6, 6], and mm of [2, 8] by
  // [8, 5] gives [2, 5].
  exec(R"PY(
import torch, velmora_torch_ext

class ImageAndMatrix(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.conv_bias = torch.nn.Conv2d(3, 4, 3, padding=1)
        self.conv_plain = torch.nn.Conv2d(3, 2, 1, stride=1, bias=False)
        self.proj = torch.nn.Parameter(torch.randn(8, 5))

    def forward(self, image, matrix):
        joined = torch.cat([self.conv_bias(image), self.conv_plain(image)], dim=1)
        return torch.exp(joined * 0.5), torch.mm(matrix, self.proj)

torch.manual_seed(0)
gm = velmora_torch_ext.trace_module(ImageAndMatrix().eval(),
                                    [torch.randn(1, 3, 6, 6), torch.randn(2, 8)], {})
)PY");
  const fx::Graph graph = traced_graph();
  auto table = traced_tensors(graph);
  ASSERT_TRUE(table.has_value()) << table.error().to_string();

  // The tensor of a node argument.
  const auto tensor_of = [&](const fx::Argument& argument) {
    // The argument must hold a node, since std::get throws on another kind. The branches below
    // therefore use this helper just where the module passes a tensor, and test the bias before
    // calling it.
    return *get_tensor(*table, std::get<fx::ArgNode>(argument.value).name, 0);
  };
  std::map<std::string, int> counts;
  for (const auto& [name, node] : graph.named_nodes) {
    const auto* target = std::get_if<fx::TargetTorchOp>(&node.target.value);
    if (target == nullptr) continue;
    SCOPED_TRACE(name + " " + target->name);
    ++counts[target->name];
    // The nodes share one table, so a constant added for one import stays there for the following
    // ones.
    auto imported = import_aten(node, name, *table);
    ASSERT_TRUE(imported.has_value()) << imported.error().to_string();
    EXPECT_EQ(imported->outputs, std::vector{*get_tensor(*table, name, 0)});

    const auto& args = node.args;
    if (target->name == "aten::convolution") {
      EXPECT_EQ(imported->inputs, (std::vector{tensor_of(args[0]), tensor_of(args[1])}));
      const auto* conv = imported->op.get_if<op::Convolution>();
      ASSERT_NE(conv, nullptr);
      // The presence of a bias also tells the two convolutions apart: the one with a bias was
      // built with padding 1, the other with the default 0. Changing the module's layers means
      // changing this link too.
      const bool has_bias = std::holds_alternative<fx::ArgNode>(args[2].value);
      EXPECT_EQ(conv->bias, has_bias ? std::optional(tensor_of(args[2])) : std::nullopt);
      const std::vector<std::int64_t> padding = has_bias ? std::vector<std::int64_t>{1, 1}
                                                         : std::vector<std::int64_t>{0, 0};
      // The bias was compared above, so it is copied into the expected value, and this line checks
      // the rest: stride, padding, dilation, transposed, output padding and groups.
      EXPECT_EQ(*conv, (op::Convolution{conv->bias, {1, 1}, padding, {1, 1}, false, {0, 0}, 1}));
    } else if (target->name == "aten::cat") {
      // Cat carries its tensors in the operator's attribute and reports no inputs, so code that
      // walks only the inputs would not see them.
      EXPECT_TRUE(imported->inputs.empty());
      const auto& names = std::get<fx::ArgNodeList>(args[0].value).names;
      ASSERT_EQ(names.size(), 2u);
      EXPECT_EQ(imported->op, aten::Aten(op::Cat{{*get_tensor(*table, names[0], 0),
                                                  *get_tensor(*table, names[1], 0)},
                                                 1}));
    } else if (target->name == "aten::mul.Tensor") {
      ASSERT_EQ(imported->inputs.size(), 2u);
      EXPECT_EQ(imported->inputs[0], tensor_of(args[0]));
      // The factor 0.5 has no node in the graph, so its tensor can't be found by name and is
      // reached through the second input. The size assertion above must come first.
      const ir_common::TensorLike& factor = table->tensors.get(imported->inputs[1]);
      EXPECT_TRUE(factor.shape.is_wrapped_scalar());
      EXPECT_EQ(factor.element_type, ir_common::ElementType(ir_common::ElementKind::Float64));
      EXPECT_EQ(imported->op, aten::Aten(op::MulTensor{}));
    } else if (target->name == "aten::exp") {
      EXPECT_EQ(imported->inputs, std::vector{tensor_of(args[0])});
      EXPECT_EQ(imported->op, aten::Aten(op::Exp{}));
    } else if (target->name == "aten::mm") {
      EXPECT_EQ(imported->inputs, (std::vector{tensor_of(args[0]), tensor_of(args[1])}));
      EXPECT_EQ(imported->op, aten::Aten(op::Mm{}));
    } else {
      ADD_FAILURE() << "an operator the module does not use: " << target->name;
    }

    // Inference gets the table as well as the inputs because cat's operands are known just through
    // its attribute: [1, 4, 6, 6] and [1, 2, 6, 6] must give [1, 6, 6, 6]. One list of sizes is
    // expected, as these operators have one output.
    auto inferred = imported->op.infer_output_shapes(imported->inputs, table->tensors);
    ASSERT_TRUE(inferred.has_value()) << inferred.error().to_string();
    EXPECT_EQ(*inferred,
              std::vector<std::vector<std::uint64_t>>{traced_sizes(*table, imported->outputs[0])});
  }
  // Comparing the whole map catches an operator that the trace did not contain; the branches in
  // the loop would pass silently if they were not reached.
  EXPECT_EQ(counts, (std::map<std::string, int>{{"aten::cat", 1},
                                                {"aten::convolution", 2},
                                                {"aten::exp", 1},
                                                {"aten::mm", 1},
                                                {"aten::mul.Tensor", 1}}));
}

}  // namespace
}  // namespace npu::torch_import
