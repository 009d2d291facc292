// Tensor population on stand-in FX graphs: keys, indices, shapes, element types, getitem aliases
// and the refusals, each with its message.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/trace.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/torch_import/tensors/population_fixture.h"

namespace npu::torch_import {
namespace {

using ir_common::ElementKind;
using ir_common::TensorIndex;

class PopulateTest : public testing::PopulationTest {};

// The getitems are listed in reverse, 1 before 0, so binding them by their order in the graph
// instead of by their argument would swap the two outputs and fail.
TEST_F(PopulateTest, KeysFollowGraphAndMetadataOrderAndGetitemsAlias) {
  auto table = populate_nodes(
      "Node('x', 'placeholder', 'x', meta={'tensor_meta': tm((2, 3), dtype=int64)}),"
      "value('m', tm((2,)), tm((2,), dtype=int64), target='aten::max.dim', args=()),"
      "getitem('g1', Node('m'), 1),"
      "getitem('g0', Node('m'), 0),"
      "output((Node('g0'), Node('g1')))");
  ASSERT_TRUE(table.has_value()) << table.error().to_string();

  EXPECT_EQ(index_of(*table, "x", 0), TensorIndex{0});
  EXPECT_EQ(index_of(*table, "m", 0), TensorIndex{1});
  EXPECT_EQ(index_of(*table, "m", 1), TensorIndex{2});
  // Each getitem keeps its own tensor in the map, but its key leads to the output it selects.
  EXPECT_EQ(table->tensors.size(), 5u);
  EXPECT_EQ(index_of(*table, "g1", 0), TensorIndex{2});
  EXPECT_EQ(index_of(*table, "g0", 0), TensorIndex{1});
  // The five keys lead to three distinct tensors: x to 0, the outputs of m to 1 and 2, g1 to 2 and
  // g0 to 1. The tensors made for the getitems themselves are reached by no key.
  EXPECT_EQ(table->uids.size(), 5u);

  const ir_common::TensorLike& x = table->tensors.get(TensorIndex{0});
  EXPECT_EQ(x.element_type, ir_common::ElementType(ElementKind::RawInt64));
  // The metadata gives sizes only, and the strides come out row-major: 3 for the outer axis, 1 for
  // the inner.
  EXPECT_EQ(x.shape, ir_common::TensorShape(
                         ir_common::StridedShape::from_sizes_strides(
                             std::vector<std::int64_t>{2, 3}, std::vector<std::int64_t>{3, 1})
                             .value()));
  EXPECT_EQ(x.buffer.size(), 0u);
  const ir_common::TensorLike& indices = table->tensors.get(TensorIndex{2});
  EXPECT_EQ(indices.element_type, ir_common::ElementType(ElementKind::RawInt64));
  // The source names the node and output position that produced the tensor, so a tensor reached
  // through g1 is still recorded as output 1 of m.
  EXPECT_EQ(indices.source, (ir_common::TensorSource{
                                ir_common::tensor_source::Some{{pytorch_uid("m", 1)}}}));
  EXPECT_EQ(indices.buffer_type, ir_common::MemoryKind::Sram);
  EXPECT_TRUE(table->dynamic_nodes.empty());
}

// An unreadable metadata entry (a None, a type the reader does not know) leaves no tensor, and
// the outputs after it keep their own positions: a getitem binds the output it names.
TEST_F(PopulateTest, OutputsAfterAnUnreadableMetadataEntryKeepTheirPositions) {
  auto table = populate_nodes(
      "Node('x', 'placeholder', 'x', meta={'tensor_meta': tm((2, 3))}),"
      "value('m', None, tm((2,), dtype=int64), tm((3,)), target='f', args=()),"
      "getitem('g1', Node('m'), 1),"
      "getitem('g2', Node('m'), 2),"
      "output((Node('g1'), Node('g2')))");
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  EXPECT_FALSE(table->uids.contains(pytorch_uid("m", 0)));
  // Entry 1 is the only int64 one, so the element type tells which entry was bound. If the None
  // closed up the numbering, g1 would get the float32 tensor of sizes [3] instead.
  const ir_common::TensorLike& second = table->tensors.get(index_of(*table, "g1", 0));
  EXPECT_EQ(second.element_type, ir_common::ElementType(ElementKind::RawInt64));
  EXPECT_EQ(second.source, (ir_common::TensorSource{
                               ir_common::tensor_source::Some{{pytorch_uid("m", 1)}}}));
  EXPECT_EQ(index_of(*table, "g2", 0), index_of(*table, "m", 2));
  EXPECT_EQ(table->tensors.get(index_of(*table, "g2", 0)).element_type,
            ir_common::ElementType(ElementKind::Float32));
}

// The output node has no metadata of its own, yet a static import accepts it and adds no tensor
// for it.
TEST_F(PopulateTest, AGraphOfItsOutputAloneGivesAnEmptyTable) {
  auto table = populate_nodes("output(())");
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  EXPECT_TRUE(table->uids.empty());
  EXPECT_TRUE(table->tensors.empty());
}

// Node n has a 'val' but no tensor metadata: a dynamic import lists it, where a static one refuses
// the graph. A dynamic node without 'val' is refused too, as the refusals below show.
TEST_F(PopulateTest, DynamicImportKeepsSymbolsAndListsNodesWithoutMetadata) {
  auto table = populate_nodes(
      "Node('x', 'placeholder', 'x', meta={'tensor_meta': tm((s0, 3), (3, 1))}),"
      "Node('n', meta={'val': 1}),"
      "output(Node('x'))",
      /*dynamic=*/true);
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  EXPECT_EQ(std::vector<std::string>(table->dynamic_nodes.begin(), table->dynamic_nodes.end()),
            std::vector<std::string>{"n"});
  const auto* shape =
      ir_common::as_dynamic_strided(table->tensors.get(TensorIndex{0}).shape).value();
  // Known sizes and strides become constant expressions beside the symbol, so both axes have one
  // form. The count is asserted first because the lines below index the axes.
  ASSERT_EQ(shape->axes.size(), 2u);
  EXPECT_EQ(shape->axes[0].size, ir_common::SymExpr::var("s0"));
  EXPECT_EQ(shape->axes[0].stride, ir_common::SymExpr::constant(3));
  EXPECT_EQ(shape->axes[1].size, ir_common::SymExpr::constant(3));
}

// Messages are compared letter for letter along the whole error chain, so rewording one during
// population means changing its row. A dynamic import lifts the ban on symbolic sizes only:
// differing lengths and negative strides give the same messages in both modes. For getitem, the
// argument's kind is checked first, then its sign, then whether the output exists, so -1 fails in
// conversion while 1 on a node with one output fails in the lookup.
TEST_F(PopulateTest, RefusalsNameTheirCause) {
  struct Row {
    const char* what;
    std::string nodes;
    bool dynamic;
    std::vector<std::string> chain;  // outermost first; a message ending in "…" is a prefix
  };
  // An output that reads no node, so the refusal can come only from the nodes put before it.
  const std::string out = "output(())";
  const std::vector<Row> rows = {
      {"static node without metadata", "Node('n', meta={}), " + out, false,
       {"all static graph named node should have tensor_meta",
        "node n has no tensor metadata: the graph needs the tracer's tensor metadata (the sizes "
        "and type of every node's tensors); compile without skip_trace, or run shape propagation "
        "on the graph module first"}},
      {"static node with metadata of an unknown dtype",
       "Node('n', meta={'tensor_meta': tm(dtype=complex32)}), " + out, false,
       {"all static graph named node should have tensor_meta",
        "the tensor metadata of node n cannot be read: failed to extract field TensorMeta.dtype: "
        "Unknown type of tensor, torch.complex32"}},
      {"dynamic node without val", "Node('n', meta={}), " + out, true,
       {"val should be in node.meta"}},
      {"dynamic node with unreadable metadata", "Node('n', meta={'val': 1, 'tensor_meta': 5}), " + out,
       true,
       {"tensor_meta should not be in node.meta. If it is, it means the failure in torch-gm-rs "
        "extraction for tensor_meta"}},
      {"float16", "value('n', tm(dtype=float16), target=OpOverload('aten::relu')), " + out,
       false,
       {"Unimplemented to import for torch.dtype, Float16",
        "node n (aten::relu) holds a Float16 tensor of sizes [2, 3]: the DFG takes float32, "
        "float64, bfloat16, integer and bool tensors"}},
      {"float16 input",
       "Node('x', 'placeholder', 'x', meta={'tensor_meta': tm()}), "
       "Node('y', 'placeholder', 'y', meta={'tensor_meta': tm((4,), dtype=float16)}), " + out,
       false,
       {"Unimplemented to import for torch.dtype, Float16",
        "node y (input 1 of the model) holds a Float16 tensor of sizes [4]: …"}},
      {"float16 attribute", "attr('w', 'w', tm((1, 2), dtype=float16)), " + out, false,
       {"Unimplemented to import for torch.dtype, Float16",
        "node w (a parameter, buffer or constant of the model) holds a Float16 tensor of sizes "
        "[1, 2]: …"}},
      {"symbolic size in a static import", "value('n', tm((s0, 3), (3, 1))), " + out, false,
       {"Failed to import tensor metadata 0 of node n",
        "symbolic value Var(\"s0\") in the metadata of a static import"}},
      {"sizes and strides of different lengths", "value('n', tm((2, 3), (1,))), " + out, false,
       {"Failed to import tensor metadata 0 of node n",
        "sizes and strides differ in length: 2 sizes, 1 strides"}},
      {"negative stride", "value('n', tm((2, 3), (3, -1))), " + out, false,
       {"Failed to import tensor metadata 0 of node n", "Negative strides are not supported."}},
      {"negative size", "value('n', tm((2, -3), (3, 1))), " + out, false,
       {"Failed to import tensor metadata 0 of node n", "Negative sizes are not supported: -3"}},
      {"dynamic, different lengths", "value('n', tm((s0, 3), (1,))), " + out, true,
       {"Failed to import tensor metadata 0 of node n",
        "sizes and strides differ in length: 2 sizes, 1 strides"}},
      {"dynamic, negative stride", "value('n', tm((s0, 3), (3, -1))), " + out, true,
       {"Failed to import tensor metadata 0 of node n", "Negative strides are not supported."}},
      {"getitem without arguments", "getitem('g'), " + out, false,
       {"Failed to get node from getitem, arg[0] must be a node, g"}},
      {"getitem without index", "value('m', tm()), getitem('g', Node('m')), " + out, false,
       {"Failed to get node from getitem, arg[1] must be ani ndex, g"}},
      {"getitem of a symbolic index", "value('m', tm()), getitem('g', Node('m'), SymInt(s0)), " + out,
       false, {"Failed to get node from getitem, arg[1] must be ani ndex, g"}},
      {"getitem of a negative index", "value('m', tm()), getitem('g', Node('m'), -1), " + out, false,
       {"Failed to convert into usize, g"}},
      {"getitem of a missing output", "value('m', tm()), getitem('g', Node('m'), 1), " + out, false,
       {"Failed to get tensor: PyTorch { node: \"m\", index: 1 }"}},
      {"get_attr of a non-string target", "attr('w', len, tm()), " + out, false,
       {"Failed to get target from GetAttr node, w"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto table = populate_nodes(row.nodes, row.dynamic);
    ASSERT_TRUE(table.is_error());
    const auto chain = table.error().chain();
    // Asserted rather than expected, since the loop indexes row.chain with positions of the actual
    // chain and a longer one would run past its end.
    ASSERT_EQ(chain.size(), row.chain.size()) << table.error().to_string();
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const std::string& expected = row.chain[i];
      // The character takes several bytes in UTF-8, so its size in bytes is cut off below, not one
      // char.
      const std::string ellipsis = "…";
      if (expected.ends_with(ellipsis)) {
        const std::string prefix = expected.substr(0, expected.size() - ellipsis.size());
        // An actual message shorter than the prefix gives a shorter string and a plain mismatch,
        // not an exception.
        EXPECT_EQ(chain[i].substr(0, prefix.size()), prefix);
      } else {
        EXPECT_EQ(chain[i], expected);
      }
    }
  }
}

TEST_F(PopulateTest, ParameterExtentIsCheckedAgainstTheWholeStorage) {
  // A [4, 4] float32 view needs 64 bytes from its start, and from the storage's start 4 elements
  // more when it begins at offset 4.
  struct Row {
    const char* tensor;
    std::string meta;
    bool dynamic;
    std::string message;  // empty: accepted, with the handle length below
    std::uint64_t length;
  };
  // The extent in bytes is (offset + sum of (size - 1) * stride + 1) * 4. Sizes [2, 2] with
  // strides [8, 1] reach element 8 + 1 = 9, so 10 elements or 40 bytes, though only 4 are
  // addressed. A size of 0 needs no bytes, so an empty storage passes. Strides of 2^62 with size 8
  // reach 7 * 2^62, beyond 2^64, and must be refused before a wrapped sum could pass for a small
  // extent. A dynamic import checks known sizes in the same way and refuses symbolic ones.
  const std::vector<Row> rows = {
      {"Tensor(nbytes=64)", "tm((4, 4))", false, "", 64},
      {"Tensor(nbytes=60)", "tm((4, 4))", false, "Failed to import tensor, insufficient bytes, 60 < 64", 0},
      {"Tensor(nbytes=64, offset=4)", "tm((4, 4))", false,
       "Failed to import tensor, insufficient bytes, 64 < 80", 0},
      {"Tensor(nbytes=128, offset=4)", "tm((4, 4))", false, "", 80},
      {"Tensor(nbytes=128)", "tm((2, 2), (8, 1))", false, "", 40},
      {"Tensor(nbytes=0)", "tm((0, 4))", false, "", 0},
      {"Tensor(nbytes=64)", "tm((8, 2), (2**62, 1))", false,
       "Failed to import tensor of node w: its extent in the storage overflows 64 bits", 0},
      {"Tensor(nbytes=128, offset=4)", "tm((4, 4))", true, "", 80},
      {"Tensor(nbytes=64)", "tm((s0, 4), (4, 1))", true,
       "Failed to import tensor of node w: its sizes are symbolic, so its extent in the storage "
       "cannot be checked",
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tensor) + " " + row.meta);
    // The attribute w is both the graph's first node, hence tensor 0 below, and the key of the
    // module's parameter dictionary.
    auto table = populate("Module([attr('w', 'w', " + row.meta + "), output(Node('w'))], " +
                              "parameters={'w': " + row.tensor + "})",
                          row.dynamic);
    if (!row.message.empty()) {
      ASSERT_TRUE(table.is_error());
      EXPECT_EQ(table.error().message(), row.message);
      continue;
    }
    ASSERT_TRUE(table.has_value()) << table.error().to_string();
    const ir_common::TensorLike& w = table->tensors.get(TensorIndex{0});
    // Size and capacity differ on purpose: size is the extent that the view needs, capacity the
    // whole storage. For 128 bytes and a [4, 4] view at offset 4 they are 80 and 128.
    EXPECT_EQ(w.buffer.size(), row.length);
    EXPECT_EQ(w.buffer.capacity(), eval("module._parameters['w'].s.n").cast<std::size_t>());
    // No row passes an address, so 4096 is what the Python Tensor has by default. It stays the
    // same for the rows with an offset, because the buffer begins at the storage and not at the
    // view. The address is only compared, and nothing is read through it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.buffer.storage().pointer()), 4096u);
  }
}

// Neither attribute is a parameter. b is found in the buffer dictionary and takes its address from
// there; c is in no dictionary, which is not an error: it gets a tensor without data and one Info
// event.
TEST_F(PopulateTest, BuffersAreFoundAfterParametersAndPlainAttributesStayWithoutData) {
  base::TraceLevel info = base::TraceLevel::Info;
  auto receiver = std::make_shared<base::CapturingTraceReceiver>(info);
  auto previous = base::set_trace_receiver(receiver);
  auto table = populate(
      "Module([attr('b', 'b', tm((4,))), attr('c', 'c', tm((4,))), output(())],"
      " buffers={'b': Tensor(ptr=8192)})");
  // The previous receiver goes back before the first assertion, because a failing ASSERT returns
  // from the test at once and would leave the capturing one installed for later tests.
  base::set_trace_receiver(previous);
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table->tensors.get(TensorIndex{0}).buffer.storage().pointer()),
            8192u);
  EXPECT_EQ(table->tensors.get(TensorIndex{1}).buffer.size(), 0u);
  // Exactly one event shows that finding b reported nothing; the assertion also guards the
  // indexing below.
  ASSERT_EQ(receiver->events.size(), 1u);
  EXPECT_EQ(receiver->events[0].level, info);
  EXPECT_EQ(receiver->events[0].target, "npu_torch_common::dfg_import");
  EXPECT_EQ(receiver->events[0].message, "Failed to get buffer for c");
}

TEST_F(PopulateTest, ModuleDictionariesThatAreNoDictionariesFail) {
  // The lambda's tuple runs setattr first and then yields the module as its element 1, which makes
  // the replacement fit in a single expression. The graph needs an attribute node, so that
  // population has a reason to look into the dictionary.
  auto table = populate("(lambda m: (setattr(m, '_parameters', 3), m)[1])("
                        "Module([attr('w', 'w', tm((4,))), output(())]))");
  ASSERT_TRUE(table.is_error());
  // The Python type error must come back as an error value instead of escaping as an exception.
  // Only part of the message is searched for, so text around it may change.
  EXPECT_EQ(table.error().message().find("'int' object cannot be converted to 'PyDict'") !=
                std::string::npos,
            true)
      << table.error().to_string();
}

}  // namespace
}  // namespace npu::torch_import
