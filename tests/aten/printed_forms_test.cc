// Printed forms of aten operators, byte for byte: the display form, the compact debug form and
// the one-item-per-line debug form, over the attribute types whose texts differ.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"

namespace npu::aten {
namespace {

using ir_common::SymExpr;
using ir_common::TensorIndex;

// Compares the text of Aten operators with literal strings in three layouts. Each table row picks
// a Form, print() turns it into the matching fmt call, and the result is compared whole, including
// line breaks and indentation. A second test shows that format specifications have no effect on
// the display form, and that the display() function gives the same text as fmt.
enum class Form { Display, Debug, MultiLine };

// One expected text for one operator in one layout; the same operator may appear in several rows
// to show how the layouts differ.
struct Case {
  Aten aten;
  Form form;
  std::string text;
};

std::string print(const Aten& aten, Form form) {
  switch (form) {
    case Form::Display:
      return fmt::format("{}", aten);
    case Form::Debug:
      return fmt::format("{}", base::dbg(aten));
    case Form::MultiLine:
      // The # flag selects the one-item-per-line layout only because the value is wrapped in
      // dbg(); on a bare Aten the same flag changes nothing.
      return fmt::format("{:#}", base::dbg(aten));
  }
  // Reached only for a Form value outside the three enumerators; the empty text would then fail
  // the comparison.
  return {};
}

const TensorOptions kFloatCpu{ScalarType::Float, Device::cpu()};

TEST(AtenPrintedForms, Table) {
  // Infinity is used together with 1e16 and -0.0 in one list, to pin the exponent form, the sign
  // of zero and the spelling of a non-finite value.
  const double inf = std::numeric_limits<double>::infinity();
  // Rows are chosen for layout edges. Empty lists stay on one line as [] even in the multi-line
  // form, while {2, 3} puts each element on its own line with a trailing comma. A present optional
  // is wrapped in Some( ), which adds one more indentation level, as in Argmax. Quotes,
  // backslashes and newlines inside strings are escaped.
  const std::vector<Case> cases = {
      {op::Relu{}, Form::Display, "Relu"},
      {op::Relu{}, Form::MultiLine, "Relu"},
      {op::NativeLayerNorm{{768}, TensorIndex{1}, std::nullopt, 0.00001}, Form::Display,
       "NativeLayerNorm\n - normalized_shape: [768]\n - weight: Some(TensorIndex(1))\n"
       " - bias: None\n - eps: 1e-5"},
      {op::IndexPut{op::List<op::Opt<TensorIndex>>{TensorIndex{1}, std::nullopt}, false},
       Form::Display, "IndexPut\n - indices: Some([Some(TensorIndex(1)), None])\n - accumulate: false"},
      {op::IndexTensor{std::nullopt}, Form::Display, "IndexTensor\n - indices: None"},
      {op::AddScalar{Scalar::of_int(2), Scalar::of_int(1)}, Form::Debug,
       "AddScalar { other: Int(2), alpha: Int(1) }"},
      {op::AddScalar{Scalar::of_int(2), Scalar::of_int(1)}, Form::Display,
       "AddScalar\n - other: Int(2)\n - alpha: Int(1)"},
      {op::AddScalar{Scalar::of_int(2), Scalar::of_int(1)}, Form::MultiLine,
       "AddScalar {\n    other: Int(2),\n    alpha: Int(1),\n}"},
      {op::Cat{{TensorIndex{0}, TensorIndex{1}}, 1}, Form::Debug,
       "Cat { tensors: [TensorIndex(0), TensorIndex(1)], dim: 1 }"},
      {op::Argmax{-1, true}, Form::MultiLine,
       "Argmax {\n    dim: Some(\n        -1,\n    ),\n    keepdim: true,\n}"},
      {op::Argmax{std::nullopt, false}, Form::Display, "Argmax\n - dim: None\n - keepdim: false"},
      {op::ToCopy{kFloatCpu, false}, Form::MultiLine,
       "ToCopy {\n    options: TensorOptions {\n        kind: Float,\n        device: Cpu,\n"
       "    },\n    non_blocking: false,\n}"},
      {op::ToCopy{kFloatCpu, false}, Form::Display,
       "ToCopy\n - options: TensorOptions { kind: Float, device: Cpu }\n - non_blocking: false"},
      {op::View{{}}, Form::Display, "View\n - size: []"},
      {op::View{{}}, Form::MultiLine, "View {\n    size: [],\n}"},
      {op::View{{2, 3}}, Form::MultiLine, "View {\n    size: [\n        2,\n        3,\n    ],\n}"},
      {op::SymView{{SymExpr::constant(1), SymExpr::constant(4)}}, Form::Display,
       "SymView\n - size: [Const(1), Const(4)]"},
      {op::SymView{{SymExpr::var("s0")}}, Form::Debug, "SymView { size: [Var(\"s0\")] }"},
      // A float attribute takes the debug layout, a Scalar float the display layout.
      {op::AddTensor{Scalar::of_float(1.0)}, Form::Display, "AddTensor\n - alpha: Float(1)"},
      {op::NativeDropout{1.0, true}, Form::Display, "NativeDropout\n - p: 1.0\n - train: Some(true)"},
      {op::CdistForward{0.0001, std::nullopt}, Form::Debug,
       "CdistForward { p: 0.0001, compute_mode: None }"},
      {op::UpsampleNearest2dVec{std::nullopt, op::List<double>{1e16, -0.0, inf}}, Form::Debug,
       "UpsampleNearest2dVec { output_size: None, scale_factors: Some([1e16, -0.0, inf]) }"},
      {op::Gelu{"tanh"}, Form::Display, "Gelu\n - approximate: \"tanh\""},
      {op::ScatterReduceTwo{0, "a\"b\\\n", true}, Form::Debug,
       "ScatterReduceTwo { dim: 0, reduce: \"a\\\"b\\\\\\n\", include_self: true }"},
      {op::Cumsum{-1, ScalarType::Int64}, Form::Debug, "Cumsum { dim: -1, dtype: Some(Int64) }"},
      {op::Add_Tensor{Scalar::of_bool(true)}, Form::MultiLine,
       "Add_Tensor {\n    alpha: Bool(true),\n}"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(print(c.aten, c.form), c.text);
}

// Uses an operator with several lines of text, a list, an optional and a float, so that padding or
// a precision applied to any part would be visible.
TEST(AtenPrintedForms, FormattingRequestsChangeNothing) {
  const Aten aten(op::NativeLayerNorm{{768}, TensorIndex{1}, std::nullopt, 0.00001});
  const std::string plain = fmt::format("{}", aten);
  // The widths, fills, alignments and precisions would alter an ordinary string: {:.3} would cut
  // it to three characters.
  for (const char* spec : {"{:>80}", "{:*<90}", "{:.3}", "{:#}", "{:^100.2}"}) {
    // fmt::runtime is needed because the format string comes from a loop variable and cannot be
    // checked at compile time.
    EXPECT_EQ(fmt::format(fmt::runtime(spec), aten), plain) << spec;
  }
  std::string out;
  // Starting from an empty string, display() has to produce exactly what the fmt path produced.
  display(out, aten);
  EXPECT_EQ(out, plain);
}

}  // namespace
}  // namespace npu::aten
