// The element type a fetch sequencer delivers and the hardware code of its
// conversion: the code table, storage-format equality, and the choice by fetch
// mode, conversion and configuration.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "tests/tu/fetch/fetch_fixtures.h"
#include "tu/fetch/type_conversion.h"

namespace npu::tu {
namespace {

using fetch_fixtures::fx_axis;
using fetch_fixtures::fx_fetch;
using ir_common::ElementKind;
using ir_common::ElementType;

ElementType conv_type(ElementKind kind) { return ElementType(kind); }

// The range is symmetric: a max of 9 records one parameter pair of -9 and 9. Two calls with the
// same kind and different max give types that differ only in quantization, which the storage
// comparison below relies on.
ElementType conv_quantized(ElementKind kind, double max) {
  ir_common::QuantizationInfo info;
  info.quantization_parameters.push_back({-max, max});
  return ElementType::quantized(kind, info);
}

TEST(FetchTypeConversionCode, FollowsTheFirstMatchingRow) {
  struct Case {
    ElementKind from;
    ElementKind to;
    std::optional<std::uint8_t> code;  // none: unsupported
  };
  // Code 0 marks pairs that need no conversion, including ones whose kinds differ in name, such as
  // Uint8 to RawUint8. Codes 1 to 14 have one row apiece. The last four rows are near misses of
  // supported pairs: Int8 to RawInt9 has code 3 but Bool to RawInt9 has none, although Bool to
  // RawInt32 is accepted with code 4.
  const Case cases[] = {
      {ElementKind::RawInt8, ElementKind::Int8, 0},
      {ElementKind::Uint8, ElementKind::RawUint8, 0},
      {ElementKind::Int4, ElementKind::RawInt4, 0},
      {ElementKind::Float16, ElementKind::Float16, 0},
      {ElementKind::DoubleInt4, ElementKind::RawInt5, 1},
      {ElementKind::Int4, ElementKind::Int32, 2},
      {ElementKind::Int8, ElementKind::RawInt9, 3},
      {ElementKind::Bool, ElementKind::RawInt32, 4},
      {ElementKind::RawInt16, ElementKind::Int32, 5},
      {ElementKind::Float8e4m3, ElementKind::Float32, 6},
      {ElementKind::Float8e5m2, ElementKind::Float32, 7},
      {ElementKind::Bfloat16, ElementKind::Float32, 8},
      {ElementKind::Float16, ElementKind::Float32, 9},
      {ElementKind::Float32, ElementKind::Bfloat16, 10},
      {ElementKind::RawInt4, ElementKind::RawInt9, 11},
      {ElementKind::RawInt16, ElementKind::RawInt9, 12},
      {ElementKind::Float8e4m3, ElementKind::Bfloat16, 13},
      {ElementKind::Float8e5m2, ElementKind::Bfloat16, 14},
      {ElementKind::DoubleInt4, ElementKind::Int4, std::nullopt},
      {ElementKind::RawInt8, ElementKind::RawUint8, std::nullopt},
      {ElementKind::Bool, ElementKind::RawInt9, std::nullopt},
      {ElementKind::Float32, ElementKind::Float8e4m3, std::nullopt},
  };
  for (const Case &c : cases) {
    const ElementType from = conv_type(c.from);
    const ElementType to = conv_type(c.to);
    auto code = fetch_type_conversion_code(from, to);
    // The rows have no name of their own, so the debug forms of both types identify the failing
    // pair.
    const std::string what = base::debug_string(from) + " -> " + base::debug_string(to);
    if (c.code) {
      // ASSERT leaves the test here when there is no value, so the dereference below it is reached
      // only with a code present.
      ASSERT_TRUE(code.has_value()) << what << ": " << code.error().to_string();
      EXPECT_EQ(*code, *c.code) << what;
    } else {
      ASSERT_TRUE(code.is_error()) << what;
      // The message prints the source type first and then the target, in the same debug form as
      // the label, so a change to how element types print also changes this text.
      EXPECT_EQ(code.error().message(), "unsupported fetch type conversion " +
                                            base::debug_string(from) + ", " +
                                            base::debug_string(to));
    }
  }
}

TEST(SameStorageType, ComparesVariantsOnly) {
  // The two sides differ both in the Raw prefix and in carrying quantization, and still count as
  // one storage format.
  EXPECT_TRUE(
      same_storage_type(conv_type(ElementKind::RawInt32), conv_quantized(ElementKind::Int32, 1)));
  // Only the ranges differ here, -1 to 1 against -9 to 9, so quantization parameters take no part
  // in the comparison.
  EXPECT_TRUE(same_storage_type(conv_quantized(ElementKind::Int8, 1),
                                conv_quantized(ElementKind::Int8, 9)));
  // These two are kept apart, in line with the table above, where DoubleInt4 to Int4 has no code
  // instead of code 0.
  EXPECT_FALSE(same_storage_type(conv_type(ElementKind::Int4), conv_type(ElementKind::DoubleInt4)));
  EXPECT_FALSE(same_storage_type(conv_type(ElementKind::Uint8), conv_type(ElementKind::Int8)));
}

// The axes are the same for every kind: B takes 64 steps of stride 1 and A takes 2 steps of stride
// 64, so the walk is dense. Cases built on it therefore differ only in element type, mode,
// conversion and architecture.
FetchSequencer conv_fetch(ElementKind kind) {
  return fx_fetch(kind, {fx_axis("A", 2, 64), fx_axis("B", 64, 1)}, 64);
}

// The zero point is fixed to None because the cases here vary only the target type of the
// conversion.
fetch_conversion::DequantizePerTensor conv_per_tensor(ElementType to) {
  return {ZeroPoint{zero_point::None{}}, std::move(to)};
}

// This mode carries its own output type, so a fetch that uses it needs no separate conversion to
// change the element type. The shape is borrowed from the shared sequencer, and one zero byte
// serves as the buffer.
fetch_mode::TensorLoopWithZeropoints conv_zero_points(ElementKind output) {
  return {conv_type(output), fetch_fixtures::fx_sequencer().source_shape,
          ir_common::Buffer::from_vec(std::vector<std::uint8_t>{0})};
}

struct ConversionCase {
  const char *what;
  FetchSequencer fetch;
  bool corvane_s;
  // Checked in the failing cases too: the output type can be read even when no conversion code
  // exists for the fetch.
  ElementType output;
  // The alternative held selects the check: an int expects success with that code, a string
  // expects an error with exactly that message.
  std::variant<int, std::string> code;  // the code or the error message
};

// The fetch is taken by value, so the result is a separate record. Mode and conversion are both
// replaced, which is why callers pass the plain loop or the None conversion when only the other
// one matters.
FetchSequencer conv_with(FetchSequencer fetch, FetchMode mode, FetchConversion conversion) {
  fetch.fetch_mode = std::move(mode);
  fetch.conversion = std::move(conversion);
  return fetch;
}

TEST(FetchSequencerConversion, ChoosesTheOutputTypeAndCode) {
  const FetchMode loop{fetch_mode::TensorLoop{}};
  const FetchConversion none{fetch_conversion::None{}};
  // Several cases pin down precedence. With a Float32 sequencer and a table of RawInt8 values,
  // converting to RawInt32 gives code 4, so the source is the looked-up type. RawInt8 to quantized
  // Int8 would be code 0 by the table, yet an explicit conversion within one storage format is
  // refused. With zero points and a conversion both set, the output stays the mode's RawInt9, and
  // corvane reports the architecture before the conversion is looked at; only corvane-s reaches
  // the complaint about the conversion.
  const ConversionCase cases[] = {
      {"plain loop", conv_fetch(ElementKind::Float16), false, conv_type(ElementKind::Float16), 0},
      {"a table look-up delivers its value type",
       conv_with(conv_fetch(ElementKind::RawInt8),
                 {fetch_mode::TableLookUp{{1}, conv_type(ElementKind::Bfloat16), 1}}, none),
       false, conv_type(ElementKind::Bfloat16), 0},
      {"several tables deliver their value type",
       conv_with(conv_fetch(ElementKind::RawInt8),
                 {fetch_mode::MultipleTableLookUp{
                     {{1}}, conv_type(ElementKind::Float16), fetch_fixtures::fx_tag("A"), 1}},
                 none),
       false, conv_type(ElementKind::Float16), 0},
      {"a conversion from the looked-up type, not the sequencer's",
       conv_with(conv_fetch(ElementKind::Float32),
                 {fetch_mode::TableLookUp{{1}, conv_type(ElementKind::RawInt8), 1}},
                 {conv_per_tensor(conv_type(ElementKind::RawInt32))}),
       false, conv_type(ElementKind::RawInt32), 4},
      {"a conversion within one storage format",
       conv_with(conv_fetch(ElementKind::RawInt8), loop,
                 {conv_per_tensor(conv_quantized(ElementKind::Int8, 1))}),
       false, conv_quantized(ElementKind::Int8, 1), std::string("should be FetchConversion::None")},
      {"per tensor Float8e5m2 to Bfloat16",
       conv_with(conv_fetch(ElementKind::Float8e5m2), loop,
                 {conv_per_tensor(conv_type(ElementKind::Bfloat16))}),
       false, conv_type(ElementKind::Bfloat16), 14},
      {"per axis Float32 to Float16",
       conv_with(conv_fetch(ElementKind::Float32), loop,
                 {fetch_conversion::DequantizePerAxis{conv_type(ElementKind::Float16),
                                                      fetch_fixtures::fx_tag("B")}}),
       false, conv_type(ElementKind::Float16),
       std::string("unsupported fetch type conversion Float32, Float16")},
      {"zero points on corvane, a conversion set as well",
       conv_with(conv_fetch(ElementKind::RawInt4), {conv_zero_points(ElementKind::RawInt9)},
                 {conv_per_tensor(conv_type(ElementKind::RawInt32))}),
       false, conv_type(ElementKind::RawInt9), std::string("currently only support corvane-s")},
      {"zero points on corvane-s with a conversion set",
       conv_with(conv_fetch(ElementKind::RawInt4), {conv_zero_points(ElementKind::RawInt9)},
                 {conv_per_tensor(conv_type(ElementKind::RawInt32))}),
       true, conv_type(ElementKind::RawInt9),
       std::string("Expect FetchConversion::None, but DequantizePerTensor { zero_point: None, "
                   "element_type: RawInt32 } was set")},
      {"zero points RawInt4 to RawInt9",
       conv_with(conv_fetch(ElementKind::RawInt4), {conv_zero_points(ElementKind::RawInt9)}, none),
       true, conv_type(ElementKind::RawInt9), 11},
      {"zero points RawInt8 to RawInt32",
       conv_with(conv_fetch(ElementKind::RawInt8), {conv_zero_points(ElementKind::RawInt32)}, none),
       true, conv_type(ElementKind::RawInt32), 4},
      {"zero points outside the five pairs",
       conv_with(conv_fetch(ElementKind::RawInt8), {conv_zero_points(ElementKind::RawInt5)}, none),
       true, conv_type(ElementKind::RawInt5),
       std::string("unsupported fetch type conversion with zero points RawInt8, RawInt5")},
  };
  for (const ConversionCase &c : cases) {
    // The override lives for one iteration and must exist before the calls below, because the
    // zero-point cases give different results under corvane and corvane-s.
    config::ScopedConfigOverride scoped(fetch_fixtures::fx_derivation_config(c.corvane_s));
    EXPECT_EQ(c.fetch.output_element_type(), c.output) << c.what;
    auto code = c.fetch.type_conversion();
    if (const auto *expected = std::get_if<int>(&c.code)) {
      ASSERT_TRUE(code.has_value()) << c.what << ": " << code.error().to_string();
      // The braces widen the code to int and would not compile if that could lose value bits, so
      // both sides are compared as plain numbers.
      EXPECT_EQ(int{*code}, *expected) << c.what;
    } else {
      ASSERT_TRUE(code.is_error()) << c.what;
      // std::get cannot throw here: this branch runs only when the variant holds no int, which
      // leaves the string.
      EXPECT_EQ(code.error().message(), std::get<std::string>(c.code)) << c.what;
    }
  }
}

}  // namespace
}  // namespace npu::tu
