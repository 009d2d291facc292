/*
 * Checks how element types turn padding values into bit patterns, where their zero points lie, and
 * which types they convert to. The pad_bits functions are named by storage width and stop when the
 * type has a different one. A quantized type is described by the real range (min, max) that its
 * codes cover; scale and zero point are derived from that range, so expected values can be worked
 * out by hand. Conversions that may fail return a result with a message, while broken
 * preconditions panic and are read through panic_text_of.
 */
#include "ir_common/types/element_type_conversions.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/ir_common/tensor/test_support.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using npu::testing::panic_text_of;
using testing::quantized;
using K = ElementKind;

// The message for signed types of n bits. A custom value must either fit in n bits or be a
// negative number sign-extended to 64. For n = 8, 200 passes the first test, UINT64_MAX passes the
// second, and 256 fails both.
const std::string kShared = "assertion failed: bits >> n == 0 || !bits >> (n - 1) == 0";

TEST(PadBits, OneByteTypes) {
  // The range is 8 wide over 255 steps, so zero lies 63.75 steps above code -128. That rounds to
  // -64, stored as 0xC0.
  const ElementType int8 = quantized(K::Int8, 1, {}, {-2, 6});
  EXPECT_EQ(pad_bits_u8(int8, PadValue::zero()), 0xC0);  // zero point -64
  EXPECT_EQ(pad_bits_u8(int8, PadValue::min()), 0x80);
  const ElementType raw8(K::RawInt8);
  EXPECT_EQ(pad_bits_u8(raw8, PadValue::zero()), 0x00);
  EXPECT_EQ(pad_bits_u8(raw8, PadValue::custom(200)), 0xC8);
  EXPECT_EQ(pad_bits_u8(raw8, PadValue::custom(UINT64_MAX)), 0xFF);
  EXPECT_EQ(panic_text_of([&] { pad_bits_u8(raw8, PadValue::custom(256)); }), kShared);

  const ElementType raw4(K::RawInt4);
  // Four-bit results are sign-extended to the full byte, so the smallest value, -8, is 0xF8 and
  // not 0x08.
  EXPECT_EQ(pad_bits_u8(raw4, PadValue::min()), 0xF8);
  // UINT64_MAX - 7 is -8 in 64-bit two's complement, which counts as a sign-extended value.
  EXPECT_EQ(pad_bits_u8(raw4, PadValue::custom(UINT64_MAX - 7)), 0xF8);
  EXPECT_EQ(pad_bits_u8(raw4, PadValue::custom(7)), 0x07);
  // 9 fits in four bits and so passes the shared assertion, but it is above 7, the largest signed
  // 4-bit value. The panic must therefore come from a later step, with a different text.
  EXPECT_NE(panic_text_of([&] { pad_bits_u8(raw4, PadValue::custom(9)); }), kShared);  // the i4 constructor
  EXPECT_NE(panic_text_of([&] { pad_bits_u8(raw4, PadValue::custom(9)); }), "no panic");
  EXPECT_EQ(panic_text_of([&] { pad_bits_u8(raw4, PadValue::custom(16)); }), kShared);
  // The range -7 to 8 has exactly 15 steps of size 1, so zero is code -1.
  EXPECT_EQ(pad_bits_u8(quantized(K::Int4, 1, {}, {-7, 8}), PadValue::zero()), 0xFF);  // zero point -1

  const ElementType raw5(K::RawInt5);
  // The smallest 5-bit value is -16, sign-extended to 0xF0. The largest is 15, which is why 16 is
  // refused below.
  EXPECT_EQ(pad_bits_u8(raw5, PadValue::min()), 0xF0);
  EXPECT_EQ(pad_bits_u8(raw5, PadValue::custom(UINT64_MAX)), 0xFF);
  EXPECT_NE(panic_text_of([&] { pad_bits_u8(raw5, PadValue::custom(16)); }), "no panic");

  // The custom value is the whole byte with both nibbles, so it is checked against 8 bits with no
  // sign extension allowed. Min puts -8 into both halves, giving 0x88.
  const ElementType double4 = quantized(K::DoubleInt4);
  EXPECT_EQ(pad_bits_u8(double4, PadValue::custom(0x7A)), 0x7A);
  EXPECT_EQ(pad_bits_u8(double4, PadValue::min()), 0x88);
  EXPECT_EQ(panic_text_of([&] { pad_bits_u8(double4, PadValue::custom(0x100)); }), "assertion failed: bits >> 8 == 0");

  // This format has no infinity and 0xFF is NaN, so the minimum is the largest finite negative
  // value, 0xFE. The e5m2 format does have one, and 0xFC is its negative infinity.
  EXPECT_EQ(pad_bits_u8(ElementType(K::Float8e4m3), PadValue::min()), 0xFE);
  EXPECT_EQ(pad_bits_u8(ElementType(K::Float8e5m2), PadValue::min()), 0xFC);
  EXPECT_EQ(pad_bits_u8(ElementType(K::Bool), PadValue::custom(1)), 1);
  EXPECT_EQ(panic_text_of([&] { pad_bits_u8(ElementType(K::Bool), PadValue::custom(2)); }), "assertion failed: bits >> 1 == 0");
  // Zero lies halfway through the 255 steps, at 127.5, and comes out as 128.
  EXPECT_EQ(pad_bits_u8(quantized(K::Uint8, 1, {}, {-1, 1}), PadValue::zero()), 128);
  EXPECT_EQ(panic_text_of([&] { pad_bits_u8(ElementType(K::Float32), PadValue::zero()); }), "element type(f32) should be 1B");
}

