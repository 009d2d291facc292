// Debug forms of element types and symbolic sizes (the texts that verification messages embed).

#include <gtest/gtest.h>

#include "base/debug.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/types/element_type.h"

namespace npu::ir_common {
namespace {

using base::debug_string;

TEST(DebugForm, ElementTypes) {
  EXPECT_EQ(debug_string(ElementType(ElementKind::RawInt4)), "RawInt4");
  const ElementType u8 = ElementType::quantized(ElementKind::Uint8, {{{-1, 1}}, {}});
  EXPECT_EQ(debug_string(u8),
            "Uint8 { quantization_info: QuantizationInfo { quantization_parameters: "
            "[QuantizationParameter { min: -1.0, max: 1.0 }], axes: [] } }");
  const ElementType i4 = ElementType::quantized(ElementKind::DoubleInt4, {{{1e-5, 1e16}}, {0, 2}});
  EXPECT_EQ(debug_string(i4),
            "DoubleInt4 { quantization_info: QuantizationInfo { quantization_parameters: "
            "[QuantizationParameter { min: 1e-5, max: 1e16 }], axes: [0, 2] } }");
  EXPECT_EQ(debug_string(ElementType::quantized(ElementKind::Int8, {}), true),
            "Int8 {\n"
            "    quantization_info: QuantizationInfo {\n"
            "        quantization_parameters: [],\n"
            "        axes: [],\n"
            "    },\n"
            "}");
}

TEST(DebugForm, SymbolicSizes) {
  const SymExpr e = SymExpr::new_binop(
      SymExprBinOp::Add,
      SymExpr::new_binop(SymExprBinOp::Mul, SymExpr::constant(2), SymExpr::var("s0")),
      SymExpr::constant(1));
  EXPECT_EQ(e.to_string(), "(1 Add (2 Mul s0))");
  EXPECT_EQ(debug_string(e),
            "BinOp { op: Add, args: (Const(1), BinOp { op: Mul, args: (Const(2), Var(\"s0\")) }) }");
  EXPECT_EQ(debug_string(SymExprBinOp::Mul), "Mul");
  EXPECT_EQ(debug_string(SymExpr::constant(-3)), "Const(-3)");
  // Names print escaped in the debug form and plain in the display form.
  const SymExpr odd = SymExpr::var("a\"b\\c");
  EXPECT_EQ(debug_string(odd), "Var(\"a\\\"b\\\\c\")");
  EXPECT_EQ(odd.to_string(), "a\"b\\c");
  EXPECT_EQ(debug_string(SymExpr::raw_binop(SymExprBinOp::Mul, SymExpr::var("n"), SymExpr::constant(4)), true),
            "BinOp {\n"
            "    op: Mul,\n"
            "    args: (\n"
            "        Var(\n"
            "            \"n\",\n"
            "        ),\n"
            "        Const(\n"
            "            4,\n"
            "        ),\n"
            "    ),\n"
            "}");
}

}  // namespace
}  // namespace npu::ir_common
