#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ir_common/types/element_type.h"
#include "tests/support/panic_text.h"
#include "tests/ir_common/tensor/test_support.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;
using K = ElementKind;

using testing::quantized;

TEST(ElementType, KindsKeepDeclarationOrderAndNames) {
  EXPECT_EQ(ElementType().kind(), K::Float32);
  EXPECT_EQ(ElementType(K::DoubleInt4).value.index(), 20u);
  EXPECT_EQ(ElementType(K::RawInt9).name(), "raw_i9");
  EXPECT_EQ(ElementType(K::Int4Decoded).name(), "i4_decoded");
  EXPECT_EQ(ElementType(K::Float8e5m2).to_string(), "f8_e5");
  EXPECT_TRUE(ElementType(K::Int4).is_quantized());
  EXPECT_EQ(ElementType(K::Bool).quantization_info(), nullptr);
  EXPECT_TRUE(ElementType(K::RawInt32).is_raw_int32());
  EXPECT_FALSE(quantized(K::Int32, {{-1, 1}}).is_raw_int32());
}

TEST(ElementType, SizeQueries) {
  EXPECT_EQ(ElementType(K::Float64).size_in_bytes(), 8u);
  EXPECT_EQ(ElementType(K::Bfloat16).size_in_bits(), 16u);
  EXPECT_EQ(ElementType(K::RawInt4).size_in_bits(), 4u);
  EXPECT_EQ(ElementType(K::Int4).size_in_bytes_with_length(5), 3u);
  EXPECT_EQ(ElementType(K::Int4Decoded).size_in_bytes_with_length(5), 5u);
  EXPECT_EQ(ElementType(K::RawInt5).codegen_size_in_bytes_with_length(5), 3u);
  EXPECT_EQ(ElementType(K::RawInt9).codegen_size_in_bytes_with_length(5), 5u);
  EXPECT_EQ(ElementType(K::RawInt9).calculation_size_in_bits(), 16u);
  EXPECT_EQ(ElementType(K::RawInt5).calculation_size_in_bits(), 8u);
  EXPECT_EQ(ElementType(K::RawInt9).codegen_size_in_bits(), 8u);
  EXPECT_EQ(ElementType(K::RawInt4).length_from_bytes(3), 6u);
  EXPECT_EQ(ElementType(K::RawInt9).codegen_length_from_bytes(3), 3u);
  EXPECT_EQ(ElementType(K::Float32).length_from_bytes(8), 2u);
}

// Divisors taken from a record's element type: every kind has a width of at least 4 bits.
TEST(ElementType, EveryKindHasACodegenWidth) {
  for (std::size_t k = 0; k < kNumElementKinds; ++k) {
    EXPECT_GE(ElementType(static_cast<K>(k)).codegen_size_in_bits(), 4u) << kElementKindNames[k];
  }
}

TEST(ElementType, SizeQueriesStopWhereNoByteSizeExists) {
  EXPECT_EQ(panic_text_of([] { (void)ElementType(K::Int4).size_in_bytes(); }),
            "size_in_bytes of i4 should not be used");
  EXPECT_EQ(panic_text_of([] { (void)ElementType(K::RawInt5).size_in_bits(); }),
            "size_in_bytes of i5 should not be used");
  EXPECT_EQ(panic_text_of([] { (void)ElementType(K::RawInt9).size_in_bytes(); }),
            "i9 has two types of size_in_bytes. 1 == codegen size(10 bits is considered as 1 "
            "byte). 2 == calcluation size backed by i16 buffer.");
  EXPECT_EQ(panic_text_of([] { (void)ElementType(K::Float32).length_from_bytes(6); }),
            "assertion failed: bytes * 8 % self.size_in_bits() == 0");
  EXPECT_EQ(panic_text_of([] { (void)ElementType(K::RawInt8).length_from_bytes(SIZE_MAX); }),
            "attempt to multiply with overflow");
}

struct QuantCase {
  K kind;
  QuantizationParameter parameter;
  double scale;
  std::optional<std::int32_t> zero_point;  // nothing: no zero point
};

