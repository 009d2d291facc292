#pragma once
// Arithmetic on values taken from data. The try_* forms report overflow as nullopt; the plain
// forms stop with the fixed panic texts. Never undefined behaviour.

#include <concepts>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/panic.h"

namespace npu::base {

template <std::integral T>
constexpr std::optional<T> try_add(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <std::integral T>
constexpr std::optional<T> try_sub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <std::integral T>
constexpr std::optional<T> try_mul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
// nullopt for a zero divisor and for MIN / -1.
template <std::integral T>
constexpr std::optional<T> try_div(T a, T b) {
  if (b == 0) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    if (a == std::numeric_limits<T>::min() && b == -1) return std::nullopt;
  }
  return static_cast<T>(a / b);
}
template <std::integral T>
constexpr std::optional<T> try_rem(T a, T b) {
  if (b == 0) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    if (b == -1) return T{0};
  }
  return static_cast<T>(a % b);
}

template <std::integral T>
constexpr T add(T a, T b) {
  if (auto r = try_add(a, b)) return *r;
  panic(std::string(panic_text::kAddOverflow));
}
template <std::integral T>
constexpr T sub(T a, T b) {
  if (auto r = try_sub(a, b)) return *r;
  panic(std::string(panic_text::kSubOverflow));
}
template <std::integral T>
constexpr T mul(T a, T b) {
  if (auto r = try_mul(a, b)) return *r;
  panic(std::string(panic_text::kMulOverflow));
}
template <std::integral T>
constexpr T div(T a, T b) {
  if (b == 0) panic(std::string(panic_text::kDivideByZero));
  if (auto r = try_div(a, b)) return *r;
  panic(std::string(panic_text::kDivOverflow));
}
template <std::integral T>
constexpr T rem(T a, T b) {
  if (b == 0) panic(std::string(panic_text::kRemainderByZero));
  return *try_rem(a, b);
}

// Wrapping arithmetic, for the places whose rules say sizes wrap on overflow.
template <std::integral T>
constexpr T wrapping_add(T a, T b) {
  T r;
  __builtin_add_overflow(a, b, &r);
  return r;
}
template <std::integral T>
constexpr T wrapping_sub(T a, T b) {
  T r;
  __builtin_sub_overflow(a, b, &r);
  return r;
}
template <std::integral T>
constexpr T wrapping_mul(T a, T b) {
  T r;
  __builtin_mul_overflow(a, b, &r);
  return r;
}

// Shifts: a shift count at or beyond the width stops.
template <std::integral T>
constexpr T shl(T value, unsigned shift) {
  if (shift >= sizeof(T) * 8) panic(std::string(panic_text::kShlOverflow));
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(value) << shift);
}
template <std::integral T>
constexpr T shr(T value, unsigned shift) {
  if (shift >= sizeof(T) * 8) panic(std::string(panic_text::kShrOverflow));
  return static_cast<T>(value >> shift);
}

// Narrowing conversions between integer types.
template <std::integral To, std::integral From>
constexpr std::optional<To> try_narrow(From value) {
  if (!std::in_range<To>(value)) return std::nullopt;
  return static_cast<To>(value);
}
template <std::integral To, std::integral From>
constexpr To narrow(From value) {
  if (!std::in_range<To>(value)) panic(std::string(panic_text::kNarrowing));
  return static_cast<To>(value);
}

// Bounds-checked element access for indices from data.
template <class Container>
constexpr decltype(auto) at(Container& c, std::size_t index) {
  if (index >= std::size(c)) panic_index(index, std::size(c));
  return c[index];
}

}  // namespace npu::base