TEST(PadBits, WiderTypes) {
  // For both 16-bit float formats the minimum is negative infinity, not the lowest finite number.
  EXPECT_EQ(pad_bits_u16(ElementType(K::Bfloat16), PadValue::min()), 0xFF80);
  EXPECT_EQ(pad_bits_u16(ElementType(K::Float16), PadValue::min()), 0xFC00);
  // 9-bit values are held sign-extended in 16 bits, and a custom value is given as that 16-bit
  // pattern. 0xFF00 is -256, the minimum; 0x0100 is 256, one past the maximum of 255; 0x10000 does
  // not fit the storage at all.
  const ElementType raw9(K::RawInt9);
  EXPECT_EQ(pad_bits_u16(raw9, PadValue::custom(0xFF00)), 0xFF00);
  EXPECT_EQ(pad_bits_u16(raw9, PadValue::min()), 0xFF00);
  EXPECT_NE(panic_text_of([&] { pad_bits_u16(raw9, PadValue::custom(0x0100)); }), "no panic");
  EXPECT_EQ(panic_text_of([&] { pad_bits_u16(raw9, PadValue::custom(0x10000)); }), "assertion failed: bits >> 16 == 0");
  EXPECT_EQ(pad_bits_u16(ElementType(K::RawInt16), PadValue::custom(UINT64_MAX)), 0xFFFF);
  EXPECT_EQ(pad_bits_u16(ElementType(K::RawInt16), PadValue::min()), 0x8000);
  EXPECT_EQ(panic_text_of([&] { pad_bits_u16(ElementType(K::Float32), PadValue::zero()); }), "element type(f32) should be 2B");

  EXPECT_EQ(pad_bits_u32(ElementType(K::Float32), PadValue::min()), 0xFF800000u);
  // A float pattern has no sign to extend, so the upper 32 bits must be zero. The raw 32-bit
  // integer below accepts UINT64_MAX as -1.
  EXPECT_EQ(panic_text_of([&] { pad_bits_u32(ElementType(K::Float32), PadValue::custom(std::uint64_t{1} << 32)); }),
            "assertion failed: bits >> 32 == 0");
  EXPECT_EQ(pad_bits_u32(ElementType(K::RawInt32), PadValue::custom(UINT64_MAX)), 0xFFFFFFFFu);
  // Zero is a quarter of the way from -1 to 3. A quarter of the 2^32 codes above -2^31 is -2^30.
  EXPECT_EQ(pad_bits_u32(quantized(K::Int32, 1, {}, {-1, 3}), PadValue::zero()), 0xC0000000u);  // -2^30
  EXPECT_EQ(panic_text_of([&] { pad_bits_u32(ElementType(K::RawInt64), PadValue::zero()); }), "element type(raw_i64) should be 4B");

  EXPECT_EQ(pad_bits_u64(ElementType(K::Float64), PadValue::min()), 0xFFF0000000000000u);
  EXPECT_EQ(pad_bits_u64(ElementType(K::RawInt64), PadValue::min()), 0x8000000000000000u);
  EXPECT_EQ(pad_bits_u64(ElementType(K::RawInt64), PadValue::custom(UINT64_MAX)), UINT64_MAX);
  EXPECT_EQ(panic_text_of([&] { pad_bits_u64(ElementType(K::Float32), PadValue::zero()); }), "element type(f32) should be 8B");
}

