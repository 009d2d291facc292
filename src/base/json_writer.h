#pragma once
// The compact JSON writer of IR values: one growing string, no spaces or line breaks, record
// members in declaration order, every member every time, absent optional values as null, tagged
// unions externally tagged by variant name. The text is an external format, fixed byte for byte.
//
// json_write(writer, value) writes any value by its type: a hand-written ADL overload
// write_json(JsonWriter&, const T&) first, then the type's field description (describe.h), then
// the standard shapes (integers, floats, strings, optionals, lists, fixed arrays, pairs, tuples,
// maps, Box and shared_ptr).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/box.h"
#include "base/describe.h"
#include "base/shape_traits.h"

namespace npu::base {

class JsonWriter;

namespace json_write_detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline int decimal_digits(std::uint64_t n) {
  int digits = 1;
  for (;;) {
    if (n < 10) return digits;
    if (n < 100) return digits + 1;
    if (n < 1000) return digits + 2;
    if (n < 10000) return digits + 3;
    n /= 10000;
    digits += 4;
  }
}

// Writes the decimal digits of n at `out`; returns the end.
inline char* format_u64(char* out, std::uint64_t n) {
  char* end = out + decimal_digits(n);
  char* p = end;
  while (n >= 100) {
    std::size_t pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + pair, 2);
  }
  if (n >= 10) {
    std::memcpy(p - 2, kDigitPairs + static_cast<std::size_t>(n) * 2, 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return end;
}

}  // namespace json_write_detail

// The state of one JSON object being written: members are separated by "," and the object is
// closed by end().
class JsonRecordWriter {
 public:
  // Writes the key with its separator and ":"; the caller writes the value next.
  JsonRecordWriter& key(std::string_view name);
  // An unsigned map key: its decimal digits between double quotes, then ":".
  JsonRecordWriter& key_u64(std::uint64_t key);
  template <class T>
  JsonRecordWriter& member(std::string_view name, const T& value);
  void end();

 private:
  friend class JsonWriter;
  enum class State { Empty, First, Rest };
  JsonRecordWriter(JsonWriter& writer, State state) : writer_(&writer), state_(state) {}
  void separate();
  JsonWriter* writer_;
  State state_;
};

// The state of one JSON array being written.
class JsonListWriter {
 public:
  template <class T>
  JsonListWriter& item(const T& value);
  // Writes the separator; the caller writes the item next.
  JsonListWriter& next();
  void end();

 private:
  friend class JsonWriter;
  explicit JsonListWriter(JsonWriter& writer) : writer_(&writer) {}
  JsonWriter* writer_;
  bool first_ = true;
};

class JsonWriter {
 public:
  explicit JsonWriter(std::size_t capacity = 128);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  ~JsonWriter();

  std::string_view text() const { return {buf_, len_}; }
  // The text written so far; the writer starts over empty.
  std::string take() {
    std::string text(buf_, len_);
    len_ = 0;
    return text;
  }

  void write_raw(std::string_view text) {
    if (text.empty()) return;  // an empty view may carry a null pointer
    std::memcpy(reserve(text.size()), text.data(), text.size());
    len_ += text.size();
  }
  void write_char(char c) {
    *reserve(1) = c;
    ++len_;
  }
  void write_null() { write_raw("null"); }
  void write_bool(bool value) { write_raw(value ? std::string_view("true") : "false"); }
  void write_u64(std::uint64_t value) {
    char* out = reserve(20);
    len_ += static_cast<std::size_t>(json_write_detail::format_u64(out, value) - out);
  }
  void write_i64(std::int64_t value) {
    char* out = reserve(21);
    char* p = out;
    if (value < 0) *p++ = '-';
    // Negating through the unsigned type keeps the minimum value defined.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    len_ += static_cast<std::size_t>(json_write_detail::format_u64(p, magnitude) - out);
  }
  // An unsigned map key: its decimal digits between double quotes.
  void write_u64_key(std::uint64_t value);
  // Shortest round-trip digits at the value's own width; NaN and infinities as null.
  void write_f64(double value);
  void write_f32(float value);
  // A JSON string: quote, backslash and control bytes escaped, every other byte copied.
  void write_string(std::string_view text);

  // "{" (or "{}" at once when the record has no members); close with end().
  JsonRecordWriter begin_record(bool has_members = true) {
    if (!has_members) {
      write_raw("{}");
      return JsonRecordWriter(*this, JsonRecordWriter::State::Empty);
    }
    write_char('{');
    return JsonRecordWriter(*this, JsonRecordWriter::State::First);
  }
  JsonListWriter begin_list() {
    write_char('[');
    return JsonListWriter(*this);
  }

