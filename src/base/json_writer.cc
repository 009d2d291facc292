#include "base/json_writer.h"

#include "base/float_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace npu::base {

namespace {

// Lays a value out as the JSON float form into `out` (room for 32 bytes) and returns the end:
// positional up to `max_point` integer digits and down to `min_point` (exclusive) leading
// fraction zeros, exponent form outside that; NaN and infinities as null.
template <class F>
char* format_json_float(char* out, F value, int max_point, int min_point) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  if (std::signbit(value)) *out++ = '-';
  if (value == 0) {
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  // value = 0.d1...dn x 10^k
  const ShortestDigits shortest = shortest_digits(value);
  const char* digits = shortest.buffer.data();
  const int n = shortest.length;
  const int k = shortest.exponent + 1;
  auto copy = [&out](const char* from, int count) {
    std::memcpy(out, from, static_cast<std::size_t>(count));
    out += count;
  };
  auto zeros = [&out](int count) {
    std::memset(out, '0', static_cast<std::size_t>(count));
    out += count;
  };
  if (n <= k && k <= max_point) {
    copy(digits, n);
    zeros(k - n);
    copy(".0", 2);
  } else if (0 < k && k <= max_point) {
    copy(digits, k);
    *out++ = '.';
    copy(digits + k, n - k);
  } else if (min_point < k && k <= 0) {
    copy("0.", 2);
    zeros(-k);
    copy(digits, n);
  } else {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      copy(digits + 1, n - 1);
    }
    *out++ = 'e';
    int exponent = k - 1;
    if (exponent < 0) {
      *out++ = '-';
      exponent = -exponent;
    }
    out = json_write_detail::format_u64(out, static_cast<std::uint64_t>(exponent));
  }
  return out;
}

// Escape of each byte below 0x20 and of '"' and '\\'; 0 for bytes copied unchanged.
struct EscapeTable {
  char kind[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) kind[c] = 'u';
    kind[int{'\b'}] = 'b';
    kind[int{'\t'}] = 't';
    kind[int{'\n'}] = 'n';
    kind[int{'\f'}] = 'f';
    kind[int{'\r'}] = 'r';
    kind[int{'"'}] = '"';
    kind[int{'\\'}] = '\\';
  }
};
constexpr EscapeTable kEscapes;

// Whether any of the eight bytes at p is below 0x20, a quote or a backslash.
bool needs_escape(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::uint64_t below_space = (x - kOnes * 0x20) & ~x & kHighs;
  return (below_space | has_zero_byte(x ^ (kOnes * '"')) | has_zero_byte(x ^ (kOnes * '\\'))) != 0;
}

}  // namespace

JsonWriter::JsonWriter(std::size_t capacity) { grow(capacity); }

JsonWriter::~JsonWriter() { std::free(buf_); }

void JsonWriter::grow(std::size_t n) {
  std::size_t capacity = std::max({capacity_ * 2, len_ + n, std::size_t{64}});
  void* grown = std::realloc(buf_, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  buf_ = static_cast<char*>(grown);
  capacity_ = capacity;
}

void JsonWriter::write_u64_key(std::uint64_t value) {
  char* out = reserve(22);
  char* p = out;
  *p++ = '"';
  p = json_write_detail::format_u64(p, value);
  *p++ = '"';
  len_ += static_cast<std::size_t>(p - out);
}

void JsonWriter::write_f64(double value) {
  char* out = reserve(40);
  len_ += static_cast<std::size_t>(format_json_float(out, value, 16, -5) - out);
}

void JsonWriter::write_f32(float value) {
  char* out = reserve(40);
  len_ += static_cast<std::size_t>(format_json_float(out, value, 13, -6) - out);
}

void JsonWriter::write_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Worst case: every byte a six-byte \u00XX escape, plus the quotes.
  char* out = reserve(text.size() * 6 + 2);
  char* const start = out;
  *out++ = '"';
  const char* run = text.data();
  const char* end = text.data() + text.size();
  const char* p = run;
  // Eight bytes at a time while none of them needs an escape.
  while (end - p >= 8 && !needs_escape(p)) p += 8;
  for (; p != end; ++p) {
    char kind = kEscapes.kind[static_cast<unsigned char>(*p)];
    if (kind == 0) continue;
    if (p != run) std::memcpy(out, run, static_cast<std::size_t>(p - run));
    out += p - run;
    run = p + 1;
    *out++ = '\\';
    if (kind == 'u') {
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = kHex[(*p >> 4) & 0xf];
      *out++ = kHex[*p & 0xf];
    } else {
      *out++ = kind;
    }
  }
  if (end != run) std::memcpy(out, run, static_cast<std::size_t>(end - run));
  out += end - run;
  *out++ = '"';
  len_ += static_cast<std::size_t>(out - start);
}

}  // namespace npu::base