TEST(ZeroPoints, NarrowCastsStopWhenTheyDoNotFit) {
  EXPECT_EQ(zero_point_u8(ElementType(K::RawUint8)), 0);
  // Both nibbles carry the zero point -1, hence 0xFF.
  EXPECT_EQ(zero_point_di4(quantized(K::DoubleInt4, 1, {}, {-7, 8})).bits(), 0xFF);
  // The range 1 to 2 does not contain zero. One step is 1/255, so zero would lie 255 steps below
  // code 0, which an unsigned byte cannot hold. For int4 the same range has 15 steps, giving -8 -
  // 15 = -23.
  EXPECT_EQ(panic_text_of([] { zero_point_u8(quantized(K::Uint8, 1, {}, {1, 2})); }), "-255 does not fit for u8");
  EXPECT_EQ(panic_text_of([] { zero_point_i4(quantized(K::Int4, 1, {}, {1, 2})); })
                .rfind("called `Result::unwrap()` on an `Err` value: -23 does not fit for i4", 0),
            0u);
  EXPECT_NE(panic_text_of([] { zero_point_i8(quantized(K::Int8, 0)); }), "no panic");  // no parameter
}

TEST(NewInt4, FromScaleAndZeroPoint) {
  // The range runs from (-8 - zero point) * scale to (7 - zero point) * scale. With zero point 3
  // and scale 0.5 that is -5.5 to 2.
  EXPECT_EQ(new_int4(0, 1.0).value(), quantized(K::Int4, 1, {}, {-8, 7}));
  EXPECT_EQ(new_int4(3, 0.5).value(), quantized(K::Int4, 1, {}, {-5.5, 2}));
  EXPECT_EQ(new_double_int4(3, 0.5).value(), quantized(K::DoubleInt4, 1, {}, {-5.5, 2}));
  // Zero scales are refused with either sign, and the message keeps the sign. Infinity and NaN
  // have a message of their own.
  EXPECT_EQ(new_int4(0, 0.0).error().message(), "scale(0) should not be zero");
  EXPECT_EQ(new_int4(0, -0.0).error().message(), "scale(-0) should not be zero");
  EXPECT_EQ(new_int4(0, std::numeric_limits<double>::infinity()).error().message(), "abnormal scale: inf");
  EXPECT_EQ(new_double_int4(0, std::nan("")).error().message(), "abnormal scale: NaN");
  // The smallest positive double is still a usable scale, so the check must compare with zero
  // exactly and not with a tolerance.
  EXPECT_TRUE(new_int4(0, std::numeric_limits<double>::denorm_min()).has_value());
  // Extreme zero points: the code differences are exact.
  EXPECT_EQ(new_int4(INT32_MAX, 1.0).value(), quantized(K::Int4, 1, {}, {-8.0 - INT32_MAX, 7.0 - INT32_MAX}));
}

