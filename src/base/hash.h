#pragma once
// Hashing of IR values: the seedless Fx hash of the IR's hashed maps and sets, and SipHash-1-3
// (zero keys for stable fingerprints, random keys for maps whose iteration order never shows).
//
// Every hashed value feeds the same encoding into either hasher:
//   integers, bool, char  the value at its own width (Fx: one word; SipHash: its LE bytes)
//   enum                  its value as one 64-bit word
//   text                  its bytes, then the single byte 0xFF
//   std::variant          the alternative's index as one 64-bit word, then the alternative
//   std::optional         0 or 1 as one 64-bit word, then the value when present
//   list, array           the length as one 64-bit word, then the elements
//   pair, tuple           the members in order
//   Box                   its contents
//   described record      its fields in declaration order (unit records feed nothing)
// Floating-point values are not hashable (no IR hash key holds one). A type may feed itself by
// hand through an ADL overload  template <class H> void hash_feed(H&, const T&);
// which takes precedence over its description.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/box.h"
#include "base/shape_traits.h"
#include "base/describe.h"

namespace npu::base {

// Fx hash: state starts at 0; each word w makes it (rotl(state, 5) ^ w) * 0x517cc1b727220a95.
class FxHasher {
 public:
  constexpr void write_u8(std::uint8_t v) { add_word(v); }
  constexpr void write_u16(std::uint16_t v) { add_word(v); }
  constexpr void write_u32(std::uint32_t v) { add_word(v); }
  constexpr void write_u64(std::uint64_t v) { add_word(v); }
  // 8-byte little-endian words while 8 or more bytes remain, then one 4-byte word, then bytes.
  void write_bytes(const void* data, std::size_t size);
  constexpr std::uint64_t finish() const { return state_; }

 private:
  static constexpr std::uint64_t kSeed = 0x517cc1b727220a95ULL;
  constexpr void add_word(std::uint64_t w) {
    state_ = (((state_ << 5) | (state_ >> 59)) ^ w) * kSeed;
  }
  std::uint64_t state_ = 0;
};

// SipHash with C compression and D finalisation rounds over the stream of fed bytes; integers
// are fed as their little-endian bytes. SipHasher13 is the one the system uses.
template <int C, int D>
class SipHasher {
 public:
  explicit SipHasher(std::uint64_t k0 = 0, std::uint64_t k1 = 0);
  void write_u8(std::uint8_t v) { write_le(v, 1); }
  void write_u16(std::uint16_t v) { write_le(v, 2); }
  void write_u32(std::uint32_t v) { write_le(v, 4); }
  void write_u64(std::uint64_t v) { write_le(v, 8); }
  void write_bytes(const void* data, std::size_t size);
  std::uint64_t finish() const;

 private:
  void write_le(std::uint64_t v, int bytes);
  void compress(std::uint64_t m);
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // pending bytes, little-endian
  int ntail_ = 0;
  std::uint64_t length_ = 0;
};
extern template class SipHasher<1, 3>;
extern template class SipHasher<2, 4>;
using SipHasher13 = SipHasher<1, 3>;

// Two keys drawn from the system's random source.
std::pair<std::uint64_t, std::uint64_t> random_sip_keys();

// ---- generic feeding -------------------------------------------------------------------------

template <class H, class T>
void hash_append(H& h, const T& value);

namespace hash_detail {

using namespace shape_traits;

template <class H, class T>
concept HasHashFeed = requires(H& h, const T& v) { hash_feed(h, v); };

template <class H, std::integral T>
void feed_integer(H& h, T v) {
  using U = std::make_unsigned_t<T>;
  auto u = static_cast<U>(v);
  if constexpr (sizeof(T) == 1) {
    h.write_u8(u);
  } else if constexpr (sizeof(T) == 2) {
    h.write_u16(u);
  } else if constexpr (sizeof(T) == 4) {
    h.write_u32(u);
  } else {
    static_assert(sizeof(T) == 8, "integers wider than 64 bits are not hashable");
    h.write_u64(u);
  }
}

template <class H>
void feed_text(H& h, std::string_view text) {
  h.write_bytes(text.data(), text.size());
  h.write_u8(0xFF);
}

}  // namespace hash_detail

template <class H, class T>
void hash_append(H& h, const T& value) {
  using namespace hash_detail;
  if constexpr (HasHashFeed<H, T>) {
    hash_feed(h, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    h.write_u8(value ? 1 : 0);
  } else if constexpr (std::is_integral_v<T>) {
    feed_integer(h, value);
  } else if constexpr (std::is_enum_v<T>) {
    h.write_u64(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    feed_text(h, std::string_view(value));
  } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
    h.write_u64(value.size());
    for (const auto& item : value) hash_append(h, item);
  } else if constexpr (IsOptional<T>::value) {
    h.write_u64(value.has_value() ? 1 : 0);
    if (value) hash_append(h, *value);
  } else if constexpr (IsVariant<T>::value) {
    h.write_u64(value.index());
    std::visit([&h](const auto& alternative) { hash_append(h, alternative); }, value);
  } else if constexpr (IsTupleLike<T>::value) {
    std::apply([&h](const auto&... members) { (hash_append(h, members), ...); }, value);
  } else if constexpr (IsBox<T>::value) {
    hash_append(h, *value);
  } else if constexpr (Described<T>) {
    static constexpr auto description = T::describe();
    std::apply([&](const auto&... fields) { (hash_append(h, fields.get(value)), ...); },
               description.fields);
  } else {
    static_assert(!std::is_floating_point_v<T>, "floating-point values are not hashable");
    static_assert(Described<T>, "no hash encoding for this type");
  }
}

// The Fx hash of one value.
template <class T>
std::uint64_t fx_hash(const T& value) {
  FxHasher h;
  hash_append(h, value);
  return h.finish();
}

// SipHash-1-3 of one value under the given keys.
template <class T>
std::uint64_t sip_hash13(const T& value, std::uint64_t k0 = 0, std::uint64_t k1 = 0) {
  SipHasher13 h(k0, k1);
  hash_append(h, value);
  return h.finish();
}

// Hash functors for unordered containers.
struct FxHash {
  template <class T>
  std::size_t operator()(const T& value) const {
    return static_cast<std::size_t>(fx_hash(value));
  }
};

// Keys drawn when the functor (and with it the container) is created.
class RandomSipHash13 {
 public:
  RandomSipHash13() : keys_(random_sip_keys()) {}
  template <class T>
  std::size_t operator()(const T& value) const {
    return static_cast<std::size_t>(sip_hash13(value, keys_.first, keys_.second));
  }

 private:
  std::pair<std::uint64_t, std::uint64_t> keys_;
};

}  // namespace npu::base
