// The JSON text of aten operators: byte-exact forms of the written values, the round trip of
// sample values of every variant through text, parse and reader, and the attributes whose
// non-finite floats have no form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "aten/non_finite.h"
#include "aten/samples.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"

namespace npu::aten {
namespace {

using ir_common::SymExpr;
using ir_common::TensorIndex;

std::string aten_json_text(const Aten& aten) {
  base::JsonWriter w;
  aten.serialize(w);
  return w.take();
}

// An operator without attributes is a bare string, the others an object with one key. Details a
// parse would hide are pinned: attribute order, no spaces, 1.0 kept apart from the integer 1, 1e-5
// as 0.00001, and an index of 2^63 + 5 written as unsigned.
TEST(AtenJsonForm, WrittenForms) {
  const std::vector<std::pair<Aten, std::string>> cases = {
      {op::Relu{}, R"("Relu")"},
      {op::Convolution{TensorIndex{7}, {1, 1}, {0, 0}, {1, 1}, false, {0, 0}, 1},
       R"({"Convolution":{"bias":7,"stride":[1,1],"padding":[0,0],"dilation":[1,1],"transposed":false,"output_padding":[0,0],"groups":1}})"},
      {op::Convolution{std::nullopt, {1, 1}, {0, 0}, {1, 1}, false, {0, 0}, 1},
       R"({"Convolution":{"bias":null,"stride":[1,1],"padding":[0,0],"dilation":[1,1],"transposed":false,"output_padding":[0,0],"groups":1}})"},
      {op::AvgPool1d{{3}, {2}, {1}, false, true},
       R"({"AvgPool1d":{"kernel_size":[3],"stride":[2],"padding":[1],"ceil_mode":false,"count_include_pad":true}})"},
      {op::AddTensor{Scalar::of_int(1)}, R"({"AddTensor":{"alpha":{"Int":{"value":1}}}})"},
      {op::AddTensor{Scalar::of_float(1.0)}, R"({"AddTensor":{"alpha":{"Float":{"value":1.0}}}})"},
      {op::Arange{Scalar::of_int(10), {ScalarType::Int64, Device::cpu()}},
       R"({"Arange":{"end":{"Int":{"value":10}},"options":{"kind":"Int64","device":"Cpu"}}})"},
      {op::Argmax{std::nullopt, false}, R"({"Argmax":{"dim":null,"keepdim":false}})"},
      {op::MeanDim{op::List<op::I64>{-1}, true, std::nullopt},
       R"({"MeanDim":{"dim":[-1],"keepdim":true,"dtype":null}})"},
      {op::Clamp{Scalar::of_float(0.0), std::nullopt},
       R"({"Clamp":{"min":{"Float":{"value":0.0}},"max":null}})"},
      {op::NativeDropout{0.5, std::nullopt}, R"({"NativeDropout":{"p":0.5,"train":null}})"},
      {op::Cat{{TensorIndex{3}, TensorIndex{4}}, 0}, R"({"Cat":{"tensors":[3,4],"dim":0}})"},
      {op::Cat{{TensorIndex{(std::uint64_t{1} << 63) + 5}}, -1},
       R"({"Cat":{"tensors":[9223372036854775813],"dim":-1}})"},
      {op::Permute{{}}, R"({"Permute":{"dims":[]}})"},
      {op::Gelu{"tanh"}, R"({"Gelu":{"approximate":"tanh"}})"},
      {op::Gelu{"say \"hi\"\nnow"}, R"({"Gelu":{"approximate":"say \"hi\"\nnow"}})"},
      {op::UpsampleNearest2dVec{std::nullopt, op::List<op::F64>{2.0, 2.0}},
       R"({"UpsampleNearest2dVec":{"output_size":null,"scale_factors":[2.0,2.0]}})"},
      {op::ToCopy{{ScalarType::Half, Device::cuda(0)}, false},
       R"({"ToCopy":{"options":{"kind":"Half","device":{"Cuda":0}},"non_blocking":false}})"},
      {op::SymView{{SymExpr::var("s0"), SymExpr::constant(4)}},
       R"({"SymView":{"size":[{"Var":"s0"},{"Const":4}]}})"},
      {op::NativeBatchNormLegit{std::nullopt, TensorIndex{2}, true, 0.1, 1e-5},
       R"({"NativeBatchNormLegit":{"weight":null,"bias":2,"training":true,"momentum":0.1,"eps":0.00001}})"},
  };
  for (const auto& [aten, json] : cases) EXPECT_EQ(aten_json_text(aten), json);
}

