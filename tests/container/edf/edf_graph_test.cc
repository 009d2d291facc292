// The EDF graph's reader cases and the hand-over of its Cpu nodes' tensor data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "base/json_value.h"
#include "container/edf/edf_graph.h"
#include "container/edf/edf_sample.h"

namespace npu::container {
namespace {

using ir_common::NestedBufferMap;

// Reads text as a T and reduces the outcome to one string: "read" on success, otherwise the debug
// form of the reader's error. Text that is not valid JSON gets the prefix "unparsed: ", so a
// typing mistake in a case cannot pass for a reader error.
template <class T>
std::string edf_read_error(const std::string& text) {
  auto parsed = base::parse_json_text(text);
  if (parsed.is_error()) return "unparsed: " + parsed.error().message();
  auto read = base::from_value<T>(*parsed);
  if (read.has_value()) return "read";
  return base::debug_string(read.error());
}

// The sample's first Npu node as JSON text, its optional blocks all present or all absent.
std::string npu_kind_text(bool blocks) {
  EdfNodeKind kind = sample_edf(1, 0).nodes[0].kind;
  auto& npu = std::get<edf_node_kind::Npu>(kind.value);
  if (blocks) {
    // The sample node carries only a weight block, so copies of it fill the other two. In the
    // other branch, clearing that one block leaves all three null.
    npu.sram_heap_block = npu.weight_block;
    npu.dram_stack_block = npu.weight_block;
  } else {
    npu.weight_block.reset();
  }
  return base::to_json_string(kind);
}

// Drops the Npu record's member `"key":null` with one comma beside it (the binaries hold keys
// of the same names earlier in the text).
std::string without_null_key(std::string text, const std::string& key) {
  // In {"a":null,"b":null}, dropping a removes the comma after it. Dropping b finds no comma
  // behind, so the start moves back by one and takes the comma in front. Either way the same
  // number of characters goes and the JSON stays valid. The key must be present with a null value.
  const std::string member = "\"" + key + "\":null";
  std::size_t at = text.rfind(member);
  std::size_t size = member.size() + 1;
  if (text[at + member.size()] != ',') --at;
  text.erase(at, size);
  return text;
}

TEST(EdfGraphTest, KindReaderFollowsTheUnionRules) {
  const std::string npu = npu_kind_text(true);
  const std::string bare_npu = npu_kind_text(false);
  // Cuts the 7 characters of {"Npu": from the front and the closing brace from the end, leaving
  // the bare content to be placed in other objects.
  const std::string npu_body = npu.substr(7, npu.size() - 8);
  const std::string cpu = base::to_json_string(sample_edf(0, 1).nodes[0].kind);
  struct Case {
    std::string text;
    std::string expected;
  };
  // An optional block may be null, but its key has to be there. When both names appear, Npu wins
  // in either order and the Cpu content is not looked at: {} and 5 would both fail as a program. A
  // bare string is checked for a known name first, so "Cpu" lacks content while "Gpu" is unknown.
  const std::vector<Case> cases = {
      {npu, "read"},
      {bare_npu, "read"},
      {cpu, "read"},
      {without_null_key(bare_npu, "weight_block"),
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"weight_block\", error: "
       "MissingField }] })"},
      {without_null_key(bare_npu, "dram_stack_block"),
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"dram_stack_block\", "
       "error: MissingField }] })"},
      {R"({"Npu":[]})", "InvalidValue(\"object\")"},
      {R"({"Cpu":{},"Npu":)" + npu_body + "}", "read"},
      {R"({"Npu":)" + npu_body + R"(,"Cpu":5})", "read"},
      {R"({"Gpu":{}})", "UnknownEnumVariant"},
      {R"("Cpu")", "MissingEnumVariantContent"},
      {R"("Npu")", "MissingEnumVariantContent"},
      {R"("Gpu")", "UnknownEnumVariant"},
      {"5", "InvalidValue(\"enum variant\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(edf_read_error<EdfNodeKind>(c.text), c.expected) << c.text;

  // Both names present: the Npu content is the one read.
  auto both = base::from_json_text<EdfNodeKind>(R"({"Cpu":{},"Npu":)" + npu_body + "}");
  ASSERT_TRUE(both.has_value());
  EXPECT_TRUE(both->is_npu());
  EXPECT_EQ(base::to_json_string(*both), npu);
}

TEST(EdfGraphTest, GraphAndNodeReadersCollectTheirFields) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The second case has two faults at different depths, a node kind without content and no
  // placeholders. Both appear in one error list, so the reader goes on after the first fault.
  const std::vector<Case> cases = {
      {"[]", "InvalidValue(\"object\")"},
      {R"({"nodes":[{"kind":"Cpu","inputs":[],"outputs":[1]}],"inputs":[],"outputs":[]})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"nodes\", error: "
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"kind\", error: "
       "MissingEnumVariantContent }] }) }, NamedFieldError { field: \"placeholders\", "
       "error: MissingField }] })"},
      {R"({"nodes":[],"inputs":[],"outputs":[],"placeholders":{"inner":{}}})", "read"},
  };
  for (const Case& c : cases) EXPECT_EQ(edf_read_error<EdfGraph>(c.text), c.expected) << c.text;
}

// The storage blocks of every Cpu node's program tensors, in node and tensor order.
std::vector<const ir_common::BufferStorage*> program_blocks(const EdfGraph& graph) {
  // Collects addresses rather than contents, so that a test can tell the original storage from an
  // equal copy. The pointers are valid only while some buffer still holds the blocks. Tensors
  // inside a SubGraph operator are not included.
  std::vector<const ir_common::BufferStorage*> blocks;
  for (const EdfNode& node : graph.nodes) {
    if (const auto* cpu = std::get_if<edf_node_kind::Cpu>(&node.kind.value)) {
      for (const auto& [index, tensor] : cpu->program.tensors.inner.map) {
        blocks.push_back(&tensor.buffer.storage());
      }
    }
  }
  return blocks;
}

std::uint64_t program_bytes(const EdfGraph& graph, std::size_t node) {
  // Throws if the node is not a Cpu node, so callers check the kind first. A result of 0 means
  // that the program's data has been taken out.
  const auto& cpu = std::get<edf_node_kind::Cpu>(graph.nodes.at(node).kind.value);
  std::uint64_t bytes = 0;
  for (const auto& [index, tensor] : cpu.program.tensors.inner.map) bytes += tensor.buffer.size();
  return bytes;
}

TEST(EdfGraphTest, TakesCpuProgramsUnderTheirNodePositions) {
  // Without Cpu nodes there is nothing to hand over: the map is empty, and putting an empty map
  // back succeeds and changes nothing.
  EdfGraph only_npu = sample_edf(3, 0);
  const NestedBufferMap none = only_npu.take_buffers();
  EXPECT_TRUE(none.empty());
  ASSERT_TRUE(only_npu.put_buffers(NestedBufferMap{}).has_value());
  EXPECT_TRUE(only_npu == sample_edf(3, 0));

  const EdfGraph original = sample_edf(2, 2);
  // Recorded before anything is taken; `original` stays alive throughout and keeps these blocks in
  // place.
  const auto blocks = program_blocks(original);
  EdfGraph graph = original;
  NestedBufferMap taken = graph.take_buffers();
  EXPECT_TRUE(taken.buffers.empty());
  ASSERT_EQ(taken.children.size(), 2u);
  // The two Npu nodes come first, so the Cpu nodes sit at positions 2 and 3. The keys are
  // positions among all nodes, not a count of the Cpu nodes.
  ASSERT_TRUE(taken.children.contains(2) && taken.children.contains(3));
  // The program's two tensors, and its SubGraph operator (index 1) with its graph's two.
  EXPECT_EQ(taken.children.at(2).buffers.size(), 2u);
  EXPECT_EQ(taken.children.at(2).children.at(1).buffers.size(), 2u);
  EXPECT_EQ(program_bytes(graph, 2), 0u);
  // Placeholders keep their data.
  EXPECT_EQ(graph.placeholders.get(ir_common::TensorIndex{0}).buffer.size(), 2u);

  ASSERT_TRUE(graph.put_buffers(std::move(taken)).has_value());
  EXPECT_TRUE(graph == original);
  // Equality alone would also hold for copied bytes. Matching addresses show that the data went
  // out and came back without being copied.
  EXPECT_EQ(program_blocks(graph), blocks);
}

TEST(EdfGraphTest, PutBackRefusesMapsThatDoNotFit) {
  struct Case {
    const char* what;
    EdfGraph graph;
    // Children to add to the graph's own taken map.
    std::vector<std::uint64_t> extra_children;
    bool own_buffer;
    std::string message;
    // Nodes whose program has its data back after the failure.
    std::vector<std::size_t> filled;
  };
  EdfGraph npu_cpu_npu = sample_edf(1, 1);
  npu_cpu_npu.nodes.push_back(sample_edf(1, 0).nodes[0]);
  std::vector<Case> cases;
  // Each graph starts from its own taken map, so the added part is the only thing wrong. Here key
  // 0 comes before the Cpu node at 1 and stops the work before that node is filled.
  cases.push_back({"key of an Npu node", sample_edf(1, 1), {0}, false, "Node 0 is not a graph", {}});
  cases.push_back({"own buffers", sample_edf(1, 1), {}, true,
                   "Condition failed: `buffers.is_empty()`", {}});
  // Nodes 1 and 2 have keys below 9, yet neither is filled: a key beyond the last node is refused
  // before any child is placed.
  cases.push_back({"key past the nodes", sample_edf(1, 2), {9}, false, "no node exists for 9", {}});
  // Lower keys go first: node 1 is filled before node 2 is refused.
  cases.push_back({"placed before the refusal", npu_cpu_npu, {2}, false, "Node 2 is not a graph", {1}});
  for (Case& c : cases) {
    NestedBufferMap map = c.graph.take_buffers();
    // emplace leaves an existing key alone, so an extra key must not be the position of a Cpu
    // node, or the case would add nothing.
    for (const std::uint64_t key : c.extra_children) map.children.emplace(key, NestedBufferMap{});
    if (c.own_buffer) map.buffers.emplace(0, ir_common::Buffer());
    auto put = c.graph.put_buffers(std::move(map));
    ASSERT_TRUE(put.is_error()) << c.what;
    EXPECT_EQ(put.error().message(), c.message) << c.what;
    for (std::size_t node = 0; node < c.graph.nodes.size(); ++node) {
      // Npu nodes have no program, and program_bytes would throw on them.
      if (!c.graph.nodes[node].kind.is_cpu()) continue;
      const bool filled = std::find(c.filled.begin(), c.filled.end(), node) != c.filled.end();
      EXPECT_EQ(program_bytes(c.graph, node) != 0, filled) << c.what << ", node " << node;
    }
  }
}

}  // namespace
}  // namespace npu::container
