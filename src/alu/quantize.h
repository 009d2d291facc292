#pragma once
// Dequantisation of integer codes: (code - zero_point) * scale.

#include <cstdint>

#include "alu/narrow_int.h"

namespace npu::alu {

// Each stops with "abnormal scale: {scale}" unless the scale is finite and non-zero (subnormal
// scales are accepted). The difference is formed in 32 bits; for unsigned bytes an overflowing
// difference stops, for the others it wraps (only zero points far outside every code range can
// overflow).
double dequantize(i4 code, std::int32_t zero_point, double scale);
double dequantize(i5 code, std::int32_t zero_point, double scale);
double dequantize(std::int8_t code, std::int32_t zero_point, double scale);
double dequantize(std::uint8_t code, std::int32_t zero_point, double scale);
double dequantize(i9 code, std::int32_t zero_point, double scale);
double dequantize(std::int16_t code, std::int32_t zero_point, double scale);
double dequantize(std::int32_t code, std::int32_t zero_point, double scale);

}  // namespace npu::alu
