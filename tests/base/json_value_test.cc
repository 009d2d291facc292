// The parsed value view and parse_json_text: where a bad text went wrong, and random and cut
// texts that must never crash and must be accepted exactly when the reference parser accepts them.

#include "base/json_value.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

#include "base/from_value.h"
#include "base/json_parse_released.h"
#include "base/json_value_builder.h"
#include "fx/sym_expr.h"
#include "json_test_types.h"

namespace npu::base {
namespace {

std::string error_of(std::string_view text) {
  auto document = parse_json_text(text);
  return document.has_value() ? "<parsed>" : document.error().message();
}

TEST(ParseJsonText, NamesWhereABadTextWentWrong) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"[1] x", "invalid JSON text: trailing characters at line 1, column 5"},
      {"{\"a\":[1,\n  2]}\n  {}", "invalid JSON text: trailing characters at line 3, column 3"},
      {"\"a\\\"]\" 1", "invalid JSON text: trailing characters at line 1, column 8"},
      {"{\"a\":tru}", "invalid JSON text: parse error at line 1, column 9: syntax error while "
                      "parsing value - invalid literal; last read: '\"a\":tru}'"},
      {"[1,\n2,]", "invalid JSON text: parse error at line 2, column 3: syntax error while "
                   "parsing value - unexpected ']'; expected '[', '{', or a literal"},
      // A JSON text is UTF-8: the first byte that breaks it is named, inside a string or not.
      {"{\"a\":\"x\xffy\"}",
       "invalid JSON text: invalid UTF-8 byte 0xff at line 1, column 8 (byte 7 of the text)"},
      {"[1,\n\"\xc3\"]",
       "invalid JSON text: invalid UTF-8 byte 0xc3 at line 2, column 2 (byte 5 of the text)"},
      {"[\xe2\x82]",
       "invalid JSON text: invalid UTF-8 byte 0xe2 at line 1, column 2 (byte 1 of the text)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

// The token the parser was reading is quoted by its last bytes only: a bad literal or string may
// be as long as the text.
TEST(ParseJsonText, QuotesOnlyTheEndOfALongToken) {
  const std::string text = "[\"" + std::string(100000, 'a') + "\\q\"]";
  EXPECT_EQ(error_of(text),
            "invalid JSON text: parse error at line 1, column 100004: syntax error while parsing "
            "value - invalid string: forbidden character after backslash; last read: '..." +
                std::string(38, 'a') + "\\q'");
}

TEST(ParseJsonText, ViewsKeepKindsStringsAndOrder) {
  auto document = parse_json_text(R"( {"s":"a\"\u00e9\n","n":null,"t":true,"f":false,
                                      "l":[1,-2,2.5,[]],"o":{},"":"empty key"} )");
  ASSERT_TRUE(document.has_value());
  const JsonValue& root = *document;
  ASSERT_EQ(root.size(), 7u);
  EXPECT_EQ(root.find("s")->as_string(), "a\"\xc3\xa9\n");
  EXPECT_TRUE(root.find("n")->is_null());
  EXPECT_TRUE(root.find("t")->as_bool());
  EXPECT_FALSE(root.find("f")->as_bool());
  const JsonValue& list = *root.find("l");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].as_unsigned(), 1u);
  EXPECT_EQ(list[1].as_negative(), -2);
  EXPECT_EQ(list[2].as_double(), 2.5);
  EXPECT_TRUE(list[3].is_array() && list[3].size() == 0);
  EXPECT_TRUE(root.find("o")->is_object() && root.find("o")->members().empty());
  EXPECT_EQ(root.find("")->as_string(), "empty key");
  EXPECT_EQ(root.members()[6].key, "");
  // Asking a value for a form it does not have stops the call.
  EXPECT_THROW((void)list[4], Panic);
  EXPECT_THROW((void)list[0].as_string(), Panic);
  EXPECT_THROW((void)root.find("s")->as_double(), Panic);
}

TEST(ParseJsonText, RepeatedKeysInLargeObjectsKeepTheirLastValue) {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
  text += "\"k0\":99}";
  auto document = parse_json_text(text);
  ASSERT_TRUE(document.has_value());
  ASSERT_EQ(document->root().size(), 25u);
  EXPECT_EQ(document->root().members()[0].key, "k0");
  EXPECT_EQ(document->root().find("k0")->as_unsigned(), 99u);
  EXPECT_EQ(document->root().find("k3")->as_unsigned(), 28u);
}

