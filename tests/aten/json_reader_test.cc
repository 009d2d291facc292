// Reading aten operators back from JSON: the tagged-union rules (names, declaration-order
// precedence, leniency), every attribute type's failure kinds collected per field, non-finite
// floats that are written but refused, and nesting beyond the limits.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"

namespace npu::aten {
namespace {

using ir_common::SymExpr;
using ir_common::TensorIndex;
using npu::testing::read_error;

// The debug form of NamedFieldErrors holding (field, error) entries in order.
std::string aten_field_errors(
    std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  std::string text = "NamedFieldErrors(ErrorList { inner: [";
  const char* separator = "";
  for (const auto& [field, error] : entries) {
    text += separator;
    text += "NamedFieldError { field: \"" + std::string(field) + "\", error: " +
            std::string(error) + " }";
    separator = ", ";
  }
  return text + "] })";
}

TEST(AtenJsonReader, ReadValues) {
  const std::vector<std::pair<std::string, Aten>> cases = {
      {R"("Noop")", op::Noop{}},
      // A variant without attributes: whatever its key holds is not looked at.
      {R"({"Noop":null})", op::Noop{}},
      {R"({"Abs":{"anything":1}})", op::Abs{}},
      // The first variant name in declaration order decides, not the key order of the text.
      {R"({"Abs":null,"NativeDropout":{"p":0.5,"train":true}})", op::NativeDropout{0.5, true}},
      {R"({"NativeDropout":{"p":0.5,"train":null},"Noop":5})", op::Noop{}},
      // Keys that name no attribute are ignored; attributes may come in any order.
      {R"({"NativeDropout":{"extra":1,"train":null,"p":0.5}})",
       op::NativeDropout{0.5, std::nullopt}},
      // Counts are integers like any other: a negative one is read.
      {R"({"PixelShuffle":{"upscale_factor":-2}})", op::PixelShuffle{-2}},
      {R"({"AnyDim":{"dim":-5,"keepdim":false}})", op::AnyDim{-5, false}},
      // A float attribute takes any number, an integer rounded to the nearest float.
      {R"({"CdistForward":{"p":9007199254740993,"compute_mode":null}})",
       op::CdistForward{9007199254740992.0, std::nullopt}},
      {R"({"CdistForward":{"p":18446744073709551615,"compute_mode":-1}})",
       op::CdistForward{18446744073709551616.0, -1}},
      {R"({"IndexTensor":{"indices":[5,null,7]}})",
       op::IndexTensor{op::List<op::Opt<TensorIndex>>{TensorIndex{5}, std::nullopt,
                                                      TensorIndex{7}}}},
      {R"({"Cumsum":{"dim":0,"dtype":{"Half":[]}}})", op::Cumsum{0, ScalarType::Half}},
  };
  for (const auto& [text, expected] : cases) {
    auto document = base::parse_json_text(text);
    ASSERT_TRUE(document.has_value()) << text;
    auto read = Aten::from_value(*document);
    ASSERT_TRUE(read.has_value()) << text << "\n" << base::debug_string(read.error());
    EXPECT_EQ(*read, expected) << text;
  }
}

TEST(AtenJsonReader, VariantFailures) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("noop")", "UnknownEnumVariant"},
      {R"("Noop ")", "UnknownEnumVariant"},
      {R"("")", "UnknownEnumVariant"},
      {R"("zzz")", "UnknownEnumVariant"},
      {R"({})", "UnknownEnumVariant"},
      {R"({"zzz":{}})", "UnknownEnumVariant"},
      {R"("NativeDropout")", "MissingEnumVariantContent"},
      {"5", R"(InvalidValue("enum variant"))"},
      {"true", R"(InvalidValue("enum variant"))"},
      {"null", R"(InvalidValue("enum variant"))"},
      {"[]", R"(InvalidValue("enum variant"))"},
      {R"({"NativeDropout":5})", R"(InvalidValue("object"))"},
      {R"({"NativeDropout":null})", R"(InvalidValue("object"))"},
      {R"({"NativeDropout":"p"})", R"(InvalidValue("object"))"},
      {R"({"NativeDropout":[]})", R"(InvalidValue("object"))"},
      {R"({"NativeDropout":true})", R"(InvalidValue("object"))"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read_error<Aten>(text), expected) << text;
}

TEST(AtenJsonReader, AttributeFailuresAreCollectedInFieldOrder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"NativeDropout":{}})",
       aten_field_errors({{"p", "MissingField"}, {"train", "MissingField"}})},
      // Every attribute is read; a list stops at its first bad element (the 1.5 is not read).
      {R"({"AvgPool1d":{"kernel_size":[5,"x",1.5],"stride":[1,2],"padding":[9223372036854775808],"ceil_mode":true,"count_include_pad":3}})",
       aten_field_errors({{"kernel_size", R"(InvalidValue("integer"))"},
                          {"padding", "OutOfBounds"},
                          {"count_include_pad", R"(InvalidValue("bool"))"}})},
      // An optional attribute still needs its key.
      {R"({"Argmax":{"keepdim":false}})", aten_field_errors({{"dim", "MissingField"}})},
      {R"({"AnyDim":{"dim":2.0,"keepdim":false}})",
       aten_field_errors({{"dim", "UnsupportedConversion"}})},
      {R"({"AnyDim":{"dim":null,"keepdim":null}})",
       aten_field_errors({{"dim", R"(InvalidValue("integer"))"},
                          {"keepdim", R"(InvalidValue("bool"))"}})},
      {R"({"NativeDropout":{"p":"0.5","train":1}})",
       aten_field_errors({{"p", R"(InvalidValue("number"))"}, {"train", R"(InvalidValue("bool"))"}})},
      {R"({"Gelu":{"approximate":null}})",
       aten_field_errors({{"approximate", R"(InvalidValue("string"))"}})},
      {R"({"MeanDim":{"dim":{},"keepdim":true,"dtype":"float"}})",
       aten_field_errors({{"dim", R"(InvalidValue("array"))"}, {"dtype", "UnknownEnumVariant"}})},
      {R"({"UpsampleNearest2dVec":{"output_size":[-1],"scale_factors":[1.0,"x",null]}})",
       aten_field_errors({{"scale_factors", R"(InvalidValue("number"))"}})},
      // Tensor indices are unsigned.
      {R"({"IndexTensor":{"indices":[5,-1,"x"]}})", aten_field_errors({{"indices", "OutOfBounds"}})},
      {R"({"Cat":{"tensors":[1.0],"dim":0}})",
       aten_field_errors({{"tensors", "UnsupportedConversion"}})},
      {R"({"ClampTensor":{"min":"1","max":null}})",
       aten_field_errors({{"min", R"(InvalidValue("unsigned integer"))"}})},
      // The value types report their own fields, nested under the attribute.
      {R"({"ToCopy":{"options":{},"non_blocking":false}})",
       aten_field_errors({{"options", aten_field_errors({{"kind", "MissingField"},
                                                         {"device", "MissingField"}})}})},
      {R"({"AddTensor":{"alpha":{"Int":{"value":true}}}})",
       aten_field_errors({{"alpha", aten_field_errors({{"value", R"(InvalidValue("integer"))"}})}})},
      {R"({"Clamp":{"min":"Int","max":null}})",
       aten_field_errors({{"min", "MissingEnumVariantContent"}})},
      {R"({"SymArangeStartStep":{"start":{"Const":1.5},"end":{"Var":1},"step":"Const","options":{"kind":"Int64","device":"Cpu"}}})",
       aten_field_errors({{"start", "UnsupportedConversion"},
                          {"end", R"(InvalidValue("string"))"},
                          {"step", "MissingEnumVariantContent"}})},
      {R"({"SymView":{"size":[{"Const":1},{"BinOp":{"op":"Sub","args":[]}}]}})",
       aten_field_errors(
           {{"size", aten_field_errors({{"op", "UnknownEnumVariant"},
                                        {"args", R"(InvalidValue("an array of length 2"))"}})}})},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read_error<Aten>(text), expected) << text;
}

