// The graphviz clusters of an operator group and a graph, with and without marks and a sequence,
// logging graphs into a logger's file, and whole dumps read back by graphviz's own dot.
#include "ir/graph/graphviz_cluster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ir/graph/graph.h"
#include "ir/graph/graph_logging.h"
#include "ir/ops/primitive_op.h"
#include "tests/ir/graph/graph_fixtures.h"
#include "tests/support/committed_fixture.h"
#include "tests/support/panic_text.h"

namespace npu::ir {
namespace {

using graph_testing::tid;
using graph_testing::tids;

bool has_line(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

TEST(GraphvizGroupCluster, EdgesRegisteredOrDottedGray) {
  // Tensors 0..5; a Noop 0 reading 3 and writing 4, registered by the graph.
  Graph registered = graph_testing::graph_of(6, {3}, {4});
  ASSERT_TRUE(registered.add_operator(graph_testing::noop(3, 4)).has_value());

  // The group holds an operator the graph never registered.
  Graph unregistered = graph_testing::graph_of(6, {3}, {4});
  unregistered.operators.add_operator(Operator{"", graph_testing::noop(3, 4)});

  // Operator 1 writes tensor 4 after operator 0: 0 is no longer its producer,
  // nor, invalid now, a consumer of 3.
  Graph displaced = graph_testing::graph_of(6, {3}, {4});
  ASSERT_TRUE(displaced.add_operator(graph_testing::noop(3, 4)).has_value());
  ASSERT_TRUE(displaced.add_operator(graph_testing::noop(3, 4)).has_value());

  const std::string dotted = " [style=\"dotted\" color=\"gray\"];";
  struct Case {
    const char* what;
    const Graph& graph;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"registered",
       registered,
       {"g_tensor3 -> g_operator0:Input0;", "g_operator0:Output0 -> g_tensor4;"}},
      {"unregistered",
       unregistered,
       {"g_tensor3 -> g_operator0:Input0" + dotted, "g_operator0:Output0 -> g_tensor4" + dotted}},
      {"displaced producer",
       displaced,
       {"g_tensor3 -> g_operator0:Input0" + dotted, "g_operator0:Output0 -> g_tensor4" + dotted,
        "g_tensor3 -> g_operator1:Input0;", "g_operator1:Output0 -> g_tensor4;"}},
  };
  for (const Case& c : cases) {
    const std::string text = c.graph.operators.write_cluster(c.graph.tensors, c.graph, nullptr, {}, "g", "g");
    EXPECT_EQ(text.rfind("subgraph cluster_g {\n", 0), 0u) << c.what;
    EXPECT_TRUE(text.ends_with("  label = \"g\";\n}\n")) << c.what;
    for (const std::string& line : c.lines)
      EXPECT_TRUE(has_line(text, line)) << c.what << ": " << line << "\n" << text;
    // Each operand's tensor node comes with its role in the graph.
    EXPECT_NE(text.find("g_tensor3 [label=\"T3] in#0  \\l"), std::string::npos) << c.what;
    EXPECT_NE(text.find("g_tensor4 [label=\"T4] out#0  \\l"), std::string::npos) << c.what;
  }
}

TEST(GraphvizGroupCluster, SramRequirementOrZero) {
  // A low-level slice of 100 SRAM bytes into 50: a requirement; from a dynamic
  // tensor: none.
  Graph graph;
  for (const std::uint64_t bytes : {100, 50}) {
    auto tensor = ir_common::TensorLike::from_sizes(
        {bytes}, ir_common::ElementType(ir_common::ElementKind::RawInt8));
    graph.add_tensor(tensor);
  }
  graph.add_tensor(ir_common::TensorLike::from_shape(
      ir_common::DynamicShape{ir_common::dynamic_shape::Undetermined{1}},
      ir_common::ElementType(ir_common::ElementKind::RawInt8)));
  const OperatorKind sized = kind::LowLevelSlice{tid(0), tid(1), 0, {}};
  const OperatorKind dynamic = kind::LowLevelSlice{tid(2), tid(1), 0, {}};
  graph.operators.add_operator(Operator{"", sized});
  graph.operators.add_operator(Operator{"", dynamic});
  const std::uint64_t need = *sized.memory_requirement(graph.tensors, ir_common::MemoryKind::Sram);
  ASSERT_GT(need, 0u);
  ASSERT_FALSE(dynamic.memory_requirement(graph.tensors, ir_common::MemoryKind::Sram).has_value());

  const std::string text = graph.operators.write_cluster(graph.tensors, graph, nullptr, {}, "g", "g");
  const std::size_t second = text.find("g_operator1 [label=<");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(text.substr(0, second).find("  xlabel=\"" + std::to_string(need) + "B\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.substr(second).find("  xlabel=\"0B\"\n"), std::string::npos) << text;
}

// A marked operator is restated as a red box with its note; marks also chain the operator nodes
// in index order, skipping an index the group no longer holds; the sequence draws numbered edges.
TEST(GraphvizGroupCluster, MarksOrderAndSequence) {
  // Noops 0 to 3 over tensors 0..4; operator 1 is then dropped from the group.
  Graph graph = graph_testing::graph_of(5, {0}, {4});
  for (std::uint64_t t = 0; t < 4; ++t) {
    ASSERT_TRUE(graph.add_operator(graph_testing::noop(t, t + 1)).has_value());
  }
  graph.operators.operators.retain(
      [](OperatorIndex index, const Operator&) { return index != OperatorIndex{1}; });
  const std::string plain = graph.operators.write_cluster(graph.tensors, graph, nullptr, {}, "g", "g");

  const OperatorMarks marks{{OperatorIndex{0}, "changed \"here\"\nby {pass}"},
                            {OperatorIndex{3}, ""},
                            {OperatorIndex{7}, "no such operator"}};
  const std::vector<OperatorIndex> sequence{OperatorIndex{3}, OperatorIndex{0}, OperatorIndex{1},
                                            OperatorIndex{2}, OperatorIndex{3}};
  const std::string marked =
      graph.operators.write_cluster(graph.tensors, graph, &marks, sequence, "g", "g");
  const std::string box = " [shape=\"box\" color=\"red\" penwidth=\"3\"];";
  for (const std::string& line : {
           "g_operator0" + box,
           std::string("g_operator0_mark [label=\"changed \\\"here\\\"\\lby \\{pass\\}\" "
                       "shape=\"note\" color=\"red\" fontcolor=\"red\"];"),
           std::string("g_operator0_mark -> g_operator0 [style=\"dashed\" color=\"red\" "
                       "arrowhead=\"none\"];"),
           "g_operator3" + box,
           // Three nodes written: 0 -> 1 and 1 -> 2 name operator 1, which is gone; 2 -> 3 is
           // beyond the three.
           std::string("g_operator3 -> g_operator0 [color=\"blue\" penwidth=\"2\" label=\"1\"];"),
           std::string("g_operator2 -> g_operator3 [color=\"blue\" penwidth=\"2\" label=\"4\"];"),
       }) {
    EXPECT_TRUE(has_line(marked, line)) << line << "\n" << marked;
  }
  for (const char* absent : {"g_operator3_mark", "g_operator7", "g_operator1 ", "style=\"invis\"",
                             "label=\"2\"", "label=\"3\""}) {
    EXPECT_EQ(marked.find(absent), std::string::npos) << absent << "\n" << marked;
  }
  // The marks and the sequence only add lines to the plain drawing.
  std::string stripped;
  std::istringstream lines(marked);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("color=\"red\"") != std::string::npos ||
        line.find("color=\"blue\"") != std::string::npos) {
      continue;
    }
    stripped += line + "\n";
  }
  EXPECT_EQ(stripped, plain);