TEST(ParseJsonText, LongArraysAndObjectsKeepEveryElement) {
  // Past the count the fast parser stores with each array and object.
  constexpr std::size_t kCount = 0x1000001;
  std::string list = "[";
  for (std::size_t i = 0; i < kCount; ++i) list += i == 0 ? "0" : ",0";
  list += "]";
  auto document = parse_json_text(list);
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->root().size(), kCount);
}

// Texts near valid ones: every prefix of a few samples, and random byte edits of them.
std::vector<std::string> nearly_valid_texts() {
  const std::vector<std::string> samples = {
      R"({"a":[1,-2,3.5e3,"x\ty",true,false,null],"b":{"c":{"d":[[],{}]}},"e":"\u00e9\ud83d\ude00"})",
      R"([18446744073709551616,-9223372036854775809,1e308,-0,0.0,"\\\"",{"k":1,"k":2}])",
      R"({"BinOp":{"op":"Add","args":[{"Const":1},{"Var":"n"}]}})",
  };
  std::vector<std::string> texts;
  for (const std::string& sample : samples) {
    for (std::size_t cut = 0; cut <= sample.size(); ++cut) texts.push_back(sample.substr(0, cut));
  }
  std::mt19937 random(51);
  const std::string alphabet = "{}[],:\"\\ 0123456789.eE+-tfnulx\xc3\xa9\xff\n";
  for (int i = 0; i < 3000; ++i) {
    std::string text = samples[random() % samples.size()];
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      std::size_t at = random() % text.size();
      char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text[at] = c; break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        default: text.erase(at, 1); break;
      }
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

TEST(ParseJsonText, RandomAndCutTextsParseExactlyWhenTheReferenceDoes) {
  for (const std::string& text : nearly_valid_texts()) {
    auto document = parse_json_text(text);
    EXPECT_EQ(document.has_value(), nlohmann::ordered_json::accept(text)) << text;
    if (!document.has_value()) {
      EXPECT_EQ(document.error().message().rfind("invalid JSON text: ", 0), 0u) << text;
      continue;
    }
    // Readers of any shape report a failure or read; none may crash.
    (void)from_value<fx::SymExpr>(*document);
    (void)from_value<json_test::Everything>(*document);
    (void)from_value<std::vector<std::string>>(*document);
  }
}

// A value's kinds and contents in one line, to compare two parses of a text.
std::string shape_of(const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Bool: return value.as_bool() ? "true" : "false";
    case JsonValue::Kind::Unsigned: return std::to_string(value.as_unsigned());
    case JsonValue::Kind::Negative: return std::to_string(value.as_negative());
    case JsonValue::Kind::Float: return "f" + std::to_string(value.as_double());
    case JsonValue::Kind::String: return "\"" + std::string(value.as_string()) + "\"";
    case JsonValue::Kind::Array: {
      std::string out = "[";
      for (const JsonValue& element : value.elements()) out += shape_of(element) + ",";
      return out + "]";
    }
    case JsonValue::Kind::Object: {
      std::string out = "{";
      for (const JsonMember& member : value.members()) {
        out += std::string(member.key) + ":" + shape_of(member.value) + ",";
      }
      return out + "}";
    }
  }
  return "?";
}

std::string outcome_of(const Result<JsonDocument>& document) {
  return document.has_value() ? shape_of(*document) : document.error().message();
}

void forget_kept_chunks() {
  while (take_kept_json_chunk(0).bytes != nullptr) {
  }
}

// The released parse reads and refuses as the default one, through the fast parser and the
// fallback, and leaves nothing for the thread when its document goes; the default one does.
TEST(ParseJsonTextReleased, ReadsAsTheDefaultAndKeepsNothingForTheThread) {
  std::string large = "[";
  for (int i = 0; i < 20000; ++i) large += R"({"name":"t)" + std::to_string(i) + R"(","v":[1,2.5]},)";
  large += "null]";
  const std::string texts[] = {
      R"({"a":[1,-2,2.5,"s",true,null,{}],"a":7})", large,
      "[18446744073709551616]",  // beyond 64 bits: the fallback parser
      std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'),
      "[1] x", R"({"a":tru})"};
  for (const std::string& text : texts) {
    forget_kept_chunks();
    const std::string released = outcome_of(parse_json_text_released(text));
    EXPECT_EQ(take_kept_json_chunk(0).bytes, nullptr) << text.substr(0, 40);
    const std::string kept = outcome_of(parse_json_text(text));
    EXPECT_EQ(released, kept) << text.substr(0, 40);
    if (released.rfind("invalid JSON text", 0) != 0) {
      EXPECT_NE(take_kept_json_chunk(0).bytes, nullptr) << text.substr(0, 40);
    }
  }
}

}  // namespace
}  // namespace npu::base
