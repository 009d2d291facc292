#pragma once
// The floating-point formats narrower than a single: bfloat16, IEEE 754 half precision, and the
// two 8-bit formats of the arithmetic units (E4M3 without infinities, E5M2). Each holds its bit
// pattern; conversions to a single are exact, conversions from a single round to nearest, ties to
// even.

#include <fmt/format.h>

#include <cstdint>

namespace npu::alu {

// bfloat16: the upper 16 bits of a single. NaN stays NaN (quiet, sign kept).
class bf16 {
 public:
  constexpr bf16() = default;
  static constexpr bf16 from_bits(std::uint16_t bits) { return bf16(bits); }
  static bf16 from_f32(float value);
  constexpr std::uint16_t to_bits() const { return bits_; }
  float to_f32() const;
  bool operator==(const bf16&) const = default;  // bitwise

 private:
  constexpr explicit bf16(std::uint16_t bits) : bits_(bits) {}
  std::uint16_t bits_ = 0;
};

// IEEE 754 binary16: 5 exponent bits (bias 15), 10 mantissa bits. Overflow gives infinity.
class f16 {
 public:
  constexpr f16() = default;
  static constexpr f16 from_bits(std::uint16_t bits) { return f16(bits); }
  static f16 from_f32(float value);
  constexpr std::uint16_t to_bits() const { return bits_; }
  float to_f32() const;
  bool operator==(const f16&) const = default;

 private:
  constexpr explicit f16(std::uint16_t bits) : bits_(bits) {}
  std::uint16_t bits_ = 0;
};

// 8-bit E4M3: 4 exponent bits (bias 7), 3 mantissa bits, no infinities; 0x7F and 0xFF are NaN,
// the largest finite magnitude is 448. Infinities and values that round beyond 448 become NaN.
class f8_e4 {
 public:
  constexpr f8_e4() = default;
  static constexpr f8_e4 from_bits(std::uint8_t bits) { return f8_e4(bits); }
  static f8_e4 from_f32(float value);
  constexpr std::uint8_t to_bits() const { return bits_; }
  float to_f32() const;
  bool operator==(const f8_e4&) const = default;

 private:
  constexpr explicit f8_e4(std::uint8_t bits) : bits_(bits) {}
  std::uint8_t bits_ = 0;
};

// 8-bit E5M2: 5 exponent bits (bias 15), 2 mantissa bits; 0x7C and 0xFC are the infinities,
// 0x7D-0x7F and 0xFD-0xFF NaN, the largest finite magnitude is 57344. Overflow gives infinity.
class f8_e5 {
 public:
  constexpr f8_e5() = default;
  static constexpr f8_e5 from_bits(std::uint8_t bits) { return f8_e5(bits); }
  static f8_e5 from_f32(float value);
  constexpr std::uint8_t to_bits() const { return bits_; }
  float to_f32() const;
  bool operator==(const f8_e5&) const = default;

 private:
  constexpr explicit f8_e5(std::uint8_t bits) : bits_(bits) {}
  std::uint8_t bits_ = 0;
};

// The printed form of an 8-bit float: its exact value in the plain shortest decimal form
// (0x38 as E4M3 prints "1", 0x01 as E5M2 prints "0.0000152587890625").
std::string to_display_string(f8_e4 value);
std::string to_display_string(f8_e5 value);

}  // namespace npu::alu

template <>
struct fmt::formatter<npu::alu::f8_e4> : fmt::formatter<std::string_view> {
  auto format(npu::alu::f8_e4 v, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(npu::alu::to_display_string(v), ctx);
  }
};
template <>
struct fmt::formatter<npu::alu::f8_e5> : fmt::formatter<std::string_view> {
  auto format(npu::alu::f8_e5 v, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(npu::alu::to_display_string(v), ctx);
  }
};
