#pragma once
// The parsed JSON value that readers work on: a small read-only view into a JsonDocument, which
// owns everything parsed from one text. No parser header comes with it: include this where a
// type only declares its hand-written reader
//   Result<T, FromValueError> read_json(const JsonValue&, Tag<T>);
// and base/from_value.h where readers are defined or called.
//
// A JsonValue lives inside its document and is only ever referred to, never copied: a reference
// or pointer to one stays valid while the document lives (and across moves of the document).
// Numbers keep the form they were written in apart: unsigned (no minus sign, up to 2^64 - 1),
// negative (a minus sign, down to -2^63; "-0" reads as unsigned 0) and floating (a fraction or
// an exponent, or an integer beyond the 64-bit range). Objects keep their members in the order
// of the text; a key written twice stays at its first place with its last value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/describe.h"
#include "base/from_value_error.h"
#include "base/result.h"

namespace npu::base {

// The deepest nesting of arrays and objects parse_json_text accepts by default.
inline constexpr std::size_t kMaxJsonDepth = 256;

struct JsonMember;
class JsonDocument;

namespace json_value_detail {
class Builder;
// Stops the call: a value was asked for in a form it does not have, or past its end.
[[noreturn]] void wrong_kind(const char* wanted);
[[noreturn]] void index_out_of_range(std::size_t index, std::size_t size);
}  // namespace json_value_detail

class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Negative, Float, String, Array, Object };

  // A null value.
  JsonValue() = default;
  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_unsigned() const { return kind_ == Kind::Unsigned; }
  bool is_negative() const { return kind_ == Kind::Negative; }
  bool is_float() const { return kind_ == Kind::Float; }
  bool is_number() const {
    return kind_ == Kind::Unsigned || kind_ == Kind::Negative || kind_ == Kind::Float;
  }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // Each accessor stops the call when the value is of another kind.
  bool as_bool() const {
    if (kind_ != Kind::Bool) json_value_detail::wrong_kind("bool");
    return data_.boolean;
  }
  std::uint64_t as_unsigned() const {
    if (kind_ != Kind::Unsigned) json_value_detail::wrong_kind("unsigned integer");
    return data_.unsigned_number;
  }
  std::int64_t as_negative() const {
    if (kind_ != Kind::Negative) json_value_detail::wrong_kind("negative integer");
    return data_.negative_number;
  }
  // Any number, converted to the nearest double.
  double as_double() const {
    switch (kind_) {
      case Kind::Unsigned: return static_cast<double>(data_.unsigned_number);
      case Kind::Negative: return static_cast<double>(data_.negative_number);
      case Kind::Float: return data_.float_number;
      default: json_value_detail::wrong_kind("number");
    }
  }
  std::string_view as_string() const {
    if (kind_ != Kind::String) json_value_detail::wrong_kind("string");
    return {data_.chars, size_};
  }

  // The elements of an array, the members of an object; 0 for any other value.
  std::size_t size() const { return kind_ == Kind::Array || kind_ == Kind::Object ? size_ : 0; }
  // Array elements in order; empty for any other value.
  std::span<const JsonValue> elements() const {
    if (kind_ != Kind::Array) return {};
    return {data_.elements, size_};
  }
  const JsonValue* begin() const { return elements().data(); }
  const JsonValue* end() const { return begin() + elements().size(); }
  const JsonValue& operator[](std::size_t index) const {
    if (kind_ != Kind::Array) json_value_detail::wrong_kind("array");
    if (index >= size_) json_value_detail::index_out_of_range(index, size_);
    return data_.elements[index];
  }
  // Object members in the order of the text; empty for any other value.
  std::span<const JsonMember> members() const;
  // The member under `key`, or null when the value is no object or has no such key.
  const JsonValue* find(std::string_view key) const;

 private:
  friend class json_value_detail::Builder;

  Kind kind_ = Kind::Null;
  // String bytes, array elements or object members.
  std::uint32_t size_ = 0;
  union Data {
    bool boolean;
    std::uint64_t unsigned_number;
    std::int64_t negative_number;
    double float_number;
    const char* chars;
    const JsonValue* elements;
    const JsonMember* members;
  } data_{.unsigned_number = 0};
};

struct JsonMember {
  std::string_view key;
  JsonValue value;
};

inline std::span<const JsonMember> JsonValue::members() const {
  if (kind_ != Kind::Object) return {};
  return {data_.members, size_};
}

inline const JsonValue* JsonValue::find(std::string_view key) const {
  for (const JsonMember& member : members()) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

// Everything parsed from one text; hands out the root value. Move-only.
class JsonDocument {
 public:
  // A document holding null.
  JsonDocument();
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  ~JsonDocument();

  const JsonValue& root() const { return *root_; }
  // Lets a document stand where a value is read: from_value<T>(document).
  operator const JsonValue&() const { return *root_; }  // NOLINT(google-explicit-constructor)

 private:
  friend class json_value_detail::Builder;
  struct Storage;
  std::unique_ptr<Storage> storage_;
  const JsonValue* root_;
};

// Parses untrusted JSON text. Only whitespace may follow the value; nesting deeper than
// `max_depth` arrays and objects is refused. A text that does not parse gives a report
// "invalid JSON text: ..." naming where it went wrong.
Result<JsonDocument> parse_json_text(std::string_view text,
                                     std::size_t max_depth = kMaxJsonDepth);

}  // namespace npu::base