// A NaN or infinite float is written as null, and null is refused where a float is required.
TEST(AtenJsonReader, NonFiniteFloatsAreWrittenButRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Aten value;
    std::string written;
    std::string error;
  };
  const std::vector<Case> cases = {
      {op::NativeBatchNormLegit{std::nullopt, std::nullopt, true, nan, 1e-5},
       R"({"NativeBatchNormLegit":{"weight":null,"bias":null,"training":true,"momentum":null,"eps":0.00001}})",
       aten_field_errors({{"momentum", R"(InvalidValue("number"))"}})},
      {op::Full{{2}, Scalar::of_float(-inf), {ScalarType::Float, Device::cpu()}},
       R"({"Full":{"size":[2],"fill_value":{"Float":{"value":null}},"options":{"kind":"Float","device":"Cpu"}}})",
       aten_field_errors(
           {{"fill_value", aten_field_errors({{"value", R"(InvalidValue("number"))"}})}})},
      {op::UpsampleNearest2dVec{std::nullopt, op::List<op::F64>{2.0, inf}},
       R"({"UpsampleNearest2dVec":{"output_size":null,"scale_factors":[2.0,null]}})",
       aten_field_errors({{"scale_factors", R"(InvalidValue("number"))"}})},
      {op::NativeLayerNorm{{4}, std::nullopt, std::nullopt, -nan},
       R"({"NativeLayerNorm":{"normalized_shape":[4],"weight":null,"bias":null,"eps":null}})",
       aten_field_errors({{"eps", R"(InvalidValue("number"))"}})},
  };
  for (const Case& c : cases) {
    const std::string text = base::to_json_string(c.value);
    EXPECT_EQ(text, c.written);
    EXPECT_EQ(read_error<Aten>(text), c.error) << text;
  }
}

// `levels` BinOps nested in the left operand of a SymView size.
std::string aten_deep_sym_view_text(std::size_t levels) {
  std::string text = R"({"SymView":{"size":[)";
  for (std::size_t i = 0; i < levels; ++i) text += R"({"BinOp":{"op":"Add","args":[)";
  text += R"({"Var":"s0"})";
  for (std::size_t i = 0; i < levels; ++i) text += R"(,{"Const":1}]}})";
  return text + "]}}";
}

TEST(AtenJsonReader, NestingBeyondTheLimitsIsAnError) {
  // Within the parser's limit the text reads back to what the writer wrote.
  auto document = base::parse_json_text(aten_deep_sym_view_text(80));
  ASSERT_TRUE(document.has_value());
  auto shallow = Aten::from_value(*document);
  ASSERT_TRUE(shallow.has_value());
  EXPECT_EQ(base::to_json_string(*shallow), aten_deep_sym_view_text(80));

  // Beyond it the parser refuses the text.
  EXPECT_FALSE(base::parse_json_text(aten_deep_sym_view_text(90)).has_value());

  // A tree parsed with a looser limit meets the readers' own depth guard.
  const std::string deep = aten_deep_sym_view_text(5000);
  auto deep_document = base::parse_json_text(deep, 100000);
  ASSERT_TRUE(deep_document.has_value());
  auto read = Aten::from_value(*deep_document);
  ASSERT_TRUE(read.is_error());
  EXPECT_NE(base::debug_string(read.error()).find("nested deeper than"), std::string::npos);
}

}  // namespace
}  // namespace npu::aten
