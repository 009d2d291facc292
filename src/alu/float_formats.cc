#include "alu/float_formats.h"

#include <bit>
#include <cmath>
#include <limits>

#include "base/float_format.h"

namespace npu::alu {

namespace {

// A binary floating-point format of at most 16 bits: sign, exponent and mantissa fields.
struct MiniFormat {
  int exponent_bits;
  int mantissa_bits;
  // IEEE layout: the all-ones exponent holds the infinities and NaNs. Otherwise (E4M3) only the
  // all-ones pattern is NaN and there are no infinities.
  bool ieee_specials;

  int bias() const { return (1 << (exponent_bits - 1)) - 1; }
  std::uint32_t sign_bit() const { return 1u << (exponent_bits + mantissa_bits); }
  std::uint32_t magnitude_mask() const { return sign_bit() - 1; }
  std::uint32_t infinity() const { return ((1u << exponent_bits) - 1) << mantissa_bits; }
  // The largest finite magnitude's pattern.
  std::uint32_t max_finite() const {
    return ieee_specials ? infinity() - 1 : magnitude_mask() - 1;
  }
  std::uint32_t quiet_nan() const {
    return ieee_specials ? infinity() | (1u << (mantissa_bits - 1)) : magnitude_mask();
  }
};

constexpr MiniFormat kHalf{5, 10, true};
constexpr MiniFormat kE4M3{4, 3, false};
constexpr MiniFormat kE5M2{5, 2, true};

// The exact value of a pattern: sign, biased exponent, subnormals at exponent field 0.
float decode(const MiniFormat& f, std::uint32_t bits) {
  const bool negative = (bits & f.sign_bit()) != 0;
  const std::uint32_t magnitude = bits & f.magnitude_mask();
  const std::uint32_t exponent = magnitude >> f.mantissa_bits;
  const std::uint32_t mantissa = magnitude & ((1u << f.mantissa_bits) - 1);
  double value;
  if (f.ieee_specials && magnitude >= f.infinity()) {
    value = mantissa == 0 ? std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::quiet_NaN();
  } else if (!f.ieee_specials && magnitude == f.magnitude_mask()) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else if (exponent == 0) {
    value = std::ldexp(static_cast<double>(mantissa), 1 - f.bias() - f.mantissa_bits);
  } else {
    value = std::ldexp(static_cast<double>(mantissa | (1u << f.mantissa_bits)),
                       static_cast<int>(exponent) - f.bias() - f.mantissa_bits);
  }
  return static_cast<float>(negative ? -value : value);
}

// Rounds to the nearest pattern, ties to the even one; beyond the largest finite value the result
// is infinity (IEEE layout) or NaN (E4M3).
std::uint32_t encode(const MiniFormat& f, float value) {
  const std::uint32_t sign = std::signbit(value) ? f.sign_bit() : 0;
  if (std::isnan(value)) return sign | f.quiet_nan();
  const double magnitude = std::fabs(static_cast<double>(value));
  const std::uint32_t overflow = f.ieee_specials ? f.infinity() : f.quiet_nan();
  if (std::isinf(magnitude)) return sign | overflow;
  const int min_normal_exponent = 1 - f.bias();
  int exponent = 0;
  std::frexp(magnitude, &exponent);  // magnitude = m * 2^exponent, m in [0.5, 1)
  // Scaling by the quantum of the value's binade is exact; nearbyint rounds ties to even. The
  // pattern arithmetic carries a mantissa that rounds up into the next exponent.
  std::uint64_t pattern;
  if (magnitude == 0 || exponent - 1 < min_normal_exponent) {
    pattern = static_cast<std::uint64_t>(
        std::nearbyint(std::ldexp(magnitude, f.mantissa_bits - min_normal_exponent)));
  } else {
    const double scaled = std::nearbyint(std::ldexp(magnitude, f.mantissa_bits - (exponent - 1)));
    pattern = (static_cast<std::uint64_t>(exponent - 1 + f.bias()) << f.mantissa_bits) +
              (static_cast<std::uint64_t>(scaled) - (1u << f.mantissa_bits));
  }
  if (pattern > f.max_finite()) return sign | overflow;
  return sign | static_cast<std::uint32_t>(pattern);
}

}  // namespace

bf16 bf16::from_f32(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  if (std::isnan(value)) return bf16(static_cast<std::uint16_t>((bits >> 16) | 0x0040));
  const std::uint32_t rounding = 0x7FFF + ((bits >> 16) & 1);
  return bf16(static_cast<std::uint16_t>((bits + rounding) >> 16));
}

float bf16::to_f32() const { return std::bit_cast<float>(static_cast<std::uint32_t>(bits_) << 16); }

f16 f16::from_f32(float value) { return f16(static_cast<std::uint16_t>(encode(kHalf, value))); }

// Widening keeps a NaN's payload, as the hardware conversion does.
float f16::to_f32() const {
  const std::uint32_t sign = static_cast<std::uint32_t>(bits_ & 0x8000) << 16;
  if ((bits_ & 0x7C00) == 0x7C00 && (bits_ & 0x03FF) != 0)
    return std::bit_cast<float>(sign | 0x7F800000u | (static_cast<std::uint32_t>(bits_ & 0x03FF) << 13));
  return decode(kHalf, bits_);
}

f8_e4 f8_e4::from_f32(float value) { return f8_e4(static_cast<std::uint8_t>(encode(kE4M3, value))); }
float f8_e4::to_f32() const { return decode(kE4M3, bits_); }

f8_e5 f8_e5::from_f32(float value) { return f8_e5(static_cast<std::uint8_t>(encode(kE5M2, value))); }
float f8_e5::to_f32() const { return decode(kE5M2, bits_); }

std::string to_display_string(f8_e4 value) { return base::display_f64(value.to_f32()); }
std::string to_display_string(f8_e5 value) { return base::display_f64(value.to_f32()); }

}  // namespace npu::alu