TEST(DpeTypes, InputAndFilterOperands) {
  const ElementType int8 = quantized(K::Int8);
  // Inputs are moved to another type, int8 to 9 bits, 4 bits to 5 and f32 to bfloat16, while the
  // int8 filter keeps its type and its quantization. RawInt9 is therefore accepted as a filter but
  // not as an input.
  EXPECT_EQ(dpe_input_type(int8).value(), ElementType(K::RawInt9));
  EXPECT_EQ(dpe_filter_type(int8).value(), int8);
  EXPECT_EQ(dpe_input_type(ElementType(K::Float32)).value(), ElementType(K::Bfloat16));
  EXPECT_EQ(dpe_input_type(ElementType(K::RawInt4)).value(), ElementType(K::RawInt5));
  EXPECT_EQ(dpe_filter_type(ElementType(K::RawInt9)).value(), ElementType(K::RawInt9));
  EXPECT_EQ(dpe_input_type(ElementType(K::RawInt9)).error().message(), "unsupported type conversion");
  EXPECT_EQ(dpe_input_type(quantized(K::Uint8)).error().message(), "unsupported type conversion");
  EXPECT_EQ(dpe_filter_type(ElementType(K::Float16)).error().message(), "unsupported type conversion");
}

TEST(LowerToF32OrI32, ByKind) {
  EXPECT_EQ(lower_to_f32_or_i32(ElementType(K::Float8e5m2)).value(), ElementType(K::Float32));
  EXPECT_EQ(lower_to_f32_or_i32(ElementType(K::Bool)).value(), ElementType(K::RawInt32));
  // The step size of the uint8 type, 2 wide over 255 steps. The 32-bit type keeps this scale and
  // moves the zero point to 0, so its range is the full int32 code range times s.
  const double s = 2.0 / 255;
  EXPECT_EQ(lower_to_f32_or_i32(quantized(K::Uint8, 1, {}, {-1, 1})).value(),
            quantized(K::Int32, 1, {}, {-2147483648.0 * s, 2147483647.0 * s}));
  // Per-axis types keep their axes. The second range has no width, and the conversion must still
  // succeed.
  const ElementType per_axis = ElementType::quantized(K::Int8, QuantizationInfo{{{-1, 1}, {0, 0}}, {1}});
  EXPECT_EQ(lower_to_f32_or_i32(per_axis).value().quantization_info()->axes, (std::vector<std::uint8_t>{1}));
  // The 64-bit types have no lowering and return an error, not a narrowed type.
  EXPECT_EQ(lower_to_f32_or_i32(ElementType(K::Float64)).error().message(), "unsupported type: f64");
  EXPECT_EQ(lower_to_f32_or_i32(ElementType(K::RawInt64)).error().message(), "unsupported type: raw_i64");
}

TEST(ValueRangesFromScales, FullCodeRangeAtEachScale) {
  std::vector<double> scales{1, -1};
  auto ranges = value_ranges_from_scales(scales).value();
  // A negative scale is accepted and turns the range around, so the first bound is then the larger
  // one.
  EXPECT_EQ(ranges, (std::vector<QuantizationParameter>{{-2147483648.0, 2147483647.0}, {2147483648.0, -2147483647.0}}));
  for (auto [scale, text] : {std::pair{0.0, "0"}, std::pair{-0.0, "-0"}, std::pair{-std::numeric_limits<double>::infinity(), "-inf"}}) {
    // The bad scale stands after a good one and before a NaN, so the message shows that the list
    // is checked in order and the first bad entry is reported.
    std::vector<double> with_bad{1, scale, std::nan("")};
    EXPECT_EQ(value_ranges_from_scales(with_bad).error().message(), std::string("abnormal scale: ") + text);
  }
}

}  // namespace
}  // namespace npu::ir_common
