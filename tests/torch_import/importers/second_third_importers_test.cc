// The aten importers from acosh to mul.Scalar on hand-built nodes: every op name once from a
// well-formed node, then the steps of their own (positional checks, tensors kept in attributes,
// defaults of None, reading orders, symbolic sizes) and the order in which faults are reported.
#include <gtest/gtest.h>

#include <cstring>
#include <variant>

#include "base/debug.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/dispatch.h"

namespace npu::torch_import {
namespace {

using namespace testing;
namespace op = aten::op;
using aten::Scalar;
using ir_common::SymExpr;
using ir_common::TensorIndex;

TensorIndex tensor_at(std::uint64_t index) { return TensorIndex{index}; }

// Operands "a" .. "d" are tensors 0 .. 3; the node "out" has four outputs, tensors 4 .. 7; the
// node "pair" only outputs 0 and 1 (tensors 8, 9). A new constant gets 10.
TensorTable four_operand_table() {
  // The position in this list is the tensor's index, so inserting an entry shifts the numbers
  // expected throughout the tables below. The short nodes are there for operators with several
  // outputs: "pair" has no output 2, which _embedding_bag and native_layer_norm ask for, and "a"
  // has no output 1, which max.dim asks for.
  return tensor_table({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"out", 0},
                       {"out", 1}, {"out", 2}, {"out", 3}, {"pair", 0}, {"pair", 1}});
}

fx::Argument node_list(std::vector<std::string> names) {
  // A list whose entries are all nodes is a different kind of argument from one that may contain
  // None. Cat is given this kind; index_put accepts it too and turns ["b"] into a list of optional
  // indices in which each entry is filled.
  return {fx::ArgNodeList{std::move(names)}};
}
fx::Argument optional_node_list(std::vector<std::optional<std::string>> names) {
  // An empty entry keeps its place, because in an index list the position says which axis is
  // indexed: ["b", None, "c"] indexes axes 0 and 2 and leaves axis 1 whole.
  return {fx::ArgOptionalNodeList{std::move(names)}};
}

fx::Node with_dtype(fx::Node node, fx::Dtype dtype) {
  // The node must already have metadata with at least one entry, as the nodes from call_node do;
  // on a node without it this access would be undefined. The node is taken by value, so the
  // caller's own copy keeps its type.
  node.tensor_meta->front().dtype = dtype;
  return node;
}

// These names are shared by all the tables below. In the expected results they appear as indices:
// a is 0, b is 1, c is 2 and d is 3.
const fx::Argument a = arg_node("a"), b = arg_node("b"), c = arg_node("c"), d = arg_node("d");
// The options expected from a node whose metadata was left as call_node made it. Rows that go
// through with_dtype expect another scalar type, e.g. Int32 in the metadata gives Int and Float16
// gives Half.
const aten::TensorOptions kFloatOptions{aten::ScalarType::Float, aten::Device::cpu()};

// Each op name once, its arguments mixed positional and keyword, every value distinct, so a row
// that reads the wrong position, keyword, type or default shows.
TEST(SecondThirdImportersTest, EveryOpNameImportsAWellFormedNode) {
  using S = aten::ScalarType;
  // In an expected result the first list holds the input tensors, the second the outputs, and the
  // operator holds the rest. A tensor is not always an input: convolution on (a, b, c) has inputs
  // 0 and 1 and keeps the bias, tensor 2, as an attribute, while clamp.Tensor keeps both bounds
  // that way. Input order follows the operator's parameters and not the table, so copy_ of b with
  // src a gives {1, 0}. The outputs depend on the operator: one for most rows, two for max.dim,
  // three for native_layer_norm and four for _embedding_bag.
  const std::vector<ImportCase> cases = {
      {"acosh", call_node("aten::acosh", {a}), imported({0}, {4}, op::Acosh{})},
      {"asinh", call_node("aten::asinh", {}, {{"self", b}}), imported({1}, {4}, op::Asinh{})},
      {"atanh", call_node("aten::atanh", {c}), imported({2}, {4}, op::Atanh{})},
      {"as_strided",
       call_node("aten::as_strided", {a, arg_ints({2, 3}), arg_ints({3, 1})},
                 {{"storage_offset", arg_int(5)}}),
       imported({0}, {4}, op::AsStrided{{2, 3}, {3, 1}, 5})},
      {"asin", call_node("aten::asin", {d}), imported({3}, {4}, op::Asin{})},
      {"atan", call_node("aten::atan", {}, {{"self", a}}), imported({0}, {4}, op::Atan{})},
      {"baddbmm",
       call_node("aten::baddbmm", {a, b, c}, {{"beta", arg_float(0.5)}, {"alpha", arg_int(2)}}),
       imported({0, 1, 2}, {4}, op::Baddbmm{Scalar::of_float(0.5), Scalar::of_int(2)})},
      {"bitwise_not", call_node("aten::bitwise_not", {b}),
       imported({1}, {4}, op::BitwiseNot{})},
      {"logical_not", call_node("aten::logical_not", {c}),
       imported({2}, {4}, op::LogicalNot{})},
      {"logical_xor", call_node("aten::logical_xor", {a, b}),
       imported({0, 1}, {4}, op::LogicalXor{})},
      {"logical_and", call_node("aten::logical_and", {b}, {{"other", c}}),
       imported({1, 2}, {4}, op::LogicalAnd{})},
      {"logical_or", call_node("aten::logical_or", {c, a}),
       imported({2, 0}, {4}, op::LogicalOr{})},
      {"bmm", call_node("aten::bmm", {a}, {{"mat2", d}}), imported({0, 3}, {4}, op::Bmm{})},
      {"cat", call_node("aten::cat", {node_list({"a", "c"}), arg_int(2)}),
       imported({}, {4}, op::Cat{{tensor_at(0), tensor_at(2)}, 2})},
      {"ceil", call_node("aten::ceil", {d}), imported({3}, {4}, op::Ceil{})},
      {"clamp", call_node("aten::clamp", {a, arg_float(-1.5), arg_int(2)}),
       imported({0}, {4}, op::Clamp{Scalar::of_float(-1.5), Scalar::of_int(2)})},
      {"clamp.Tensor", call_node("aten::clamp.Tensor", {a}, {{"min", b}, {"max", c}}),
       imported({0}, {4}, op::ClampTensor{tensor_at(1), tensor_at(2)})},
      {"constant_pad_nd",
       call_node("aten::constant_pad_nd", {a, arg_ints({1, 2, 3, 4}), arg_float(0.5)}),
       imported({0}, {4}, op::ConstantPadNd{{1, 2, 3, 4}, Scalar::of_float(0.5)})},
      {"convolution",
       call_node("aten::convolution", {a, b, c, arg_ints({2, 3}), arg_ints({1, 0}),
                                       arg_ints({1, 2}), arg_bool(true), arg_ints({1, 0}),
                                       arg_int(4)}),
       imported({0, 1}, {4},
                      op::Convolution{tensor_at(2), {2, 3}, {1, 0}, {1, 2}, true, {1, 0}, 4})},
      {"copy", call_node("aten::copy", {a, b, arg_bool(true)}),
       imported({0, 1}, {4}, op::Copy{true})},
      {"copy_", call_node("aten::copy_", {b}, {{"src", a}}),
       imported({1, 0}, {4}, op::Copy_{false})},
      {"cos", call_node("aten::cos", {a}), imported({0}, {4}, op::Cos{})},
      {"cosh", call_node("aten::cosh", {b}), imported({1}, {4}, op::Cosh{})},
      {"cumsum", call_node("aten::cumsum", {a, arg_int(-1)}, {{"dtype", arg_dtype(fx::Dtype::Float64)}}),
       imported({0}, {4}, op::Cumsum{-1, S::Double})},
      {"div.Tensor", call_node("aten::div.Tensor", {a, b}),
       imported({0, 1}, {4}, op::DivTensor{})},
      {"div.Scalar", call_node("aten::div.Scalar", {a, arg_int(3)}),
       imported({0}, {4}, op::DivScalar{Scalar::of_int(3)})},
      {"embedding", call_node("aten::embedding", {a, b, arg_int(0), arg_bool(true), arg_bool(false)}),
       imported({0, 1}, {4}, op::Embedding{0, true, false})},
      {"embedding_dense_backward",
       call_node("aten::embedding_dense_backward", {a, b, arg_int(10), arg_int(2)},
                 {{"scale_grad_by_freq", arg_bool(true)}}),
       imported({0, 1}, {4}, op::EmbeddingDenseBackward{10, 2, true})},
      {"_embedding_bag",
       call_node("aten::_embedding_bag", {a, b, c, arg_bool(false), arg_int(1), arg_bool(true), d,
                                          arg_bool(true), arg_int(7)}),
       imported({0, 1, 2}, {4, 5, 6, 7},
                      op::EmbeddingBag{false, 1, true, tensor_at(3), true, 7})},
      {"empty.memory_format",
       with_dtype(call_node("aten::empty.memory_format", {arg_ints({2, 3})}), fx::Dtype::Int32),
       imported({}, {4}, op::EmptyMemoryFormat{{2, 3}, {S::Int, aten::Device::cpu()}})},
      {"empty_strided", call_node("aten::empty_strided", {arg_ints({2, 3})}, {{"stride", arg_ints({3, 1})}}),
       imported({}, {4}, op::EmptyStrided{{2, 3}, {3, 1}, kFloatOptions})},
      {"erf", call_node("aten::erf", {a}), imported({0}, {4}, op::Erf{})},
      {"exp", call_node("aten::exp", {}, {{"self", b}}), imported({1}, {4}, op::Exp{})},
      {"expand", call_node("aten::expand", {a, arg_ints({2, -1})}, {{"implicit", arg_bool(true)}}),
       imported({0}, {4}, op::Expand{{2, -1}, true})},
      {"fill.Scalar", call_node("aten::fill.Scalar", {a, arg_bool(true)}),
       imported({0}, {4}, op::FillScalar{Scalar::of_bool(true)})},
      {"floor", call_node("aten::floor", {c}), imported({2}, {4}, op::Floor{})},
      {"full",
       with_dtype(call_node("aten::full", {arg_ints({2, 3}), arg_float(1.5)}), fx::Dtype::Float16),
       imported({}, {4},
                      op::Full{{2, 3}, Scalar::of_float(1.5), {S::Half, aten::Device::cpu()}})},
      {"full_like", call_node("aten::full_like", {a}, {{"fill_value", arg_int(7)}}),
       imported({0}, {4}, op::FullLike{Scalar::of_int(7), kFloatOptions})},
      {"grid_sampler_2d",
       call_node("aten::grid_sampler_2d", {a, b, arg_int(1), arg_int(2), arg_bool(true)}),
       imported({0, 1}, {4}, op::GridSampler2d{1, 2, true})},
      {"native_group_norm",
       call_node("aten::native_group_norm",
                 {a, b, c, arg_int(2), arg_int(6), arg_int(16), arg_int(3), arg_float(1e-5)}),
       imported({0}, {4, 5, 6},
                      op::NativeGroupNorm{tensor_at(1), tensor_at(2), 2, 6, 16, 3, 1e-5})},
      {"index.Tensor", call_node("aten::index.Tensor", {a, optional_node_list({"b", std::nullopt, "c"})}),
       imported({0}, {4},
                      op::IndexTensor{std::vector<std::optional<TensorIndex>>{
                          tensor_at(1), std::nullopt, tensor_at(2)}})},
      {"index_put", call_node("aten::index_put", {a, node_list({"b"}), d, arg_bool(true)}),
       imported({0, 3}, {4},
                      op::IndexPut{std::vector<std::optional<TensorIndex>>{tensor_at(1)}, true})},
      {"isnan", call_node("aten::isnan", {d}), imported({3}, {4}, op::Isnan{})},
      {"native_layer_norm",
       call_node("aten::native_layer_norm", {a, arg_ints({8}), b, c, arg_float(1e-6)}),
       imported({0}, {4, 5, 6},
                      op::NativeLayerNorm{{8}, tensor_at(1), tensor_at(2), 1e-6})},
      {"log", call_node("aten::log", {a}), imported({0}, {4}, op::Log{})},
      {"log2", call_node("aten::log2", {b}), imported({1}, {4}, op::Log2{})},
      {"_log_softmax", call_node("aten::_log_softmax", {a, arg_int(1), arg_bool(true)}),
       imported({0}, {4}, op::LogSoftmax{1, true})},
      {"max.dim", call_node("aten::max.dim", {a, arg_int(1), arg_bool(true)}),
       imported({0}, {4, 5}, op::MaxDim{1, true})},
      {"amax", call_node("aten::amax", {a, arg_ints({1, 2}), arg_bool(true)}),
       imported({0}, {4}, op::Amax{{1, 2}, true})},
      {"mean", call_node("aten::mean", {a}, {{"dtype", arg_dtype(fx::Dtype::Float16)}}),
       imported({0}, {4}, op::Mean{S::Half})},
      {"mean.dim",
       call_node("aten::mean.dim", {a, arg_ints({0, -1}), arg_bool(true)},
                 {{"dtype", arg_dtype(fx::Dtype::Bfloat16)}}),
       imported({0}, {4}, op::MeanDim{std::vector<std::int64_t>{0, -1}, true, S::BFloat16})},
      {"min.dim", call_node("aten::min.dim", {a}, {{"dim", arg_int(-2)}}),
       imported({0}, {4, 5}, op::MinDim{-2, false})},
      {"amin", call_node("aten::amin", {b, arg_ints({3})}),
       imported({1}, {4}, op::Amin{{3}, false})},
      {"mm", call_node("aten::mm", {a, b}), imported({0, 1}, {4}, op::Mm{})},
      {"mul.Tensor", call_node("aten::mul.Tensor", {b}, {{"other", a}}),
       imported({1, 0}, {4}, op::MulTensor{})},
      {"mul.Scalar", call_node("aten::mul.Scalar", {a, arg_int(-2)}),
       imported({0}, {4}, op::MulScalar{Scalar::of_int(-2)})},
  };
  // The count must change together with the table. It makes the loss of a row visible, which the
  // comparison below could not notice because it checks just the rows it is given.
  EXPECT_EQ(cases.size(), 56u);
  // The function is passed and not a finished table, which lets the helper build a new one for a
  // row. Rows that expect a new constant at index 10 need a table to which no earlier row has
  // added anything.
  expect_import_cases(four_operand_table, cases);
}

// Positional checks, tensors kept in attributes, defaults of None, and first faults: the
// second group's own steps.
TEST(SecondThirdImportersTest, SecondGroupEdgeCases) {
  // An explicit None is not handled alike by all operators. For clamp's bounds, the pad value and
  // baddbmm's alpha it means the same as leaving the argument out. For div.Scalar's other and the
  // second operand of bmm it counts as a missing argument. For cumsum's dtype it is a value of the
  // wrong type, although leaving dtype out is fine. A change to one shared converter can therefore
  // alter several operators in different ways.
  const fx::Argument none = arg_none();
  // A positional value wins over a keyword, but for numbers the keyword is still converted, so cat
  // with dim 1 by position and 1.0 by keyword fails on the 1.0. The operand self differs: cos
  // ignores a keyword self of the wrong kind when a positional one is there. A positional None
  // also counts as given: clamp on (a, None) with min=1 ends with no lower bound at all, not with
  // 1.
  const std::vector<ImportCase> cases = {
      {"cos reads self by keyword without positional arguments",
       call_node("aten::cos", {}, {{"self", b}}), imported({1}, {4}, op::Cos{})},
      {"cos does not convert a keyword self beside a positional one",
       call_node("aten::cos", {a}, {{"self", arg_bool(true)}}), imported({0}, {4}, op::Cos{})},
      {"logical_and refuses a boolean other", call_node("aten::logical_and", {a}, {{"other", arg_bool(true)}}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!"}},
      {"a None operand is refused", call_node("aten::bmm", {a, none}), missing_operand("aten::bmm", "'mat2' (position 1)")},
      {"cat of [a, b] keeps the tensors as its attribute", call_node("aten::cat", {node_list({"a", "b"})}),
       imported({}, {4}, op::Cat{{tensor_at(0), tensor_at(1)}, 0})},
      {"cat keeps a negative keyword dim",
       call_node("aten::cat", {}, {{"tensors", node_list({"b"})}, {"dim", arg_int(-1)}}),
       imported({}, {4}, op::Cat{{tensor_at(1)}, -1})},
      {"cat refuses a float positional dim", call_node("aten::cat", {node_list({"a", "b"}), arg_float(1)}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"cat refuses a float keyword dim beside a good positional one",
       call_node("aten::cat", {node_list({"a"}), arg_int(1)}, {{"dim", arg_float(1)}}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"cat of a list naming an unknown node",
       call_node("aten::cat", {node_list({"a", "ghost"})}),
       Failed{"failed to get tensor (PyTorch { node: \"ghost\", index: 0 })"}},
      {"cat of a list of numbers", call_node("aten::cat", {arg_ints({1, 2})}),
       Failed{"Failed to transform torch_gm_rs::Argument VecInt([1, 2]) to Vec<TensorIndex>!"}},
      {"cat without tensors is refused", call_node("aten::cat", {none}), missing_operand("aten::cat", "'tensors' (position 0)")},
      {"clamp (x, None, 6)", call_node("aten::clamp", {a, none, arg_int(6)}),
       imported({0}, {4}, op::Clamp{std::nullopt, Scalar::of_int(6)})},
      {"clamp reads float bounds by keyword",
       call_node("aten::clamp", {a}, {{"min", arg_float(0)}, {"max", arg_float(6)}}),
       imported({0}, {4}, op::Clamp{Scalar::of_float(0), Scalar::of_float(6)})},
      {"a positional None min hides the keyword",
       call_node("aten::clamp", {a, none}, {{"min", arg_int(1)}}),
       imported({0}, {4}, op::Clamp{std::nullopt, std::nullopt})},
      {"a list keyword min fails beside a good positional one",
       call_node("aten::clamp", {a, arg_int(0)}, {{"min", arg_ints({1})}}),
       Failed{"incompatible argument type for Scalar, input is VecInt([1])"}},
      {"a list positional min fails", call_node("aten::clamp", {a, arg_floats({0.5})}),
       Failed{"incompatible argument type for Scalar, input is VecFloat([0.5])"}},
      {"clamp.Tensor with max only", call_node("aten::clamp.Tensor", {a, none, c}),
       imported({0}, {4}, op::ClampTensor{std::nullopt, tensor_at(2)})},
      {"clamp.Tensor turns a number into a constant", call_node("aten::clamp.Tensor", {a, arg_int(0)}),
       imported({0}, {4}, op::ClampTensor{tensor_at(10), std::nullopt})},
      {"constant_pad_nd without value", call_node("aten::constant_pad_nd", {a, arg_ints({1, 1})}),
       imported({0}, {4}, op::ConstantPadNd{{1, 1}, Scalar::of_int(0)})},
      {"constant_pad_nd with value None", call_node("aten::constant_pad_nd", {a, arg_ints({-1}), none}),
       imported({0}, {4}, op::ConstantPadNd{{-1}, Scalar::of_int(0)})},
      {"baddbmm without keywords; a fourth positional argument is not read",
       call_node("aten::baddbmm", {a, b, c, arg_float(9)}),
       imported({0, 1, 2}, {4}, op::Baddbmm{Scalar::of_int(1), Scalar::of_int(1)})},
      {"baddbmm beta 0.5, alpha None",
       call_node("aten::baddbmm", {a, b, c}, {{"beta", arg_float(0.5)}, {"alpha", none}}),
       imported({0, 1, 2}, {4}, op::Baddbmm{Scalar::of_float(0.5), Scalar::of_int(1)})},
      {"cumsum without dtype", call_node("aten::cumsum", {a}, {{"dim", arg_int(0)}}),
       imported({0}, {4}, op::Cumsum{0, std::nullopt})},
      {"cumsum refuses dtype None", call_node("aten::cumsum", {a, arg_int(1)}, {{"dtype", none}}),
       Failed{"incompatible argument type for Kind, input is None"}},
      {"cumsum refuses a float positional dim", call_node("aten::cumsum", {a, arg_float(1)}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"cumsum without dim is refused", call_node("aten::cumsum", {a}), missing_argument("aten::cumsum", "'dim' (position 1)")},
      {"div.Scalar with other None is refused", call_node("aten::div.Scalar", {a, none}),
       missing_argument("aten::div.Scalar", "'other' (position 1)")},
      {"div.Scalar without other is refused", call_node("aten::div.Scalar", {a}),
       missing_argument("aten::div.Scalar", "'other' (position 1)")},
      {"div.Scalar refuses a node as other", call_node("aten::div.Scalar", {a, b}),
       Failed{"incompatible argument type for Scalar, input is Node(\"b\")"}},
      {"div.Scalar reads a keyword float", call_node("aten::div.Scalar", {a}, {{"other", arg_float(0.25)}}),
       imported({0}, {4}, op::DivScalar{Scalar::of_float(0.25)})},
      {"embedding with two positional arguments", call_node("aten::embedding", {a, b}),
       imported({0, 1}, {4}, op::Embedding{-1, false, false})},
      {"embedding_dense_backward with four positional arguments is refused",
       call_node("aten::embedding_dense_backward", {a, b, arg_int(10), arg_int(2)}),
       missing_argument("aten::embedding_dense_backward", "'scale_grad_by_freq' (position 4)")},
      {"_embedding_bag with three positional arguments", call_node("aten::_embedding_bag", {a, b, c}),
       imported({0, 1, 2}, {4, 5, 6, 7},
                      op::EmbeddingBag{false, 0, false, std::nullopt, false, -1})},
      {"_embedding_bag lacking an output fails before reading arguments",
       call_node("aten::_embedding_bag", {arg_bool(true)}, {}, "pair"),
       Failed{"failed to get tensor (PyTorch { node: \"pair\", index: 2 })"}},
      {"convolution with a None bias",
       call_node("aten::convolution", {a, b, none, arg_ints({1, 1}), arg_ints({0, 0}), arg_ints({1, 1}),
                                       arg_bool(false), arg_empty_list(), arg_int(1)}),
       imported({0, 1}, {4}, op::Convolution{std::nullopt, {1, 1}, {0, 0}, {1, 1}, false, {}, 1})},
      {"convolution by keyword",
       call_node("aten::convolution", {},
                 {{"input", b}, {"weight", a}, {"stride", arg_ints({2})}, {"padding", arg_ints({3})},
                  {"dilation", arg_ints({4})}, {"transposed", arg_bool(false)},
                  {"output_padding", arg_ints({0})}, {"groups", arg_int(1)}}),
       imported({1, 0}, {4}, op::Convolution{std::nullopt, {2}, {3}, {4}, false, {0}, 1})},
      {"convolution without groups is refused",
       call_node("aten::convolution", {a, b, c, arg_ints({1}), arg_ints({0}), arg_ints({1}),
                                       arg_bool(false), arg_ints({0})}),
       missing_argument("aten::convolution", "'groups' (position 8)")},
      {"copy_ reads non_blocking by keyword",
       call_node("aten::copy_", {a, b}, {{"non_blocking", arg_bool(true)}}),
       imported({0, 1}, {4}, op::Copy_{true})},
  };
  // Positions in the messages count from 0 and include self, so the groups of a convolution are at
  // position 8, the ninth argument. The outputs of _embedding_bag are looked up before its
  // arguments: the row on "pair" also passes a boolean as the first operand, yet the error names
  // output 2. Swapping the two steps would change which fault a user sees first.
  expect_import_cases(four_operand_table, cases);
}

// The third group's own steps: symbolic sizes, options from the metadata, reading orders,
// default axes and the optional index lists.
// "e" and "f" are one-dimensional and empty (tensors 0, 1), "x" and "y" of sizes [4, 1, 8]
// (2, 3), "v" of sizes [3] (4), "z" of sizes [0, 8] (5); the node "out" is tensor 6.
TensorTable join_table() {
  // Cat needs real sizes to decide which operands to leave out, so this table is filled by hand
  // with a shape for each tensor instead of through the helper that takes just names and output
  // numbers.
  TensorTable table;
  // The order gives the indices, and "out" must stay last to remain 6. Its sizes are the same for
  // all the joins below, even where the real result would differ: x and y joined on dim 1 give [4,
  // 2, 8]. That does no harm here, since the rows expect the output's index and not its shape.
  const std::vector<std::pair<const char*, std::vector<std::uint64_t>>> tensors = {
      {"e", {0}}, {"f", {0}}, {"x", {4, 1, 8}}, {"y", {4, 1, 8}}, {"v", {3}}, {"z", {0, 8}},
      {"out", {4, 1, 8}}};
  for (const auto& [node, sizes] : tensors) {
    auto index = table.tensors.push(ir_common::TensorLike::from_sizes(
        sizes, ir_common::ElementType(ir_common::ElementKind::Float32)));
    // Importers find a tensor by node name and output number, and this entry links that pair to
    // the index just handed out. Without it the tensor would exist, but looking it up by name
    // would fail.
    table.uids.emplace(pytorch_uid(node, 0), index);
  }
  return table;
}

// PyTorch leaves a one-dimensional empty operand out of a join of others; a join of such
// operands alone keeps them.
TEST(SecondThirdImportersTest, CatLeavesOutOneDimensionalEmptyOperands) {
  // An operand is left out if it has one dimension of size 0 and some other kind of operand
  // remains. For [z, e, x] the indices are 5, 0 and 2; e is dropped, and z stays although [0, 8]
  // also holds no elements, which gives {5, 2}. For [e, f] nothing else would remain, so both are
  // kept and the operator still has operands. The remaining operands keep their order, and dim is
  // passed on as written, so -1 stays -1.
  const std::vector<ImportCase> cases = {
      {"an empty first operand", call_node("aten::cat", {node_list({"e", "x"})}),
       imported({}, {6}, op::Cat{{tensor_at(2)}, 0})},
      {"an empty middle operand", call_node("aten::cat", {node_list({"x", "e", "y"}), arg_int(1)}),
       imported({}, {6}, op::Cat{{tensor_at(2), tensor_at(3)}, 1})},
      {"two empty operands by keyword",
       call_node("aten::cat", {},
                 {{"tensors", node_list({"x", "e", "y", "f"})}, {"dim", arg_int(-1)}}),
       imported({}, {6}, op::Cat{{tensor_at(2), tensor_at(3)}, -1})},
      {"beside a one-dimensional operand", call_node("aten::cat", {node_list({"e", "v"})}),
       imported({}, {6}, op::Cat{{tensor_at(4)}, 0})},
      {"an empty operand of two dimensions stays",
       call_node("aten::cat", {node_list({"z", "e", "x"})}),
       imported({}, {6}, op::Cat{{tensor_at(5), tensor_at(2)}, 0})},
      {"only empty operands", call_node("aten::cat", {node_list({"e", "f"})}),
       imported({}, {6}, op::Cat{{tensor_at(0), tensor_at(1)}, 0})},
  };
  // These rows count indices in join_table, where the output is tensor 6 and not 4 as in the other
  // tests, so rows can't be moved between the tables without renumbering.
  expect_import_cases(&join_table, cases);
}

// Defaults that look alike are stored differently. Without dim, amax and amin hold an empty list,
// the same as for an explicit empty list, whereas mean.dim holds no list at all. Code that reads
// these operators has to treat both forms as a reduction over every axis. The empty list is not
// accepted everywhere either: expand refuses it as a size.
TEST(SecondThirdImportersTest, ThirdGroupEdgeCases) {
  // None again has several meanings here. As the weight or bias of a norm, or as the indices of
  // index.Tensor, it gives an empty optional. As the fill value of full or the other of mul.Scalar
  // it is reported as a missing argument. As the dim of mean.dim or the dtype of mean it is a type
  // error.
  const fx::Argument none = arg_none();
  // A single symbolic expression, not a list. It is used as the size of full, which must refuse it
  // because a size has to be a list even when it has one entry.
  const fx::Argument s0 = arg_sym(fx_var("s0"));
  // One symbol among the sizes makes the whole list symbolic: [2, s0] turns expand into SymExpand
  // and full into SymFull, with the 2 stored as a constant expression. Lists of plain integers
  // give the ordinary operators, so both forms have to be handled after the import. An operator
  // that reads plain integers, such as empty.memory_format, refuses the list.
  const fx::Argument sizes_with_symbol{fx::ArgVecSymExpr{{fx::SymExpr{fx::SymConst{2}}, fx_var("s0")}}};
  fx::Node full_without_meta = call_node("aten::full", {arg_ints({2}), arg_int(1)});
  // Full takes its element type from the node's metadata, so a node without metadata can't be
  // imported even though its size and fill value are good.
  full_without_meta.tensor_meta.reset();
  // This node has two faults, a list as fill value and no metadata. The expected message is the
  // one about the fill value, which shows that full converts that argument before it looks at the
  // metadata.
  fx::Node full_bad_fill_without_meta = call_node("aten::full", {arg_ints({2}), arg_ints({1})});
  full_bad_fill_without_meta.tensor_meta.reset();
  fx::Node full_two_metas = call_node("aten::full", {arg_ints({2}), arg_int(1)});
  // The node already has one entry, so this makes two. Full accepts exactly one, because it has
  // one output and the options would otherwise be ambiguous.
  full_two_metas.tensor_meta->push_back(fx::TensorMeta{});
  // The sizes of native_group_norm have two keyword spellings, n, c, hxw and N, C, HxW. With n=1
  // and N=7 the lower-case 1 is used, but N is still converted, so N=1.0 fails beside a good n. If
  // neither spelling is given, the message uses the lower-case name, e.g. 'hxw' at position 5,
  // after input, weight, bias, n and c. Its eps must be a float: the integer 0 is refused and not
  // widened.
  const std::vector<ImportCase> cases = {
      {"erf uses the positional self and leaves the keyword unconverted",
       call_node("aten::erf", {a}, {{"self", arg_ints({1})}}), imported({0}, {4}, op::Erf{})},
      {"amax of self alone reduces every axis", call_node("aten::amax", {a}),
       imported({0}, {4}, op::Amax{{}, false})},
      {"amin of self alone reduces every axis", call_node("aten::amin", {a}),
       imported({0}, {4}, op::Amin{{}, false})},
      {"amax keeps an empty dim list", call_node("aten::amax", {a, arg_empty_list()}),
       imported({0}, {4}, op::Amax{{}, false})},
      {"mean.dim of self alone has no dim", call_node("aten::mean.dim", {a}),
       imported({0}, {4}, op::MeanDim{std::nullopt, false, std::nullopt})},
      {"mean.dim refuses a positional None", call_node("aten::mean.dim", {a, none}),
       Failed{"incompatible argument type for Vec<i64>, input is None"}},
      {"mean refuses dtype None", call_node("aten::mean", {a}, {{"dtype", none}}),
       Failed{"incompatible argument type for Kind, input is None"}},
      {"mean without dtype", call_node("aten::mean", {a}),
       imported({0}, {4}, op::Mean{std::nullopt})},
      {"max.dim refuses a float positional dim", call_node("aten::max.dim", {a, arg_float(1)}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"max.dim refuses a float keyword dim", call_node("aten::max.dim", {a}, {{"dim", arg_float(1)}}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"min.dim refuses a float positional dim", call_node("aten::min.dim", {a, arg_float(1)}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"_log_softmax refuses a float positional dim",
       call_node("aten::_log_softmax", {a, arg_float(1), arg_bool(false)}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"_log_softmax without half_to_float is refused", call_node("aten::_log_softmax", {a, arg_int(1)}),
       missing_argument("aten::_log_softmax", "'half_to_float' (position 2)")},
      {"max.dim lacking output 1 fails before reading arguments",
       call_node("aten::max.dim", {arg_bool(true)}, {}, "a"),
       Failed{"failed to get tensor (PyTorch { node: \"a\", index: 1 })"}},
      {"native_layer_norm lacking output 2 fails before reading arguments",
       call_node("aten::native_layer_norm", {arg_bool(true)}, {}, "pair"),
       Failed{"failed to get tensor (PyTorch { node: \"pair\", index: 2 })"}},
      {"expand with a symbolic size stays symbolic", call_node("aten::expand", {a, sizes_with_symbol}),
       imported({0}, {4}, op::SymExpand{{SymExpr::constant(2), SymExpr::var("s0")}, false})},
      {"expand refuses an empty size list", call_node("aten::expand", {a, arg_empty_list()}),
       Failed{"incompatible argument type for Vec<SymExpr>, input is EmptyList"}},
      {"expand reads implicit before size",
       call_node("aten::expand", {a, arg_empty_list()}, {{"implicit", arg_int(1)}}),
       Failed{"incompatible argument type for bool, input is Int(1)"}},
      {"expand never reads implicit positionally",
       call_node("aten::expand", {a, arg_ints({3}), arg_int(1)}),
       imported({0}, {4}, op::Expand{{3}, false})},
      {"full with a symbolic size stays symbolic",
       call_node("aten::full", {}, {{"size", sizes_with_symbol}, {"fill_value", arg_bool(false)}}),
       imported({}, {4}, op::SymFull{{SymExpr::constant(2), SymExpr::var("s0")},
                                           Scalar::of_bool(false), kFloatOptions})},
      {"full takes its options from the metadata, not from dtype",
       call_node("aten::full", {arg_ints({4}), arg_int(0)}, {{"dtype", arg_dtype(fx::Dtype::Int64)}}),
       imported({}, {4}, op::Full{{4}, Scalar::of_int(0), kFloatOptions})},
      {"full reports a bad fill value before a bad size",
       call_node("aten::full", {arg_empty_list(), arg_ints({1})}),
       Failed{"incompatible argument type for Scalar, input is VecInt([1])"}},
      {"full reports a bad fill value before missing metadata", full_bad_fill_without_meta,
       Failed{"incompatible argument type for Scalar, input is VecInt([1])"}},
      {"full reports missing metadata before a bad size", full_without_meta,
       Failed{"empty tensor_meta"}},
      {"full with two metadata entries", full_two_metas,
       Failed{"expected length of tensor_meta is 1, but got 2"}},
      {"full refuses a symbolic scalar as size", call_node("aten::full", {s0, arg_int(1)}),
       Failed{"incompatible argument type for Vec<SymExpr>, input is SymExpr(Var(\"s0\"))"}},
      {"full with fill_value None is refused", call_node("aten::full", {arg_ints({2}), none}),
       missing_argument("aten::full", "'fill_value' (position 1)")},
      {"empty.memory_format refuses symbolic sizes",
       call_node("aten::empty.memory_format", {sizes_with_symbol}),
       Failed{"incompatible argument type for Vec<i64>, input is " +
                         base::debug_string(sizes_with_symbol)}},
      {"fill.Scalar with value None is refused", call_node("aten::fill.Scalar", {a, none}),
       missing_argument("aten::fill.Scalar", "'value' (position 1)")},
      {"fill.Scalar refuses a list", call_node("aten::fill.Scalar", {a, arg_ints({1})}),
       Failed{"incompatible argument type for Scalar, input is VecInt([1])"}},
      {"mul.Scalar with a keyword None is refused", call_node("aten::mul.Scalar", {a}, {{"other", none}}),
       missing_argument("aten::mul.Scalar", "'other' (position 1)")},
      {"mul.Scalar refuses a positional list", call_node("aten::mul.Scalar", {a, arg_floats({2})}),
       Failed{"incompatible argument type for Scalar, input is VecFloat([2.0])"}},
      {"a bad keyword fails beside a good positional value",
       call_node("aten::grid_sampler_2d", {a, b, arg_int(0), arg_int(0), arg_bool(false)},
                 {{"interpolation_mode", arg_float(0)}}),
       Failed{"incompatible argument type for i64, input is Float(0.0)"}},
      {"grid_sampler_2d without align_corners is refused",
       call_node("aten::grid_sampler_2d", {a, b, arg_int(0), arg_int(0)}),
       missing_argument("aten::grid_sampler_2d", "'align_corners' (position 4)")},
      {"native_group_norm with weight None has one input",
       call_node("aten::native_group_norm", {a, none, c, arg_int(1), arg_int(2), arg_int(3),
                                             arg_int(1), arg_float(0.5)}),
       imported({0}, {4, 5, 6}, op::NativeGroupNorm{std::nullopt, tensor_at(2), 1, 2, 3, 1, 0.5})},
      {"native_group_norm reads its integers by their lower-case keywords",
       call_node("aten::native_group_norm", {a},
                 {{"n", arg_int(1)}, {"c", arg_int(4)}, {"hxw", arg_int(9)}, {"group", arg_int(2)},
                  {"eps", arg_float(0.5)}}),
       imported({0}, {4, 5, 6}, op::NativeGroupNorm{std::nullopt, std::nullopt, 1, 4, 9, 2, 0.5})},
      {"native_group_norm reads its integers by PyTorch's keywords too",
       call_node("aten::native_group_norm", {a},
                 {{"N", arg_int(1)}, {"C", arg_int(4)}, {"HxW", arg_int(9)}, {"group", arg_int(2)},
                  {"eps", arg_float(0.5)}}),
       imported({0}, {4, 5, 6}, op::NativeGroupNorm{std::nullopt, std::nullopt, 1, 4, 9, 2, 0.5})},
      {"native_group_norm prefers the lower-case keyword to PyTorch's",
       call_node("aten::native_group_norm", {a},
                 {{"n", arg_int(1)}, {"N", arg_int(7)}, {"c", arg_int(4)}, {"hxw", arg_int(9)},
                  {"HxW", arg_int(8)}, {"group", arg_int(2)}, {"eps", arg_float(0.5)}}),
       imported({0}, {4, 5, 6}, op::NativeGroupNorm{std::nullopt, std::nullopt, 1, 4, 9, 2, 0.5})},
      {"native_group_norm converts PyTorch's keyword beside the lower-case one",
       call_node("aten::native_group_norm", {a},
                 {{"n", arg_int(1)}, {"N", arg_float(1)}, {"c", arg_int(4)}, {"hxw", arg_int(9)},
                  {"group", arg_int(2)}, {"eps", arg_float(0.5)}}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"native_group_norm still needs each size",
       call_node("aten::native_group_norm", {a},
                 {{"N", arg_int(1)}, {"C", arg_int(4)}, {"group", arg_int(2)},
                  {"eps", arg_float(0.5)}}),
       missing_argument("aten::native_group_norm", "'hxw' (position 5)")},
      {"native_group_norm refuses an integer eps",
       call_node("aten::native_group_norm", {a, b, c, arg_int(1), arg_int(2), arg_int(3), arg_int(1),
                                             arg_int(0)}),
       Failed{"incompatible argument type for f64, input is Int(0)"}},
      {"native_layer_norm without weight and bias",
       call_node("aten::native_layer_norm", {a, arg_ints({3}), none, none, arg_float(0.5)}),
       imported({0}, {4, 5, 6}, op::NativeLayerNorm{{3}, std::nullopt, std::nullopt, 0.5})},
      {"index.Tensor with [None, t] keeps an empty first entry",
       call_node("aten::index.Tensor", {a, optional_node_list({std::nullopt, "b"})}),
       imported({0}, {4}, op::IndexTensor{std::vector<std::optional<TensorIndex>>{
                                    std::nullopt, tensor_at(1)}})},
      {"index.Tensor with indices None has none", call_node("aten::index.Tensor", {a, none}),
       imported({0}, {4}, op::IndexTensor{std::nullopt})},
      {"index_put without accumulate", call_node("aten::index_put", {a, node_list({"b", "c"}), d}),
       imported({0, 3}, {4}, op::IndexPut{std::vector<std::optional<TensorIndex>>{
                                        tensor_at(1), tensor_at(2)}, false})},
      {"index_put reads indices after values",
       call_node("aten::index_put", {a, arg_ints({1})}, {{"values", arg_bool(true)}}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!"}},
      {"index_put refuses a list of numbers as indices",
       call_node("aten::index_put", {a, arg_ints({1}), d}),
       Failed{
           "Failed to transform torch_gm_rs::Argument VecInt([1]) to Vec<Option<TensorIndex>>!"}},
  };
  // Reading order is part of what these rows fix. Expand reads implicit before size, so with both
  // bad the boolean is reported, and it takes implicit by keyword alone: a third positional value
  // is ignored. Index_put reads values, at position 2, before indices, at position 1, so a boolean
  // as values is reported ahead of a list of numbers as indices. Max.dim and native_layer_norm
  // look up their outputs before any argument. Reordering the reads inside an importer breaks
  // these rows even when good nodes still import the same.
  expect_import_cases(four_operand_table, cases);
}

std::vector<int> constant_bytes(const ir_common::TensorLike& tensor) {
  std::vector<int> out;
  // std::byte has no implicit conversion to a number, so each byte is cast to int, which can be
  // compared with the plain numbers in the table and is readable when a check fails. The order is
  // that of memory.
  for (std::byte byte : tensor.buffer.as_bytes()) out.push_back(static_cast<int>(byte));
  return out;
}

// A number given for a tensor operand becomes a new scalar constant: the operator keeps two
// tensor operands.
TEST(SecondThirdImportersTest, NumbersGivenForOperandsBecomeScalarConstants) {
  // Each row gives the node and the constant it should create. The kind and the bytes are both
  // needed: eight zero-padded bytes alone do not say whether they hold an integer or a float.
  struct ConstantCase {
    const char* what;
    fx::Node node;
    ir_common::ElementKind kind;
    // The bytes as they lie in memory on a little-endian machine, lowest first, eight for each of
    // the two kinds used here.
    std::vector<int> bytes;
  };
  // The integer 2 as 64 bits has its low byte first, giving 2 and seven zeros. The double 2.0 has
  // the bit pattern 0x4000000000000000, whose top byte 0x40 = 64 comes last. The kind follows the
  // way the number was written, so an integer divisor is not turned into a float at import, and it
  // makes no difference whether it came by position or by keyword.
  const ConstantCase cases[] = {
      {"div.Tensor by a positional 2", call_node("aten::div.Tensor", {a, arg_int(2)}),
       ir_common::ElementKind::RawInt64, {2, 0, 0, 0, 0, 0, 0, 0}},
      {"div.Tensor by a keyword 2", call_node("aten::div.Tensor", {a}, {{"other", arg_int(2)}}),
       ir_common::ElementKind::RawInt64, {2, 0, 0, 0, 0, 0, 0, 0}},
      {"mul.Tensor by 2.0", call_node("aten::mul.Tensor", {a, arg_float(2)}),
       ir_common::ElementKind::Float64, {0, 0, 0, 0, 0, 0, 0, 64}},
  };
  // The loop variable hides the node argument c declared at the top, so inside this loop c is the
  // table row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new table per row keeps the constant at index 10. With one shared table the second row
    // would find its constant at 11 and the checks below would fail.
    TensorTable table = four_operand_table();
    auto imported = import_aten(c.node, c.node.name, table);
    ASSERT_TRUE(imported.has_value()) << imported.error().to_string();
    // The tensor a stays first at 0, and the constant takes the place of the second operand, so
    // later steps see the same two inputs as for a division by a real tensor.
    EXPECT_EQ(imported->inputs, (std::vector{tensor_at(0), tensor_at(10)}));
    const ir_common::TensorLike& constant = table.tensors.get(tensor_at(10));
    // A plain number must stay recognizable as one: in PyTorch a wrapped number has less weight in
    // type promotion than a real tensor, so losing the mark could change the type of a result.
    EXPECT_TRUE(constant.shape.is_wrapped_scalar());
    EXPECT_EQ(constant.element_type, ir_common::ElementType(c.kind));
    // Comparing bytes and not a converted value also catches a number stored in the wrong format,
    // for example 2 written as a double under an integer type.
    EXPECT_EQ(constant_bytes(constant), c.bytes);
  }
}

}  // namespace
}  // namespace npu::torch_import
