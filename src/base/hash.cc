/*
 * Turns fed bytes into 64-bit hashes with two hashers that treat call boundaries differently. The
 * Fx writer cuts each call's bytes into words on its own, so splitting the same bytes over two
 * calls can change the hash. The SipHash writer carries a partial word from call to call, so only
 * the byte sequence counts.
 */
#include "base/hash.h"

#include <random>

namespace npu::base {

namespace {

std::uint64_t load_le(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// b must stay within 1 to 63, since a shift by 64 is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
  v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
  v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
  v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

}  // namespace

void FxHasher::write_bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size >= 8) {
    add_word(load_le(p, 8));
    p += 8;
    size -= 8;
  }
  if (size >= 4) {
    add_word(load_le(p, 4));
    p += 4;
    size -= 4;
  }
  // 15 bytes thus feed five words: one of 8 bytes, one of 4 and three single bytes.
  for (; size > 0; --size) add_word(*p++);
}

template <int C, int D>
SipHasher<C, D>::SipHasher(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

template <int C, int D>
void SipHasher<C, D>::compress(std::uint64_t m) {
  v3_ ^= m;
  for (int i = 0; i < C; ++i) sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= m;
}

template <int C, int D>
void SipHasher<C, D>::write_le(std::uint64_t v, int bytes) {
  unsigned char buf[8];
  for (int i = 0; i < bytes; ++i) buf[i] = static_cast<unsigned char>(v >> (8 * i));
  write_bytes(buf, static_cast<std::size_t>(bytes));
}

template <int C, int D>
void SipHasher<C, D>::write_bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  length_ += size;
  for (; size > 0; --size) {
    tail_ |= std::uint64_t{*p++} << (8 * ntail_);
    if (++ntail_ == 8) {
      compress(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
  }
}

template <int C, int D>
std::uint64_t SipHasher<C, D>::finish() const {
  // Finishing a copy leaves this hasher able to take more bytes.
  SipHasher s = *this;
  // At most 7 bytes are pending, so the top byte is free for the length modulo 256: after 11
  // bytes, three pending bytes sit below an 11.
  s.compress(s.tail_ | (s.length_ << 56));
  s.v2_ ^= 0xff;
  for (int i = 0; i < D; ++i) sip_round(s.v0_, s.v1_, s.v2_, s.v3_);
  return s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
}

// The member bodies are visible only here, so another C, D pair needs its own line to link.
template class SipHasher<1, 3>;
template class SipHasher<2, 4>;

std::pair<std::uint64_t, std::uint64_t> random_sip_keys() {
  std::random_device device;
  auto draw = [&device] {
    return (std::uint64_t{device()} << 32) | std::uint64_t{device()};
  };
  std::uint64_t k0 = draw();
  std::uint64_t k1 = draw();
  return {k0, k1};
}

}  // namespace npu::base
