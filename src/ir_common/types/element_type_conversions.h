#pragma once
// Conversions of element types: the first zero point in the narrow type that stores it, the bit
// pattern a pad value stands for, 4-bit quantised types from a scale and a zero point, the types
// in which the dot-product engine takes its operands, and the lowering of any type to a 32-bit
// float or integer type.

#include <cstdint>
#include <span>
#include <vector>

#include "alu/narrow_int.h"
#include "base/result.h"
#include "ir_common/types/element_type.h"
#include "ir_common/types/pad_value.h"

namespace npu::ir_common {

// The first zero point (0 for the unquantised types) in a narrow type. A zero point that does not
// fit, or a quantisation without parameters or without a zero point, stops the call.
std::uint8_t zero_point_u8(const ElementType& type);
std::int8_t zero_point_i8(const ElementType& type);
std::int16_t zero_point_i16(const ElementType& type);
alu::i4 zero_point_i4(const ElementType& type);
alu::i5 zero_point_i5(const ElementType& type);
alu::i9 zero_point_i9(const ElementType& type);
// The i4 zero point in both nibbles.
alu::di4 zero_point_di4(const ElementType& type);

// The bit pattern of one element of the type that a pad value stands for: Zero is the real value
// 0 (the zero point of integer types), Min the smallest value (negative infinity where the type
// has it), Custom the caller's pattern after a width check, which stops the call with
// "assertion failed: bits >> 8 == 0" (the width in place of 8) or, for signed integers, with
// "assertion failed: bits >> n == 0 || !bits >> (n - 1) == 0" (a negative n-bit number read as
// signed 64 bits passes). A type of another width stops with "element type({}) should be nB".
// The 4-bit kinds and RawInt5 take the 8-bit form, RawInt9 the 16-bit one.
std::uint8_t pad_bits_u8(const ElementType& type, const PadValue& pad);
std::uint16_t pad_bits_u16(const ElementType& type, const PadValue& pad);
std::uint32_t pad_bits_u32(const ElementType& type, const PadValue& pad);
std::uint64_t pad_bits_u64(const ElementType& type, const PadValue& pad);

// Int4 / DoubleInt4 with the one parameter ((-8 - z) * s, (7 - z) * s) and no axes;
// "scale({}) should not be zero" or "abnormal scale: {}" for a scale that is 0, infinite or NaN.
base::Result<ElementType> new_int4(std::int32_t zero_point, double scale);
base::Result<ElementType> new_double_int4(std::int32_t zero_point, double scale);

// The types in which the dot-product engine consumes an operand as input or as filter;
// "unsupported type conversion" for the others.
base::Result<ElementType> dpe_input_type(const ElementType& type);
base::Result<ElementType> dpe_filter_type(const ElementType& type);

// Float32 for the float types, RawInt32 for the raw integers and Bool, Int32 with the same axes
// and the full 32-bit code range at each scale for the quantised types; "unsupported type: {}"
// for f64 and raw_i64, "abnormal scale: {}" for a scale that is 0, infinite or NaN.
base::Result<ElementType> lower_to_f32_or_i32(const ElementType& type);

// For each scale s in order the range (-2147483648 * s, 2147483647 * s): the 32-bit code range
// with zero point 0. The first scale that is 0, infinite or NaN ends it with
// "abnormal scale: {s}"; subnormal and negative scales are accepted.
base::Result<std::vector<QuantizationParameter>> value_ranges_from_scales(std::span<const double> scales);

}  // namespace npu::ir_common
