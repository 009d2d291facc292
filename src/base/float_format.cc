/*
 * Turns floats into text in two steps: shortest_digits_of reduces a value to sign, digits and
 * decimal exponent, then append_positional or append_exponential lays these out. The debug form
 * picks between the layouts by magnitude, while the display form is always positional. Both handle
 * NaN and infinities first, because the layouts need at least one digit. Float and double stay
 * separate throughout, since widening 0.1f would yield 0.10000000149011612.
 */
#include "base/float_format.h"

#include <charconv>
#include <cmath>

namespace npu::base {
namespace {

// std::to_chars in scientific form without a precision gives the shortest round-trip digits
// of the value in its own type: "1.2345e+06", "5e-324".
template <class F>
ShortestDigits shortest_digits_of(F value) {
  ShortestDigits result;
  if (!std::isfinite(value)) return result;
  result.negative = std::signbit(value);
  char text[40];
  // The sign is already recorded, and signbit also catches -0.0; fabs keeps a minus out of the
  // digits.
  auto [end, ec] = std::to_chars(text, text + sizeof text, std::fabs(value),
                                 std::chars_format::scientific);
  if (ec != std::errc()) return result;  // cannot happen: the buffer holds any float or double
  const char* p = text;
  for (; p != end && *p != 'e'; ++p) {
    // Dropping the point leaves an implied one after the first digit: 1.2345e+06 becomes 12345
    // with exponent 6.
    if (*p != '.') result.buffer[result.length++] = *p;
  }
  if (p != end) {
    // "e+06", "e-324": a sign and two or three digits.
    bool negative = p[1] == '-';
    int exponent = 0;
    for (const char* d = p + 2; d != end; ++d) exponent = exponent * 10 + (*d - '0');
    result.exponent = negative ? -exponent : exponent;
  }
  return result;
}

bool append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    return false;
  }
  return true;
}

// d.ddd x 10^exponent written out positionally, with at least min_fraction fraction digits.
void append_positional(std::string& out, const ShortestDigits& d, std::size_t min_fraction) {
  std::string_view digits = d.digits();
  if (d.negative) out += '-';
  std::size_t fraction_digits = 0;
  // For 0.00123 the digits are 123 and the exponent -3, so two zeros follow "0." and
  // fraction_digits is 5.
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += digits;
    fraction_digits = static_cast<std::size_t>(-d.exponent - 1) + digits.size();
  } else {
    auto integer_digits = static_cast<std::size_t>(d.exponent) + 1;
    // 1500 has digits 15 and exponent 3: four integer digits, so two zeros are appended. 12.5
    // takes the other branch and splits 125 after two digits.
    if (digits.size() <= integer_digits) {
      out += digits;
      out.append(integer_digits - digits.size(), '0');
    } else {
      out += digits.substr(0, integer_digits);
      out += '.';
      out += digits.substr(integer_digits);
      fraction_digits = digits.size() - integer_digits;
    }
  }
  if (fraction_digits < min_fraction) {
    // No fraction digits means no point has been written yet, so 1500 becomes "1500.0" when
    // min_fraction is 1.
    if (fraction_digits == 0) out += '.';
    out.append(min_fraction - fraction_digits, '0');
  }
}

void append_exponential(std::string& out, const ShortestDigits& d) {
  std::string_view digits = d.digits();
  if (d.negative) out += '-';
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  char text[8];
  auto [end, ec] = std::to_chars(text, text + sizeof text, d.exponent);
  out.append(text, ec == std::errc() ? end : text);
}

// The thresholds are compared in the value's own width: a 32-bit 0.0001 is not below 1e-4f.
template <class F>
void append_debug(std::string& out, F value) {
  if (append_non_finite(out, value)) return;
  F magnitude = std::fabs(value);
  ShortestDigits d = shortest_digits_of(value);
  // Zero is excluded from the small range so that it prints as "0.0" rather than "0e0".
  if ((magnitude != F(0) && magnitude < F(1e-4)) || magnitude >= F(1e16)) {
    append_exponential(out, d);
  } else {
    append_positional(out, d, 1);
  }
}

template <class F>
void append_display(std::string& out, F value) {
  if (append_non_finite(out, value)) return;
  // No exponent is used at any size: 1e20 prints as 1 followed by twenty zeros, and 1.0 as "1".
  append_positional(out, shortest_digits_of(value), 0);
}

template <class F>
std::string to_text(void (*append)(std::string&, F), F value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace

ShortestDigits shortest_digits(double value) { return shortest_digits_of(value); }
ShortestDigits shortest_digits(float value) { return shortest_digits_of(value); }

void append_debug_f64(std::string& out, double value) { append_debug(out, value); }
void append_debug_f32(std::string& out, float value) { append_debug(out, value); }
void append_display_f64(std::string& out, double value) { append_display(out, value); }
void append_display_f32(std::string& out, float value) { append_display(out, value); }

std::string debug_f64(double value) { return to_text(append_debug_f64, value); }
std::string debug_f32(float value) { return to_text(append_debug_f32, value); }
std::string display_f64(double value) { return to_text(append_display_f64, value); }
std::string display_f32(float value) { return to_text(append_display_f32, value); }

}  // namespace npu::base
