// The JSON text of aten operators and the tagged-union rules of their reader; non-finite floats
// are written as null and do not read back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"

namespace npu::aten {
namespace {

using ir_common::TensorIndex;
using npu::testing::read_error;

// Checks both directions of the JSON conversion for Aten: to_json_string is compared as exact
// text, and from_json_text is checked for the values it accepts and the errors it reports. In the
// written forms a variant without fields is a bare string, and one with fields is an object keyed
// by the variant name. The two tests share no state; the last check of the second one chains
// writer and reader to pin a value that cannot make the round trip.
TEST(AtenJson, WrittenForms) {
  const std::vector<std::pair<Aten, std::string>> cases = {
      {op::Relu{}, R"("Relu")"},
      {op::Convolution{TensorIndex{7}, {1, 1}, {0, 0}, {1, 1}, false, {0, 0}, 1},
       R"({"Convolution":{"bias":7,"stride":[1,1],"padding":[0,0],"dilation":[1,1],"transposed":false,"output_padding":[0,0],"groups":1}})"},
      {op::IndexTensor{op::List<op::Opt<TensorIndex>>{std::nullopt, TensorIndex{12}}},
       R"({"IndexTensor":{"indices":[null,12]}})"},
      {op::MeanDim{op::List<op::I64>{-1}, true, std::nullopt},
       R"({"MeanDim":{"dim":[-1],"keepdim":true,"dtype":null}})"},
      {op::ToCopy{{ScalarType::Half, Device::cuda(0)}, false},
       R"({"ToCopy":{"options":{"kind":"Half","device":{"Cuda":0}},"non_blocking":false}})"},
      {op::SymView{{ir_common::SymExpr::var("s0"), ir_common::SymExpr::constant(4)}},
       R"({"SymView":{"size":[{"Var":"s0"},{"Const":4}]}})"},
      {op::NativeBatchNormLegit{std::nullopt, std::nullopt, true, std::nan(""), 1e-5},
       R"({"NativeBatchNormLegit":{"weight":null,"bias":null,"training":true,"momentum":null,"eps":0.00001}})"},
  };
  // The comparison is on whole strings, so field order, spacing and number layout all count: a NaN
  // momentum must come out as null, and an eps of 1e-5 as 0.00001.
  for (const auto& [aten, json] : cases) EXPECT_EQ(base::to_json_string(aten), json);
}

TEST(AtenJson, ReaderRules) {
  // Read values.
  EXPECT_EQ(*base::from_json_text<Aten>(R"("Relu")"), Aten(op::Relu{}));
  // Relu has no fields, so the object beside its name is skipped rather than rejected.
  EXPECT_EQ(*base::from_json_text<Aten>(R"({"Relu":{"ignored":1}})"), Aten(op::Relu{}));
  // The first name in declaration order decides: Abs (2) comes before Relu (85).
  EXPECT_EQ(*base::from_json_text<Aten>(R"({"Relu":null,"Abs":null})"), Aten(op::Abs{}));
  // An unknown key inside the variant's own object is ignored as well.
  EXPECT_EQ(*base::from_json_text<Aten>(R"({"Cat":{"tensors":[3,4],"dim":0,"extra":true}})"),
            Aten(op::Cat{{TensorIndex{3}, TensorIndex{4}}, 0}));

  // Pairs of the printed read error and its expected text. AddScalar is a known name whose fields
  // are missing, whereas relu differs in case and so names no variant.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {read_error<Aten>(R"("AddScalar")"), "MissingEnumVariantContent"},
      {read_error<Aten>(R"("relu")"), "UnknownEnumVariant"},
      {read_error<Aten>(R"({"Unknown":{}})"), "UnknownEnumVariant"},
      {read_error<Aten>("7"), R"(InvalidValue("enum variant"))"},
      {read_error<Aten>(R"({"Cat":[1]})"), R"(InvalidValue("object"))"},
      {read_error<Aten>(R"({"Gelu":{}})"),
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "approximate", error: MissingField }] }))"},
      {read_error<Aten>(R"({"NativeDropout":{"p":null,"train":null}})"),
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "p", error: InvalidValue("number") }] }))"},
  };
  for (const auto& [actual, expected] : failures) EXPECT_EQ(actual, expected);

  // A non-finite float is written, but the text does not read back.
  const Aten infinite(op::AddTensor{Scalar::of_float(std::numeric_limits<double>::infinity())});
  // The infinity is written as null, and null does not pass where a number is required.
  EXPECT_FALSE(base::from_json_text<Aten>(base::to_json_string(infinite)).has_value());
}

}  // namespace
}  // namespace npu::aten