  // Tagged unions: a variant without payload is its name as a string; any other variant is an
  // object whose single key is the name. begin_variant writes `{"Name":`, end_variant the "}".
  void unit_variant(std::string_view name) { write_string(name); }
  void begin_variant(std::string_view name) {
    write_char('{');
    write_string(name);
    write_char(':');
  }
  void end_variant() { write_char('}'); }
  template <class T>
  void variant(std::string_view name, const T& payload);

  template <class T>
  void optional(const std::optional<T>& value);

 private:
  // Room for n more bytes at the end of the text; appends are plain copies. The buffer grows
  // by reallocation, which moves large blocks without copying them.
  char* reserve(std::size_t n) {
    if (capacity_ - len_ < n) grow(n);
    return buf_ + len_;
  }
  void grow(std::size_t n);

  char* buf_ = nullptr;
  std::size_t len_ = 0;
  std::size_t capacity_ = 0;
};

inline void JsonRecordWriter::separate() {
  if (state_ == State::Rest) writer_->write_char(',');
  state_ = State::Rest;
}

inline JsonRecordWriter& JsonRecordWriter::key(std::string_view name) {
  separate();
  writer_->write_string(name);
  writer_->write_char(':');
  return *this;
}

inline JsonRecordWriter& JsonRecordWriter::key_u64(std::uint64_t key) {
  separate();
  writer_->write_u64_key(key);
  writer_->write_char(':');
  return *this;
}

inline void JsonRecordWriter::end() {
  if (state_ != State::Empty) writer_->write_char('}');
}

inline JsonListWriter& JsonListWriter::next() {
  if (!first_) writer_->write_char(',');
  first_ = false;
  return *this;
}

inline void JsonListWriter::end() { writer_->write_char(']'); }

template <class T>
void json_write(JsonWriter& w, const T& value);

// The compact JSON text of a value.
template <class T>
std::string to_json_string(const T& value) {
  JsonWriter w;
  json_write(w, value);
  return w.take();
}

// ---- implementation of the templates ---------------------------------------------------------

template <class T>
JsonRecordWriter& JsonRecordWriter::member(std::string_view name, const T& value) {
  key(name);
  json_write(*writer_, value);
  return *this;
}

template <class T>
JsonListWriter& JsonListWriter::item(const T& value) {
  next();
  json_write(*writer_, value);
  return *this;
}

template <class T>
void JsonWriter::variant(std::string_view name, const T& payload) {
  begin_variant(name);
  json_write(*this, payload);
  end_variant();
}

template <class T>
void JsonWriter::optional(const std::optional<T>& value) {
  if (value) {
    json_write(*this, *value);
  } else {
    write_null();
  }
}

namespace json_write_detail {

using namespace shape_traits;

template <class T>
concept HasWriteHook = requires(JsonWriter& w, const T& v) { write_json(w, v); };

template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;

template <class T>
concept MapLike = requires(const T& m) {
  typename T::key_type;
  typename T::mapped_type;
  m.begin()->first;
  m.begin()->second;
};

template <class T>
concept ListLike = requires(const T& l) {
  l.begin();
  l.end();
} && !StringLike<T> && !MapLike<T>;

template <class T>
inline constexpr auto description_of = T::describe();

// The text before a record member's value, fixed when the program is compiled: "{" before the
// first written member or "," before any other, then the quoted name and ":".
template <std::size_t Length>
struct MemberPrefix {
  std::array<char, Length> text{};
  constexpr MemberPrefix(bool first, std::string_view name) {
    std::size_t i = 0;
    text[i++] = first ? '{' : ',';
    text[i++] = '"';
    for (char c : name) text[i++] = c;
    text[i++] = '"';
    text[i++] = ':';
  }
  constexpr std::string_view view() const { return {text.data(), Length}; }
};

// Field names are written unescaped: they are plain identifiers.
constexpr bool plain_name(std::string_view name) {
  for (char c : name) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

template <class T>
constexpr std::size_t first_written_field() {
  constexpr const auto& d = description_of<T>;
  std::size_t first = d.size;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((first == d.size && !std::get<I>(d.fields).options.skip_json ? (first = I, 0) : 0), ...);
  }(std::make_index_sequence<d.size>{});
  return first;
}

template <class T, std::size_t N>
inline constexpr auto member_prefix = [] {
  constexpr std::string_view name = std::get<N>(description_of<T>.fields).name;
  static_assert(plain_name(name), "a field name needs no escapes");
  return MemberPrefix<name.size() + 4>(N == first_written_field<T>(), name);
}();

// A described record's members as an object. A field marked skip_json is left out, and its
// type needs no JSON form.
template <class T>
void write_record_members(JsonWriter& w, const T& value) {
  constexpr const auto& d = description_of<T>;
  if constexpr (first_written_field<T>() == d.size) {
    w.write_raw("{}");
  } else {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      [[maybe_unused]] auto write_field = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        constexpr const auto& f = std::get<N>(d.fields);
        if constexpr (!f.options.skip_json) {
          w.write_raw(member_prefix<T, N>.view());
          json_write(w, f.get(value));
        }
      };
      (write_field(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<d.size>{});
    w.write_char('}');
  }
}

template <class T>
void write_tuple_members(JsonWriter& w, const T& value) {
  constexpr const auto& d = description_of<T>;
  auto list = w.begin_list();
  std::apply([&](const auto&... f) { (list.item(f.get(value)), ...); }, d.fields);
  list.end();
}

// The form of a described value outside a tagged union.
template <class T>
void write_described(JsonWriter& w, const T& value) {
  constexpr const auto& d = description_of<T>;
  if constexpr (d.shape == fields::Shape::Record) {
    write_record_members(w, value);
  } else if constexpr (d.shape == fields::Shape::Unit) {
    w.write_null();
  } else if constexpr (d.shape == fields::Shape::Transparent || d.size == 1) {
    json_write(w, std::get<0>(d.fields).get(value));
  } else {
    write_tuple_members(w, value);
  }
}

// One alternative of a tagged union, by the alternative's own shape and name.
template <class T>
void write_alternative(JsonWriter& w, const T& value) {
  constexpr const auto& d = description_of<T>;
  static_assert(d.shape != fields::Shape::Transparent,
                "a union alternative needs a name: describe it as a record, tuple or unit");
  if constexpr (d.shape == fields::Shape::Unit) {
    w.unit_variant(d.name);
  } else {
    w.begin_variant(d.name);
    if constexpr (HasWriteHook<T>) {
      write_json(w, value);
    } else if constexpr (d.shape == fields::Shape::Record) {
      write_record_members(w, value);
    } else if constexpr (d.size == 1) {
      json_write(w, std::get<0>(d.fields).get(value));
    } else {
      write_tuple_members(w, value);
    }
    w.end_variant();
  }
}

}  // namespace json_write_detail

template <class T>
void json_write(JsonWriter& w, const T& value) {
  using namespace json_write_detail;
  if constexpr (HasWriteHook<T>) {
    write_json(w, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.write_bool(value);
  } else if constexpr (Integer<T>) {
    if constexpr (std::is_signed_v<T>) {
      w.write_i64(value);
    } else {
      w.write_u64(value);
    }
  } else if constexpr (std::is_same_v<T, float>) {
    w.write_f32(value);
  } else if constexpr (std::is_same_v<T, double>) {
    w.write_f64(value);
  } else if constexpr (NamedEnum<T>) {
    w.write_string(enum_name(value));
  } else if constexpr (StringLike<T>) {
    w.write_string(std::string_view(value));
  } else if constexpr (Described<T>) {
    write_described(w, value);
  } else if constexpr (IsVariant<T>::value) {
    std::visit([&](const auto& alternative) { write_alternative(w, alternative); }, value);
  } else if constexpr (IsOptional<T>::value) {
    w.optional(value);
  } else if constexpr (IsBox<T>::value) {
    json_write(w, *value);
  } else if constexpr (IsSharedPtr<T>::value) {
    // An empty shared pointer reads back as empty: null, like an absent optional.
    if (value) {
      json_write(w, *value);
    } else {
      w.write_null();
    }
  } else if constexpr (IsFixedArray<T>::value && !ListLike<T>) {
    auto list = w.begin_list();
    std::apply([&](const auto&... items) { (list.item(items), ...); }, value);
    list.end();
  } else if constexpr (MapLike<T>) {
    using Key = std::remove_cvref_t<decltype(value.begin()->first)>;
    auto record = w.begin_record(!value.empty());
    for (const auto& [key, item] : value) {
      if constexpr (std::is_unsigned_v<Key> && !std::is_same_v<Key, bool>) {
        record.key_u64(key);
      } else if constexpr (NamedEnum<Key>) {
        record.key(enum_name(key));
      } else {
        static_assert(StringLike<Key>, "JSON map keys are unsigned integers, names or strings");
        record.key(std::string_view(key));
      }
      json_write(w, item);
    }
    record.end();
  } else if constexpr (ListLike<T>) {
    auto list = w.begin_list();
    for (const auto& item : value) list.item(item);
    list.end();
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: describe it or add write_json");
  }
}

}  // namespace npu::base
