// The stored form of a graph: its text, round trips with recomputed relations, the reader's
// collected failures, and the faults refused on reading.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/stored_form.h"
#include "tests/ir/graph/graph_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir::graph_testing {
namespace {

// Parsing and reading are separate stages. The text has to be valid JSON, so the error returned is
// the graph reader's own and not the parser's.
base::Result<Graph, base::FromValueError> read_graph(std::string_view text) {
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  return Graph::from_value(*value);
}

// A successful read becomes "<read>", which lets one table hold accepted and refused texts.
std::string stored_error(std::string_view text) {
  auto graph = read_graph(text);
  return graph.has_value() ? "<read>" : graph.error().to_string();
}

// Tensors 0..4. Operator 0 reads tensor 0 twice, 1 and 2 both write tensor 2 (2 wins), 3 writes
// tensor 4, which nothing uses (invalid); one operator was removed, so the counter is 5.
Graph stored_fixture() {
  SerializedGraph stored;
  for (int i = 0; i < 5; ++i) stored.tensors.push(data_tensor());
  stored.inputs = tids({0});
  stored.outputs = tids({3});
  stored.hidden_outputs = tids({2});
  // The six additions take indices 0 to 5. Dropping index 2 afterwards leaves a gap and the
  // counter at 6, so renumbering on the way through the text would show. Of the two writers of
  // tensor 2, operator 3 comes after operator 1 and becomes the producer.
  stored.operators.add_operator(Operator{"twice", single({0, 0}, 1)});
  stored.operators.add_operator(Operator{"first", single({1}, 2)});
  stored.operators.add_operator(Operator{"removed", noop(0, 4)});
  stored.operators.add_operator(Operator{"second", single({1}, 2)});
  stored.operators.add_operator(Operator{"unused", noop(1, 4)});
  stored.operators.add_operator(Operator{"out", single({2}, 3)});
  stored.operators.retain([](OperatorIndex index, const Operator&) { return index.value != 2; });
  return Graph::from_serialized(std::move(stored));
}

TEST(StoredGraph, ReadBackHasTheSameMembersAndRecomputedRelations) {
  const Graph graph = stored_fixture();
  const std::string text = base::to_json_string(graph);
  auto read = read_graph(text);
  ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
  EXPECT_EQ(*read, graph);
  // Five operators remain, yet the counter must come back as 6; deriving it from the number of
  // operators would give 5, an index already in use.
  EXPECT_EQ(read->operators.next_operator_index, 6u);
  // Operators 1 and 4 are not valid: 3 overrides 1 as the writer of tensor 2, and nothing uses
  // tensor 4. Operator 0 appears twice under tensor 0, once per read.
  EXPECT_EQ(relations(*read), "t0>[0,0] t1<0>[3] t2<3>[5] t3<5 t4<4 | valid 0 3 5");
  EXPECT_FALSE(read->checkpointed());
  EXPECT_EQ(base::to_json_string(*read), text);
}

TEST(StoredGraph, KeysAndTensorsInOrder) {
  Graph graph = graph_of(0, {}, {});
  // Inserted out of order, and with 11 included because numeric order (2, 7, 11) then differs from
  // the order of the keys as text, where "11" would come first.
  for (const std::uint64_t index : {7, 2, 11}) graph.tensors.inner.map.emplace(tid(index), small_tensor());
  graph.inputs = tids({7});
  graph.outputs = tids({11});
  const std::string text = base::to_json_string(graph);
  std::size_t last = 0;
  for (const char* key : {R"({"tensors":{"inner":{"2":)", R"(,"7":)", R"(,"11":)", R"(,"inputs":[7])",
                          R"(,"outputs":[11])", R"(,"operators":{"operators":{},"next_operator_index":0})",
                          R"(,"hidden_outputs":[]})"}) {
    // The search resumes where the previous match began, so a key written too early is not found.
    const std::size_t at = text.find(key, last);
    ASSERT_NE(at, std::string::npos) << key << " in " << text;
    last = at;
  }
  EXPECT_TRUE(text.ends_with(R"("hidden_outputs":[]})"));
}

TEST(StoredGraph, WritingLeavesTheGraphAsItWasAndRefusesCheckpoints) {
  Graph graph = stored_fixture();
  const Graph before = graph;
  base::to_json_string(graph);
  EXPECT_EQ(graph, before);
  // Both ways to the stored form, the JSON writer and from_graph, must refuse a graph that has a
  // checkpoint.
  graph.checkpoint();
  EXPECT_EQ(::npu::testing::panic_text_of([&] { base::to_json_string(graph); }),
            "assertion failed: !self.checkpointed()");
  EXPECT_EQ(::npu::testing::panic_text_of([&] { SerializedGraph::from_graph(graph); }),
            "assertion failed: !self.checkpointed()");
}

constexpr std::string_view kTensor =
    R"({"shape":"WrappedScalarShape","element_type":"Bool","buffer":[],"name":"t","source":"None","buffer_type":"Dram"})";

// `operators` is the body of the operator map without its braces, so an empty argument means no
// operators. Doubled braces are literal to fmt. The graph holds tensors 0 and 1, so naming another
// index makes a dangling reference.
std::string stored_text(std::string_view inputs, std::string_view outputs, std::string_view operators) {
  return fmt::format(
      R"({{"tensors":{{"inner":{{"0":{0},"1":{0}}}}},"inputs":{1},"outputs":{2},"operators":{{"operators":{{{3}}},"next_operator_index":9}},"hidden_outputs":[]}})",
      kTensor, inputs, outputs, operators);
}

TEST(StoredGraph, ReaderFailures) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string spec_noop =
      R"("3":{"name":"s","option":{"CorvaneCommandSpec":{"trf_mode":null,"inner":{"Noop":{"input":0,"output":1}}}}})";
  // The third row shows failures being collected: the quoted index in `inputs` and the absent
  // `hidden_outputs` are reported together. A dangling tensor instead gives a single message
  // naming the list or the operator that refers to it.
  const Case cases[] = {
      {stored_text("[0]", "[1]", R"("3":{"name":"n","option":{"Noop":{"input":0,"output":1}}})"), "<read>"},
      {"[]", "invalid value (object expected)"},
      {fmt::format(R"({{"tensors":{{"inner":{{}}}},"inputs":["0"],"outputs":[],"operators":{{"operators":{{}},"next_operator_index":0}}}})"),
       "field errors (inputs: invalid value (unsigned integer expected), hidden_outputs: missing field)"},
      {stored_text("[0]", "[1]", spec_noop),
       "operator 3 is a CorvaneCommandSpec around a Noop where a CorvaneCommand belongs"},
      {stored_text("[0]", "[2]", ""), "`outputs` names tensor 2, which the graph does not hold"},
      {stored_text("[5]", "[1]", ""), "`inputs` names tensor 5, which the graph does not hold"},
      {stored_text("[0]", "[1]", R"("3":{"name":"n","option":{"Noop":{"input":4,"output":1}}})"),
       "operator 3 names tensor 4, which the graph does not hold"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stored_error(c.text), c.error) << c.text;
  }
}

