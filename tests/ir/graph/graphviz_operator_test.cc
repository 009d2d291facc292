// The graphviz node of an operator: colours per kind, columns and port spans, the escaped label,
// the byte size and the nested graph of a composite operator.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "ir/graph/graph.h"
#include "ir/graph/graphviz_operator.h"
#include "ir/ops/primitive_op.h"
#include "tests/ir/graph/graph_fixtures.h"

namespace npu::ir {
namespace {

using graph_testing::tid;
using graph_testing::tids;

// Draws single operators as graphviz nodes and compares the text, either whole or by the fragments
// that matter. The helper fixes the node name, so a test varies only the operator, the index shown
// in the label and the byte count. Colours and port cells are also checked directly through their
// own functions, and a composite operator is compared with the cluster its nested graph writes by
// itself.
std::string operator_node_text(const Operator& op, std::uint64_t index = 0,
                               std::uint64_t bytes = 0) {
  std::string out;
  op.write_graphviz_node(out, OperatorIndex{index}, bytes, "g_operator0");
  return out;
}

TEST(GraphvizOperatorNode, ColoursPerKind) {
  // Ties position 25 to a kind name first, so a reordered kind table stops here and not at a
  // puzzling colour mismatch.
  ASSERT_EQ(kOperatorKindNames[25], "LowLevelVectorOps");
  // All three are Primitive kinds, yet Reshape expects a different colour from Concat and Tanh:
  // the colour depends on the operation held inside.
  const OperatorKind reshape = kind::Primitive{{tid(0)}, tid(1), PrimitiveOp(primitive_op::Reshape{{2, 3}})};
  const OperatorKind concat = kind::Primitive{{tid(0)}, tid(1), PrimitiveOp(primitive_op::Concat{0})};
  const OperatorKind tanh = kind::Primitive{{tid(0)}, tid(1), PrimitiveOp(primitive_op::Tanh{})};
  struct Case {
    const char* what;
    std::string colour, expected;
  };
  const std::vector<Case> cases = {
      {"Noop by position", node_colour(0), "#58c79e45"},
      {"Noop kind", node_colour(graph_testing::noop(0, 1)), "#58c79e45"},
      {"position 25, seven digits", node_colour(25), "#45981d5"},
      {"primitive Reshape", node_colour(reshape), "#87409b71"},
      {"primitive Concat", node_colour(concat), "#99409cfa"},
      {"primitive Tanh", node_colour(tanh), "#99409cfa"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.colour, c.expected) << c.what;
}

TEST(GraphvizOperatorNode, WholeNodeWithEscapedLabel) {
  // The name holds both < and &, which would otherwise be read as markup inside the HTML-like
  // label.
  const Operator op{"a<b&c", graph_testing::noop(3, 4)};
  // Index 7 appears as O7] and 64 as the xlabel, while the node name stays the one passed in. The
  // display form ends two lines, which become two left-aligned breaks, and a third break closes
  // the cell.
  EXPECT_EQ(operator_node_text(op, 7, 64),
            "g_operator0 [label=<\n"
            "        <TABLE BGCOLOR='#58c79e45' BORDER='0' CELLBORDER='1' CELLSPACING='0'>\n"
            "        <TR><TD colspan='1' PORT='Input0'>Input0</TD></TR>\n"
            "        <TR>\n"
            "        <TD colspan='1'>O7] Noop<BR ALIGN='left'/>name: a&lt;b&amp;c<BR ALIGN='left'/>"
            "<BR ALIGN='left'/></TD>\n"
            "        </TR>\n"
            "<TR><TD colspan='1' PORT='Output0'>Output0</TD></TR>\n"
            "        </TABLE>\n"
            "  >\n"
            "  xlabel=\"64B\"\n"
            "  shape=\"plaintext\"];\n\n");
  // The display form itself keeps the name as it is.
  EXPECT_EQ(fmt::format("{}", op), "Noop\nname: a<b&c\n");
}

TEST(GraphvizOperatorNode, ColumnsAndPortSpans) {
  struct Case {
    const char* what;
    std::uint64_t inputs, outputs;
    std::string input_row, label_cell, output_row;
  };
  // The label spans the least common multiple of the port counts, and each port takes an equal
  // share. For 4 inputs and 6 outputs that is 12 columns, so inputs span 12/4 = 3 and outputs 12/6
  // = 2. Without inputs the label still spans 1, while the output cells get 0.
  const std::vector<Case> cases = {
      {"2 in, 3 out", 2, 3,
       "<TR><TD colspan='3' PORT='Input0'>Input0</TD><TD colspan='3' PORT='Input1'>Input1</TD></TR>",
       "<TD colspan='6'>",
       "<TR><TD colspan='2' PORT='Output0'>Output0</TD><TD colspan='2' PORT='Output1'>Output1</TD>"
       "<TD colspan='2' PORT='Output2'>Output2</TD></TR>"},
      {"4 in, 6 out", 4, 6, "<TD colspan='3' PORT='Input3'>Input3</TD></TR>", "<TD colspan='12'>",
       "<TD colspan='2' PORT='Output5'>Output5</TD></TR>"},
      {"1 in, 1 out", 1, 1, "<TR><TD colspan='1' PORT='Input0'>Input0</TD></TR>", "<TD colspan='1'>",
       "<TR><TD colspan='1' PORT='Output0'>Output0</TD></TR>"},
      {"no inputs, 2 out", 0, 2, "", "<TD colspan='1'>",
       "<TR><TD colspan='0' PORT='Output0'>Output0</TD><TD colspan='0' PORT='Output1'>Output1</TD></TR>"},
      {"neither inputs nor outputs", 0, 0, "", "<TD colspan='1'>", "        </TR>\n"},
  };
  for (const Case& c : cases) {
    std::vector<ir_common::TensorIndex> inputs, outputs;
    for (std::uint64_t i = 0; i < c.inputs; ++i) inputs.push_back(tid(i));
    // Output tensors start at 10 to stay apart from the inputs, yet the expected ports are still
    // Output0 onwards: ports count positions, not tensor indices.
    for (std::uint64_t i = 0; i < c.outputs; ++i) outputs.push_back(tid(10 + i));
    const std::string text = operator_node_text({"op", graph_testing::multi_kind(inputs, outputs)});
    // Without inputs the input row is left out but its line stays, so the table's opening tag is
    // followed by a line of blanks and then the label row.
    const std::string head = (c.input_row.empty() ? "CELLSPACING='0'>\n        " : "") + c.input_row +
                             "\n        <TR>\n        ";
    EXPECT_NE(text.find(head + c.label_cell + "O0] "), std::string::npos) << c.what << "\n" << text;
    // With no outputs the expected text is the end of the label row, an empty line and the table's
    // end, which shows that no output row was written.
    EXPECT_NE(text.find(c.output_row + "\n        </TABLE>"), std::string::npos) << c.what << "\n" << text;
    EXPECT_EQ(text.find("PORT='Input") != std::string::npos, c.inputs > 0) << c.what;
    EXPECT_EQ(text.find("<TR></TR>"), std::string::npos) << c.what;
  }
}

TEST(GraphvizOperatorNode, PortCellsStandAlone) {
  // Tensors 4, 5 and 6 become Input0 to Input2, and the span is used as given.
  EXPECT_EQ(write_input_port_cells(tids({4, 5, 6}), 2, ""),
            "<TD colspan='2' PORT='Input0'>Input0</TD><TD colspan='2' PORT='Input1'>Input1</TD>"
            "<TD colspan='2' PORT='Input2'>Input2</TD>");
  // The separator goes between cells only, with none after the last.
  EXPECT_EQ(write_output_port_cells(tids({4, 5}), 1, " | "),
            "<TD colspan='1' PORT='Output0'>Output0</TD> | <TD colspan='1' PORT='Output1'>Output1</TD>");
  EXPECT_EQ(write_input_port_cells({}, 3, ","), "");
}

TEST(GraphvizOperatorNode, CompositeStartsWithItsNestedCluster) {
  Graph nested = graph_testing::graph_of(2, {0}, {1});
  ASSERT_TRUE(nested.add_operator(graph_testing::noop(0, 1)).has_value());
  const Operator op{"sub", kind::SubGraph{tids({0}), tids({1}), nested}};
  const std::string text = operator_node_text(op);
  // The node's own name serves as both the name and the label of the nested cluster, so this
  // separate drawing must match the start of the node's text exactly.
  const std::string nested_cluster = nested.write_cluster(nullptr, {}, "g_operator0", "g_operator0");
  ASSERT_EQ(text.rfind("subgraph cluster_g_operator0 {\n", 0), 0u) << text;
  EXPECT_EQ(text.substr(0, nested_cluster.size()), nested_cluster);
  // The operator's own node has to follow directly, with nothing between it and the end of the
  // nested cluster.
  EXPECT_EQ(text.substr(nested_cluster.size()).rfind("g_operator0 [label=<\n", 0), 0u) << text;
  // The nested operators sit one level deeper, in a cluster whose name extends the node's name
  // with _subgraph0.
  EXPECT_NE(nested_cluster.find("subgraph cluster_g_operator0_subgraph0 {\n"), std::string::npos);
  EXPECT_TRUE(nested_cluster.ends_with("  label = \"g_operator0\";\n}\n")) << nested_cluster;
}

}  // namespace
}  // namespace npu::ir
