// JSON forms of element types and symbolic sizes: written compactly, read back equal, and the
// reader's errors for malformed input.

#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/types/element_type.h"
#include "tests/support/read_error.h"

namespace npu::ir_common {
namespace {

using npu::testing::read_error;

TEST(JsonForm, SymbolicSizeRoundTrip) {
  const SymExpr e = SymExpr::new_binop(
      SymExprBinOp::Add,
      SymExpr::new_binop(SymExprBinOp::Mul, SymExpr::constant(2), SymExpr::var("s0")),
      SymExpr::constant(1));
  const std::string text = base::to_json_string(e);
  EXPECT_EQ(text,
            R"({"BinOp":{"op":"Add","args":[{"Const":1},{"BinOp":{"op":"Mul","args":[{"Const":2},{"Var":"s0"}]}}]}})");
  EXPECT_EQ(*base::from_json_text<SymExpr>(text), e);
  // Read as given: not reordered until something normalises it.
  const auto as_read = *base::from_json_text<SymExpr>(R"({"BinOp":{"op":"Mul","args":[{"Var":"s0"},{"Const":2}]}})");
  EXPECT_EQ(as_read.to_string(), "(s0 Mul 2)");
  EXPECT_EQ(base::to_json_string(SymExpr::var("a\"b\\")), R"({"Var":"a\"b\\"})");
  EXPECT_EQ(*base::from_json_text<SymExpr>(R"({"Const":-9223372036854775808})"),
            SymExpr::constant(INT64_MIN));
  EXPECT_EQ(*base::from_json_text<SymExpr>(R"({"Other":1,"Var":"x","Const":3})"), SymExpr::constant(3));
  EXPECT_EQ(*base::from_json_text<SymExpr>(R"({"BinOp":{"op":{"Mul":null},"args":[{"Const":1},{"Const":2},{"Const":3}]}})"),
            SymExpr::raw_binop(SymExprBinOp::Mul, SymExpr::constant(1), SymExpr::constant(2)));
}

TEST(JsonForm, SymbolicSizeReadErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"Const":1.5})", "UnsupportedConversion"},
      {R"({"Const":5.0})", "UnsupportedConversion"},
      {R"({"Const":"1"})", R"(InvalidValue("integer"))"},
      {R"({"Const":9223372036854775808})", "OutOfBounds"},
      {R"("Var")", "MissingEnumVariantContent"},
      {R"("Sum")", "UnknownEnumVariant"},
      {R"({"Sum":1})", "UnknownEnumVariant"},
      {R"(3)", R"(InvalidValue("enum variant"))"},
      {R"({"Var":3})", R"(InvalidValue("string"))"},
      {R"({"BinOp":[]})", R"(InvalidValue("object"))"},
      {R"({"BinOp":{}})",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "op", error: MissingField }, NamedFieldError { field: "args", error: MissingField }] }))"},
      {R"({"BinOp":{"op":"Add","args":[{"Const":1}]}})",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "args", error: InvalidValue("an array of length 2") }] }))"},
      {R"({"BinOp":{"op":"Sub","args":[{"Const":1},{"Const":1}]}})",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "op", error: UnknownEnumVariant }] }))"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error<SymExpr>(text), error) << text;
  // Nesting from outside is bounded: an error, not a stack overflow.
  std::string deep = R"({"Var":"x"})";
  for (int i = 0; i < 300; ++i) deep = R"({"BinOp":{"op":"Add","args":[{"Const":1},)" + deep + "]}}";
  EXPECT_TRUE(base::from_json_text<SymExpr>(deep).is_error());
}

TEST(JsonForm, ElementTypeRoundTrip) {
  EXPECT_EQ(base::to_json_string(ElementType(ElementKind::Float32)), R"("Float32")");
  const ElementType i8 = ElementType::quantized(ElementKind::Int8, {{{-1, 1}}, {}});
  const std::string text = base::to_json_string(i8);
  EXPECT_EQ(text, R"({"Int8":{"quantization_info":{"quantization_parameters":[{"min":-1.0,"max":1.0}],"axes":[]}}})");
  EXPECT_EQ(*base::from_json_text<ElementType>(text), i8);
  for (std::size_t k = 0; k < kNumElementKinds; ++k) {
    const ElementType t = is_quantized_kind(ElementKind(k))
                              ? ElementType::quantized(ElementKind(k), {{{0.5, 2e-7}}, {0, 255}})
                              : ElementType(ElementKind(k));
    EXPECT_EQ(*base::from_json_text<ElementType>(base::to_json_string(t)), t) << k;
  }
  EXPECT_EQ(*base::from_json_text<ElementType>(R"("Bool")"), ElementType(ElementKind::Bool));
  EXPECT_EQ(*base::from_json_text<ElementType>(R"({"Float16":0,"Float32":"x"})"), ElementType());
  const auto min_integer = *base::from_json_text<ElementType>(
      R"({"Uint8":{"quantization_info":{"quantization_parameters":[{"min":0,"max":1}],"axes":[1]}}})");
  EXPECT_EQ(min_integer, ElementType::quantized(ElementKind::Uint8, {{{0.0, 1.0}}, {1}}));
}

TEST(JsonForm, ElementTypeReadErrors) {
  auto axes = [](std::string axis) {
    return R"({"Int8":{"quantization_info":{"quantization_parameters":[],"axes":[)" + axis + "]}}}";
  };
  auto field_error = [](std::string inner) {
    return R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "quantization_info", error: NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "axes", error: )" +
           inner + " }] }) }] })";
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("Int4Decoded")", "MissingEnumVariantContent"},
      {R"("int8")", "UnknownEnumVariant"},
      {R"(3)", R"(InvalidValue("enum variant"))"},
      {R"({"Uint8":{}})",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "quantization_info", error: MissingField }] }))"},
      {R"({"Uint8":[]})", R"(InvalidValue("object"))"},
      {axes("256"), field_error("OutOfBounds")},
      {axes("-1"), field_error("OutOfBounds")},
      {axes("1.5"), field_error("UnsupportedConversion")},
      {axes("\"1\""), field_error(R"(InvalidValue("unsigned integer"))")},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error<ElementType>(text), error) << text;
}

}  // namespace
}  // namespace npu::ir_common
