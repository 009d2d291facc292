#include "config/config_yaml.h"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

#include "config/config_fields.h"
#include "config/yaml_support.h"

namespace npu::config {
namespace yaml {
namespace {

// A plain (unquoted, untagged) scalar read by the YAML 1.2 core rules.
struct Unsigned {
  std::uint64_t value;
};
struct OutOfRangeInteger {  // negative, or beyond 64 bits
  std::string text;
};
struct Float {};
struct Boolean {};
struct Text {};
using PlainScalar = std::variant<Unsigned, OutOfRangeInteger, Float, Boolean, Text>;

// The value of a digit string already checked by all_of_digits; nullopt beyond 64 bits.
std::optional<std::uint64_t> parse_digits(std::string_view digits, int base) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool all_of_digits(std::string_view digits, int base) {
  if (digits.empty()) return false;
  for (char ch : digits) {
    int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : 99;
    if (digit >= base) return false;
  }
  return true;
}

bool is_float_text(std::string_view text) {
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  if (body == ".inf" || body == ".Inf" || body == ".INF") return true;
  if (text == ".nan" || text == ".NaN" || text == ".NAN") return true;
  // [0-9]* ( \. [0-9]* )? ( [eE] [-+]? [0-9]+ )? with at least one digit before the exponent.
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++mantissa_digits;
  bool fraction = i < body.size() && body[i] == '.';
  if (fraction) {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  bool exponent = i < body.size() && (body[i] == 'e' || body[i] == 'E');
  if (exponent) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == body.size() && (fraction || exponent);
}

PlainScalar classify(std::string_view text) {
  if (text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" ||
      text == "FALSE")
    return Boolean{};
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  int base = 0;
  std::string_view digits;
  if (body.starts_with("0x") && all_of_digits(body.substr(2), 16)) {
    base = 16;
    digits = body.substr(2);
  } else if (body.starts_with("0o") && all_of_digits(body.substr(2), 8)) {
    base = 8;
    digits = body.substr(2);
  } else if (all_of_digits(body, 10) && (body.size() == 1 || body[0] != '0')) {
    // Decimal; a leading zero would be octal in older YAML, so such texts stay strings.
    base = 10;
    digits = body;
  }
  if (base != 0) {
    std::optional<std::uint64_t> value = parse_digits(digits, base);
    if (!value || (negative && *value != 0)) return OutOfRangeInteger{std::string(text)};
    return Unsigned{*value};
  }
  if (is_float_text(text)) return Float{};
  return Text{};
}

// Parsed plain scalars carry the tag "?", quoted ones "!"; scalars built in code carry none.
bool is_plain(const YAML::Node& node) {
  return node.IsScalar() && (node.Tag() == "?" || node.Tag().empty());
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: out += ch;
    }
  }
  return out + "\"";
}

template <class T>
base::Result<T> read_unsigned(const YAML::Node& node, std::string_view path,
                              std::string_view type_name) {
  if (is_plain(node)) {
    PlainScalar scalar = classify(node.Scalar());
    if (const auto* u = std::get_if<Unsigned>(&scalar)) {
      if (u->value <= std::numeric_limits<T>::max()) return static_cast<T>(u->value);
      return error_at(path,
                      fmt::format("invalid value: integer `{}`, expected {}", u->value, type_name),
                      node);
    }
    if (const auto* wide = std::get_if<OutOfRangeInteger>(&scalar))
      return error_at(
          path, fmt::format("invalid value: integer `{}`, expected {}", wide->text, type_name),
          node);
  }
  return error_at(path, fmt::format("invalid type: {}, expected {}", unexpected(node), type_name),
                  node);
}

base::Status read_field(const YAML::Node& node, std::string_view path, std::uint32_t& out) {
  out = NPU_TRY(read_u32(node, path));
  return {};
}
base::Status read_field(const YAML::Node& node, std::string_view path, std::uint64_t& out) {
  out = NPU_TRY(read_u64(node, path));
  return {};
}
base::Status read_field(const YAML::Node& node, std::string_view path,
                        std::array<std::uint32_t, 3>& out) {
  out = NPU_TRY(read_version(node, path));
  return {};
}

YAML::Node field_node(std::uint32_t value) { return YAML::Node(value); }
YAML::Node field_node(std::uint64_t value) { return YAML::Node(value); }
YAML::Node field_node(const std::array<std::uint32_t, 3>& value) {
  YAML::Node sequence(YAML::NodeType::Sequence);
  for (std::uint32_t part : value) sequence.push_back(part);
  return sequence;
}

std::optional<std::size_t> field_index(std::string_view name) {
  std::optional<std::size_t> found;
  for_each_config_field([&](std::size_t index, const auto& field) {
    if (field.name == name) found = index;
  });
  return found;
}

// Reads `node` into the field at `index`; `path` names it in errors.
base::Status read_field_at(Config& config, std::size_t index, const YAML::Node& node,
                           std::string_view path) {
  base::Status status;
  for_each_config_field([&](std::size_t i, const auto& field) {
    if (i == index) status = read_field(node, path, field.get(config));
  });
  return status;
}

base::Result<Config> read_sequence(const YAML::Node& node) {
  Config config;
  const std::size_t length = node.size();
  for (std::size_t index = 0; index < length && index < kConfigFieldCount;
       ++index)
    NPU_TRY(read_field_at(config, index, node[index], fmt::format("[{}]", index)));
  if (length < Config::kRequiredFields)
    return error_at("",
                    fmt::format("invalid length {}, expected struct Config with 51 elements",
                                length),
                    node);
  if (length > kConfigFieldCount)
    return error_at(
        "", fmt::format("invalid length {}, expected fewer elements in sequence", length), node);
  return config;
}

// Parses a document for its structure alone.
class IgnoredEvents final : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

}  // namespace

base::Result<YAML::Node> parse_single_document(std::string_view text) {
  // Some texts (a lone ",") make the parser yield empty documents without end: only whether a
  // second document exists is asked, so reading stops there.
  YAML::Node document;
  try {
    std::istringstream input{std::string(text)};
    YAML::Parser parser(input);
    IgnoredEvents ignored;
    if (!parser.HandleNextDocument(ignored)) return base::make_error("EOF while parsing a value");
    if (parser.HandleNextDocument(ignored))
      return base::make_error(
          "deserializing from YAML containing more than one document is not supported");
    document = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    return base::make_error(e.what());
  }
  return document;
}

std::vector<Entry> entries_of(const YAML::Node& mapping) {
  std::vector<Entry> entries;
  entries.reserve(mapping.size());
  for (const auto& pair : mapping) {
    // A non-scalar key has no text; it can match no field and is kept only to be skipped.
    entries.push_back(Entry{pair.first.IsScalar() ? pair.first.Scalar() : std::string(),
                            pair.second});
  }
  return entries;
}

std::string unexpected(const YAML::Node& node) {
  if (!node.IsDefined() || node.IsNull()) return "unit value";
  if (node.IsSequence()) return "sequence";
  if (node.IsMap()) return "map";
  const std::string& text = node.Scalar();
  if (!is_plain(node)) return "string " + quoted(text);
  return std::visit(
      [&](const auto& scalar) -> std::string {
        using S = std::decay_t<decltype(scalar)>;
        if constexpr (std::is_same_v<S, Unsigned> || std::is_same_v<S, OutOfRangeInteger>)
          return fmt::format("integer `{}`", text);
        else if constexpr (std::is_same_v<S, Float>)
          return fmt::format("floating point `{}`", text);
        else if constexpr (std::is_same_v<S, Boolean>)
          return fmt::format("boolean `{}`", text);
        else
          return "string " + quoted(text);
      },
      classify(text));
}

base::ErrorReport error_at(std::string_view path, std::string_view message,
                           const YAML::Node& node) {
  std::string text = path.empty() ? std::string(message) : fmt::format("{}: {}", path, message);
  if (node.IsDefined()) {
    YAML::Mark mark = node.Mark();
    if (!mark.is_null()) text += fmt::format(" at line {} column {}", mark.line + 1, mark.column + 1);
  }
  return base::make_error(std::move(text));
}

base::Result<std::uint32_t> read_u32(const YAML::Node& node, std::string_view path) {
  return read_unsigned<std::uint32_t>(node, path, "u32");
}

base::Result<std::uint64_t> read_u64(const YAML::Node& node, std::string_view path) {
  return read_unsigned<std::uint64_t>(node, path, "u64");
}

base::Result<std::array<std::uint32_t, 3>> read_version(const YAML::Node& node,
                                                        std::string_view path) {
  if (!node.IsSequence())
    return error_at(path,
                    fmt::format("invalid type: {}, expected an array of length 3", unexpected(node)),
                    node);
  if (node.size() != 3)
    return error_at(path, fmt::format("invalid length {}, expected an array of length 3", node.size()),
                    node);
  std::array<std::uint32_t, 3> version{};
  for (std::size_t i = 0; i < 3; ++i)
    version[i] = NPU_TRY(read_u32(node[i], fmt::format("{}[{}]", path, i)));
  return version;
}

base::Result<Config> read_config_entries(const std::vector<Entry>& entries) {
  Config config;
  std::array<bool, kConfigFieldCount> seen{};
  for (const Entry& entry : entries) {
    std::optional<std::size_t> index = field_index(entry.key);
    if (!index) continue;
    if (seen[*index])
      return error_at("", fmt::format("duplicate field `{}`", entry.key), entry.value);
    seen[*index] = true;
    NPU_TRY(read_field_at(config, *index, entry.value, entry.key));
  }
  std::optional<std::string_view> missing;
  for_each_config_field([&](std::size_t index, const auto& field) {
    if (!missing && index < Config::kRequiredFields && !seen[index]) missing = field.name;
  });
  if (missing) return base::make_error(fmt::format("missing field `{}`", *missing));
  return config;
}

base::Result<Config> read_config(const YAML::Node& node) {
  if (node.IsMap()) return read_config_entries(entries_of(node));
  if (node.IsSequence()) return read_sequence(node);
  return error_at("", fmt::format("invalid type: {}, expected struct Config", unexpected(node)),
                  node);
}

YAML::Node write_config(const Config& config) {
  YAML::Node mapping(YAML::NodeType::Map);
  for_each_config_field([&](std::size_t, const auto& field) {
    mapping[std::string(field.name)] = field_node(field.get(config));
  });
  return mapping;
}

}  // namespace yaml

base::Result<Config> config_from_yaml(std::string_view text) {
  YAML::Node document = NPU_TRY(yaml::parse_single_document(text));
  return yaml::read_config(document);
}

std::string config_to_yaml(const Config& config) {
  YAML::Emitter emitter;
  emitter << yaml::write_config(config);
  return std::string(emitter.c_str()) + "\n";
}

}  // namespace npu::config
