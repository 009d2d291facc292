// parse_json_text's fast path: simdjson's DOM parser, its tree laid out as our own values. Any
// text it refuses (and any number beyond the 64-bit integer range, which it does not keep) goes
// to the slower parser of json_text_fallback.cc, which also finds where a bad text went wrong.

#include "base/json_value.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <cstring>
#include <memory>
#include <optional>

#include "base/json_text_fallback.h"
#include "base/json_value_builder.h"
#include "base/panic.h"

namespace npu::base {

namespace json_value_detail {

void wrong_kind(const char* wanted) {
  panic(fmt::format("JSON value is not a {}", wanted));
}

void index_out_of_range(std::size_t index, std::size_t size) { panic_index(index, size); }

}  // namespace json_value_detail

namespace {

const JsonValue kNullValue;

// Texts up to this size reuse the thread's parser and padded copy; larger ones get their own,
// so that one huge text does not hold its memory for the thread's lifetime.
constexpr std::size_t kReusedParserLimit = std::size_t{64} << 20;

struct SimdSource {
  using Node = simdjson::dom::element;

  static JsonValue::Kind kind(const Node& node) {
    using simdjson::dom::element_type;
    switch (node.type()) {
      case element_type::ARRAY: return JsonValue::Kind::Array;
      case element_type::OBJECT: return JsonValue::Kind::Object;
      case element_type::INT64:
        return int64(node) < 0 ? JsonValue::Kind::Negative : JsonValue::Kind::Unsigned;
      case element_type::UINT64: return JsonValue::Kind::Unsigned;
      case element_type::DOUBLE: return JsonValue::Kind::Float;
      case element_type::STRING: return JsonValue::Kind::String;
      case element_type::BOOL: return JsonValue::Kind::Bool;
      case element_type::NULL_VALUE: return JsonValue::Kind::Null;
    }
    return JsonValue::Kind::Null;
  }
  static bool boolean(const Node& node) { return node.get_bool().value_unsafe(); }
  // Non-negative integers come as int64 when they fit, as uint64 above that.
  static std::uint64_t unsigned_number(const Node& node) {
    if (node.type() == simdjson::dom::element_type::UINT64) return node.get_uint64().value_unsafe();
    return static_cast<std::uint64_t>(int64(node));
  }
  static std::int64_t negative_number(const Node& node) { return int64(node); }
  static double float_number(const Node& node) { return node.get_double().value_unsafe(); }
  static std::string_view string(const Node& node) { return node.get_string().value_unsafe(); }
  template <class F>
  static void for_each_element(const Node& node, F&& f) {
    simdjson::dom::array array;
    if (node.get_array().get(array)) return;
    for (Node element : array) f(element);
  }
  template <class F>
  static void for_each_member(const Node& node, F&& f) {
    simdjson::dom::object object;
    if (node.get_object().get(object)) return;
    for (simdjson::dom::key_value_pair member : object) f(member.key, member.value);
  }

 private:
  static std::int64_t int64(const Node& node) { return node.get_int64().value_unsafe(); }
};

// The parser with its buffers, and the padded copy of the text it reads.
struct SimdParser {
  simdjson::dom::parser parser;
  std::unique_ptr<char[]> padded;
  std::size_t padded_capacity = 0;

  const char* pad(std::string_view text) {
    std::size_t need = text.size() + simdjson::SIMDJSON_PADDING;
    if (padded_capacity < need) {
      padded_capacity = std::max(need, padded_capacity * 2);
      padded.reset(new char[padded_capacity]);
    }
    if (!text.empty()) std::memcpy(padded.get(), text.data(), text.size());
    std::memset(padded.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    return padded.get();
  }
};

std::optional<JsonDocument> parse_fast(SimdParser& simd, std::string_view text,
                                       std::size_t max_depth) {
  // The parser's own limit only cuts its work short; the builder checks the exact depth.
  const std::size_t parser_depth = max_depth + 1;
  if (simd.parser.max_depth() != parser_depth) {
    if (simd.parser.allocate(std::max(text.size(), simd.parser.capacity()), parser_depth)) {
      return std::nullopt;
    }
  }
  simdjson::dom::element root;
  if (simd.parser.parse(simd.pad(text), text.size(), /*realloc_if_needed=*/false).get(root)) {
    return std::nullopt;
  }
  json_value_detail::Builder builder(text.size(), max_depth);
  return builder.build<SimdSource>(root);
}

}  // namespace

JsonDocument::JsonDocument() : root_(&kNullValue) {}
JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : storage_(std::move(other.storage_)), root_(std::exchange(other.root_, &kNullValue)) {}
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
  storage_ = std::move(other.storage_);
  root_ = std::exchange(other.root_, &kNullValue);
  return *this;
}
JsonDocument::~JsonDocument() = default;

Result<JsonDocument> parse_json_text(std::string_view text, std::size_t max_depth) {
  if (text.size() > simdjson::SIMDJSON_MAXSIZE_BYTES) {
    return ErrorReport(fmt::format("invalid JSON text: longer than {} bytes",
                                   simdjson::SIMDJSON_MAXSIZE_BYTES));
  }
  std::optional<JsonDocument> document;
  if (text.size() <= kReusedParserLimit) {
    thread_local SimdParser reused;
    document = parse_fast(reused, text, max_depth);
  } else {
    SimdParser own;
    document = parse_fast(own, text, max_depth);
  }
  if (document) return std::move(*document);
  return json_text_fallback::parse(text, max_depth);
}

}  // namespace npu::base
