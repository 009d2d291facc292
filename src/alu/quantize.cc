/*
 * Turns integer codes into real values: each overload checks the scale, subtracts the zero point
 * in 32 bits, and only then multiplies in double. Code 10 with zero point 2 and scale 0.5 gives 4.
 * All but the unsigned byte overload go through scaled().
 */
#include "alu/quantize.h"

#include <cmath>
#include <string>

#include "base/float_format.h"
#include "base/checked.h"
#include "base/panic.h"

namespace npu::alu {

namespace {

void check_scale(double scale) {
  // Zero needs its own test because it counts as finite.
  if (!std::isfinite(scale) || scale == 0) base::panic("abnormal scale: " + base::display_f64(scale));
}

double scaled(std::int32_t code, std::int32_t zero_point, double scale) {
  check_scale(scale);
  return static_cast<double>(base::wrapping_sub(code, zero_point)) * scale;
}

}  // namespace

double dequantize(i4 code, std::int32_t zero_point, double scale) {
  return scaled(code.value(), zero_point, scale);
}
double dequantize(i5 code, std::int32_t zero_point, double scale) {
  return scaled(code.value(), zero_point, scale);
}
double dequantize(std::int8_t code, std::int32_t zero_point, double scale) {
  return scaled(code, zero_point, scale);
}
double dequantize(std::uint8_t code, std::int32_t zero_point, double scale) {
  check_scale(scale);
  // Does not use scaled(), whose subtraction wraps; base::sub stops on overflow instead.
  return static_cast<double>(base::sub(static_cast<std::int32_t>(code), zero_point)) * scale;
}
double dequantize(i9 code, std::int32_t zero_point, double scale) {
  return scaled(code.value(), zero_point, scale);
}
double dequantize(std::int16_t code, std::int32_t zero_point, double scale) {
  return scaled(code, zero_point, scale);
}
double dequantize(std::int32_t code, std::int32_t zero_point, double scale) {
  return scaled(code, zero_point, scale);
}

}  // namespace npu::alu
