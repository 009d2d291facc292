// The graphviz node of a tensor: role text, weight, colour, the register-file line, byte sizes of
// dynamic shapes and the escaping of the printed form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/builtin_targets.h"
#include "config/global_config.h"
#include "ir/graph/graph.h"
#include "ir/graph/graphviz_tensor.h"
#include "tests/ir/graph/graph_fixtures.h"

namespace npu::ir {
namespace {

using graph_testing::tid;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorLike;

std::string tensor_node_text(const TensorLike& tensor, const ir_common::TensorIoPositions& role,
                             std::uint64_t index = 5) {
  std::string out;
  write_tensor_node(out, "g_tensor5", tid(index), tensor, role);
  return out;
}

std::string escaped_printed_form(const TensorLike& tensor) {
  std::string printed;
  display(printed, tensor);
  return ir_common::escape_graphviz_label(printed);
}

TEST(GraphvizTensorRole, InputsAndOutputsElseHiddenOutputs) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> inputs, outputs, hidden;
    std::string role;
  };
  const std::vector<Case> cases = {
      {"in no list", {1}, {2}, {3}, ""},
      {"input once", {0, 5}, {}, {}, "in#1"},
      {"input twice", {5, 1, 2, 5}, {}, {}, "in#[0, 3]"},
      {"output", {}, {1, 5}, {}, "out#1"},
      {"input and output", {5}, {1, 5, 5}, {}, "in#0 out#[1, 2]"},
      {"hidden output only", {}, {}, {2, 5}, "hidden_out#1"},
      {"output hides the hidden position", {}, {5}, {5}, "out#0"},
  };
  for (const Case& c : cases) {
    Graph graph = graph_testing::graph_of(6, {}, {});
    const auto indices = [](const std::vector<std::uint64_t>& ns) {
      std::vector<ir_common::TensorIndex> out;
      for (const std::uint64_t n : ns) out.push_back(tid(n));
      return out;
    };
    graph.inputs = indices(c.inputs);
    graph.outputs = indices(c.outputs);
    graph.hidden_outputs = indices(c.hidden);
    EXPECT_EQ(to_string(graph_tensor_role(graph, tid(5))), c.role) << c.what;
  }
}

TEST(GraphvizTensorNode, WholeNodeWithoutRole) {
  const TensorLike tensor = graph_testing::small_tensor();
  EXPECT_EQ(tensor_node_text(tensor, {}),
            "g_tensor5 [label=\"T5]   \\l" + escaped_printed_form(tensor) +
                "\"\n  xlabel=\"24 B / 24 B\"\n  shape=\"box\"\n  style=\"filled, \"\n"
                "  fillcolor=\"Snow1\"];\n\n");
}

TEST(GraphvizTensorNode, RoleWeightAndColour) {
  struct Case {
    const char* what;
    TensorLike tensor;
    ir_common::TensorIoPositions role;
    std::string label_head, style, fill;
  };
  namespace io = ir_common::tensor_io;
  const std::vector<Case> cases = {
      {"input twice", graph_testing::small_tensor(), {io::In{{0, 3}}}, "T5] in#[0, 3]  \\l", "filled, bold",
       "Snow1"},
      {"input once", graph_testing::small_tensor(), {io::In{{0}}}, "T5] in#0  \\l", "filled, bold", "Snow1"},
      {"input and output", graph_testing::small_tensor(), {io::InOut{{1}, {0}}}, "T5] in#1 out#0  \\l",
       "filled, bold", "Snow1"},
      {"hidden output", graph_testing::small_tensor(), {io::HiddenOut{{2}}}, "T5] hidden_out#2  \\l",
       "filled, bold", "Snow1"},
      {"constant data", graph_testing::data_tensor(), {}, "T5]   \\l", "filled, ", "Snow3"},
  };
  for (const Case& c : cases) {
    const std::string text = tensor_node_text(c.tensor, c.role);
    EXPECT_NE(text.find("[label=\"" + c.label_head), std::string::npos) << c.what << "\n" << text;
    EXPECT_NE(text.find("  style=\"" + c.style + "\"\n"), std::string::npos) << c.what << "\n" << text;
    EXPECT_NE(text.find("  fillcolor=\"" + c.fill + "\"];\n\n"), std::string::npos) << c.what;
  }
}

// A target whose register file holds 64 x 16,384 x 1 = 1,048,576 bytes.
config::Config register_file_config() {
  config::Config c = *config::from_npu_id("corvane-s");
  c.num_slices = 64;
  c.register_file_size = 16384;
  c.num_clusters = 1;
  return c;
}

TEST(GraphvizTensorNode, RegisterFileLineAndDynamicSizes) {
  config::ScopedConfigOverride scope(register_file_config());
  TensorLike trf = TensorLike::from_sizes({512}, ElementType(ElementKind::Float32));
  trf.buffer_type = ir_common::MemoryKind::Trf;
  TensorLike dynamic_trf =
      TensorLike::from_shape(ir_common::DynamicShape{ir_common::dynamic_shape::Undetermined{2}},
                             ElementType(ElementKind::Float32));
  dynamic_trf.buffer_type = ir_common::MemoryKind::Trf;
  TensorLike dynamic_dram = dynamic_trf;
  dynamic_dram.buffer_type = ir_common::MemoryKind::Dram;
  struct Case {
    const char* what;
    const TensorLike& tensor;
    std::string label_tail;  // after the printed form, up to the closing quote
    std::string xlabel;
  };
  const std::vector<Case> cases = {
      {"register file", trf, "trf effective usage: 2,048 / 1,048,576 (0.1953125%)\\l", "2048 B / 2048 B"},
      {"dynamic in the register file", dynamic_trf, "trf effective usage: 0 / 1,048,576 (0%)\\l",
       "0 B / 0 B"},
      {"dynamic in DRAM", dynamic_dram, "", "0 B / 0 B"},
  };
  for (const Case& c : cases) {
    const std::string text = tensor_node_text(c.tensor, {});
    const std::string expected =
        escaped_printed_form(c.tensor) + c.label_tail + "\"\n  xlabel=\"" + c.xlabel + "\"\n";
    EXPECT_NE(text.find(expected), std::string::npos) << c.what << "\n" << text;
  }
}

TEST(GraphvizTensorNode, NamesCannotEndTheLabel) {
  TensorLike tensor = graph_testing::small_tensor();
  tensor.name = R"(say "hi"\{x})";
  const std::string text = tensor_node_text(tensor, {});
  EXPECT_NE(text.find(R"(name: say \"hi\"\\\{x\}\l)"), std::string::npos) << text;
  // The only unescaped quotes are the label's own two and those of the four attributes.
  std::size_t bare_quotes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' && (i == 0 || text[i - 1] != '\\')) ++bare_quotes;
  }
  EXPECT_EQ(bare_quotes, 10u) << text;
}

}  // namespace
}  // namespace npu::ir
