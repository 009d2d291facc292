/*
 * Keeps narrow signed integers within their ranges and packs 4-bit ones two to a byte.
 * Constructors stop on a value out of range, while the try_from functions report it as an error.
 * di4 and pack_i4 both build their bytes through pack_i4_pair, so they share one nibble order.
 */
#include "alu/narrow_int.h"

#include "base/panic.h"

namespace npu::alu {

namespace {
// Sign-extends the low four bits of a byte.
std::int8_t nibble_value(std::uint8_t nibble) {
  // Moves the nibble's sign bit to the byte's sign bit, then shifts back arithmetically: 0x0A
  // becomes 0xA0 (-96), then -6.
  return static_cast<std::int8_t>(static_cast<std::int8_t>(nibble << 4) >> 4);
}
}  // namespace

i4::i4(std::int8_t n) : value_(n) {
  if (n < -8 || n > 7)
    base::panic("assertion failed: &[0b11111000, 0b00000000].contains(&(n & 0b11111000))");
}

base::Result<i4> i4::try_from(std::int32_t n) {
  // Tested at 32 bits, before the cast: 256 narrowed to a byte would be 0 and pass.
  if (n < -8 || n > 7) return base::make_error(fmt::format("{} does not fit for i4", n));
  return i4(static_cast<std::int8_t>(n));
}

i5::i5(std::int8_t n) : value_(n) {
  if (n < -16 || n > 15) base::panic("assertion failed: &[0xf0, 0x00].contains(&(n & 0xf0))");
}

base::Result<i5> i5::try_from(std::int32_t n) {
  if (n < -16 || n > 15) return base::make_error(fmt::format("{} does not fit for i5", n));
  return i5(static_cast<std::int8_t>(n));
}

i9::i9(std::int16_t n) : value_(n) {
  if (n < -256 || n > 255)
    base::panic("assertion failed: &[0xff00, 0x0000].contains(&(n & 0xff00))");
}

base::Result<i9> i9::try_from(std::int32_t n) {
  if (n < -256 || n > 255) return base::make_error(fmt::format("{} does not fit for i9", n));
  return i9(static_cast<std::int16_t>(n));
}

di4::di4(i4 low, i4 high) : bits_(pack_i4_pair(low, high)) {}

i4 di4::low() const { return i4(nibble_value(bits_ & 0x0F)); }
i4 di4::high() const { return i4(nibble_value(bits_ >> 4)); }

void di4::set_low(i4 value) { bits_ = pack_i4_pair(value, high()); }
void di4::set_high(i4 value) { bits_ = pack_i4_pair(low(), value); }

std::uint8_t pack_i4_pair(i4 first, std::optional<i4> second) {
  // The mask drops the sign-extension bits, which would otherwise spill from the first value into
  // the second's nibble: -6 is stored as 0xFA and packs as 0x0A.
  auto nibble = [](i4 v) { return static_cast<std::uint8_t>(v.value()) & 0x0F; };
  return static_cast<std::uint8_t>(nibble(first) | (second ? nibble(*second) << 4 : 0));
}

std::vector<std::uint8_t> pack_i4(std::span<const i4> values) {
  std::vector<std::uint8_t> bytes;
  // Rounds up, so three values take two bytes.
  bytes.reserve((values.size() + 1) / 2);
  for (std::size_t i = 0; i < values.size(); i += 2) {
    std::optional<i4> second;
    if (i + 1 < values.size()) second = values[i + 1];
    bytes.push_back(pack_i4_pair(values[i], second));
  }
  return bytes;
}

}  // namespace npu::alu
