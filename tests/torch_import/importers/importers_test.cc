// The aten dispatch and the first fourteen importers on hand-built nodes: which tensors become
// operands, where each attribute is read from, and which fault is reported first.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "tests/support/panic_text.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/cluster/op_names.h"
#include "torch_import/importers/dispatch.h"

namespace npu::torch_import {
namespace {

using namespace testing;
namespace op = aten::op;
using ir_common::TensorIndex;
using Ints = std::vector<std::int64_t>;

// The Int 1 expected wherever an addition gets no alpha, or None for it, and where
// arange.start_step gets no step. It is an Int even when the other operand is a Float, as in the
// add.Tensor case with 2.5.
const aten::Scalar kOne = aten::Scalar::of_int(1);
// These refer to tensors by node name only; the numbers 0 and 1 in the expected operands come from
// looking the names up in operand_table.
const fx::Argument x = arg_node("x"), y = arg_node("y");

// The table holds x -> 0, y -> 1 and out's outputs 0 -> 2, 1 -> 3; a new constant gets 4.
TEST(ImportersTest, EdgeCasesOfTheFrameAndTheFirstImporters) {
  fx::Node no_output = call_node("aten::abs", {x}, {}, "ghost");
  // Both bounds are deliberately unusable, a Float and a tensor node where a SymExpr is wanted. If
  // the importer read its arguments before the metadata, the case would report one of them instead
  // of the empty metadata.
  fx::Node arange_without_meta = call_node("aten::arange.start_step", {arg_float(0.5), x});
  // call_node fills in one output's metadata for every node, so a node without any has to be made
  // by clearing it. The name stays "out", so the output lookup still succeeds and the metadata is
  // the first thing to fail.
  arange_without_meta.tensor_meta.reset();
  fx::Node arange_int64 = call_node("aten::arange", {arg_int(5)});
  // Only the recorded dtype changes; the bound stays the Int 5. Together with the arange.start
  // case, whose Int bounds 1 and 4 still give f32, this shows that the options follow the metadata
  // and not the kind of the bounds.
  arange_int64.tensor_meta->front().dtype = fx::Dtype::Int64;
  // Matches the default metadata that call_node attaches, so it is what a range case expects
  // unless it overrides the dtype.
  const aten::TensorOptions f32{aten::ScalarType::Float, aten::Device::cpu()};
  const aten::TensorOptions i64{aten::ScalarType::Int64, aten::Device::cpu()};
  const auto sym = [](fx::SymExpr e) { return arg_sym(std::move(e)); };

  // Positional and keyword arguments are not merged by one common rule, so each case pins its own
  // importer. abs takes the positional self over a keyword one, and a positional None alpha hides
  // add.Scalar's keyword 2, giving 1. avg_pool1d, however, fails on a bad keyword stride although
  // the positional one is good. Absent and None can differ too: argmax without dim leaves it
  // empty, while dim None is an error. Error texts are compared whole, so rewording a message in
  // an importer means editing its cases here.
  const std::vector<ImportCase> cases = {
      // Dispatch and step order.
      {"a missing output fails before any argument is read",
       call_node("aten::abs", {arg_bool(true)}, {}, "ghost"),
       Failed{"failed to get tensor (PyTorch { node: \"ghost\", index: 0 })"}},
      {"the name compares byte for byte", call_node("aten::abs ", {x}),
       Failed{"Not importable, out (aten::abs )"}},
      {"no case folding", call_node("aten::ABS", {x}),
       Failed{"Not importable, out (aten::ABS)"}},
      {"abs reads self by keyword without positional arguments",
       call_node("aten::abs", {}, {{"self", y}}), imported({1}, {2}, op::Abs{})},
      {"abs prefers the positional self", call_node("aten::abs", {x}, {{"self", y}}),
       imported({0}, {2}, op::Abs{})},
      {"abs without self is refused", call_node("aten::abs", {}), missing_operand("aten::abs", "'self' (position 0)")},
      {"a None operand is refused", call_node("aten::acos", {arg_none()}), missing_operand("aten::acos", "'self' (position 0)")},
      {"a boolean operand is refused", call_node("aten::acos", {arg_bool(false)}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(false) to TensorIndex!"}},
      // Pools.
      {"avg_pool1d steps by its kernel without a stride",
       call_node("aten::avg_pool1d", {x, arg_ints({3})}),
       imported({0}, {2}, op::AvgPool1d{{3}, {3}, {0}, false, true})},
      {"avg_pool1d keeps every given value in its place",
       call_node("aten::avg_pool1d", {x, arg_ints({3}), arg_ints({2}), arg_ints({1}),
                                      arg_bool(true), arg_bool(false)}),
       imported({0}, {2}, op::AvgPool1d{{3}, {2}, {1}, true, false})},
      {"avg_pool1d reads the later attributes by keyword",
       call_node("aten::avg_pool1d", {x, arg_ints({4})},
                 {{"count_include_pad", arg_bool(false)}, {"padding", arg_ints({2})}}),
       imported({0}, {2}, op::AvgPool1d{{4}, {4}, {2}, false, false})},
      {"a bad keyword stride fails though the positional one is good",
       call_node("aten::avg_pool1d", {x, arg_ints({3}), arg_ints({1})},
                 {{"stride", arg_floats({1})}}),
       Failed{"incompatible argument type for Vec<i64>, input is VecFloat([1.0])"}},
      {"avg_pool1d without kernel_size is refused", call_node("aten::avg_pool1d", {x}),
       missing_argument("aten::avg_pool1d", "'kernel_size' (position 1)")},
      {"adaptive_avg_pool1d", call_node("aten::adaptive_avg_pool1d", {x}, {{"output_size", arg_ints({5})}}),
       imported({0}, {2}, op::AdaptiveAvgPool1d{{5}})},
      // Dropout.
      {"native_dropout has two outputs and an empty train",
       call_node("aten::native_dropout", {x, arg_float(0.25)}),
       imported({0}, {2, 3}, op::NativeDropout{0.25, std::nullopt})},
      {"native_dropout reads input and train by keyword",
       call_node("aten::native_dropout", {}, {{"input", y}, {"p", arg_float(0.5)}, {"train", arg_bool(true)}}),
       imported({1}, {2, 3}, op::NativeDropout{0.5, true})},
      {"an integer dropout probability is refused",
       call_node("aten::native_dropout", {x, arg_int(0)}),
       Failed{"incompatible argument type for f64, input is Int(0)"}},
      // Additions.
      {"add.Tensor with a float makes a Float64 constant", call_node("aten::add.Tensor", {x, arg_float(2.5)}),
       imported({0, 4}, {2}, op::AddTensor{kOne})},
      {"add.Tensor keeps a float alpha",
       call_node("aten::add.Tensor", {x, y}, {{"alpha", arg_float(2)}}),
       imported({0, 1}, {2}, op::AddTensor{aten::Scalar::of_float(2)})},
      {"add.Tensor with alpha None takes 1", call_node("aten::add.Tensor", {x, y}, {{"alpha", arg_none()}}),
       imported({0, 1}, {2}, op::AddTensor{kOne})},
      {"add.Tensor never reads alpha positionally", call_node("aten::add.Tensor", {x, y, arg_int(3)}),
       imported({0, 1}, {2}, op::AddTensor{kOne})},
      {"add.Tensor reads other by keyword with one positional argument",
       call_node("aten::add.Tensor", {y}, {{"other", x}}), imported({1, 0}, {2}, op::AddTensor{kOne})},
      {"add_.Tensor with alpha 1.0 imports",
       call_node("aten::add_.Tensor", {x, y}, {{"alpha", arg_float(1)}}),
       imported({0, 1}, {2}, op::Add_Tensor{aten::Scalar::of_float(1)})},
      {"add_.Tensor keeps an alpha other than 1",
       call_node("aten::add_.Tensor", {x, y}, {{"alpha", arg_int(2)}}),
       imported({0, 1}, {2}, op::Add_Tensor{aten::Scalar::of_int(2)})},
      {"add_.Tensor looks its output up first",
       call_node("aten::add_.Tensor", {x, y}, {{"alpha", arg_int(2)}}, "ghost"),
       Failed{"failed to get tensor (PyTorch { node: \"ghost\", index: 0 })"}},
      {"add_.Tensor refuses a dtype alpha",
       call_node("aten::add_.Tensor", {x, y}, {{"alpha", arg_dtype(fx::Dtype::Int8)}}),
       Failed{"incompatible argument type for Scalar, input is Dtype(Int8)"}},
      {"add.Scalar keeps other as an attribute", call_node("aten::add.Scalar", {x, arg_int(3)}),
       imported({0}, {2}, op::AddScalar{aten::Scalar::of_int(3), kOne})},
      {"add.Scalar: a positional None alpha hides the keyword",
       call_node("aten::add.Scalar", {x, arg_int(3), arg_none()}, {{"alpha", arg_int(2)}}),
       imported({0}, {2}, op::AddScalar{aten::Scalar::of_int(3), kOne})},
      {"add.Scalar reads alpha by keyword", call_node("aten::add.Scalar", {x, arg_int(3)}, {{"alpha", arg_int(2)}}),
       imported({0}, {2}, op::AddScalar{aten::Scalar::of_int(3), aten::Scalar::of_int(2)})},
      {"add.Scalar with other None is refused", call_node("aten::add.Scalar", {x, arg_none()}),
       missing_argument("aten::add.Scalar", "'other' (position 1)")},
      // Reductions.
      {"any.dim reads dim by keyword", call_node("aten::any.dim", {x}, {{"dim", arg_int(-1)}}),
       imported({0}, {2}, op::AnyDim{-1, false})},
      {"argmax without dim leaves it empty", call_node("aten::argmax", {x}),
       imported({0}, {2}, op::Argmax{std::nullopt, false})},
      {"argmin reads dim and keepdim positionally",
       call_node("aten::argmin", {x, arg_int(1), arg_bool(true)}),
       imported({0}, {2}, op::Argmin{1, true})},
      {"argmax refuses dim None", call_node("aten::argmax", {x}, {{"dim", arg_none()}}),
       Failed{"incompatible argument type for i64, input is None"}},
      // Ranges.
      {"arange takes its options from the metadata", arange_int64,
       imported({}, {2}, op::Arange{aten::Scalar::of_int(5), i64})},
      {"arange keeps a float bound", call_node("aten::arange", {arg_float(5)}),
       imported({}, {2}, op::Arange{aten::Scalar::of_float(5), f32})},
      {"arange.start", call_node("aten::arange.start", {arg_int(1)}, {{"end", arg_int(4)}}),
       imported({}, {2}, op::ArangeStart{aten::Scalar::of_int(1), aten::Scalar::of_int(4), f32})},
      {"arange.start_step with constants is concrete",
       call_node("aten::arange.start_step", {arg_int(0), arg_int(10)}),
       imported({}, {2}, op::ArangeStartStep{aten::Scalar::of_int(0), aten::Scalar::of_int(10), kOne, f32})},
      {"arange.start_step with a symbolic end stays symbolic",
       call_node("aten::arange.start_step", {arg_int(0), sym(fx_var("s0")), arg_int(2)}),
       imported({}, {2}, op::SymArangeStartStep{ir_common::SymExpr::constant(0),
                                                ir_common::SymExpr::var("s0"),
                                                ir_common::SymExpr::constant(2), f32})},
      {"arange.start_step refuses a float bound",
       call_node("aten::arange.start_step", {arg_int(0), arg_float(1.5)}),
       Failed{"incompatible argument type for SymExpr, input is Float(1.5)"}},
      {"arange.start_step reads the metadata before its bad arguments", arange_without_meta,
       Failed{"empty tensor_meta"}},
  };
  // operand_table is passed as a function, not as a table, so that each case starts with four
  // tensors. With one shared table, the constant 2.5 of the add.Tensor case would stay behind as
  // tensor 4, and the next constant would get 5. A mismatch prints the text of its case and the
  // remaining cases still run.
  expect_import_cases(operand_table, cases);
}

// An import that fails is not rolled back: tensors it created before the fault remain, so a caller
// that carries on with the same table sees them.
TEST(ImportersTest, ConstantsOfAFailedImportStayInTheTable) {
  TensorTable table = operand_table();
  // The order of the two arguments matters. The Int 1 is turned into a constant tensor first, and
  // only then is the Bool refused; with the Bool in front, the import would fail before creating
  // anything.
  const fx::Node node = call_node("aten::add.Tensor", {arg_int(1), arg_bool(true)});
  // The table is a local passed by reference, unlike in the case list, because its contents are
  // examined after the import.
  EXPECT_EQ(outcome_text(import_outcome(node, table)),
            "error: Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!");
  // Four tensors from operand_table (x, y and the two outputs of out) plus the constant made for
  // the Int 1.
  EXPECT_EQ(table.tensors.size(), 5u);
}

// The wrong kind of target is a broken precondition and panics, whereas an unknown operator name
// comes back as an ordinary error. Callers therefore have to filter nodes first, as
// expect_traced_imports does by skipping targets that are not a TargetTorchOp.
TEST(ImportersTest, ATargetThatIsNoTorchOperatorStops) {
  TensorTable table = operand_table();
  fx::Node node = call_node("aten::abs", {x});
  // The text is the same supported name as before; only the kind of target differs, so the stop
  // cannot come from the name lookup.
  node.target = fx::Target{fx::TargetStr{"aten::abs"}};
  // Calls import_aten directly, since import_outcome would catch the panic itself and turn it into
  // a Stopped outcome.
  EXPECT_EQ(::npu::testing::panic_text_of([&] { (void)import_aten(node, node.name, table); }),
            "assertion failed: import_aten needs a TorchOp target");
}

// Every supported name has its importer, in list order, and the dispatch serves no other name.
TEST(ImportersTest, DispatchServesExactlyTheSupportedNames) {
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // names that lack an importer.
  EXPECT_EQ(unserved_aten_names(), std::vector<std::string_view>{});
  const auto all = aten_op_names();
  // Vector equality also covers order and repeats, so an importer registered twice or out of list
  // order fails here even when every name is served.
  EXPECT_EQ(served_aten_names(), std::vector<std::string_view>(all.begin(), all.end()));
  // The two checks above compare the list with the dispatch and would still pass if a name
  // vanished from both. The fixed count catches that, and has to be changed together with the list
  // when an operator is added or removed.
  EXPECT_EQ(all.size(), 191u);
}

}  // namespace
}  // namespace npu::torch_import