// A SubGraph holding `depth - 1` further levels of SubGraph.
std::string nested_text(int depth) {
  // With depth 0 this stays a graph without operators. Each pass then makes the text so far the
  // inner graph of operator 0. It is passed as an argument, so its braces are not taken as format
  // syntax.
  std::string text = stored_text("[0]", "[1]", "");
  for (int i = 0; i < depth; ++i) {
    text = stored_text("[0]", "[1]", fmt::format(R"("0":{{"name":"sub","option":{{"SubGraph":{{"inputs":[0],"outputs":[1],"inner":{}}}}}}})", text));
  }
  return text;
}

TEST(StoredGraph, NestedGraphsReadToTheParsersLimit) {
  // Each level opens six JSON objects: the graph, the two `operators`, the entry, `option` and
  // `SubGraph`. Twenty levels give 120, and the innermost graph adds five down to a tensor's
  // buffer, 125 in all; sixty levels reach 365.
  auto shallow = read_graph(nested_text(20));
  ASSERT_TRUE(shallow.has_value()) << base::debug_string(shallow.error());
  // The pointer walks through graphs owned by `shallow`. Twenty steps must end at the innermost
  // graph, the one without operators.
  const Graph* level = &*shallow;
  for (int i = 0; i < 20; ++i) {
    level = &level->operators.get(oid(0)).option.get_if<kind::SubGraph>()->inner.get();
  }
  EXPECT_TRUE(level->operators.empty());
  // Past the parser's nesting limit the text is refused before any reader runs.
  auto deep = base::parse_json_text(nested_text(60));
  ASSERT_TRUE(deep.is_error());
}

TEST(StoredGraph, SerializedGraphReadsWhatItWrites) {
  Graph graph = stored_fixture();
  const SerializedGraph stored = SerializedGraph::from_graph(graph);
  const std::string text = base::to_json_string(stored);
  // A graph written directly and its SerializedGraph must give the same text. Reading back then
  // stops at the SerializedGraph, and from_serialized turns that into a graph equal to the first.
  EXPECT_EQ(text, base::to_json_string(graph));
  auto value = base::parse_json_text(text);
  ASSERT_TRUE(value.has_value());
  auto read = SerializedGraph::from_value(*value);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(Graph::from_serialized(std::move(read).value()), graph);
}

}  // namespace
}  // namespace npu::ir::graph_testing
