#include "base/from_value.h"

#include <fmt/format.h>

#include <cfloat>

namespace npu::base {

namespace {

// Builds the tree through the library's own builder, refusing nesting deeper than
// kMaxJsonDepth before the builder descends.
class BoundedDomBuilder {
 public:
  using Builder = nlohmann::detail::json_sax_dom_parser<JsonValue>;
  using number_integer_t = JsonValue::number_integer_t;
  using number_unsigned_t = JsonValue::number_unsigned_t;
  using number_float_t = JsonValue::number_float_t;
  using string_t = JsonValue::string_t;
  using binary_t = JsonValue::binary_t;

  explicit BoundedDomBuilder(JsonValue& root) : builder_(root, /*allow_exceptions=*/false) {}

  bool null() { return builder_.null(); }
  bool boolean(bool v) { return builder_.boolean(v); }
  bool number_integer(number_integer_t v) { return builder_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return builder_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& text) {
    return builder_.number_float(v, text);
  }
  bool string(string_t& v) { return builder_.string(v); }
  bool binary(binary_t& v) { return builder_.binary(v); }
  bool key(string_t& v) { return builder_.key(v); }
  bool start_object(std::size_t n) { return descend() && builder_.start_object(n); }
  bool end_object() {
    --depth_;
    return builder_.end_object();
  }
  bool start_array(std::size_t n) { return descend() && builder_.start_array(n); }
  bool end_array() {
    --depth_;
    return builder_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    std::string_view what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag; keep its position and reason.
    if (auto close = what.find("] "); !what.empty() && what[0] == '[' && close != what.npos) {
      what.remove_prefix(close + 2);
    }
    error_ = fmt::format("invalid JSON text: {}", what);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool descend() {
    if (++depth_ > kMaxJsonDepth) {
      error_ = fmt::format("invalid JSON text: nesting deeper than {} levels", kMaxJsonDepth);
      return false;
    }
    return true;
  }

  Builder builder_;
  std::size_t depth_ = 0;
  std::string error_;
};

}  // namespace

Result<JsonValue> parse_json_text(std::string_view text) {
  JsonValue root;
  BoundedDomBuilder builder(root);
  bool ok = JsonValue::sax_parse(text.begin(), text.end(), &builder,
                                 JsonValue::input_format_t::json, /*strict=*/true);
  if (!ok || !builder.error().empty()) {
    return ErrorReport(builder.error().empty() ? std::string("invalid JSON text")
                                               : builder.error());
  }
  return root;
}

namespace json_read_detail {

Result<std::uint64_t, FromValueError> read_unsigned(const JsonValue& value, std::uint64_t max) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > max) return FromValueError::out_of_bounds();
    return n;
  }
  if (value.is_number_integer()) {
    // Parsed text stores only numbers written with a minus sign here ("-0" among them); a tree
    // built in code may hold any signed value.
    auto n = value.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return FromValueError::out_of_bounds();
    return static_cast<std::uint64_t>(n);
  }
  if (value.is_number_float()) return FromValueError::unsupported_conversion();
  return FromValueError::invalid_value("unsigned integer");
}

Result<std::int64_t, FromValueError> read_signed(const JsonValue& value, std::int64_t min,
                                                 std::int64_t max) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(max)) return FromValueError::out_of_bounds();
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n < min || n > max) return FromValueError::out_of_bounds();
    return n;
  }
  if (value.is_number_float()) return FromValueError::unsupported_conversion();
  return FromValueError::invalid_value("integer");
}

Result<double, FromValueError> read_number(const JsonValue& value) {
  if (!value.is_number()) return FromValueError::invalid_value("number");
  return value.get<double>();
}

Result<float, FromValueError> read_f32(const JsonValue& value) {
  auto number = read_number(value);
  if (number.is_error()) return std::move(number).error();
  double d = *number;
  // Beyond the largest float a value rounds to infinity (from half an ulp above it) or to the
  // largest float; the plain conversion is undefined there.
  constexpr double kHalfUlpAboveMax = 0x1.ffffffp127;
  if (std::abs(d) > FLT_MAX) {
    float magnitude = std::abs(d) >= kHalfUlpAboveMax ? std::numeric_limits<float>::infinity()
                                                      : FLT_MAX;
    return d < 0 ? -magnitude : magnitude;
  }
  return static_cast<float>(d);
}

Result<bool, FromValueError> read_bool(const JsonValue& value) {
  if (!value.is_boolean()) return FromValueError::invalid_value("bool");
  return value.get<bool>();
}

Result<std::string, FromValueError> read_string(const JsonValue& value) {
  if (!value.is_string()) return FromValueError::invalid_value("string");
  return value.get_ref<const std::string&>();
}

Result<std::uint64_t, FromValueError> read_u64_key(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return FromValueError::invalid_value("key");
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return FromValueError::invalid_value("key");
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return FromValueError::invalid_value("key");
    n = n * 10 + digit;
  }
  return n;
}

const JsonValue* find_member(const JsonValue& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (const auto& entry : object.get_ref<const JsonValue::object_t&>()) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

FromValueError too_deep_error() {
  return FromValueError::custom(
      fmt::format("value nested deeper than {} levels", kMaxReadDepth));
}

}  // namespace json_read_detail

}  // namespace npu::base