// An absent list, an empty list and a list of absent entries are three different values.
TEST(AtenJsonForm, IndexListsKeepAbsentAndEmptyApart) {
  using Indices = op::Opt<op::List<op::Opt<TensorIndex>>>;
  const std::vector<std::pair<std::string, Indices>> cases = {
      {R"({"IndexTensor":{"indices":[null,12]}})",
       op::List<op::Opt<TensorIndex>>{std::nullopt, TensorIndex{12}}},
      {R"({"IndexTensor":{"indices":null}})", std::nullopt},
      {R"({"IndexTensor":{"indices":[]}})", op::List<op::Opt<TensorIndex>>{}},
  };
  // The values are kept for the comparisons after the loop: an equality that took null and [] for
  // the same could still pass the checks inside it.
  std::vector<Aten> read;
  for (const auto& [text, indices] : cases) {
    auto value = base::from_json_text<Aten>(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(*value, Aten(op::IndexTensor{indices})) << text;
    EXPECT_EQ(aten_json_text(*value), text);
    read.push_back(std::move(*value));
  }
  EXPECT_NE(read[0], read[1]);
  EXPECT_NE(read[1], read[2]);
  EXPECT_NE(read[0], read[2]);
}

TEST(AtenJsonForm, EverySampleRoundTrips) {
  const std::vector<Aten> samples = aten_samples();
  // Collects distinct variants, as several samples may share one. A variant without a sample makes
  // the final count fall short of kAtenVariantCount.
  std::set<AtenKind> kinds;
  for (const Aten& sample : samples) {
    kinds.insert(sample.kind());
    const std::string text = aten_json_text(sample);
    // Parsing and reading are separate steps, so a failure shows which of them refused the text.
    auto document = base::parse_json_text(text);
    ASSERT_TRUE(document.has_value()) << text;
    auto read = Aten::from_value(*document);
    ASSERT_TRUE(read.has_value()) << text << "\n" << base::debug_string(read.error());
    EXPECT_EQ(*read, sample) << text;
    // Compares text as well as value: -0.0 equals 0.0 under ordinary float comparison, so a lost
    // sign may show up only here.
    EXPECT_EQ(aten_json_text(*read), text);
  }
  EXPECT_EQ(kinds.size(), kAtenVariantCount);
}

// The samples hold the values whose forms are easy to get wrong.
TEST(AtenJsonForm, SamplesHoldTheHardForms) {
  // The round trip passes for whatever the samples hold, so a dropped hard value would go
  // unnoticed there. The newline after each sample keeps a form from matching across two of them,
  // since the writer escapes newlines inside strings.
  std::string all;
  for (const Aten& sample : aten_samples()) all += aten_json_text(sample) + "\n";
  // Forms are plain substrings, so some are fragments: the first BinOp one stops after its first
  // operand. They cover the 64-bit limits, escaped control characters, absent against empty lists,
  // exponent notation and the sign of -0.0.
  const std::vector<std::string> forms = {
      R"("dim":-9223372036854775808)",
      R"("groups":9223372036854775807)",
      R"("tensors":[0,12,9223372036854775813,18446744073709551615])",
      R"("bias":18446744073709551615)",
      R"("indices":null)",
      R"("indices":[])",
      R"("indices":[null,0,12,9223372036854775813,18446744073709551615])",
      R"("dims":[])",
      R"("output_size":null)",
      R"("train":null)",
      R"("approximate":"say \"hi\"\nback\\slash\ttab")",
      R"("reduce":"nul\u0000bell\u0007")",
      R"("p":1e-7)",
      R"("eps":1e16)",
      R"("momentum":-0.0)",
      R"({"Int":{"value":-9223372036854775808}})",
      R"({"Bool":{"value":false}})",
      R"("kind":"BFloat16")",
      R"("device":{"Cuda":18446744073709551615})",
      R"("device":"Vulkan")",
      R"("device":"Mps")",
      R"({"BinOp":{"op":"Mul","args":[{"BinOp":{"op":"Add","args":[{"Var":"s0"},{"Const":4}]}})",
      R"({"Var":"q\"\n"})",
  };
  for (const std::string& form : forms) {
    EXPECT_NE(all.find(form), std::string::npos) << form;
  }
}

