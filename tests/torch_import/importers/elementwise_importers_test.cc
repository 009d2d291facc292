// The elementwise, binary, single-operand, activation and constant-producing importers on
// hand-built nodes: every name once from a well-formed node, then each family's own rules (the
// Scalar and Tensor forms, scalar defaults and None, the leaky_relu slope check, options from
// the output metadata) and the constants that number operands become.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <variant>

#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/dispatch.h"

namespace npu::torch_import {
namespace {

using namespace testing;
namespace op = aten::op;
using aten::Scalar;
using aten::ScalarType;
using ir_common::TensorIndex;

// The operator that a node of the fixture table imports to: out's output 0 is tensor 2.
ImportedOp ew_op(std::vector<std::uint64_t> inputs, aten::Aten op) {
  // The output list is fixed at {2}, the index of "out" in the fixture table, so this describes a
  // successful import only for nodes named "out". Inputs are raw table indices in the operator's
  // own order: {1, 0} means y came first.
  return imported(std::move(inputs), {2}, std::move(op));
}

// A node whose single output's metadata has the given element type.
fx::Node ew_node_of_dtype(std::string target, std::vector<fx::Argument> args, Kwargs kwargs,
                          fx::Dtype dtype, std::string name = "out") {
  // The strings, arguments and keywords are taken by value and moved on, so none of the four
  // parameters may be read after this line.
  fx::Node node = call_node(std::move(target), std::move(args), std::move(kwargs), std::move(name));
  // Relies on call_node having filled tensor_meta with one entry, because front() on an empty list
  // is undefined. Its untouched dtype imports as Float, which is why rows built by plain call_node
  // expect ScalarType::Float.
  node.tensor_meta->front().dtype = dtype;
  return node;
}

// Shared by all tests in the file and const, so a row may reuse them freely. The fixture table
// maps x to tensor 0 and y to tensor 1.
const fx::Argument x = arg_node("x"), y = arg_node("y");
// These three helpers fix the Scalar's kind as well as its value. i(0) and f(0) are different
// expectations, and f(0) is a Float although its literal is an integer.
Scalar i(std::int64_t v) { return Scalar::of_int(v); }
Scalar f(double v) { return Scalar::of_float(v); }
Scalar b(bool v) { return Scalar::of_bool(v); }
// The device is fixed to the CPU, and the rows whose nodes carry a CUDA device keyword expect
// these same options.
aten::TensorOptions cpu(ScalarType kind) { return {kind, aten::Device::cpu()}; }
// Builds the text from the same argument object that the node holds, so the expected message
// follows however debug_string prints that argument, and only the fixed prefix is spelled out
// here.
std::string scalar_refused(const fx::Argument& argument) {
  return "incompatible argument type for Scalar, input is " + base::debug_string(argument);
}
// Takes the slope already printed with its kind, such as "Float(0.2)" or "Int(0)", because the
// message shows the kind and the rows check it.
std::string slope_refused(const char* slope) {
  return std::string("leaky_relu supports only negative_slope 0.01, got ") + slope;
}

// Every op name of the five families once, each node written from its schema. The table holds
// x -> 0, y -> 1 and out's output 0 -> 2.
TEST(ElementwiseImportersTest, EveryNameImportsFromAWellFormedNode) {
  const fx::Dtype f32 = fx::Dtype::Float32;
  // The first field is the op name without "aten::" and serves only as the failure label. The name
  // that gets counted is read from the node itself, so a new row needs both strings right.
  const std::vector<ImportCase> cases = {
      // One tensor, one function.
      {"reciprocal", call_node("aten::reciprocal", {x}), ew_op({0}, op::Reciprocal{})},
      {"neg", call_node("aten::neg", {y}), ew_op({1}, op::Neg{})},
      {"round", call_node("aten::round", {x}), ew_op({0}, op::Round{})},
      {"relu", call_node("aten::relu", {x}), ew_op({0}, op::Relu{})},
      {"gelu", call_node("aten::gelu", {x}, {{"approximate", arg_node("tanh")}}),
       ew_op({0}, op::Gelu{"tanh"})},
      {"rsqrt", call_node("aten::rsqrt", {x}), ew_op({0}, op::Rsqrt{})},
      {"sigmoid", call_node("aten::sigmoid", {x}), ew_op({0}, op::Sigmoid{})},
      {"sin", call_node("aten::sin", {x}), ew_op({0}, op::Sin{})},
      {"sinh", call_node("aten::sinh", {x}), ew_op({0}, op::Sinh{})},
      {"sqrt", call_node("aten::sqrt", {x}), ew_op({0}, op::Sqrt{})},
      {"tan", call_node("aten::tan", {x}), ew_op({0}, op::Tan{})},
      {"tanh", call_node("aten::tanh", {x}), ew_op({0}, op::Tanh{})},
      {"clone", call_node("aten::clone", {x}), ew_op({0}, op::Clone{})},
      // Two operands: the Scalar forms keep the number, the Tensor forms take both tensors.
      {"bitwise_and.Scalar", call_node("aten::bitwise_and.Scalar", {x, arg_int(12)}),
       ew_op({0}, op::BitwiseAndScalar{i(12)})},
      {"bitwise_and.Tensor", call_node("aten::bitwise_and.Tensor", {x, y}),
       ew_op({0, 1}, op::BitwiseAndTensor{})},
      {"bitwise_or.Scalar", call_node("aten::bitwise_or.Scalar", {x, arg_bool(true)}),
       ew_op({0}, op::BitwiseOrScalar{b(true)})},
      {"bitwise_or.Tensor", call_node("aten::bitwise_or.Tensor", {y, x}),
       ew_op({1, 0}, op::BitwiseOrTensor{})},
      {"bitwise_xor.Scalar", call_node("aten::bitwise_xor.Scalar", {x, arg_int(-3)}),
       ew_op({0}, op::BitwiseXorScalar{i(-3)})},
      {"bitwise_xor.Tensor", call_node("aten::bitwise_xor.Tensor", {x, y}),
       ew_op({0, 1}, op::BitwiseXorTensor{})},
      {"ne.Scalar", call_node("aten::ne.Scalar", {x, arg_float(0.25)}),
       ew_op({0}, op::NeScalar{f(0.25)})},
      {"ne.Tensor", call_node("aten::ne.Tensor", {x, y}), ew_op({0, 1}, op::NeTensor{})},
      {"eq.Scalar", call_node("aten::eq.Scalar", {x, arg_int(7)}), ew_op({0}, op::EqScalar{i(7)})},
      {"eq.Tensor", call_node("aten::eq.Tensor", {x, y}), ew_op({0, 1}, op::EqTensor{})},
      {"ge.Scalar", call_node("aten::ge.Scalar", {x, arg_float(-1.5)}),
       ew_op({0}, op::GeScalar{f(-1.5)})},
      {"ge.Tensor", call_node("aten::ge.Tensor", {x, y}), ew_op({0, 1}, op::GeTensor{})},
      {"le.Scalar", call_node("aten::le.Scalar", {x, arg_int(0)}), ew_op({0}, op::LeScalar{i(0)})},
      {"le.Tensor", call_node("aten::le.Tensor", {x, y}), ew_op({0, 1}, op::LeTensor{})},
      {"gt.Scalar", call_node("aten::gt.Scalar", {x, arg_float(0.5)}),
       ew_op({0}, op::GtScalar{f(0.5)})},
      {"gt.Tensor", call_node("aten::gt.Tensor", {x, y}), ew_op({0, 1}, op::GtTensor{})},
      {"lt.Scalar", call_node("aten::lt.Scalar", {x, arg_int(100)}),
       ew_op({0}, op::LtScalar{i(100)})},
      {"lt.Tensor", call_node("aten::lt.Tensor", {x, y}), ew_op({0, 1}, op::LtTensor{})},
      {"fmod.Scalar", call_node("aten::fmod.Scalar", {x, arg_float(2.5)}),
       ew_op({0}, op::FmodScalar{f(2.5)})},
      {"fmod.Tensor", call_node("aten::fmod.Tensor", {x, y}), ew_op({0, 1}, op::FmodTensor{})},
      {"remainder.Scalar", call_node("aten::remainder.Scalar", {x, arg_int(4)}),
       ew_op({0}, op::RemainderScalar{i(4)})},
      {"remainder.Tensor", call_node("aten::remainder.Tensor", {x, y}),
       ew_op({0, 1}, op::RemainderTensor{})},
      {"maximum", call_node("aten::maximum", {x, y}), ew_op({0, 1}, op::Maximum{})},
      {"minimum", call_node("aten::minimum", {y, x}), ew_op({1, 0}, op::Minimum{})},
      {"pow.Tensor_Tensor", call_node("aten::pow.Tensor_Tensor", {x, y}),
       ew_op({0, 1}, op::PowTensorTensor{})},
      // One operand, one result.
      {"lift_fresh_copy", call_node("aten::lift_fresh_copy", {x}), ew_op({0}, op::LiftFreshCopy{})},
      {"_to_copy", ew_node_of_dtype("aten::_to_copy", {x}, {{"dtype", arg_dtype(fx::Dtype::Int32)}},
                                    fx::Dtype::Int32),
       ew_op({0}, op::ToCopy{cpu(ScalarType::Int), false})},
      {"nonzero", call_node("aten::nonzero", {x}), ew_op({0}, op::Nonzero{})},
      {"sign", call_node("aten::sign", {x}), ew_op({0}, op::Sign{})},
      {"min", call_node("aten::min", {x}), ew_op({0}, op::Min{})},
      {"max", call_node("aten::max", {x}), ew_op({0}, op::Max{})},
      {"any", call_node("aten::any", {x}), ew_op({0}, op::Any{})},
      // Pointwise with scalar attributes.
      {"pow.Tensor_Scalar", call_node("aten::pow.Tensor_Scalar", {x, arg_int(3)}),
       ew_op({0}, op::PowTensorScalar{i(3)})},
      {"alias", call_node("aten::alias", {x}), ew_op({0}, op::Alias{})},
      {"hardtanh", call_node("aten::hardtanh", {x, arg_float(0), arg_float(6)}),
       ew_op({0}, op::Hardtanh{f(0), f(6)})},
      {"leaky_relu", call_node("aten::leaky_relu", {x, arg_float(0.01)}),
       ew_op({0}, op::LeakyRelu{f(0.01)})},
      {"isinf", call_node("aten::isinf", {x}), ew_op({0}, op::Isinf{})},
      // Made from nothing, typed by the output metadata.
      {"scalar_tensor", ew_node_of_dtype("aten::scalar_tensor", {arg_float(1.5)}, {}, f32),
       ew_op({}, op::ScalarTensor{f(1.5), cpu(ScalarType::Float)})},
      {"rand", ew_node_of_dtype("aten::rand", {arg_ints({2, 3})}, {}, fx::Dtype::Float64),
       ew_op({}, op::Rand{{2, 3}, cpu(ScalarType::Double)})},
      {"randn", ew_node_of_dtype("aten::randn", {arg_ints({4})}, {}, fx::Dtype::Bfloat16),
       ew_op({}, op::Randn{{4}, cpu(ScalarType::BFloat16)})},
      {"randperm", ew_node_of_dtype("aten::randperm", {arg_int(5)}, {}, fx::Dtype::Int64),
       ew_op({}, op::Randperm{5, cpu(ScalarType::Int64)})},
  };
  // A set drops repeats, so a row copied without changing its target adds nothing here, and 54
  // rows with one repeat would give 53.
  std::set<std::string> names;
  for (const auto& c : cases) {
    // Each case gets its own table because an import may add tensors to it. With a shared one, the
    // size check below would depend on the cases run before.
    TensorTable table = operand_table();
    // Success and failure are both turned into text, so an import that fails unexpectedly shows
    // its message beside the expected operator instead of stopping the loop.
    EXPECT_EQ(outcome_text(import_outcome(c.node, table)), outcome_text(c.expected)) << c.what;
    // The fixture table starts with four tensors, indices 0 to 3. Every tensor operand in these
    // rows is a node already in it, and numbers are attributes, so the size must not move.
    EXPECT_EQ(table.tensors.size(), 4u) << c.what << ": a tensor operand makes no constant";
    // std::get throws if a target is not a TargetTorchOp, so this loop accepts only rows that call
    // a torch operator.
    names.insert(std::get<fx::TargetTorchOp>(c.node.target.value).name);
  }
  // The sum is 13 unary names, 25 with two operands, 7 with one operand and one result, 5
  // pointwise with attributes and 4 made from nothing. Adding an importer to a family means adding
  // a row and raising this number.
  EXPECT_EQ(names.size(), 54u) << "each name of the five families once";
}

// A Scalar form lists one input and stores the number in the operator, while a Tensor form lists
// two inputs. The position wins over the keyword, and a positional None still counts as given, so
// it hides the keyword and is then refused, since 'other' has no default.
TEST(ElementwiseImportersTest, ScalarAndTensorFormsOfTheBinaryOperators) {
  // The same comparison written in two ways, x == 2 with 'other' as a keyword and as position 1.
  // The importer must not let the spelling show in its result.
  const fx::Node keyword_other = call_node("aten::eq.Scalar", {x}, {{"other", arg_int(2)}});
  const fx::Node positional_other = call_node("aten::eq.Scalar", {x, arg_int(2)});
  {
    // Two tables, so that neither import can see changes made by the other.
    TensorTable t1 = operand_table(), t2 = operand_table();
    // This compares the two outcomes only with each other. The rows below pin the actual values
    // and kinds.
    EXPECT_EQ(outcome_text(import_outcome(keyword_other, t1)), outcome_text(import_outcome(positional_other, t2)));
  }
  // A list cannot become a Scalar. It is kept in a variable because both the node and the expected
  // message need the very same argument.
  const fx::Argument list = arg_ints({1});
  // Both places of a Scalar argument are converted even when only one is used, so a list in either
  // fails beside a good 2 in the other. In a tensor place an Int becomes a new constant:
  // eq.Tensor(x, 3) has inputs {0, 4}, as 4 is the next free index, while a Bool is refused. The
  // "ghost" row holds two errors, an unknown output and a bad 'other', and the reported one shows
  // that the output lookup comes first.
  expect_import_cases(operand_table, {
      {"an Int stays Int", call_node("aten::eq.Scalar", {x, arg_int(0)}), ew_op({0}, op::EqScalar{i(0)})},
      {"a Float stays Float", call_node("aten::eq.Scalar", {x, arg_float(0.5)}),
       ew_op({0}, op::EqScalar{f(0.5)})},
      {"a Bool stays Bool", call_node("aten::eq.Scalar", {x, arg_bool(true)}),
       ew_op({0}, op::EqScalar{b(true)})},
      {"a bad keyword fails beside a good positional value",
       call_node("aten::eq.Scalar", {x, arg_int(2)}, {{"other", list}}),
       Failed{scalar_refused(list)}},
      {"a bad positional value fails though the keyword is good",
       call_node("aten::eq.Scalar", {x, list}, {{"other", arg_int(2)}}), Failed{scalar_refused(list)}},
      {"a tensor node is no Scalar", call_node("aten::ne.Scalar", {x, y}), Failed{scalar_refused(y)}},
      {"a positional None hides the keyword and is refused",
       call_node("aten::eq.Scalar", {x, arg_none()}, {{"other", arg_int(2)}}), missing_argument("aten::eq.Scalar", "'other' (position 1)")},
      {"no other is refused", call_node("aten::lt.Scalar", {x}), missing_argument("aten::lt.Scalar", "'other' (position 1)")},
      {"self and other by keyword", call_node("aten::gt.Scalar", {}, {{"self", y}, {"other", arg_int(1)}}),
       ew_op({1}, op::GtScalar{i(1)})},
      {"arguments past position 1 are not read",
       call_node("aten::ge.Scalar", {x, arg_int(1), arg_dtype(fx::Dtype::Int8)}, {{"alpha", list}}),
       ew_op({0}, op::GeScalar{i(1)})},
      {"the output is looked up before other",
       call_node("aten::fmod.Scalar", {x, list}, {}, "ghost"),
       Failed{"failed to get tensor (PyTorch { node: \"ghost\", index: 0 })"}},
      {"an integer second operand becomes constant 4", call_node("aten::eq.Tensor", {x, arg_int(3)}),
       ew_op({0, 4}, op::EqTensor{})},
      {"a boolean second operand is refused", call_node("aten::eq.Tensor", {x, arg_bool(true)}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!"}},
      {"maximum lists one tensor twice", call_node("aten::maximum", {x, x}),
       ew_op({0, 0}, op::Maximum{})},
      {"the second operand by keyword", call_node("aten::lt.Tensor", {x}, {{"other", y}}),
       ew_op({0, 1}, op::LtTensor{})},
      {"a None second operand is refused", call_node("aten::remainder.Tensor", {x, arg_none()}), missing_operand("aten::remainder.Tensor", "'other' (position 1)")},
      {"pow.Tensor_Tensor reads exponent", call_node("aten::pow.Tensor_Tensor", {x}, {{"exponent", y}}),
       ew_op({0, 1}, op::PowTensorTensor{})},
      {"pow.Tensor_Tensor does not read other",
       call_node("aten::pow.Tensor_Tensor", {x}, {{"other", y}}), missing_operand("aten::pow.Tensor_Tensor", "'exponent' (position 1)")},
      {"minimum does not read exponent", call_node("aten::minimum", {x}, {{"exponent", y}}), missing_operand("aten::minimum", "'other' (position 1)")},
      {"a lone positional argument is self, so the keyword self is not read",
       call_node("aten::ne.Tensor", {y}, {{"self", x}}), missing_operand("aten::ne.Tensor", "'other' (position 1)")},
  });
}

// Unlike 'other' above, the hardtanh bounds and the leaky_relu slope have defaults, so None means
// the default instead of an error. The pow exponent has none and refuses None. Each hardtanh bound
// is settled alone: min_val None at position 1 with keywords -3 and 3 gives Int -1 and Int 3.
TEST(ElementwiseImportersTest, ScalarAttributesOfTheActivations) {
  const fx::Argument list = arg_ints({1});
  // Holds the one accepted number, 0.01, but inside a list. It must fail with the conversion
  // message and not the slope message, which shows that the type is judged before the value.
  const fx::Argument slope_list = arg_floats({0.01});
  // The accepted slope is a Float. It is also what a missing or None slope yields, so those rows
  // expect the same operator as an explicit 0.01.
  const Scalar slope = f(0.01);
  // For leaky_relu the slope is converted, then compared with 0.01, and only then are the outputs
  // looked up, the reverse of fmod.Scalar, where the output comes first. The "ghost" rows fix this
  // order through the message they expect. Conversion covers the position and the keyword, but the
  // comparison sees only the chosen value: a keyword 0.2 behind a positional None passes, while a
  // keyword list beside a positional 0.01 fails.
  expect_import_cases(operand_table, {
      {"hardtanh defaults to Int -1 and Int 1", call_node("aten::hardtanh", {x}),
       ew_op({0}, op::Hardtanh{i(-1), i(1)})},
      {"hardtanh keeps a Float bound beside the default", call_node("aten::hardtanh", {x, arg_float(-2.5)}),
       ew_op({0}, op::Hardtanh{f(-2.5), i(1)})},
      {"hardtanh takes both defaults for None", call_node("aten::hardtanh", {x, arg_none(), arg_none()}),
       ew_op({0}, op::Hardtanh{i(-1), i(1)})},
      {"hardtanh by keyword",
       call_node("aten::hardtanh", {}, {{"self", x}, {"min_val", arg_int(0)}, {"max_val", arg_int(6)}}),
       ew_op({0}, op::Hardtanh{i(0), i(6)})},
      {"hardtanh: a positional None hides the keyword",
       call_node("aten::hardtanh", {x, arg_none()}, {{"min_val", arg_int(-3)}, {"max_val", arg_int(3)}}),
       ew_op({0}, op::Hardtanh{i(-1), i(3)})},
      {"hardtanh refuses a list bound", call_node("aten::hardtanh", {x, arg_int(0), list}),
       Failed{scalar_refused(list)}},
      {"leaky_relu defaults to Float 0.01", call_node("aten::leaky_relu", {x}), ew_op({0}, op::LeakyRelu{slope})},
      {"leaky_relu takes None as the default", call_node("aten::leaky_relu", {x, arg_none()}),
       ew_op({0}, op::LeakyRelu{slope})},
      {"leaky_relu: a positional None hides a refused keyword",
       call_node("aten::leaky_relu", {x, arg_none()}, {{"negative_slope", arg_float(0.2)}}),
       ew_op({0}, op::LeakyRelu{slope})},
      {"leaky_relu keeps 0.01 by keyword",
       call_node("aten::leaky_relu", {x}, {{"negative_slope", arg_float(0.01)}}),
       ew_op({0}, op::LeakyRelu{slope})},
      {"leaky_relu refuses 0.2", call_node("aten::leaky_relu", {x, arg_float(0.2)}),
       Failed{slope_refused("Float(0.2)")}},
      {"leaky_relu refuses an Int slope", call_node("aten::leaky_relu", {x, arg_int(0)}),
       Failed{slope_refused("Int(0)")}},
      {"leaky_relu refuses a Bool slope", call_node("aten::leaky_relu", {x, arg_bool(true)}),
       Failed{slope_refused("Bool(true)")}},
      {"leaky_relu refuses a keyword slope", call_node("aten::leaky_relu", {x}, {{"negative_slope", arg_float(0.1)}}),
       Failed{slope_refused("Float(0.1)")}},
      {"the slope check comes before the outputs",
       call_node("aten::leaky_relu", {x, arg_float(0.2)}, {}, "ghost"), Failed{slope_refused("Float(0.2)")}},
      {"the slope conversion comes before the outputs",
       call_node("aten::leaky_relu", {x, slope_list}, {}, "ghost"), Failed{scalar_refused(slope_list)}},
      {"a bad keyword slope fails beside a good positional one",
       call_node("aten::leaky_relu", {x, arg_float(0.01)}, {{"negative_slope", slope_list}}),
       Failed{scalar_refused(slope_list)}},
      {"a good slope still needs the output", call_node("aten::leaky_relu", {x}, {}, "ghost"),
       Failed{"failed to get tensor (PyTorch { node: \"ghost\", index: 0 })"}},
      {"leaky_relu without self is refused after the check", call_node("aten::leaky_relu", {}), missing_operand("aten::leaky_relu", "'self' (position 0)")},
      {"pow.Tensor_Scalar keeps an Int", call_node("aten::pow.Tensor_Scalar", {x, arg_int(2)}),
       ew_op({0}, op::PowTensorScalar{i(2)})},
      {"pow.Tensor_Scalar keeps a Float", call_node("aten::pow.Tensor_Scalar", {x, arg_float(2)}),
       ew_op({0}, op::PowTensorScalar{f(2)})},
      {"pow.Tensor_Scalar keeps a Bool", call_node("aten::pow.Tensor_Scalar", {x, arg_bool(true)}),
       ew_op({0}, op::PowTensorScalar{b(true)})},
      {"pow.Tensor_Scalar by keyword", call_node("aten::pow.Tensor_Scalar", {x}, {{"exponent", arg_int(3)}}),
       ew_op({0}, op::PowTensorScalar{i(3)})},
      {"a None exponent is refused", call_node("aten::pow.Tensor_Scalar", {x, arg_none()}), missing_argument("aten::pow.Tensor_Scalar", "'exponent' (position 1)")},
      {"a missing exponent is refused", call_node("aten::pow.Tensor_Scalar", {x}), missing_argument("aten::pow.Tensor_Scalar", "'exponent' (position 1)")},
      {"a list exponent is refused", call_node("aten::pow.Tensor_Scalar", {x, arg_ints({2})}),
       Failed{scalar_refused(arg_ints({2}))}},
      {"alias of a number literal is constant 4", call_node("aten::alias", {arg_int(7)}),
       ew_op({4}, op::Alias{})},
      {"isinf by keyword", call_node("aten::isinf", {}, {{"self", y}}), ew_op({1}, op::Isinf{})},
      {"isinf of a Bool is refused", call_node("aten::isinf", {arg_bool(false)}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(false) to TensorIndex!"}},
  });
}

// Arguments that these importers do not use are dropped without an error, such as dim on min and
// any or memory_format on clone. Options read only by keyword, approximate and non_blocking, are
// likewise ignored when they come by position.
TEST(ElementwiseImportersTest, UnaryAndSingleOperandImporters) {
  // A real, non-default layout request, so the clone row shows that the keyword is dropped and not
  // merely that its default is harmless.
  const fx::Argument memory_format{fx::ArgMemoryFormat{fx::MemoryFormat::ChannelsLast}};
  // The approximation string reaches gelu as a node argument, built by the same arg_node as a
  // tensor, and is read as text there. For _to_copy a missing non_blocking means false, but an
  // explicit None is refused, unlike the None bounds of hardtanh. Several rows expect constant 4,
  // which holds only when every row starts from a fresh table; hence the function operand_table is
  // passed and not one table.
  expect_import_cases(operand_table, {
      {"gelu without the keyword is none", call_node("aten::gelu", {x}), ew_op({0}, op::Gelu{"none"})},
      {"gelu never reads a positional approximation", call_node("aten::gelu", {x, arg_node("tanh")}),
       ew_op({0}, op::Gelu{"none"})},
      {"gelu refuses a number approximation", call_node("aten::gelu", {x}, {{"approximate", arg_int(1)}}),
       Failed{"incompatible argument type for String, input is Int(1)"}},
      {"neg of an integer literal is constant 4", call_node("aten::neg", {arg_int(5)}),
       ew_op({4}, op::Neg{})},
      {"sigmoid by keyword", call_node("aten::sigmoid", {}, {{"self", y}}), ew_op({1}, op::Sigmoid{})},
      {"clone ignores memory_format", call_node("aten::clone", {x}, {{"memory_format", memory_format}}),
       ew_op({0}, op::Clone{})},
      {"tanh without self is refused", call_node("aten::tanh", {}), missing_operand("aten::tanh", "'self' (position 0)")},
      {"min ignores dim", call_node("aten::min", {x}, {{"dim", arg_int(0)}}), ew_op({0}, op::Min{})},
      {"any ignores a positional dim", call_node("aten::any", {x, arg_int(1)}), ew_op({0}, op::Any{})},
      {"sign of an integer literal is constant 4", call_node("aten::sign", {arg_int(3)}),
       ew_op({4}, op::Sign{})},
      {"sign of True is refused", call_node("aten::sign", {arg_bool(true)}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!"}},
      {"nonzero needs its output", call_node("aten::nonzero", {x}, {}, "ghost"),
       Failed{"failed to get tensor (PyTorch { node: \"ghost\", index: 0 })"}},
      {"_to_copy is non-blocking by keyword",
       call_node("aten::_to_copy", {x}, {{"non_blocking", arg_bool(true)}}),
       ew_op({0}, op::ToCopy{cpu(ScalarType::Float), true})},
      {"_to_copy never reads a positional non_blocking", call_node("aten::_to_copy", {x, arg_bool(true)}),
       ew_op({0}, op::ToCopy{cpu(ScalarType::Float), false})},
      {"_to_copy refuses non_blocking None",
       call_node("aten::_to_copy", {x}, {{"non_blocking", arg_none()}}),
       Failed{"incompatible argument type for bool, input is None"}},
  });
}

// The element type comes from the node's single metadata entry and the device is the CPU; dtype,
// device, layout and pin_memory keywords have no say. The metadata must exist and have exactly one
// entry.
TEST(ElementwiseImportersTest, OptionsComeFromTheOutputMetadataAlone) {
  // Used in rows whose expected options still say CPU, so a device keyword that leaked into the
  // result would show up.
  const fx::Argument cuda{fx::ArgDevice{fx::Device{fx::DeviceCuda{0}}}};
  const fx::Argument strided{fx::ArgLayout{fx::Layout::Strided}};
  fx::Node two_entries = call_node("aten::_to_copy", {x});
  // call_node already made one entry, so this makes two, and the import is refused for the count
  // alone.
  two_entries.tensor_meta->push_back(fx::TensorMeta{});
  fx::Node no_entries = call_node("aten::_to_copy", {x});
  // Clearing leaves the metadata present but with no entries, which is reported as a wrong length
  // of 0. The reset below removes the metadata itself and gives a different message, so the two
  // cases must stay apart.
  no_entries.tensor_meta->clear();
  fx::Node no_meta = call_node("aten::randperm", {arg_int(4)});
  no_meta.tensor_meta.reset();
  // This node has two errors, a float list as size and no metadata. Only the first one met is
  // reported, so the expected message about the size fixes the order of the two reads.
  fx::Node bad_size_no_meta = call_node("aten::rand", {arg_floats({2})});
  bad_size_no_meta.tensor_meta.reset();
  // A size made of a symbolic expression has no integer value to store, so rand must refuse it
  // instead of importing a shape.
  const fx::Argument sym_sizes{fx::ArgVecSymExpr{{fx_var("s0")}}};
  // In the rows with a dtype keyword it disagrees with the metadata on purpose: Float32 against
  // Float16 must give Half, and Float64 against Int8 must give Int8. The value of scalar_tensor is
  // not converted to the option type, so Int 2 stays an Int beside Float options. An empty size
  // list is valid and gives a shape with no dimensions, but a missing size is refused.
  expect_import_cases(operand_table, {
      {"a half output copies to Half whatever the dtype keyword",
       ew_node_of_dtype("aten::_to_copy", {x},
                        {{"dtype", arg_dtype(fx::Dtype::Float32)}, {"device", cuda}}, fx::Dtype::Float16),
       ew_op({0}, op::ToCopy{cpu(ScalarType::Half), false})},
      {"two metadata entries", two_entries, Failed{"expected length of tensor_meta is 1, but got 2"}},
      {"an empty metadata list", no_entries, Failed{"expected length of tensor_meta is 1, but got 0"}},
      {"no metadata", no_meta, Failed{"empty tensor_meta"}},
      {"the size is read before the metadata", bad_size_no_meta,
       Failed{"incompatible argument type for Vec<i64>, input is VecFloat([2.0])"}},
      {"randn ignores its dtype, device, layout and pin_memory keywords",
       ew_node_of_dtype("aten::randn", {arg_ints({2, 2})},
                        {{"dtype", arg_dtype(fx::Dtype::Float64)}, {"device", cuda},
                         {"layout", strided}, {"pin_memory", arg_bool(true)}},
                        fx::Dtype::Int8),
       ew_op({}, op::Randn{{2, 2}, cpu(ScalarType::Int8)})},
      {"rand of the empty list", call_node("aten::rand", {arg_empty_list()}),
       ew_op({}, op::Rand{{}, cpu(ScalarType::Float)})},
      {"rand refuses symbolic sizes", call_node("aten::rand", {sym_sizes}),
       Failed{"incompatible argument type for Vec<i64>, input is " + base::debug_string(sym_sizes)}},
      {"rand by keyword", call_node("aten::rand", {}, {{"size", arg_ints({3})}}),
       ew_op({}, op::Rand{{3}, cpu(ScalarType::Float)})},
      {"randn without size is refused", call_node("aten::randn", {}), missing_argument("aten::randn", "'size' (position 0)")},
      {"scalar_tensor of True is Bool", ew_node_of_dtype("aten::scalar_tensor", {arg_bool(true)}, {}, fx::Dtype::Bool),
       ew_op({}, op::ScalarTensor{b(true), cpu(ScalarType::Bool)})},
      {"scalar_tensor by keyword", call_node("aten::scalar_tensor", {}, {{"s", arg_int(2)}}),
       ew_op({}, op::ScalarTensor{i(2), cpu(ScalarType::Float)})},
      {"scalar_tensor of None is refused", call_node("aten::scalar_tensor", {arg_none()}), missing_argument("aten::scalar_tensor", "'s' (position 0)")},
      {"a positional None is not replaced by the keyword",
       call_node("aten::scalar_tensor", {arg_none()}, {{"s", arg_int(2)}}), missing_argument("aten::scalar_tensor", "'s' (position 0)")},
      {"randperm refuses a float n", call_node("aten::randperm", {arg_float(4)}),
       Failed{"incompatible argument type for i64, input is " + base::debug_string(arg_float(4))}},
      {"randperm by keyword", call_node("aten::randperm", {}, {{"n", arg_int(9)}}),
       ew_op({}, op::Randperm{9, cpu(ScalarType::Float)})},
  });
}

// A number literal in a tensor place becomes a new scalar tensor under the next free index: its
// kind follows the literal's, its data is the literal's 8 little-endian bytes.
TEST(ElementwiseImportersTest, NumberOperandsBecomeScalarConstants) {
  // The expected value is held as a raw 64-bit pattern, so integer and floating constants go
  // through one comparison.
  struct ConstantCase {
    fx::Node node;
    ir_common::ElementKind kind;
    std::uint64_t bits;
  };
  const double half = 0.5;
  std::uint64_t half_bits = 0;
  // Copies the bit pattern of the double, where a cast would convert the value and give 0. For 0.5
  // the pattern is 0x3FE0000000000000.
  std::memcpy(&half_bits, &half, sizeof half);
  // The number is the last operand in each case, whether it is the second of two or the only one,
  // and the check on inputs.back() below depends on that. The cast of -2 wraps to
  // 0xFFFFFFFFFFFFFFFE, its two's complement pattern.
  const ConstantCase cases[] = {
      {call_node("aten::eq.Tensor", {x, arg_int(3)}), ir_common::ElementKind::RawInt64, 3},
      {call_node("aten::neg", {arg_int(-2)}), ir_common::ElementKind::RawInt64,
       static_cast<std::uint64_t>(std::int64_t{-2})},
      {call_node("aten::maximum", {x, arg_float(0.5)}), ir_common::ElementKind::Float64, half_bits},
      {call_node("aten::pow.Tensor_Tensor", {x}, {{"exponent", arg_int(2)}}),
       ir_common::ElementKind::RawInt64, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::debug_string(c.node));
    // A fresh table for each case keeps 4 the next free index, which the checks below name
    // outright.
    TensorTable table = operand_table();
    // Calls the importer directly instead of comparing text, because the checks need the input
    // list and the tensor that was added to the table.
    auto result = import_aten(c.node, c.node.name, table);
    // Must be an ASSERT: result is dereferenced below, which needs a value. A failure here ends
    // the whole test, including the cases still to come.
    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    // Four fixture tensors plus exactly one constant. It also guards the lookup of index 4 below.
    ASSERT_EQ(table.tensors.size(), 5u);
    EXPECT_EQ(result->inputs.back(), TensorIndex{4});
    const ir_common::TensorLike& constant = table.tensors.get(TensorIndex{4});
    EXPECT_EQ(constant.element_type, ir_common::ElementType(c.kind));
    // No sizes means a tensor of zero dimensions with one element, which is different from a
    // one-dimensional tensor of size 1 or 0.
    EXPECT_TRUE(ir_common::sizes(constant.shape).empty());
    std::uint64_t bits = 0;
    const auto bytes = constant.buffer.as_bytes();
    // The loop below reads bytes 0 to 7, so a buffer of another length has to stop the test here.
    ASSERT_EQ(bytes.size(), 8u);
    // Byte k supplies bits 8k to 8k+7, so the check demands little-endian data whatever the host's
    // own order is: 03 00 00 00 00 00 00 00 reads as 3. The byte is widened to 64 bits before the
    // shift, because shifting a promoted int by up to 56 would be undefined.
    for (std::size_t k = 0; k < 8; ++k) bits |= std::uint64_t(std::to_integer<std::uint8_t>(bytes[k])) << (8 * k);
    EXPECT_EQ(bits, c.bits);
  }
}

}  // namespace
}  // namespace npu::torch_import
