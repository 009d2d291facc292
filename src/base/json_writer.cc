#include "base/json_writer.h"

#include <charconv>
#include <cmath>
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

// The shortest round-trip digits of a finite, non-zero, positive value and the position of the
// decimal point: value = 0.d1d2...dn * 10^point.
struct ShortestDigits {
  char digits[24];
  int count = 0;
  int point = 0;
};

template <class F>
ShortestDigits shortest_digits(F value) {
  char text[48];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  (void)ec;  // 48 bytes hold any scientific form of a float or double
  ShortestDigits result;
  const char* p = text;
  result.digits[result.count++] = *p++;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p) result.digits[result.count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  result.point = exponent + 1;
  return result;
}

// Lays a finite value out as the JSON float form: positional up to `max_point` integer digits and
// down to `min_point` (exclusive) leading fraction zeros, exponent form outside that.
template <class F>
void append_json_float(std::string& out, F value, int max_point, int min_point) {
  if (!std::isfinite(value)) {
    out.append("null", 4);
    return;
  }
  if (std::signbit(value)) {
    out.push_back('-');
    value = -value;
  }
  if (value == 0) {
    out.append("0.0", 3);
    return;
  }
  ShortestDigits d = shortest_digits(value);
  const int n = d.count;
  const int k = d.point;
  if (n <= k && k <= max_point) {
    out.append(d.digits, static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(k - n), '0');
    out.append(".0", 2);
  } else if (0 < k && k <= max_point) {
    out.append(d.digits, static_cast<std::size_t>(k));
    out.push_back('.');
    out.append(d.digits + k, static_cast<std::size_t>(n - k));
  } else if (min_point < k && k <= 0) {
    out.append("0.", 2);
    out.append(static_cast<std::size_t>(-k), '0');
    out.append(d.digits, static_cast<std::size_t>(n));
  } else {
    out.push_back(d.digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(d.digits + 1, static_cast<std::size_t>(n - 1));
    }
    out.push_back('e');
    int exponent = k - 1;
    if (exponent < 0) {
      out.push_back('-');
      exponent = -exponent;
    }
    char buffer[8];
    char* end = buffer + sizeof buffer;
    out.append(format_u64_backwards(static_cast<std::uint64_t>(exponent), end), end);
  }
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

JsonRecordWriter& JsonRecordWriter::key(std::string_view name) {
  if (state_ == State::Rest) writer_->write_char(',');
  state_ = State::Rest;
  writer_->write_string(name);
  writer_->write_char(':');
  return *this;
}

JsonRecordWriter& JsonRecordWriter::key_u64(std::uint64_t key) {
  if (state_ == State::Rest) writer_->write_char(',');
  state_ = State::Rest;
  writer_->write_u64_key(key);
  writer_->write_char(':');
  return *this;
}

void JsonRecordWriter::end() {
  if (state_ != State::Empty) writer_->write_char('}');
}

JsonListWriter& JsonListWriter::next() {
  if (!first_) writer_->write_char(',');
  first_ = false;
  return *this;
}

void JsonListWriter::end() { writer_->write_char(']'); }

JsonRecordWriter JsonWriter::begin_record(bool has_members) {
  if (!has_members) {
    out_.append("{}", 2);
    return JsonRecordWriter(*this, JsonRecordWriter::State::Empty);
  }
  out_.push_back('{');
  return JsonRecordWriter(*this, JsonRecordWriter::State::First);
}

JsonListWriter JsonWriter::begin_list() {
  out_.push_back('[');
  return JsonListWriter(*this);
}

void JsonWriter::begin_variant(std::string_view name) {
  out_.push_back('{');
  write_string(name);
  out_.push_back(':');
}

void JsonWriter::write_u64(std::uint64_t value) {
  char buffer[20];
  char* end = buffer + sizeof buffer;
  out_.append(format_u64_backwards(value, end), end);
}

void JsonWriter::write_i64(std::int64_t value) {
  char buffer[21];
  char* end = buffer + sizeof buffer;
  // Negating through the unsigned type keeps the minimum value defined.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  char* begin = format_u64_backwards(magnitude, end);
  if (value < 0) *--begin = '-';
  out_.append(begin, end);
}

void JsonWriter::write_u64_key(std::uint64_t value) {
  char buffer[22];
  char* end = buffer + sizeof buffer;
  *--end = '"';
  char* begin = format_u64_backwards(value, end);
  *--begin = '"';
  out_.append(begin, buffer + sizeof buffer);
}

void JsonWriter::write_f64(double value) { append_json_float(out_, value, 16, -5); }

void JsonWriter::write_f32(float value) { append_json_float(out_, value, 13, -6); }

void JsonWriter::write_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_.push_back('"');
  const char* run = text.data();
  const char* end = text.data() + text.size();
  for (const char* p = run; p != end; ++p) {
    char kind = kEscapes.kind[static_cast<unsigned char>(*p)];
    if (kind == 0) continue;
    out_.append(run, p);
    run = p + 1;
    if (kind == 'u') {
      char escape[6] = {'\\', 'u', '0', '0', kHex[(*p >> 4) & 0xf], kHex[*p & 0xf]};
      out_.append(escape, sizeof escape);
    } else {
      char escape[2] = {'\\', kind};
      out_.append(escape, sizeof escape);
    }
  }
  out_.append(run, end);
  out_.push_back('"');
}

}  // namespace npu::base
