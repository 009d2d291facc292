#include "base/json_writer.h"

#include "base/float_format.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace npu::base {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of n ending just before `end`; returns the first digit's position.
char* format_u64_backwards(std::uint64_t n, char* end) {
  char* p = end;
  while (n >= 100) {
    std::size_t pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + pair, 2);
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + static_cast<std::size_t>(n) * 2, 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return p;
}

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
    char buffer[8];
    char* end = buffer + sizeof buffer;
    char* begin = format_u64_backwards(static_cast<std::uint64_t>(exponent), end);
    copy(begin, static_cast<int>(end - begin));
  }
  return out;
}

// Escape of each byte below 0x20 and of '"' and '\\'; 0 for bytes copied unchanged.
struct EscapeTable {
  char kind[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) kind[c] = 'u';
    kind['\b'] = 'b';
    kind['\t'] = 't';
    kind['\n'] = 'n';
    kind['\f'] = 'f';
    kind['\r'] = 'r';
    kind['"'] = '"';
    kind['\\'] = '\\';
  }
};
constexpr EscapeTable kEscapes;

}  // namespace

void JsonWriter::grow(std::size_t n) {
  buf_.resize(std::max(buf_.size() * 2, len_ + n));
}

void JsonWriter::write_u64(std::uint64_t value) {
  char buffer[20];
  char* end = buffer + sizeof buffer;
  char* begin = format_u64_backwards(value, end);
  write_raw({begin, static_cast<std::size_t>(end - begin)});
}

void JsonWriter::write_i64(std::int64_t value) {
  char buffer[21];
  char* end = buffer + sizeof buffer;
  // Negating through the unsigned type keeps the minimum value defined.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  char* begin = format_u64_backwards(magnitude, end);
  if (value < 0) *--begin = '-';
  write_raw({begin, static_cast<std::size_t>(end - begin)});
}

void JsonWriter::write_u64_key(std::uint64_t value) {
  char buffer[22];
  char* end = buffer + sizeof buffer;
  *--end = '"';
  char* begin = format_u64_backwards(value, end);
  *--begin = '"';
  write_raw({begin, static_cast<std::size_t>(buffer + sizeof buffer - begin)});
}

void JsonWriter::write_f64(double value) {
  char buffer[40];
  char* end = format_json_float(buffer, value, 16, -5);
  write_raw({buffer, static_cast<std::size_t>(end - buffer)});
}

void JsonWriter::write_f32(float value) {
  char buffer[40];
  char* end = format_json_float(buffer, value, 13, -6);
  write_raw({buffer, static_cast<std::size_t>(end - buffer)});
}

void JsonWriter::write_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Worst case: every byte a six-byte \u00XX escape, plus the quotes.
  char* out = reserve(text.size() * 6 + 2);
  char* const start = out;
  *out++ = '"';
  const char* run = text.data();
  const char* end = text.data() + text.size();
  for (const char* p = run; p != end; ++p) {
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
