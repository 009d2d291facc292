// The argument converters on hand-built nodes: typed conversions, positional and keyword
// access, tensor operands and scalar constants, output lookups and tensor-metadata options.
#include <gtest/gtest.h>

#include <functional>

#include "base/debug.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/arguments.h"
#include "torch_import/importers/tensor_arguments.h"

namespace npu::torch_import {
namespace {

using namespace testing;
using ir_common::SymExpr;

// "ok <debug form>" or the error's message.
template <class T>
std::string converted_text(const fx::Argument& argument) {
  // Success and failure both come back as one string, so a table row can expect either. The "ok "
  // prefix keeps a converted value from being mistaken for an error message.
  auto result = convert_argument<T>(argument);
  if (result.is_error()) return result.error().message();
  return "ok " + base::debug_string(*result);
}

// One row of the conversion table. The target type is not stored as data: it sits in the
// instantiation of converted_text that `convert` holds, which lets rows for different C++ types
// share one array.
struct ConversionCase {
  const char* what;
  fx::Argument argument;
  std::function<std::string(const fx::Argument&)> convert;
  std::string expected;
};

TEST(ConvertersTest, EachTypeAcceptsItsKindsAndNamesItselfInTheRefusal) {
  // The kinds are matched strictly, with no numeric coercion: Int(1) is refused as bool and as
  // f64, and Float(2.0) as i64. EmptyList carries no element type, so it converts to an empty
  // Vec<i64> or Vec<f64>, yet Vec<SymExpr> refuses it while accepting VecInt. None is an error for
  // i64 but a valid, empty Scalar. The refusals quote the argument in its own debug form, where a
  // float keeps its decimal (Float(2.0)), unlike the converted Scalar, which prints Float(2).
  const ConversionCase cases[] = {
      {"i64 of Int", arg_int(-4), converted_text<std::int64_t>, "ok -4"},
      {"i64 refuses None", arg_none(), converted_text<std::int64_t>,
       "incompatible argument type for i64, input is None"},
      {"i64 refuses Float", arg_float(2), converted_text<std::int64_t>,
       "incompatible argument type for i64, input is Float(2.0)"},
      {"bool of Bool", arg_bool(true), converted_text<bool>, "ok true"},
      {"bool refuses Int", arg_int(1), converted_text<bool>,
       "incompatible argument type for bool, input is Int(1)"},
      {"f64 of Float", arg_float(0.5), converted_text<double>, "ok 0.5"},
      {"f64 refuses Int", arg_int(1), converted_text<double>,
       "incompatible argument type for f64, input is Int(1)"},
      {"String of Node", arg_node("relu_1"), converted_text<std::string>, "ok \"relu_1\""},
      {"String refuses Int", arg_int(1), converted_text<std::string>,
       "incompatible argument type for String, input is Int(1)"},
      {"Scalar of Int", arg_int(1), converted_text<MaybeScalar>, "ok Some(Int(1))"},
      {"Scalar of Float", arg_float(2), converted_text<MaybeScalar>, "ok Some(Float(2))"},
      {"Scalar of Bool", arg_bool(false), converted_text<MaybeScalar>, "ok Some(Bool(false))"},
      {"Scalar of None is present but empty", arg_none(), converted_text<MaybeScalar>, "ok None"},
      {"Scalar refuses Dtype", arg_dtype(fx::Dtype::Int8), converted_text<MaybeScalar>,
       "incompatible argument type for Scalar, input is Dtype(Int8)"},
      {"Kind of Dtype", arg_dtype(fx::Dtype::Int32), converted_text<aten::ScalarType>, "ok Int"},
      {"Kind refuses Int", arg_int(3), converted_text<aten::ScalarType>,
       "incompatible argument type for Kind, input is Int(3)"},
      {"SymExpr of Int", arg_int(7), converted_text<SymExpr>, "ok Const(7)"},
      {"SymExpr of a symbol", arg_sym(fx_var("s0")), converted_text<SymExpr>, "ok Var(\"s0\")"},
      {"SymExpr refuses Float", arg_float(1), converted_text<SymExpr>,
       "incompatible argument type for SymExpr, input is Float(1.0)"},
      {"Vec<i64> of VecInt", arg_ints({1, -2}), converted_text<std::vector<std::int64_t>>,
       "ok [1, -2]"},
      {"Vec<i64> of EmptyList", arg_empty_list(), converted_text<std::vector<std::int64_t>>,
       "ok []"},
      {"Vec<i64> refuses VecFloat", arg_floats({1}), converted_text<std::vector<std::int64_t>>,
       "incompatible argument type for Vec<i64>, input is VecFloat([1.0])"},
      {"Vec<f64> of VecFloat", arg_floats({0.5}), converted_text<std::vector<double>>,
       "ok [0.5]"},
      {"Vec<f64> of EmptyList", arg_empty_list(), converted_text<std::vector<double>>, "ok []"},
      {"Vec<f64> refuses VecInt", arg_ints({1}), converted_text<std::vector<double>>,
       "incompatible argument type for Vec<f64>, input is VecInt([1])"},
      {"Vec<SymExpr> of VecInt", arg_ints({4}), converted_text<std::vector<SymExpr>>,
       "ok [Const(4)]"},
      {"Vec<SymExpr> refuses EmptyList", arg_empty_list(), converted_text<std::vector<SymExpr>>,
       "incompatible argument type for Vec<SymExpr>, input is EmptyList"},
      // A refused list is quoted by its first 16 items and its length, however long.
      {"Vec<SymExpr> refuses a long VecFloat", arg_floats(std::vector<double>(1'000'000, 1)),
       converted_text<std::vector<SymExpr>>,
       "incompatible argument type for Vec<SymExpr>, input is VecFloat([1.0, 1.0, 1.0, 1.0, "
       "1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, ... (1000000 items)])"},
      {"i64 refuses a long VecInt", arg_ints(std::vector<std::int64_t>(17, 2)),
       converted_text<std::int64_t>,
       "incompatible argument type for i64, input is VecInt([2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, "
       "2, 2, 2, 2, ... (17 items)])"},
  };
  // The rows go through EXPECT, so one wrong conversion does not hide the others; `what` tells
  // which row failed.
  for (const auto& c : cases) {
    EXPECT_EQ(c.convert(c.argument), c.expected) << c.what;
  }
}

TEST(ConvertersTest, AccessorsReadTheirOwnPositionOrExactKeyword) {
  // Positions and keywords hold different numbers on purpose: 10 and 11 by position, 20 under
  // "self". An accessor that fell back from one form to the other would return a number the table
  // does not expect. The "dim" keyword is a float so that a present argument of the wrong kind can
  // be told from a missing one.
  const fx::Node node = call_node("aten::f", {arg_int(10), arg_int(11)},
                                  {{"self", arg_int(20)}, {"dim", arg_float(1)}});
  // The result has three outcomes that must stay apart: an error (present, wrong kind), an empty
  // optional (not there) and a value.
  struct Case {
    const char* what;
    base::Result<std::optional<std::int64_t>> result;
    std::string expected;
  };
  // Positions count from zero, so position 1 of {10, 11} gives 11 and position 2 is past the end,
  // which is None and not an error. Keyword names are compared exactly: neither another case nor a
  // trailing blank finds "self".
  const Case cases[] = {
      {"position 1", get_arg<std::int64_t>(node, 1), "Some(11)"},
      {"position 2 is past the end", get_arg<std::int64_t>(node, 2), "None"},
      {"keyword self", get_kwarg<std::int64_t>(node, "self"), "Some(20)"},
      {"keyword Self differs by case", get_kwarg<std::int64_t>(node, "Self"), "None"},
      {"keyword self with a trailing blank", get_kwarg<std::int64_t>(node, "self "), "None"},
      {"a present keyword of the wrong kind", get_kwarg<std::int64_t>(node, "dim"),
       "incompatible argument type for i64, input is Float(1.0)"},
  };
  for (const auto& c : cases) {
    const std::string text =
        c.result.is_error() ? c.result.error().message() : base::debug_string(*c.result);
    EXPECT_EQ(text, c.expected) << c.what;
  }
  EXPECT_EQ(find_kwarg(node, "Self"), nullptr);
  // This one is an ASSERT because the next line dereferences the pointer; a missing keyword is
  // reported as null, as the line above checks.
  ASSERT_NE(find_kwarg(node, "self"), nullptr);
  EXPECT_EQ(*find_kwarg(node, "self"), arg_int(20));
}

// "ok <index> <tensor debug form>" of a converted operand, "absent", or the error's message.
std::string operand_text(const fx::Argument* argument, TensorTable& table) {
  // The conversion may add a tensor to the table, so the order of calls on one table decides the
  // indices that later calls print. Just the index is printed; a test that cares about the tensor
  // itself looks it up in the table.
  auto result = arg_to_tensor(argument, table);
  if (result.is_error()) return result.error().message();
  // An empty optional inside a successful result means that the operand was left out, which is not
  // an error.
  if (!result->has_value()) return "absent";
  return "ok " + std::to_string((*result)->value);
}

// Widens the bytes to int so that they can be compared with plain number lists and print readably
// when a test fails.
std::vector<int> bytes_of(const ir_common::TensorLike& tensor) {
  std::vector<int> out;
  for (std::byte b : tensor.buffer.as_bytes()) out.push_back(static_cast<int>(b));
  return out;
}

TEST(ConvertersTest, TensorOperandsFindNodesAndMakeScalarConstants) {
  TensorTable table;
  // The indices leave a gap on purpose. With 3 and 7 taken, a new constant must get 8, one past
  // the largest index; numbering by the count of tensors would give 2.
  for (std::uint64_t i : {3, 7}) {
    table.tensors.inner.map.emplace(
        ir_common::TensorIndex{i},
        ir_common::TensorLike::from_sizes({1}, ir_common::ElementType(ir_common::ElementKind::Float32)));
  }
  table.uids.emplace(pytorch_uid("x", 0), ir_common::TensorIndex{3});
  const fx::Argument three = arg_int(3);
  // An integer operand has no node behind it, so the converter makes a tensor for it, here the
  // first new one at index 8.
  ASSERT_EQ(operand_text(&three, table), "ok 8");
  const ir_common::TensorLike& constant = table.tensors.get(ir_common::TensorIndex{8});
  // The constant is marked as a wrapped scalar and keeps the full width of the Python number: an
  // int becomes 64-bit, stored least significant byte first, so 3 is a byte 3 followed by seven
  // zeros.
  EXPECT_TRUE(constant.shape.is_wrapped_scalar());
  EXPECT_EQ(constant.element_type, ir_common::ElementType(ir_common::ElementKind::RawInt64));
  EXPECT_EQ(bytes_of(constant), (std::vector<int>{3, 0, 0, 0, 0, 0, 0, 0}));
  // The constant is reachable by its index; making it must not register an output under the uid of
  // node "out".
  EXPECT_TRUE(table.uids.find(pytorch_uid("out", 0)) == table.uids.end());

  const fx::Argument half = arg_float(-2.5);
  ASSERT_EQ(operand_text(&half, table), "ok 9");
  const ir_common::TensorLike& float_constant = table.tensors.get(ir_common::TensorIndex{9});
  EXPECT_EQ(float_constant.element_type, ir_common::ElementType(ir_common::ElementKind::Float64));
  // -2.5 is -1.25 times 2, which as a double is 0xC004000000000000. Stored least significant byte
  // first, that ends in 0x04 and 0xC0, that is 4 and 192.
  EXPECT_EQ(bytes_of(float_constant), (std::vector<int>{0, 0, 0, 0, 0, 0, 4, 192}));

  // These are named locals because the rows below keep pointers to them, so they must outlive the
  // table.
  const fx::Argument x = arg_node("x"), ghost = arg_node("ghost"), flag = arg_bool(true),
                     none = arg_none(), list = arg_ints({1}),
                     long_list = arg_ints(std::vector<std::int64_t>(100'000, 3));
  struct Case {
    const fx::Argument* argument;
    std::string expected;
  };
  // A known node gives its existing index and an unknown one names the uid that was looked up. A
  // bool is refused although ints and floats become constants. A None argument and a null pointer
  // both count as absent, so callers may pass on a failed keyword lookup unchecked.
  const Case cases[] = {
      {&x, "ok 3"},
      {&ghost, "failed to get tensor (PyTorch { node: \"ghost\", index: 0 })"},
      {&flag, "Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!"},
      {&list, "Failed to transform torch_gm_rs::Argument VecInt([1]) to TensorIndex!"},
      {&long_list,
       "Failed to transform torch_gm_rs::Argument VecInt([3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, "
       "3, 3, 3, ... (100000 items)]) to TensorIndex!"},
      {&none, "absent"},
      {nullptr, "absent"},
  };
  for (const auto& c : cases) EXPECT_EQ(operand_text(c.argument, table), c.expected);
  // The four are the two tensors put in by hand (3 and 7) and the two constants (8 and 9).
  EXPECT_EQ(table.tensors.size(), 4u) << "a failed conversion leaves no tensor behind";

  // With no largest index to count from, numbering starts at 0.
  TensorTable empty;
  EXPECT_EQ(operand_text(&three, empty), "ok 0");
}

TEST(ConvertersTest, TensorListsKeepOrderAndEmptyEntries) {
  TensorTable table = operand_table();
  // The lists name y before x, whose indices are 1 and 0, so a converter that sorted by index or
  // followed table order would give a different result.
  const fx::Argument optional_list{fx::ArgOptionalNodeList{{"y", std::nullopt, "x"}}};
  const fx::Argument node_list{fx::ArgNodeList{{"y", "x"}}};
  const fx::Argument broken_list{fx::ArgNodeList{{"x", "ghost"}}};
  const fx::Argument none = arg_none(), number = arg_int(1);

  auto optional = arg_to_optional_tensor_list(&optional_list, table);
  ASSERT_TRUE(optional.has_value());
  EXPECT_EQ(base::debug_string(*optional), "Some([Some(TensorIndex(1)), None, Some(TensorIndex(0))])");
  // The optional converter also takes a plain node list and wraps each entry in Some; the reverse
  // does not hold, as the strict converter refuses an optional list below.
  EXPECT_EQ(base::debug_string(*arg_to_optional_tensor_list(&node_list, table)),
            "Some([Some(TensorIndex(1)), Some(TensorIndex(0))])");
  EXPECT_EQ(base::debug_string(*arg_to_tensor_list(&node_list, table)),
            "Some([TensorIndex(1), TensorIndex(0)])");
  // An absent list, given as None or as a null pointer, is a success without a value, so it stays
  // distinct from a list with no entries.
  EXPECT_FALSE(arg_to_tensor_list(&none, table)->has_value());
  EXPECT_FALSE(arg_to_optional_tensor_list(nullptr, table)->has_value());

  // The first entry, x, resolves; one unknown node still fails the whole list instead of
  // shortening it.
  EXPECT_EQ(arg_to_tensor_list(&broken_list, table).error().message(),
            "failed to get tensor (PyTorch { node: \"ghost\", index: 0 })");
  EXPECT_EQ(arg_to_tensor_list(&optional_list, table).error().message(),
            "Failed to transform torch_gm_rs::Argument OptionalNodeList([Some(\"y\"), None, "
            "Some(\"x\")]) to Vec<TensorIndex>!");
  EXPECT_EQ(arg_to_optional_tensor_list(&number, table).error().message(),
            "Failed to transform torch_gm_rs::Argument Int(1) to Vec<Option<TensorIndex>>!");
}

TEST(ConvertersTest, OutputsAreLookedUpInOrder) {
  const TensorTable table = operand_table();
  EXPECT_EQ(base::debug_string(*collect_outputs(table, "out", 2)),
            "[TensorIndex(2), TensorIndex(3)]");
  // Asking for more outputs than the table holds is an error that names the first missing one.
  // Output numbers start at zero, so the third is index 2.
  EXPECT_EQ(collect_outputs(table, "out", 3).error().message(),
            "failed to get tensor (PyTorch { node: \"out\", index: 2 })");
  // Without a count there is nothing to miss: the call returns the outputs it finds, and for an
  // unknown node that is an empty list, not an error.
  EXPECT_EQ(collect_all_outputs(table, "out").size(), 2u);
  EXPECT_TRUE(collect_all_outputs(table, "nothing").empty());
}

TEST(ConvertersTest, OptionsComeFromTheOneMetadataEntry) {
  fx::Node node = call_node("aten::arange", {});
  // The fixture's node comes with one metadata entry. Its dtype is set here so that the expected
  // kind follows from this line: Int32 prints as Int.
  node.tensor_meta->front().dtype = fx::Dtype::Int32;
  EXPECT_EQ(base::debug_string(*options_from_tensor_meta(node)),
            "TensorOptions { kind: Int, device: Cpu }");
  node.tensor_meta->push_back(fx::TensorMeta{});
  EXPECT_EQ(options_from_tensor_meta(node).error().message(),
            "expected length of tensor_meta is 1, but got 2");
  node.tensor_meta->clear();
  EXPECT_EQ(options_from_tensor_meta(node).error().message(),
            "expected length of tensor_meta is 1, but got 0");
  // Metadata that is absent altogether has its own message, unlike the list with zero entries just
  // above.
  node.tensor_meta.reset();
  EXPECT_EQ(options_from_tensor_meta(node).error().message(), "empty tensor_meta");
}

TEST(ConvertersTest, DtypeTableCoversEveryFxDtype) {
  using D = fx::Dtype;
  using S = aten::ScalarType;
  // The names on the two sides do not line up, so a mapping by spelling would fail: Float32 is
  // Float, Float16 is Half and Int32 is Int, while Int64 keeps its width. A dtype added to the
  // table under test needs a row here, since the loop checks just these pairs.
  const std::pair<D, S> table[] = {
      {D::Float32, S::Float},        {D::Float64, S::Double}, {D::Complex64, S::ComplexFloat},
      {D::Complex128, S::ComplexDouble}, {D::Float16, S::Half}, {D::Bfloat16, S::BFloat16},
      {D::Uint8, S::Uint8},          {D::Int8, S::Int8},      {D::Int16, S::Int16},
      {D::Int32, S::Int},            {D::Int64, S::Int64},    {D::Bool, S::Bool},
  };
  for (const auto& [dtype, kind] : table) {
    EXPECT_EQ(dtype_to_scalar_type(dtype), kind) << base::debug_string(dtype);
  }
}

}  // namespace
}  // namespace npu::torch_import