TEST(ElementType, ScalesAndZeroPoints) {
  const double eps = std::numeric_limits<double>::epsilon();
  const std::vector<QuantCase> cases = {
      {K::Uint8, {-1, 1}, 0.00784313725490196, 128},  // -127.5 rounds away from zero
      {K::Int8, {-2, 6}, 0.03137254901960784, -64},
      {K::Int4, {-6, 2}, 0.5333333333333333, 3},
      {K::Int4, {-8, 7}, 1, 0},
      {K::DoubleInt4, {-8, 7}, 1, 0},
      {K::Int32, {-1, 1}, 2.0 / 4294967295.0, 0},  // -2147483647.5 rounds to -2^31
      {K::Int8, {0, 0}, eps, 0},
      {K::Int8, {3, 3}, eps, std::nullopt},
      {K::Uint8, {1, 2}, 1.0 / 255, -255},  // no range check for the 8-bit kinds
      {K::Int32, {1, 2}, 1.0 / 4294967295.0, std::nullopt},
      {K::Int32, {-2, -1}, 1.0 / 4294967295.0, std::nullopt},
  };
  for (const auto& c : cases) {
    const ElementType type = quantized(c.kind, {c.parameter});
    SCOPED_TRACE(type.to_string());
    EXPECT_EQ(type.scales(), std::vector<double>{c.scale});
    EXPECT_EQ(type.scale(), c.scale);
    auto zero_points = type.zero_points();
    if (c.zero_point) {
      EXPECT_EQ(*zero_points, std::vector<std::int32_t>{*c.zero_point});
    } else {
      EXPECT_TRUE(zero_points.is_error());
    }
  }
  EXPECT_EQ(quantized(K::Int8, {{3, 3}}).zero_points().error().message(),
            "zero point is infinite when max == min != 0");
  EXPECT_EQ(quantized(K::Int32, {{1, 2}}).zero_points().error().message(),
            "zero point of (m:1, M:2) overflows for i32 type");
  // min / s saturates to 32 bits before the wrapping subtraction; NaN counts as 0.
  EXPECT_EQ(*quantized(K::Uint8, {{1, std::nextafter(1.0, 2.0)}}).zero_points(),
            std::vector<std::int32_t>{-2147483647});
  EXPECT_EQ(*quantized(K::Int8, {{1, std::nextafter(1.0, 2.0)}}).zero_points(),
            std::vector<std::int32_t>{2147483521});
  EXPECT_EQ(*quantized(K::Int8, {{NAN, 1}}).zero_points(), std::vector<std::int32_t>{-128});
}

TEST(ElementType, ScaleNeedsExactlyOneParameter) {
  const ElementType two = quantized(K::Int8, {{-1, 1}, {-2, 2}}, {0});
  EXPECT_EQ(two.scales(), (std::vector<double>{2.0 / 255, 4.0 / 255}));
  EXPECT_EQ(*two.zero_points(), (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(panic_text_of([&] { (void)two.scale(); }),
            "assertion `left == right` failed\n  left: 2\n right: 1");
  EXPECT_EQ(two.value_range().error().message(), "length of quantization parameter (2) should match 1");
  EXPECT_EQ(ElementType(K::Bool).scales(), std::vector<double>{1.0});
  EXPECT_EQ(ElementType(K::Bool).scale(), 1.0);
  EXPECT_EQ(*ElementType(K::Float16).zero_points(), std::vector<std::int32_t>{0});
}

TEST(ElementType, ValueRanges) {
  using R = std::pair<double, double>;
  const double inf = INFINITY;
  EXPECT_EQ(*ElementType(K::Float8e4m3).value_range(), (R{-inf, inf}));
  EXPECT_EQ(*ElementType(K::Bool).value_range(), (R{0, 1}));
  EXPECT_EQ(*ElementType(K::RawInt4).value_range(), (R{-8, 7}));
  EXPECT_EQ(*ElementType(K::RawInt9).value_range(), (R{-256, 255}));
  EXPECT_EQ(*ElementType(K::RawUint8).value_range(), (R{0, 255}));
  EXPECT_EQ(*ElementType(K::RawInt32).value_range(), (R{-2147483648.0, 2147483647.0}));
  EXPECT_EQ(*ElementType(K::RawInt64).value_range(), (R{-9223372036854775808.0, 9223372036854775808.0}));
  EXPECT_EQ(*quantized(K::Int4, {{-6, 2}}).value_range(), (R{-6, 2}));
}

TEST(ElementType, PrintedForms) {
  EXPECT_EQ(quantized(K::Uint8, {{-1, 1}}).to_string(),
            "u8\n(axes: [], <(m:-1, M:1) x 1>)\n(s: 0.00784313725490196, o: 128) x 1");
  EXPECT_EQ(quantized(K::Int8, {{-0.5, 1e-7}, {0, 0}}, {0, 1}).to_string(),
            "i8\n(axes: [0, 1], <(m:-0.5, M:0.0000001) x 2>)\n(s: 0.0019607847058823527, o: "
            "127) x 2");
  // Where no first parameter or zero point exists the form still prints.
  EXPECT_EQ(quantized(K::Int32, {}).to_string(), "i32\n(axes: [], <none x 0>)\n(s: none, o: none) x 0");
  EXPECT_EQ(quantized(K::Int8, {{3, 3}}).to_string(),
            "i8\n(axes: [], <(m:3, M:3) x 1>)\n(s: 0.0000000000000002220446049250313, o: none) x 1");
}

TEST(ElementType, EqualityComparesQuantisation) {
  EXPECT_EQ(quantized(K::Int8, {{-1, 1}}), quantized(K::Int8, {{-1, 1}}));
  EXPECT_NE(quantized(K::Int8, {{-1, 1}}, {0}), quantized(K::Int8, {{-1, 1}}, {1}));
  EXPECT_NE(quantized(K::Int8, {{-1, 1}}), quantized(K::Uint8, {{-1, 1}}));
  const ElementType with_nan = quantized(K::Int8, {{NAN, 1}});
  const ElementType copy = with_nan;
  EXPECT_NE(with_nan, copy);
  EXPECT_EQ(ElementType(K::RawInt8), ElementType(K::RawInt8));
  EXPECT_EQ(panic_text_of([] { (void)ElementType::quantized(K::Float32, {}); }),
            "assertion failed: is_quantized_kind(kind)");
}

}  // namespace
}  // namespace npu::ir_common
