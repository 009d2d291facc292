#pragma once
// Integer helpers shared by shapes, operators and the tensor-unit model: gcd, lcm, ceiling and
// exact division, alignment. Zero divisors stop the call with the fixed panic texts; nothing here
// is undefined behaviour.

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "base/assert.h"
#include "base/panic.h"

namespace npu::base {

// Euclid's remainder loop; gcd(a, 0) = a, gcd(0, 0) = 0.
constexpr std::uint64_t gcd(std::uint64_t a, std::uint64_t b) {
  while (b != 0) {
    if (a < b) {
      std::uint64_t t = a;
      a = b;
      b = t;
    } else {
      a %= b;
    }
  }
  return a;
}

// a * b / gcd(a, b) with the product wrapping modulo 2^64; lcm(a, 0) = 0. lcm(0, 0) has no
// divisor and stops.
constexpr std::uint64_t lcm(std::uint64_t a, std::uint64_t b) {
  std::uint64_t g = gcd(a, b);
  if (g == 0) panic(std::string(panic_text::kDivideByZero));
  return a * b / g;
}

// The smallest q with q * b >= a. Computed without a + b - 1, so it cannot overflow.
constexpr std::uint64_t div_ceil(std::uint64_t a, std::uint64_t b) {
  if (b == 0) panic(std::string(panic_text::kDivideByZero));
  return a / b + (a % b != 0 ? 1 : 0);
}

// a / b when b divides a (quotient rounded toward zero, remainder with the sign of a), else no
// value. A zero divisor, and MIN / -1 for signed types, stop the call. The type is that of a.
template <std::integral T>
constexpr std::optional<T> exact_div(T a, std::type_identity_t<T> b) {
  if (b == 0) panic(std::string(panic_text::kRemainderByZero));
  if constexpr (std::is_signed_v<T>) {
    if (a == std::numeric_limits<T>::min() && b == -1) {
      panic(std::string(panic_text::kRemOverflow));
    }
  }
  if (a % b != 0) return std::nullopt;
  return static_cast<T>(a / b);
}

// The smallest multiple of `alignment` not below `value`; the alignment need not be a power of
// two. An alignment of 0 stops with a comparison assertion; a result beyond 64 bits stops with
// the addition overflow text.
inline std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
  NPU_ASSERT_NE(alignment, std::uint64_t{0});
  std::uint64_t s = 0;
  if (__builtin_add_overflow(value, alignment - 1, &s)) {
    panic(std::string(panic_text::kAddOverflow));
  }
  return s - s % alignment;
}

}  // namespace npu::base