  // Without a removed operator the order chain runs over every written node.
  Graph whole = graph_testing::graph_of(3, {0}, {2});
  ASSERT_TRUE(whole.add_operator(graph_testing::noop(0, 1)).has_value());
  ASSERT_TRUE(whole.add_operator(graph_testing::noop(1, 2)).has_value());
  const OperatorMarks none;
  const std::string chained = whole.operators.write_cluster(whole.tensors, whole, &none, {}, "g", "g");
  EXPECT_TRUE(has_line(chained, "g_operator0 -> g_operator1 [style=\"invis\"];")) << chained;
  EXPECT_EQ(chained.find(box), std::string::npos);

  // The graph hands both on; write_graphviz hands on neither.
  EXPECT_NE(whole.write_cluster(&none, {}, "w", "DFG").find("style=\"invis\""), std::string::npos);
  std::string logged;
  whole.write_graphviz(logged, "w", "DFG");
  EXPECT_EQ(logged, whole.write_cluster(nullptr, {}, "w", "DFG"));
  EXPECT_EQ(logged.find("style=\"invis\""), std::string::npos);
}

TEST(GraphvizGraphCluster, HeadLabelAndUntouchedTensors) {
  // Tensor 0 -> op -> 1; tensor 2 an untouched output, 3 untouched and in no
  // list.
  Graph graph = graph_testing::graph_of(4, {0}, {1, 2});
  ASSERT_TRUE(graph.add_operator(graph_testing::noop(0, 1)).has_value());
  const std::string text = graph.write_cluster(nullptr, {}, "graph3", "DFG");
  EXPECT_EQ(text.rfind("subgraph cluster_graph3 {\ngraph3_subgraph0_tensor2 "
                       "[label=\"T2] out#1  \\l",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("graph3_subgraph0_tensor3 [label=\"T3]   \\l"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("  label = \"graph3_subgraph0\";\n}\n  label = \"DFG\";\n}\n"))
      << text;
  // Touched tensors are drawn once, by the group, after the operators' cluster
  // opens.
  const std::size_t group = text.find("subgraph cluster_graph3_subgraph0 {\n");
  ASSERT_NE(group, std::string::npos);
  EXPECT_GT(text.find("graph3_subgraph0_tensor0 [label="), group);
  EXPECT_LT(text.find("graph3_subgraph0_tensor3 [label="), group);

  std::string appended = "before\n";
  graph.write_graphviz(appended, "graph3", "DFG");
  EXPECT_EQ(appended, "before\n" + text);
}

TEST(GraphvizGraphCluster, TextThatIsNotUtf8Stops) {
  EXPECT_EQ(cluster_text_from_bytes("subgraph ✓"), "subgraph ✓");
  EXPECT_EQ(::npu::testing::panic_text_of([] { (void)cluster_text_from_bytes("a\xff"); }),
            "Failed to convert Vec<u8> to String. This should not happen.");
  Graph graph = graph_testing::graph_of(1, {0}, {});
  graph.tensors.get_mut(tid(0)).name = "bad\xc3";
  EXPECT_EQ(::npu::testing::panic_text_of([&] { (void)graph.write_cluster(nullptr, {}, "g", "DFG"); }),
            "Failed to convert Vec<u8> to String. This should not happen.");
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool has_dot() { return std::system("command -v dot >/dev/null 2>&1") == 0; }

// Graphviz's dot reads the file without failing and without an error line; warnings (such as a
// colour it does not know) are allowed.
void expect_dot_reads(const std::filesystem::path& path) {
  const std::filesystem::path errors = path.string() + ".err";
  const std::string command =
      "dot -Tsvg -o /dev/null '" + path.string() + "' 2>'" + errors.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file(errors);
  EXPECT_EQ(read_file(errors).find("rror"), std::string::npos) << read_file(errors);
}

// A graph with a composite operator, two-output operators, an operator without
// operands, a quantised tensor and names holding double quotes.
Graph dump_fixture() {
  Graph graph = graph_testing::graph_of(6, {0}, {3, 4});
  graph.tensors.get_mut(tid(0)).name = R"(input "x" \ {0})";
  Graph nested = graph_testing::graph_of(2, {0}, {1});
  EXPECT_TRUE(nested.add_operator(graph_testing::noop(0, 1)).has_value());
  EXPECT_TRUE(graph.add_operator(Operator{"sub<1>", kind::SubGraph{tids({0}), tids({1}), nested}})
                  .has_value());
  // Quantised after the composite is checked, whose nested input keeps the
  // plain type.
  ir_common::QuantizationInfo info;
  info.quantization_parameters.resize(1);
  graph.tensors.get_mut(tid(0)).element_type =
      ir_common::ElementType::quantized(ir_common::ElementKind::Int8, info);
  EXPECT_TRUE(
      graph.add_operator(Operator{"split \"two\"", graph_testing::multi({1}, {2, 3})}).has_value());
  EXPECT_TRUE(graph.add_operator(graph_testing::noop(2, 4)).has_value());
  // Unverified operators with no inputs, and with neither inputs nor outputs.
  graph.operators.add_operator(Operator{"source", graph_testing::multi({}, {5, 3})});
  graph.operators.add_operator(Operator{"sink", graph_testing::multi({}, {})});
  return graph;
}

TEST(GraphLogging, FileHoldsEveryLoggedGraph) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / "graphviz_logging";
  std::filesystem::remove_all(dir);
  const std::filesystem::path path = dir / "dump.dfg.dot";
  const Graph first = graph_testing::graph_of(2, {0}, {1});
  const Graph second = dump_fixture();
  {
    const utils::GraphLogger logger = utils::GraphLogger::to_file(path);
    log_graph(logger, first);
    log_graph_with_title(logger, second, "dfg");
    ASSERT_TRUE(logger.flush());
  }
  const std::string text = read_file(path);
  EXPECT_EQ(text, "digraph DAG {\nrankdir=TB;\n" + first.write_cluster(nullptr, {}, "graph0", "DFG") +
                      second.write_cluster(nullptr, {}, "graph1", "dfg") + "}\n");

  // A disabled logger draws nothing.
  const utils::GraphLogger disabled;
  log_graph(disabled, first);
  EXPECT_EQ(disabled.lock()->graph_index, 0u);
  EXPECT_TRUE(disabled.lock()->text.empty());

  // Graphviz itself reads the dump; `dot` comes with the project's setup.
  if (!has_dot()) GTEST_SKIP() << "dot is not installed";
  expect_dot_reads(path);
  std::filesystem::remove_all(dir);
}

// A drawing with marks and a sequence is a dump graphviz reads too.
TEST(GraphLogging, MarkedDrawingReadsInDot) {
  if (!has_dot()) GTEST_SKIP() << "dot is not installed";
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "graphviz_marks";
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "marked.dot";
  const OperatorMarks marks{{OperatorIndex{0}, "note \"x\" {y}\\\nz"}, {OperatorIndex{2}, ""}};
  const std::vector<OperatorIndex> sequence{OperatorIndex{3}, OperatorIndex{1}, OperatorIndex{2}};
  {
    std::ofstream out(path);
    out << "digraph DAG {\nrankdir=TB;\n"
        << dump_fixture().write_cluster(&marks, sequence, "graph1", "dfg") << "}\n";
  }
  expect_dot_reads(path);
  std::filesystem::remove_all(dir);
}

// The whole cluster text of the dump fixture, byte for byte, as committed beside the tests.
TEST(GraphLogging, ClusterTextIsStable) {
  const std::string text = dump_fixture().write_cluster(nullptr, {}, "graph1", "dfg");
  ::npu::testing::expect_committed_fixture(NPU_GRAPH_EXPECTED_DIR "/dump_fixture_cluster.dot",
                                           std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace
}  // namespace npu::ir
