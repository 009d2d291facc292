// Whole documents against the expected texts in expected/ (each says in its "%%" lines what it
// covers), the layout of detailed arguments, and a long chain printed without recursion.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ir/graph/print/pretty_print.h"
#include "tests/ir/graph/print/print_fixtures.h"

namespace npu::ir::print_testing {
namespace {

using aten::Scalar;

// The expected text without its leading "%%" lines.
std::string expected_text(const std::string& file) {
  std::ifstream in(std::string(NPU_PRINT_EXPECTED_DIR) + "/" + file, std::ios::binary);
  EXPECT_TRUE(in.good()) << file;
  std::stringstream whole;
  whole << in.rdbuf();
  std::string text = whole.str();
  while (text.starts_with("%%")) text.erase(0, text.find('\n') + 1);
  return text;
}

std::string printed(const Graph& graph, bool detailed) {
  auto text = graph.pretty_print(detailed);
  EXPECT_TRUE(text.has_value());
  return text.has_value() ? *text : std::string();
}

Graph one_operator() {
  Graph graph = graph_with({plain(), plain()}, {0}, {1});
  put(graph, relu(0, 1));
  return graph;
}

Graph tensors_and_outputs() {
  Graph graph = graph_with({named(with_data(plain()), "weight"), with_data(plain()), plain(), plain(), plain()},
                           {}, {});
  put(graph, aten_kind(aten::op::MaxDim{1, false}, tids({0}), tids({2, 3})), "split");
  put(graph, aten_kind(aten::op::Relu{}, tids({1}), {}), "sink");
  put(graph, aten_kind(aten::op::Relu{}, {}, {}), "marker");
  put(graph, aten_kind(aten::op::AddTensor{Scalar::of_int(1)}, tids({2, 3}), tids({4})));
  return graph;
}

Graph sub_graphs() {
  Graph first = graph_with({plain(), plain()}, {0}, {1});
  put(first, relu(0, 1));
  Graph second = graph_with({plain(), plain()}, {0}, {1});
  put(second, kind::Noop{tid(0), tid(1)});
  Graph graph = graph_with({from_nodes(plain(), {"x"}), plain(), plain()}, {0}, {2});
  put(graph, sub_graph(tids({0}), tids({1}), std::move(first)));
  put(graph, sub_graph(tids({1}), tids({2}), std::move(second)));
  return graph;
}

Graph shape_kinds() {
  using namespace ir_common;
  const auto tag = [](const char* label) { return AxisTag::labelled(label); };
  const ProjectionShape projection{{{{tag("N"), 2, 8}}, 0},
                                   {},
                                   {{{tag("W"), 8, 1}, {tag("H"), 2, 8}}, 0},
                                   {{{tag("C"), 16, 1}}, 0},
                                   32};
  const TensorLike projected = TensorLike::from_shape(TensorShape(projection), ElementType(ElementKind::Float32));
  TensorLike scalar = TensorLike::from_shape(TensorShape::wrapped_scalar(), ElementType(ElementKind::Float32));
  scalar.buffer = Buffer::from_vec(std::vector<std::int8_t>(4, 0));
  Graph graph = graph_with({projected, scalar, projected}, {0}, {2});
  put(graph, aten_kind(aten::op::AddTensor{Scalar::of_int(1)}, tids({0, 1}), tids({2})), "add");
  return graph;
}

TEST(PrettyPrint, WholeDocuments) {
  struct Case {
    const char* file;
    std::function<Graph()> build;
    bool detailed;
  };
  const std::vector<Case> cases = {
      {"one_operator.txt", one_operator, false},
      {"tensors_and_outputs.txt", tensors_and_outputs, false},
      {"sub_graphs.txt", sub_graphs, false},
      {"sub_graphs_detailed.txt", sub_graphs, true},
      {"shape_kinds.txt", shape_kinds, false},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.build(), c.detailed), expected_text(c.file)) << c.file;
}

// Four inputs whose annotations are 13, 13, and `third`, `fourth` characters long.
std::string detailed_call(const char* third, const char* fourth) {
  Graph graph = graph_with({from_nodes(plain(), {"ab"}), from_nodes(plain(), {"ab"}),
                            from_nodes(plain(), {third}), from_nodes(plain(), {fourth}), plain()},
                           {0, 1, 2, 3}, {4});
  put(graph, aten_kind(aten::op::Relu{}, tids({0, 1, 2, 3}), tids({4})));
  const std::string text = printed(graph, true);
  return text.substr(text.find("    t4 = "), text.find("\n\n    return") - text.find("    t4 = "));
}

TEST(PrettyPrint, LongDetailedArgumentsGoOnePerLine) {
  EXPECT_EQ(detailed_call("ab", "ab"),
            "    t4 = Aten_Relu(\n"
            "        t0(\"(ab, 0)\"),\n"
            "        t1(\"(ab, 0)\"),\n"
            "        t2(\"(ab, 0)\"),\n"
            "        t3(\"(ab, 0)\")\n"
            "    )");
  // 13 + 13 + 12 + 12 = 50: still one line.
  EXPECT_EQ(detailed_call("a", "a"),
            "    t4 = Aten_Relu(t0(\"(ab, 0)\"), t1(\"(ab, 0)\"), t2(\"(a, 0)\"), t3(\"(a, 0)\"))");
}

TEST(PrettyPrint, ASubGraphWithoutOperandsKeepsTheNumbersOfTheOthers) {
  Graph inner = graph_with({plain(), plain()}, {0}, {1});
  put(inner, kind::Noop{tid(0), tid(1)});
  Graph graph = graph_with({plain(), plain()}, {0}, {1});
  put(graph, sub_graph(tids({0}), tids({1}), std::move(inner)));
  put(graph, sub_graph({}, {}, Graph{}), "empty");  // printed first: the last root
  const std::string text = printed(graph, true);
  EXPECT_LT(text.find("    def subgraph0():\n"), text.find("    def subgraph1(t0: Input):\n"));
  EXPECT_NE(text.find("    # empty\n    # Input:   t0"), std::string::npos);
  EXPECT_NE(text.find("    t1 = SubGraph(t0, subgraph1)\n"), std::string::npos);
}

TEST(PrettyPrint, ANameThatIsNotTextFailsTheDocument) {
  Graph graph = graph_with({named(with_data(plain()), "\xFF")}, {}, {});
  EXPECT_EQ(graph.pretty_print(false).error().message(), "the printed graph is not valid UTF-8");
}

TEST(PrettyPrint, ALongChainNeedsNoDeepStack) {
  constexpr std::uint64_t kOperators = 100'000;
  Graph graph = graph_with(std::vector<TensorLike>(kOperators + 1, plain()), {0}, {kOperators});
  for (std::uint64_t i = 0; i < kOperators; ++i) put(graph, relu(i, i + 1));
  const std::string text = printed(graph, true);
  std::size_t calls = 0;
  for (std::size_t at = text.find("= Aten_Relu("); at != std::string::npos; at = text.find("= Aten_Relu(", at + 1)) {
    ++calls;
  }
  EXPECT_EQ(calls, kOperators);
  EXPECT_NE(text.find("    t1 = Aten_Relu(t0)\n"), std::string::npos);
  EXPECT_LT(text.find("t1 = Aten_Relu(t0)"), text.find("t100000 = Aten_Relu(t99999)"));
}

}  // namespace
}  // namespace npu::ir::print_testing
