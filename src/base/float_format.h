#pragma once
// Text layouts of floating-point numbers, all built from the shortest decimal digits that read
// back to the same value in the number's own width (a 32-bit 0.1 has the digits "1").
//
//   debug    always a fractional part; exponent form below 1e-4 (zero excepted) and from 1e16:
//            0.0, -0.0, 1.0, 0.0001, 1e-5, 1e16, 2.5e20, NaN, inf, -inf
//   display  positional, no exponent, no forced fraction: 1, 0.5, 0.0000001, -0, NaN, inf

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace npu::base {

// The shortest round-trip digits of a finite number: value = (-1 if negative) x d.ddd x
// 10^exponent, where digits() is "d" followed by the remaining digits, without trailing zeros.
// Zero has the digits "0" and exponent 0. A NaN or infinite number yields no digits.
struct ShortestDigits {
  std::array<char, 20> buffer{};
  std::uint8_t length = 0;
  int exponent = 0;
  bool negative = false;

  std::string_view digits() const { return {buffer.data(), length}; }
};

ShortestDigits shortest_digits(double value);
ShortestDigits shortest_digits(float value);

// Append the layout to out (the debug engine writes numbers without a temporary string).
void append_debug_f64(std::string& out, double value);
void append_debug_f32(std::string& out, float value);
void append_display_f64(std::string& out, double value);
void append_display_f32(std::string& out, float value);

std::string debug_f64(double value);
std::string debug_f32(float value);
std::string display_f64(double value);
std::string display_f32(float value);

}  // namespace npu::base