// False when either the parser or the reader refuses the text. A NaN or infinity is written as
// null, which the reader refuses where a float is required.
bool reads_back(const Aten& aten) {
  auto document = base::parse_json_text(aten_json_text(aten));
  return document.has_value() && Aten::from_value(*document).has_value();
}

// Every place a float sits in an attribute: a float, a Float scalar, an optional scalar and an
// element of an optional float list. The first such attribute in field order is named, and
// exactly the values it names fail to read back.
TEST(AtenJsonForm, NonFiniteAttributesAreFoundWhereverTheyLie) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An empty attribute marks a case where nothing must be found; its value is then not compared.
  struct Case {
    Aten aten;
    std::string attribute;  // empty: none
    double value;
  };
  // With two infinities Clamp must name min, the earlier field; an integer scalar is passed over,
  // so AddScalar names alpha. The bounds of 1e308 are large but finite, below the double maximum
  // of about 1.8e308, and must not be reported.
  const Case cases[] = {
      {op::NativeDropout{inf, std::nullopt}, "p", inf},
      {op::NativeLayerNorm{{4}, std::nullopt, std::nullopt, -inf}, "eps", -inf},
      {op::MulScalar{Scalar::of_float(nan)}, "other", nan},
      {op::Clamp{std::nullopt, Scalar::of_float(inf)}, "max", inf},
      {op::Clamp{Scalar::of_float(-inf), Scalar::of_float(inf)}, "min", -inf},
      {op::AddScalar{Scalar::of_int(1), Scalar::of_float(nan)}, "alpha", nan},
      {op::UpsampleNearest2dVec{std::nullopt, std::vector<double>{2.0, inf}}, "scale_factors",
       inf},
      {op::Clamp{Scalar::of_float(-1e308), Scalar::of_float(1e308)}, "", 0},
      {op::Clamp{std::nullopt, std::nullopt}, "", 0},
      {op::UpsampleNearest2dVec{std::nullopt, std::nullopt}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(aten_json_text(c.aten));
    const auto found = first_non_finite_attribute(c.aten);
    // Ties the finder to the reader in both directions: a case reads back exactly when it names no
    // attribute.
    EXPECT_EQ(reads_back(c.aten), c.attribute.empty());
    if (c.attribute.empty()) {
      EXPECT_FALSE(found.has_value());
      // There is no finding to dereference, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->attribute, c.attribute);
    // Compared as debug text because NaN is not equal to itself, so EXPECT_EQ on the doubles would
    // fail for the NaN cases.
    EXPECT_EQ(base::debug_string(found->value), base::debug_string(c.value));
  }
  // The round trip of the samples depends on this: a non-finite float would be written as null and
  // fail to read.
  for (const Aten& sample : aten_samples()) {
    EXPECT_FALSE(first_non_finite_attribute(sample).has_value()) << aten_json_text(sample);
  }
}

}  // namespace
}  // namespace npu::aten
