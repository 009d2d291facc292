// The custom-operator importers and the node import: hand-built nodes whose strings and integers
// arrive as Python values (the embedded interpreter makes them), then a function calling the
// custom operators, registered under their own names and traced with make_fx, imported node by
// node.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "base/debug.h"
#include "ir/graph/graph.h"
#include "ir/ops/model_compression_op.h"
#include "ir/ops/model_rewriter_op.h"
#include "tests/fx/fx_python.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/custom_importers.h"
#include "torch_import/importers/node_import.h"
#include "torch_import/tensors/populate.h"

namespace npu::torch_import {
namespace {

namespace py = pybind11;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;
using testing::arg_int;
using testing::arg_node;
using testing::arg_none;
using testing::call_node;
namespace compression = ir::model_compression_op;
namespace rewriter = ir::model_rewriter_op;

// The fixture supplies the embedded interpreter, which must be running before a Python value can
// be made; that is why even the tests on hand-built nodes use it.
class CustomImportersTest : public fx::testing::PythonTest {
 protected:
  // The text is evaluated as Python source, so a string needs quotes of its own: "'blk'" gives the
  // str blk, while "3" gives an int and "None" gives Python's None. The result is wrapped as an
  // opaque Python value, a different argument kind from arg_int or arg_none, and importers must
  // unwrap it themselves.
  static fx::Argument py_value(const std::string& expression) {
    py::object object = eval(expression);
    return fx::Argument{fx::ArgValue{fx::PyRef::borrow(object.ptr())}};
  }
};

using Importer = base::Result<std::vector<ir::Operator>> (*)(const fx::Node&, std::string_view,
                                                             TensorTable&);

// The one operator's kind in debug form, or the error's message.
std::string imported_text(Importer importer, const fx::Node& node) {
  // A fresh table for each call keeps the cases independent, so the indices in the expected text
  // do not depend on the order of the rows.
  TensorTable table = testing::operand_table();
  auto result = importer(node, node.name, table);
  if (!result) return "error: " + result.error().message();
  // Checked before the kind is printed, so that a wrong count or a lost node name shows up as its
  // own text and not as a matching operator.
  if (result->size() != 1 || result->front().name != node.name) return "not one operator named out";
  return base::debug_string(result->front().option);
}

// Builds the expected text through the same debug form as the imported operator, so a change in
// that format cannot break the comparison. Input 0 and output 2 are where the fixture's table
// holds x and out.
template <class Op>
std::string compression_text(Op op) {
  return base::debug_string(ir::OperatorKind(
      ir::kind::ModelCompression{{TensorIndex{0}}, TensorIndex{2}, ir::ModelCompressionOp{std::move(op)}}));
}
// The operands are passed in because rewriter operators differ in what they read as inputs: gather
// takes {0, 1}, select takes {0} and keeps its index tensor inside the operator. The output is
// again index 2.
std::string rewriter_text(std::vector<std::uint64_t> inputs, ir::ModelRewriterOp op) {
  std::vector<TensorIndex> operands;
  for (const std::uint64_t i : inputs) operands.push_back(TensorIndex{i});
  return base::debug_string(
      ir::OperatorKind(ir::kind::ModelRewriter{std::move(operands), TensorIndex{2}, std::move(op)}));
}

TEST_F(CustomImportersTest, ModelCompressionNodes) {
  const fx::Argument x = arg_node("x");
  // The cast name is quoted here into a Python str, while the scope is passed as it is, so a row
  // can try a plain None, a Python None, a string or an integer there.
  const auto in_node = [&](const std::string& cast, fx::Argument scope) {
    return call_node("velmora::type_emulation_in", {x, py_value("'" + cast + "'"), std::move(scope)});
  };
  const fx::Node two_arguments = call_node("velmora::type_emulation_out", {x, arg_none()});
  struct Case {
    const char* what;
    fx::Node node;
    std::string expected;
  };
  // Cast names are matched exactly: bf16 and bfloat16 name the same type, but FP8-E4M3 in upper
  // case is unknown. A scope may be missing as a plain None or as a Python None, and both give an
  // empty scope; an integer is refused with the argument's place in the message. The out operator
  // takes its scope from position 2 and never looks at position 1, so 'unread' must not appear in
  // the result, and two arguments are too few even when both could be None.
  const std::vector<Case> cases = {
      {"fp8-E4M3 without a scope", in_node("fp8-E4M3", arg_none()),
       compression_text(compression::TypeEmulationCastIn{ElementType(ElementKind::Float8e4m3), std::nullopt})},
      {"bf16", in_node("bf16", py_value("'blk'")),
       compression_text(compression::TypeEmulationCastIn{ElementType(ElementKind::Bfloat16), "blk"})},
      {"bfloat16 is the same", in_node("bfloat16", py_value("'blk'")),
       compression_text(compression::TypeEmulationCastIn{ElementType(ElementKind::Bfloat16), "blk"})},
      {"a None value as scope", in_node("int4", py_value("None")),
       compression_text(compression::TypeEmulationCastIn{ElementType(ElementKind::RawInt4), std::nullopt})},
      {"float16", in_node("float16", arg_none()), "error: can't find element type for float16"},
      {"upper-case FP8-E4M3", in_node("FP8-E4M3", arg_none()),
       "error: can't find element type for FP8-E4M3"},
      {"an integer scope", in_node("int8", arg_int(3)),
       "error: node's third argument type is not Optional[str]: Argument Int(3) is not Py value"},
      {"a cast type that is no string", call_node("velmora::type_emulation_in", {x, arg_int(4), arg_none()}),
       "error: node's second argument type is not string: Argument Int(4) is not Py value"},
      {"fp2fxp ignores everything after self",
       call_node("velmora::away_from_zero_fp2fxp", {x, arg_int(1), arg_none(), py_value("object()")}),
       compression_text(compression::FpToFxp{})},
      {"fp32_to_fp8_cast", call_node("velmora::fp32_to_fp8_cast", {x}), compression_text(compression::Fp32ToFp8e4{})},
      {"type_emulation_out reads its scope at position 2",
       call_node("velmora::type_emulation_out", {x, py_value("'unread'"), py_value("'s'")}),
       compression_text(compression::TypeEmulationCastOut{"s"})},
      {"type_emulation_out with two positional arguments", two_arguments,
       "error: too few positional arguments in node: out (velmora::type_emulation_out)"},
      {"self as a keyword", call_node("velmora::fp32_to_fp8_cast", {}, {{"self", x}}),
       compression_text(compression::Fp32ToFp8e4{})},
      {"no output tensor", call_node("velmora::fp32_to_fp8_cast", {x}, {}, "ghost"),
       "error: failed to get tensor (PyTorch { node: \"ghost\", index: 0 })"},
  };
  for (const Case& c : cases) EXPECT_EQ(imported_text(&import_model_compression, c.node), c.expected) << c.what;
  // A None in the self position counts as no input at all, so the error speaks of a missing data
  // input and not of a wrong type.
  const fx::Node no_self = call_node("velmora::fp32_to_fp8_cast", {arg_none()});
  EXPECT_EQ(imported_text(&import_model_compression, no_self),
            "error: can't find data input from node: out (velmora::fp32_to_fp8_cast)");
  // A rewriter operator given to the compression importer is refused by name. The same text
  // appears again as one line of the combined message of node_to_operators.
  const fx::Node other = call_node("velmora::gather_i32", {x});
  EXPECT_EQ(imported_text(&import_model_compression, other),
            "error: Not importable, out (velmora::gather_i32)");
  // A node is named by its name and operator, never by its debug form (which holds the addresses
  // of Python objects): an argument of 100,000 numbers adds nothing.
  const fx::Node long_list = call_node(
      "velmora::gather_i32", {x, testing::arg_ints(std::vector<std::int64_t>(100'000, 5))});
  EXPECT_EQ(imported_text(&import_model_compression, long_list),
            "error: Not importable, out (velmora::gather_i32)");
}

TEST_F(CustomImportersTest, ModelRewriterNodes) {
  const fx::Argument x = arg_node("x"), y = arg_node("y");
  // Both lists are well-formed node lists; sparse_select takes exactly one index tensor, so the
  // second one must be refused by its length.
  const fx::Argument one_index{fx::ArgNodeList{{"y"}}};
  const fx::Argument two_indices{fx::ArgNodeList{{"y", "x"}}};
  // Builds the expected select operator. The index tensor (y, index 1), the axis 0 and the sparse
  // ratio are the same in each row and are not among the node's arguments; the importer fills in
  // the axis and the ratio as constants. What varies is the dummy index, the group size and the
  // tile size.
  const auto select = [](std::int32_t dummy, std::uint64_t group, std::uint64_t tile) {
    return ir::ModelRewriterOp{rewriter::SparseSelect{{TensorIndex{1}}, 0, dummy, group, tile,
                                                      ir_common::SparseRatio{0.5f, 0.15f, true}}};
  };
  // Both x and the index tensor y are graph inputs of a gather, so the operands are {0, 1}; just
  // dim and sparse_grad live in the operator.
  const auto gather = [](std::int64_t dim, bool grad) {
    return rewriter_text({0, 1}, ir::ModelRewriterOp{rewriter::GatherI32{dim, grad}});
  };
  const fx::Node without_dim = call_node("velmora::gather_i32", {x}, {{"index", y}});
  struct Case {
    const char* what;
    fx::Node node;
    std::string expected;
  };
  // Arguments may come by position or by keyword, and where sparse_grad comes both ways, the
  // position wins. A select without a fifth argument gets tile size 1. Integers may be plain ints
  // or Python values. They are range-checked, not cut off: the dummy index is a signed 32-bit
  // number, so 2**31 is one more than its largest value, 2147483647, and the group size is
  // unsigned, so -1 does not fit. A float is refused by type and not rounded.
  const std::vector<Case> cases = {
      {"gather without sparse_grad", call_node("velmora::gather_i32", {x, arg_int(1), y}), gather(1, false)},
      {"gather: the positional sparse_grad wins",
       call_node("velmora::gather_i32", {x, arg_int(1), y, testing::arg_bool(true)},
                 {{"sparse_grad", testing::arg_bool(false)}}),
       gather(1, true)},
      {"gather: dim and index as keywords",
       call_node("velmora::gather_i32", {x}, {{"dim", arg_int(-1)}, {"index", y}}), gather(-1, false)},
      {"gather without dim", without_dim,
       "error: can't find dim from node: out (velmora::gather_i32)"},
      {"select with four positional arguments",
       call_node("velmora::sparse_select", {x, one_index, arg_int(-1), arg_int(16)}),
       rewriter_text({0}, select(-1, 16, 1))},
      {"the v1.5 name gives the same operator",
       call_node("velmora::sparse_select_v1_5", {x, one_index, arg_int(-1), arg_int(16)}),
       rewriter_text({0}, select(-1, 16, 1))},
      {"select with a tile size",
       call_node("velmora::sparse_select", {x, one_index, arg_int(0), arg_int(16), arg_int(4)}),
       rewriter_text({0}, select(0, 16, 4))},
      {"select integers as Python values",
       call_node("velmora::sparse_select", {x, one_index, py_value("3"), py_value("32"), py_value("8")}),
       rewriter_text({0}, select(3, 32, 8))},
      {"two index tensors",
       call_node("velmora::sparse_select", {x, two_indices, arg_int(0), arg_int(16)}),
       "error: only one index should be provided, but got [TensorIndex(1), TensorIndex(0)]"},
      {"no index list", call_node("velmora::sparse_select", {x, arg_none(), arg_int(0), arg_int(16)}),
       "error: indices should not be None"},
      {"a dummy index of 2**31",
       call_node("velmora::sparse_select", {x, one_index, arg_int(std::int64_t{1} << 31), arg_int(16)}),
       "error: out of range integral type conversion attempted"},
      {"a group size of -1", call_node("velmora::sparse_select", {x, one_index, arg_int(0), arg_int(-1)}),
       "error: out of range integral type conversion attempted"},
      {"a float dummy index",
       call_node("velmora::sparse_select", {x, one_index, testing::arg_float(1.5), arg_int(16)}),
       "error: node's third argument type is not integer: Argument Float(1.5) is not Py value"},
      {"a negative Python group size",
       call_node("velmora::sparse_select", {x, one_index, arg_int(0), arg_none()}),
       "error: node's fourth argument type is not integer: Argument None is not Py value"},
  };
  for (const Case& c : cases) EXPECT_EQ(imported_text(&import_model_rewriter, c.node), c.expected) << c.what;
  // The tile size has a default but the group size does not, so three arguments are too few.
  const fx::Node three = call_node("velmora::sparse_select", {x, one_index, arg_int(0)});
  EXPECT_EQ(imported_text(&import_model_rewriter, three),
            "error: too few positional arguments in node: out (velmora::sparse_select)");
}

TEST_F(CustomImportersTest, NodeImportTriesAtenThenCompressionThenRewriter) {
  // The three imports below share one table. The fixture gives each node the name out, whose
  // tensors the table already holds, so the calls do not disturb each other.
  TensorTable table = testing::operand_table();
  // An aten operator is taken by the first importer, so the result has the Aten kind.
  const fx::Node relu = call_node("aten::abs", {arg_node("x")});
  auto aten = node_to_operators(relu, relu.name, table);
  ASSERT_TRUE(aten.has_value()) << aten.error().to_string();
  ASSERT_EQ(aten->size(), 1u);
  EXPECT_TRUE(aten->front().option.is<ir::kind::Aten>());
  // Neither the aten importer nor the compression importer knows this operator, so reaching the
  // ModelRewriter kind shows that their refusals are not final.
  const fx::Node gather = call_node("velmora::gather_i32", {arg_node("x"), arg_int(0), arg_node("y")});
  auto rewritten = node_to_operators(gather, gather.name, table);
  ASSERT_TRUE(rewritten.has_value()) << rewritten.error().to_string();
  EXPECT_TRUE(rewritten->front().option.is<ir::kind::ModelRewriter>());

  // When all three importers refuse, the message keeps each refusal on its own line, in the order
  // in which they were tried, so the reader can see why none of them took the node. The last line
  // ends in a blank and a newline, and the comparison includes both.
  const fx::Node unknown = call_node("velmora::nothing", {arg_node("x")});
  auto refused = node_to_operators(unknown, unknown.name, table);
  ASSERT_FALSE(refused.has_value());
  const std::string node_text = "out (velmora::nothing)";
  EXPECT_EQ(refused.error().message(), "Not importable, out\naten_err: Not importable, " + node_text +
                                           "\nmodel_compression_err: Not importable, " + node_text +
                                           "\nmodel_rewriter_err: Not importable, " + node_text + " \n");
  // call_node sets the target of an ordinary operator call, so it is replaced here by the Python
  // builtin that picks one entry from a tuple of outputs.
  fx::Node getitem = call_node("getitem", {arg_node("x"), arg_int(0)});
  getitem.target = fx::Target{fx::TargetBuiltinFn{"getitem", {}}};
  auto none = node_to_operators(getitem, getitem.name, table);
  // Success with an empty list: picking an output needs no operator of its own. Callers must
  // therefore not assume that a successful import gives at least one operator.
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

// A bool where a tensor operand goes is refused with a cause naming the argument, by position or
// keyword, in words a user reads; any other refusal of the aten importer gets no cause.
TEST_F(CustomImportersTest, NodeImportNamesARefusedBoolOperand) {
  TensorTable table = testing::operand_table();
  // The common end of both expected causes; the rows put the argument's place and its Python
  // spelling, True or False, in front of it.
  const std::string rule = ", and a bool scalar operand is not accepted: pass a number or a tensor "
                           "there";
  // `causes` lists what must follow the main message in the error chain; an empty list means that
  // no cause may be attached.
  struct Case {
    const char* what;
    fx::Node node;
    std::vector<std::string> causes;
  } cases[] = {
      {"positional", call_node("aten::mul.Tensor", {arg_node("x"), testing::arg_bool(false)}),
       {"argument 1 of out (aten::mul.Tensor) is the bool False" + rule}},
      {"keyword",
       call_node("aten::mul.Tensor", {arg_node("x")}, {{"other", testing::arg_bool(true)}}),
       {"argument `other` of out (aten::mul.Tensor) is the bool True" + rule}},
      {"a bool beside the refused operand",
       call_node("aten::mul.Tensor", {testing::arg_floats({1.0}), testing::arg_bool(true)}), {}},
  };
  // In the first row the bool is the second positional argument and is called argument 1, since
  // positions count from zero. In the last row the float list in the first operand is what fails,
  // so the bool next to it must not be blamed and the chain has no cause.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto refused = node_to_operators(c.node, c.node.name, table);
    ASSERT_FALSE(refused.has_value());
    // The chain starts with the main message and the causes follow. That is why the first entry is
    // checked on its own and the comparison below starts one past it.
    const std::vector<std::string> chain = refused.error().chain();
    // Checking the start is enough here: the rest of the message quotes the refused argument,
    // which differs from row to row.
    EXPECT_TRUE(chain.front().starts_with("Not importable, out\naten_err: Failed to transform "))
        << chain.front();
    EXPECT_EQ(std::vector<std::string>(chain.begin() + 1, chain.end()), c.causes);
  }
}

// A NaN or an infinity in an attribute has no stored form: the node is refused by name, with its
// operator, attribute and value, wherever the float sits; a finite extreme passes.
TEST_F(CustomImportersTest, NodeImportRefusesAttributesWithoutAStoredForm) {
  TensorTable table = testing::operand_table();
  const double inf = std::numeric_limits<double>::infinity();
  // Builds the full expected message. The attribute goes by its name in the operator and not by
  // its position: the third positional argument of clamp must be reported as 'max'.
  const auto refusal = [](std::string target, std::string attribute, std::string value) {
    return "cannot import node 'out' (" + target + "): its attribute '" + attribute + "' is " +
           value + ", and a compiled graph stores attribute floats as JSON numbers, which have "
           "no NaN or infinity";
  };
  struct Case {
    fx::Node node;
    std::string expected;  // empty: imported
  };
  // The bad value sits in three different places: an optional scalar, a required scalar and the
  // second entry of a float list, where the finite 2.0 before it must not end the search. The last
  // row holds plus and minus 1e308, which are below the largest double of about 1.8e308, so a
  // check by size instead of by finiteness would wrongly refuse it.
  const Case cases[] = {
      {call_node("aten::clamp", {arg_node("x"), arg_none(), testing::arg_float(inf)}),
       refusal("aten::clamp", "max", "inf")},
      {call_node("aten::mul.Scalar", {arg_node("x"), testing::arg_float(std::nan(""))}),
       refusal("aten::mul.Scalar", "other", "NaN")},
      {call_node("aten::upsample_nearest2d.vec", {arg_node("x")},
                 {{"scale_factors", testing::arg_floats({2.0, -inf})}}),
       refusal("aten::upsample_nearest2d.vec", "scale_factors", "-inf")},
      {call_node("aten::clamp", {arg_node("x"), testing::arg_float(-1e308), testing::arg_float(1e308)}),
       ""},
  };
  for (const Case& c : cases) {
    auto operators = node_to_operators(c.node, c.node.name, table);
    // An empty expectation marks a row that must import, and then into exactly one operator.
    if (c.expected.empty()) {
      ASSERT_TRUE(operators.has_value()) << operators.error().to_string();
      EXPECT_EQ(operators->size(), 1u);
    } else {
      ASSERT_FALSE(operators.has_value()) << c.expected;
      EXPECT_EQ(operators.error().message(), c.expected);
    }
  }
}

// The custom operators registered under the maker's names, each with a CPU kernel of the right
// output type and sizes, and a function calling all of them, traced with make_fx.
constexpr const char* kTracedCustomOps = R"PY(
import torch
from torch.fx.experimental.proxy_tensor import make_fx

lib = torch.library.Library("velmora", "DEF")
lib.define("type_emulation_in(Tensor self, str cast_type, str? scope) -> Tensor")
lib.define("type_emulation_out(Tensor self, str? unused, str? scope) -> Tensor")
lib.define("away_from_zero_fp2fxp(Tensor self) -> Tensor")
lib.define("fp32_to_fp8_cast(Tensor self) -> Tensor")
lib.define("gather_i32(Tensor self, int dim, Tensor index, bool sparse_grad=False) -> Tensor")
lib.define("sparse_select(Tensor self, Tensor[] indices, int dummy_index, int index_group_size) -> Tensor")
lib.impl("type_emulation_in", lambda x, cast_type, scope: x.float(), "CPU")
lib.impl("type_emulation_out", lambda x, unused, scope: x.float(), "CPU")
lib.impl("away_from_zero_fp2fxp", lambda x: x.round().int(), "CPU")
lib.impl("fp32_to_fp8_cast", lambda x: x.to(torch.int8), "CPU")
lib.impl("gather_i32", lambda x, dim, index, sparse_grad=False: torch.gather(x, dim, index.long()), "CPU")
lib.impl("sparse_select", lambda x, indices, dummy, group: torch.index_select(x, 0, indices[0].long()), "CPU")

ops = torch.ops.velmora
def compressed(x, index):
    a = ops.fp32_to_fp8_cast(x)
    b = ops.type_emulation_in(a, "fp8-E4M3", None)
    c = ops.type_emulation_out(b, None, "blk")
    d = ops.away_from_zero_fp2fxp(c)
    e = ops.gather_i32(x, 1, index)
    f = ops.sparse_select(x, [index[0]], -1, 2)
    return d, e, f

gm = make_fx(compressed)(torch.randn(4, 2), torch.zeros(4, 2, dtype=torch.int32))
)PY";

TEST_F(CustomImportersTest, TracedCustomOperatorsImportNodeByNode) {
  // Running the script leaves the traced module in the global `gm`, which the next line reads. The
  // operators must be registered before make_fx runs, because tracing calls their kernels to learn
  // the output types and sizes.
  exec(kTracedCustomOps);
  py::object module = eval("gm");
  const fx::Graph graph = fx::Graph::extract(module.attr("graph"));
  ParameterCache cache;
  // The table has to be filled from the whole graph first: node_to_operators looks up a node's
  // operands and outputs there and fails on a tensor it cannot find.
  auto table = populate_tensors(graph, fx::PyRef::borrow(module.ptr()), cache, false);
  ASSERT_TRUE(table.has_value()) << table.error().to_string();
  std::vector<std::string> kinds;
  for (const auto& [name, node] : graph.named_nodes) {
    // Placeholders, the output node and other nodes that call nothing have no operator to import.
    if (node.op != fx::NodeOp::CallFunction) continue;
    const auto* target = std::get_if<fx::TargetTorchOp>(&node.target.value);
    // The trace also holds plain PyTorch calls, such as the one that index[0] turns into; the test
    // is about the custom ones, so these are passed over.
    if (target == nullptr || !target->name.starts_with("velmora::")) continue;
    auto operators = node_to_operators(node, name, *table);
    ASSERT_TRUE(operators.has_value()) << name << ": " << operators.error().to_string();
    ASSERT_EQ(operators->size(), 1u) << name;
    const ir::OperatorKind& option = operators->front().option;
    // The operator must write the very tensor that the table made for this node; otherwise later
    // nodes would read a tensor that nothing produces.
    EXPECT_EQ(option.outputs(), std::vector{*get_tensor(*table, name, 0)}) << name;
    std::string text = target->name + " -> ";
    // An operator has one kind, so at most one of these two lines adds text. If neither does, the
    // entry ends at the arrow and fails the comparison at the end.
    if (const auto* c = option.get_if<ir::kind::ModelCompression>()) text += base::debug_string(*c->inner);
    if (const auto* r = option.get_if<ir::kind::ModelRewriter>()) text += base::debug_string(*r->inner);
    kinds.push_back(text);
  }
  // Sorting makes the comparison independent of the order in which the graph yields its nodes; the
  // expected list below is therefore in alphabetical order and a new entry must keep to it.
  std::sort(kinds.begin(), kinds.end());
  // The index tensor 7 of sparse_select fits a numbering in graph order: x and index are 0 and 1,
  // the results a to e are 2 to 6, and index[0] is 7. Adding a call to the traced function before
  // that point would shift it. The tile size of 1 and the sparse ratio are not in the registered
  // schema but filled in by the importer, and sparse_grad is false because the traced call leaves
  // it out.
  const std::vector<std::string> expected = {
      "velmora::away_from_zero_fp2fxp -> FpToFxp",
      "velmora::fp32_to_fp8_cast -> Fp32ToFp8e4",
      "velmora::gather_i32 -> GatherI32 { dim: 1, sparse_grad: false }",
      "velmora::sparse_select -> SparseSelect { indices: [TensorIndex(7)], axis: 0, dummy_index: -1, "
      "index_group_size: 2, valid_count_tile_size: 1, sparse_ratio: SparseRatio { mean: 0.5, sigma: "
      "0.15, sorted: true } }",
      "velmora::type_emulation_in -> TypeEmulationCastIn { cast_type: Float8e4m3, scope: None }",
      "velmora::type_emulation_out -> TypeEmulationCastOut { scope: Some(\"blk\") }",
  };
  EXPECT_EQ(kinds, expected);
}

}  // namespace
}  // namespace npu::torch_import
