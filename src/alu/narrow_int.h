#pragma once
// The arithmetic units' integers narrower than a byte or wider than one: 4-, 5- and 9-bit signed
// values held sign-extended in their storage integer, and a byte holding two 4-bit values.

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"

namespace npu::alu {

// A signed 4-bit value, -8..7.
class i4 {
 public:
  constexpr i4() = default;
  // Stops unless n lies in -8..7 (the bits above the sign bit must all equal it).
  explicit i4(std::int8_t n);
  // The value, or "{n} does not fit for i4".
  static base::Result<i4> try_from(std::int32_t n);
  constexpr std::int8_t value() const { return value_; }
  bool operator==(const i4&) const = default;

 private:
  std::int8_t value_ = 0;
};

// A signed 5-bit value, -16..15.
class i5 {
 public:
  constexpr i5() = default;
  explicit i5(std::int8_t n);
  static base::Result<i5> try_from(std::int32_t n);
  constexpr std::int8_t value() const { return value_; }
  bool operator==(const i5&) const = default;

 private:
  std::int8_t value_ = 0;
};

// A signed 9-bit value, -256..255, computed in 16-bit storage.
class i9 {
 public:
  constexpr i9() = default;
  explicit i9(std::int16_t n);
  static base::Result<i9> try_from(std::int32_t n);
  constexpr std::int16_t value() const { return value_; }
  bool operator==(const i9&) const = default;

 private:
  std::int16_t value_ = 0;
};

// One byte holding two 4-bit values: the first (low) in bits 0-3, the second (high) in bits 4-7.
class di4 {
 public:
  static const di4 MIN;  // both values -8

  constexpr di4() = default;
  di4(i4 low, i4 high);
  static constexpr di4 from_bits(std::uint8_t bits) { return di4(bits, 0); }
  constexpr std::uint8_t bits() const { return bits_; }
  i4 low() const;
  i4 high() const;
  void set_low(i4 value);
  void set_high(i4 value);
  bool operator==(const di4&) const = default;

 private:
  constexpr di4(std::uint8_t bits, int) : bits_(bits) {}
  std::uint8_t bits_ = 0;
};

inline constexpr di4 di4::MIN = di4::from_bits(0x88);

// The byte of two consecutive 4-bit values; an absent second value (the last of an odd count)
// leaves the high nibble 0.
std::uint8_t pack_i4_pair(i4 first, std::optional<i4> second);
// Packs a sequence two values a byte, in order.
std::vector<std::uint8_t> pack_i4(std::span<const i4> values);

}  // namespace npu::alu

template <>
struct fmt::formatter<npu::alu::i4> : fmt::formatter<int> {
  auto format(npu::alu::i4 v, format_context& ctx) const {
    return fmt::formatter<int>::format(v.value(), ctx);
  }
};
template <>
struct fmt::formatter<npu::alu::i5> : fmt::formatter<int> {
  auto format(npu::alu::i5 v, format_context& ctx) const {
    return fmt::formatter<int>::format(v.value(), ctx);
  }
};
template <>
struct fmt::formatter<npu::alu::i9> : fmt::formatter<int> {
  auto format(npu::alu::i9 v, format_context& ctx) const {
    return fmt::formatter<int>::format(v.value(), ctx);
  }
};
// "low/high", each sign-extended: 0x7A prints "-6/7".
template <>
struct fmt::formatter<npu::alu::di4> : fmt::formatter<std::string_view> {
  auto format(npu::alu::di4 v, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}/{}", v.low().value(), v.high().value());
  }
};
