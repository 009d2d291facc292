#include "base/json_text_fallback.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <string>

#include "base/json_value_builder.h"
#include "base/utf8.h"

namespace npu::base::json_text_fallback {

namespace {

using Tree = nlohmann::ordered_json;

// The library's reason ends with "; last read: '<token>'", the whole token it was reading: a
// string token may be as long as the text. Only the token's last bytes are kept.
constexpr std::string_view kLastRead = "; last read: '";
constexpr std::size_t kLastReadShown = 40;

std::string bounded_last_read(std::string_view what) {
  const std::size_t at = what.find(kLastRead);
  if (at == std::string_view::npos) return std::string(what);
  std::string_view token = what.substr(at + kLastRead.size());
  if (!token.empty() && token.back() == '\'') token.remove_suffix(1);
  if (token.size() <= kLastReadShown) return std::string(what);
  std::size_t start = token.size() - kLastReadShown;
  // Start on a code point's first byte.
  while (start < token.size() && (static_cast<unsigned char>(token[start]) & 0xC0) == 0x80) {
    ++start;
  }
  return fmt::format("{}{}...{}'", what.substr(0, at), kLastRead, token.substr(start));
}

struct LineColumn {
  std::size_t line;
  std::size_t column;
};

// The line and column (in bytes, both from 1) of the byte at `at`.
LineColumn line_and_column(std::string_view text, std::size_t at) {
  LineColumn where{1, 1};
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++where.line;
      where.column = 1;
    } else {
      ++where.column;
    }
  }
  return where;
}

// Where the text first breaks UTF-8, which JSON texts must be: line and column and the byte's
// offset and value.
std::string invalid_utf8_message(std::string_view text, std::size_t at) {
  const LineColumn where = line_and_column(text, at);
  return fmt::format(
      "invalid JSON text: invalid UTF-8 byte 0x{:02x} at line {}, column {} (byte {} of the text)",
      static_cast<unsigned char>(text[at]), where.line, where.column, at);
}

// Builds the tree through the library's own builder, refusing nesting deeper than max_depth
// before the builder descends.
class BoundedTreeBuilder {
 public:
  using Builder = nlohmann::detail::json_sax_dom_parser<Tree>;
  using number_integer_t = Tree::number_integer_t;
  using number_unsigned_t = Tree::number_unsigned_t;
  using number_float_t = Tree::number_float_t;
  using string_t = Tree::string_t;
  using binary_t = Tree::binary_t;

  BoundedTreeBuilder(Tree& root, std::size_t max_depth)
      : builder_(root, /*allow_exceptions=*/false), max_depth_(max_depth) {}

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
    error_ = fmt::format("invalid JSON text: {}", bounded_last_read(what));
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool descend() {
    if (++depth_ > max_depth_) {
      error_ = fmt::format("invalid JSON text: nesting deeper than {} levels", max_depth_);
      return false;
    }
    return true;
  }

  Builder builder_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::string error_;
};

// The tree, or the report of why the text (or, with strict off, its first value) does not parse.
// Called only on valid UTF-8, so the library's messages, which quote the text, are UTF-8 too.
Result<Tree> parse_tree(std::string_view text, std::size_t max_depth, bool strict) {
  Tree root;
  BoundedTreeBuilder builder(root, max_depth);
  bool ok = Tree::sax_parse(text.begin(), text.end(), &builder, Tree::input_format_t::json, strict);
  if (!ok || !builder.error().empty()) {
    return ErrorReport(builder.error().empty() ? std::string("invalid JSON text")
                                               : builder.error());
  }
  return root;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// Where the first value of the text ends; the text must begin with one well-formed value.
std::size_t end_of_first_value(std::string_view text) {
  std::size_t i = skip_space(text, 0);
  std::size_t depth = 0;
  do {
    if (i >= text.size()) break;
    char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '[' || c == '{') {
      ++depth;
      ++i;
    } else if (c == ']' || c == '}') {
      --depth;
      ++i;
    } else if (is_space(c) || c == ',' || c == ':') {
      ++i;
    } else {
      while (i < text.size() && !is_space(text[i]) && text[i] != ',' && text[i] != ']' &&
             text[i] != '}' && text[i] != '"' && text[i] != '[' && text[i] != '{') {
        ++i;
      }
    }
  } while (depth > 0);
  return std::min(i, text.size());
}

std::string trailing_characters_message(std::string_view text) {
  const LineColumn where = line_and_column(text, skip_space(text, end_of_first_value(text)));
  return fmt::format("invalid JSON text: trailing characters at line {}, column {}", where.line,
                     where.column);
}

struct TreeSource {
  using Node = const Tree*;

  static JsonValue::Kind kind(Node node) {
    switch (node->type()) {
      case Tree::value_t::null: return JsonValue::Kind::Null;
      case Tree::value_t::boolean: return JsonValue::Kind::Bool;
      case Tree::value_t::number_unsigned: return JsonValue::Kind::Unsigned;
      case Tree::value_t::number_integer:
        return node->get<std::int64_t>() < 0 ? JsonValue::Kind::Negative
                                             : JsonValue::Kind::Unsigned;
      case Tree::value_t::number_float: return JsonValue::Kind::Float;
      case Tree::value_t::string: return JsonValue::Kind::String;
      case Tree::value_t::array: return JsonValue::Kind::Array;
      case Tree::value_t::object: return JsonValue::Kind::Object;
      case Tree::value_t::binary:
      case Tree::value_t::discarded: break;
    }
    return JsonValue::Kind::Null;
  }
  static bool boolean(Node node) { return node->get<bool>(); }
  static std::uint64_t unsigned_number(Node node) {
    if (node->is_number_unsigned()) return node->get<std::uint64_t>();
    return static_cast<std::uint64_t>(node->get<std::int64_t>());
  }
  static std::int64_t negative_number(Node node) { return node->get<std::int64_t>(); }
  static double float_number(Node node) { return node->get<double>(); }
  static std::string_view string(Node node) { return node->get_ref<const std::string&>(); }
  template <class F>
  static void for_each_element(Node node, F&& f) {
    for (const Tree& element : *node) f(&element);
  }
  template <class F>
  static void for_each_member(Node node, F&& f) {
    for (const auto& [key, value] : node->get_ref<const Tree::object_t&>()) f(key, &value);
  }
};

}  // namespace

Result<JsonDocument> parse(std::string_view text, std::size_t max_depth, JsonParseMemory memory) {
  if (const std::size_t valid = valid_utf8_prefix(text); valid < text.size()) {
    return ErrorReport(invalid_utf8_message(text, valid));
  }
  auto tree = parse_tree(text, max_depth, /*strict=*/true);
  if (tree.is_error()) {
    // A first value that parses alone means the text goes on after it.
    if (parse_tree(text, max_depth, /*strict=*/false).has_value()) {
      return ErrorReport(trailing_characters_message(text));
    }
    return std::move(tree).error();
  }
  json_value_detail::Builder builder(text.size(), max_depth, memory);
  auto document = builder.build<TreeSource>(&*tree);
  if (!document) {
    return ErrorReport(fmt::format("invalid JSON text: nesting deeper than {} levels", max_depth));
  }
  return std::move(*document);
}

}  // namespace npu::base::json_text_fallback
