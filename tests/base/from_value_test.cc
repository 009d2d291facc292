/*
 * Checks how JSON text becomes typed values and which error each bad input gives. Text is parsed
 * into a JsonDocument, from_value converts it by the target type's describe() data or the rules
 * for built-in types, and a failure comes back as a FromValueError whose kind, display text or
 * debug text is compared. from_json_text joins both steps and returns an ordinary error report.
 * The last tests turn to round trips through to_json_string, the document's key order and stable
 * addresses, and the separate nesting limits of parser and readers.
 */
#include "base/from_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/debug.h"
#include "base/json_writer.h"
#include "fx/sym_expr.h"
#include "json_test_types.h"

namespace npu::base {
namespace {

using namespace json_test;
using Kind = FromValueError::Kind;

// value() panics on unparsable text, so callers must pass valid JSON; what then fails in a test is
// the conversion, not the parsing.
JsonDocument parse(std::string_view text) { return parse_json_text(text).value(); }

template <class T>
FromValueError read_error(std::string_view text) {
  auto result = from_value<T>(parse(text));
  EXPECT_TRUE(result.is_error()) << text;
  // An unexpected success has already failed the test above; a substitute error is returned so
  // that the caller's comparison can still run.
  return result.is_error() ? result.error() : FromValueError::custom("read succeeded");
}

TEST(FromValue, ReadsANumberNewtypeByTheRecordRules) {
  // The newtype is read as an object with an inner member, not as a bare number, and a member it
  // does not know, such as extra, is ignored.
  EXPECT_EQ(from_value<AlignedU32>(parse(R"({"inner":5,"extra":1})")).value(), AlignedU32{5});
  EXPECT_EQ(from_value<AlignedU32>(parse(R"({"inner":4294967295})")).value().inner, 4294967295u);

  struct Case {
    const char* text;
    const char* debug;
  };
  // A non-object fails as a whole, while a fault in the member is wrapped with its field name.
  // 4294967296 is one above the 32-bit maximum, and 2.0 is refused because it is written as a
  // float, although its value is whole.
  for (const Case& c : std::initializer_list<Case>{
           {"[5]", R"(InvalidValue("object"))"},
           {"{}", R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "inner", )"
                  R"(error: MissingField }] }))"},
           {R"({"inner":4294967296})",
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "inner", )"
            R"(error: OutOfBounds }] }))"},
           {R"({"inner":"7"})",
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "inner", )"
            R"(error: InvalidValue("unsigned integer") }] }))"},
           {R"({"inner":-1})",
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "inner", )"
            R"(error: OutOfBounds }] }))"},
           {R"({"inner":2.0})",
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "inner", )"
            R"(error: UnsupportedConversion }] }))"},
       }) {
    EXPECT_EQ(read_error<AlignedU32>(c.text).debug_string(), c.debug) << c.text;
  }
}

TEST(FromValue, ChecksIntegerKindsAndRanges) {
  struct Case {
    const char* text;
    std::string unsigned8;  // display text of the u8 reader's error, "" when it reads
    std::string signed8;
  };
  // Each text is read as both 8-bit types. 255 fits only the unsigned one and -128 only the signed
  // one; 3.0 and 1e2 are whole numbers, but parse as floats and are refused by both.
  for (const Case& c : std::initializer_list<Case>{
           {"255", "", "value is out of bounds"},
           {"256", "value is out of bounds", "value is out of bounds"},
           {"-128", "value is out of bounds", ""},
           {"-129", "value is out of bounds", "value is out of bounds"},
           {"-0", "", ""},
           {"1.5", "conversion not supported", "conversion not supported"},
           {"3.0", "conversion not supported", "conversion not supported"},
           {"1e2", "conversion not supported", "conversion not supported"},
           {R"("7")", "invalid value (unsigned integer expected)",
            "invalid value (integer expected)"},
           {"null", "invalid value (unsigned integer expected)", "invalid value (integer expected)"},
       }) {
    auto u = from_value<std::uint8_t>(parse(c.text));
    auto s = from_value<std::int8_t>(parse(c.text));
    EXPECT_EQ(u.is_error() ? u.error().to_string() : "", c.unsigned8) << c.text;
    EXPECT_EQ(s.is_error() ? s.error().to_string() : "", c.signed8) << c.text;
  }
  EXPECT_EQ(from_value<std::uint64_t>(parse("18446744073709551615")).value(),
            std::numeric_limits<std::uint64_t>::max());
  // 2 to the 64 is too large for a parsed integer and becomes a float, hence the unsupported
  // conversion. 2 to the 63 below is still an unsigned integer, so for the signed type it is
  // merely out of bounds.
  EXPECT_EQ(read_error<std::uint64_t>("18446744073709551616").kind(), Kind::UnsupportedConversion);
  EXPECT_EQ(from_value<std::int64_t>(parse("-9223372036854775808")).value(),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read_error<std::int64_t>("9223372036854775808").kind(), Kind::OutOfBounds);
  // "-0" is the unsigned zero; any other number with a minus sign is below every unsigned type.
  EXPECT_EQ(from_value<std::uint32_t>(parse("-0")).value(), 0u);
  EXPECT_EQ(from_value<std::int8_t>(parse("-0")).value(), 0);
  EXPECT_EQ(read_error<std::uint8_t>("256").kind(), Kind::OutOfBounds);
  EXPECT_EQ(read_error<std::uint8_t>("-1").kind(), Kind::OutOfBounds);
}

TEST(FromValue, ReadsFloatsBooleansAndStrings) {
  EXPECT_EQ(from_value<double>(parse("3")).value(), 3.0);
  EXPECT_EQ(from_value<double>(parse("-3")).value(), -3.0);
  EXPECT_EQ(from_value<float>(parse("0.1")).value(), 0.1f);
  // Up to half an ulp above the largest float a number rounds to it (the written form of the
  // largest float lies there); from there on it would be an infinity, which is not written back.
  constexpr float kMax = std::numeric_limits<float>::max();
  EXPECT_EQ(to_json_string(kMax), "3.4028235e38");
  EXPECT_EQ(from_value<float>(parse("3.4028235e38")).value(), kMax);
  // The midpoint between the largest float and the next power of two is near 3.40282357e38, so
  // this text rounds inwards, while 3.4028236e38 below lies just outside.
  EXPECT_EQ(from_value<float>(parse("-3.40282356e38")).value(), -kMax);
  // 1e308 is finite as a double, so the range check has to be made against float.
  for (const char* text : {"3.4028236e38", "-3.4028236e38", "1e39", "1e308"}) {
    EXPECT_EQ(read_error<float>(text).kind(), Kind::OutOfBounds) << text;
  }
  // A non-finite float is written as null and does not read back as a number.
  EXPECT_EQ(read_error<double>(to_json_string(std::nan(""))).to_string(),
            "invalid value (number expected)");
  EXPECT_EQ(read_error<bool>("1").to_string(), "invalid value (bool expected)");
  EXPECT_EQ(read_error<std::string>("1").to_string(), "invalid value (string expected)");
  EXPECT_EQ(from_value<std::string>(parse(R"("a\"\u00e9")")).value(), "a\"\xc3\xa9");
}

// Two plain numbers, a list and an optional, so that one object can lack some fields and break
// others at once.
struct Abc {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::vector<std::uint64_t> c;
  std::optional<std::uint64_t> d;
  static constexpr auto describe() {
    using namespace fields;
    return record<Abc>("Abc", field("a", &Abc::a), field("b", &Abc::b), field("c", &Abc::c),
                       field("d", &Abc::d));
  }
};

struct Ratio {
  float read_ratio = 0;
  static constexpr auto describe() {
    using namespace fields;
    return record<Ratio>("Ratio", field("read_ratio", &Ratio::read_ratio));
  }
};

TEST(FromValue, AFloatFieldBeyondItsRangeIsNamed) {
  // The field's own error is kept and its name put in front, so a range failure inside a record
  // can be located.
  EXPECT_EQ(read_error<Ratio>(R"({"read_ratio":-1e39})").to_string(),
            "field errors (read_ratio: value is out of bounds)");
}

TEST(FromValue, CollectsEveryFailingFieldInDeclarationOrder) {
  // Errors follow the order in describe(), not the text, where c comes after d. The field d is not
  // listed, because null is a valid empty optional.
  EXPECT_EQ(read_error<Abc>(R"({"d":null,"c":7})").to_string(),
            "field errors (a: missing field, b: missing field, c: invalid value (array expected))");
  // Being optional allows null but not absence: the key itself must be present.
  EXPECT_EQ(read_error<Abc>(R"({"a":1,"b":2,"c":[]})").to_string(),
            "field errors (d: missing field)");
  auto read = from_value<Abc>(parse(R"({"a":1,"b":2,"c":[3],"d":null})")).value();
  EXPECT_EQ(read.c, std::vector<std::uint64_t>{3});
  EXPECT_EQ(read.d, std::nullopt);
  EXPECT_EQ(from_value<Abc>(parse(R"({"a":1,"b":2,"c":[],"d":4})")).value().d, 4u);
  // A list stops at its first bad element and reports it alone, without its position.
  EXPECT_EQ(read_error<Abc>(R"({"a":1,"b":2,"c":[1,2,-3,"x"],"d":null})").debug_string(),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "c", )"
            R"(error: OutOfBounds }] }))");
}

struct StoredGraph {
  std::vector<std::uint64_t> tensors;
  static constexpr auto describe() {
    using namespace fields;
    return record<StoredGraph>("StoredGraph", field("tensors", &StoredGraph::tensors));
  }
};

struct Dfg {
  StoredGraph graph;
  static constexpr auto describe() {
    using namespace fields;
    return record<Dfg>("Dfg", field("graph", &Dfg::graph));
  }
};

TEST(FromValue, NestedFieldErrorsNameThePath) {
  // The object for graph is present but empty, so the outer field fails because of the inner one
  // and both names appear.
  FromValueError error = read_error<Dfg>(R"({"graph":{}})");
  EXPECT_EQ(error.to_string(), "field errors (graph: field errors (tensors: missing field))");
  EXPECT_EQ(error.debug_string(),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "graph", error: )"
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "tensors", error: )"
            R"(MissingField }] }) }] }))");
  // Alternate layout puts each nested item on its own line, four spaces deeper, with a trailing
  // comma.
  EXPECT_EQ(debug_string(error, /*alternate=*/true),
            "NamedFieldErrors(\n"
            "    ErrorList {\n"
            "        inner: [\n"
            "            NamedFieldError {\n"
            "                field: \"graph\",\n"
            "                error: NamedFieldErrors(\n"
            "                    ErrorList {\n"
            "                        inner: [\n"
            "                            NamedFieldError {\n"
            "                                field: \"tensors\",\n"
            "                                error: MissingField,\n"
            "                            },\n"
            "                        ],\n"
            "                    },\n"
            "                ),\n"
            "            },\n"
            "        ],\n"
            "    },\n"
            ")");
  auto report = from_json_text<Dfg>(R"({"graph":{}})");
  // Here the structured error has become a plain report, and its message is the display text.
  EXPECT_EQ(report.error().message(), error.to_string());
}

TEST(FromValue, PrintsEveryKind) {
  // Built by hand, which lets one list hold two kinds that carry no text. The indices are the
  // numbers given, 1 and 2, not positions in the list.
  ErrorList<UnnamedFieldError> unnamed;
  unnamed.push({1, FromValueError::unknown_enum_variant()});
  unnamed.push({2, FromValueError::missing_enum_variant_content()});
  FromValueError error = FromValueError::unnamed_field_errors(unnamed);
  EXPECT_EQ(error.to_string(),
            "field errors (1: unknown enum variant, 2: missing enum variant content)");
  EXPECT_EQ(error.debug_string(),
            "UnnamedFieldErrors(ErrorList { inner: [UnnamedFieldError { index: 1, error: "
            "UnknownEnumVariant }, UnnamedFieldError { index: 2, error: "
            "MissingEnumVariantContent }] })");
  // Display gives a custom message as it stands; debug quotes it and escapes the inner quotes.
  EXPECT_EQ(FromValueError::custom("bad \"tag\"").to_string(), "bad \"tag\"");
  EXPECT_EQ(FromValueError::custom("bad \"tag\"").debug_string(), R"(Custom("bad \"tag\""))");
  EXPECT_EQ(error.unnamed_errors().len(), 2u);
  EXPECT_EQ(error, FromValueError::unnamed_field_errors(unnamed));
  // The kinds match here, so the difference must come from the entries.
  EXPECT_FALSE(error == FromValueError::unnamed_field_errors({}));
}

TEST(FromValue, ReadsTaggedUnionsByVariantName) {
  // A bare string is enough for an alternative without content; "Label" below shows that one with
  // content refuses this form.
  EXPECT_EQ(from_value<AxisTag>(parse(R"("None")")).value(), AxisTag{TagNone{}});
  // A content-less variant given as an object ignores its value.
  EXPECT_EQ(from_value<AxisTag>(parse(R"({"None":[1,2]})")).value(), AxisTag{TagNone{}});
  // Several names: the first in declaration order decides, not the first in the text.
  EXPECT_EQ(from_value<AxisTag>(parse(R"({"Index":3,"Label":{"inner":{"inner":"H"}}})")).value(),
            AxisTag{TagLabel{{"H"}}});
  // Elements past the second are ignored, whereas too few are an error, as [1] shows below.
  EXPECT_EQ(from_value<AxisTag>(parse(R"({"Pair":[1,-2,9]})")).value(), (AxisTag{TagPair{1, -2}}));

  struct Case {
    const char* text;
    const char* display;
  };
  // Names are case-sensitive, so "none" is unknown. The tuple content reports both bad elements by
  // index: -1 does not fit the unsigned first one, and 1.5 is no integer for the second.
  for (const Case& c : std::initializer_list<Case>{
           {R"("Label")", "missing enum variant content"},
           {R"("none")", "unknown enum variant"},
           {R"({"Other":1})", "unknown enum variant"},
           {"4", "invalid value (enum variant expected)"},
           {R"({"Index":-1})", "value is out of bounds"},
           {R"({"Label":{"inner":{}}})",
            "field errors (inner: field errors (inner: missing field))"},
           {R"({"Pair":[1]})", "invalid value (array of length 2 expected)"},
           {R"({"Pair":[-1,1.5]})",
            "field errors (0: value is out of bounds, 1: conversion not supported)"},
       }) {
    EXPECT_EQ(read_error<AxisTag>(c.text).to_string(), c.display) << c.text;
  }
}

TEST(FromValue, ReadsEnumsByName) {
  EXPECT_EQ(from_value<MemoryKind>(parse(R"("Sram")")).value(), MemoryKind::Sram);
  // The object form works for a plain enum as well; the name is the key and null adds nothing.
  EXPECT_EQ(from_value<MemoryKind>(parse(R"({"Vrf":null})")).value(), MemoryKind::Vrf);
  EXPECT_EQ(read_error<MemoryKind>(R"("sram")").kind(), Kind::UnknownEnumVariant);
  EXPECT_EQ(read_error<MemoryKind>("1").to_string(), "invalid value (enum variant expected)");
}

TEST(FromValue, ReadsMapsAndFixedArrays) {
  using U64Map = std::map<std::uint64_t, std::string>;
  using U8Map = std::map<std::uint8_t, int>;
  using Bytes4 = std::array<std::uint8_t, 4>;
  // Keys are compared as numbers, so "1" and "01" are the same entry and the later "b" replaces
  // "a". A leading plus is accepted.
  EXPECT_EQ(from_value<U64Map>(parse(R"({"1":"a","01":"b","+2":"c"})")).value(),
            (U64Map{{1, "b"}, {2, "c"}}));
  // Refused keys include the empty text, a lone or doubled sign, a space, a fraction, an exponent,
  // a negative other than zero, and 2 to the 64.
  for (const char* key : {"x", "-1", "-01", "-", "+-0", "-+0", "1.0", "1e3", "", " 1",
                          "18446744073709551616", "++1"}) {
    std::string text = std::string(R"({")") + key + R"(":"a"})";
    EXPECT_EQ(read_error<U64Map>(text).to_string(), "invalid value (key expected)") << key;
  }
  // 256 is a readable number but too large for the 8-bit key type, and this is reported as a bad
  // key, not as out of bounds.
  EXPECT_EQ(read_error<U8Map>(R"({"256":1})").to_string(),
            "invalid value (key expected)");
  EXPECT_EQ(read_error<U64Map>("[]").to_string(), "invalid value (map expected)");
  // Both 3 and 4 are wrong for a string map, yet one error comes back, without its key.
  EXPECT_EQ(read_error<U64Map>(R"({"1":"a","2":3,"3":4})").to_string(),
            "invalid value (string expected)");

  using Pair = std::pair<std::uint64_t, std::int64_t>;
  EXPECT_EQ(from_value<Pair>(parse("[1,-2,7]")).value(), (Pair{1, -2}));
  // The wording has "an array" here, while the union's tuple content says "array"; the tests keep
  // the two texts apart.
  EXPECT_EQ(read_error<Pair>("[1]").to_string(), "invalid value (an array of length 2 expected)");
  // A plain pair stops at its first bad element, so 1.5 goes unreported and no index is given,
  // unlike the union's Pair, which lists both.
  EXPECT_EQ(read_error<Pair>("[-1,1.5]").to_string(), "value is out of bounds");
  EXPECT_EQ(read_error<Bytes4>("{}").to_string(),
            "invalid value (an array of length 4 expected)");
}

TEST(FromValue, MapKeysReadAsUnsignedNumbers) {
  struct Case {
    const char* key;
    std::uint64_t number;
  };
  // Leading zeros do not change the number and either sign may precede zero. The last row is the
  // largest key that still fits.
  for (const Case& c : {Case{"7", 7}, Case{"007", 7}, Case{"+7", 7}, Case{"-0", 0},
                        Case{"-000", 0}, Case{"+0", 0},
                        Case{"18446744073709551615", UINT64_MAX}}) {
    auto key = json_read_detail::read_u64_key(c.key);
    ASSERT_TRUE(key.has_value()) << c.key;
    EXPECT_EQ(*key, c.number) << c.key;
  }
}

// The page tables of the low-level IR: an ordered map of unsigned numbers by unsigned key.
TEST(FromValue, MapOfUnsignedNumbersStopsAtTheFirstFailure) {
  using U64Map = std::map<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(from_value<U64Map>(parse(R"({"1":2})")).value(), (U64Map{{1, 2}}));
  // "01" overwrites the 5 stored under 1 with 6, and "-0" lands on key 0, which the map then
  // orders first.
  EXPECT_EQ(from_value<U64Map>(parse(R"({"1":5,"01":6,"-0":3})")).value(),
            (U64Map{{0, 3}, {1, 6}}));
  struct Case {
    const char* text;
    Kind kind;
    // Empty for the kinds that carry no text; otherwise the form the reader expected.
    const char* expected;
  };
  // A good first entry does not save the map: in {"1":2,"x":3} the bad second key fails the whole
  // read.
  for (const Case& c : {Case{R"({"1":2.0})", Kind::UnsupportedConversion, ""},
                        Case{R"({"1":-2})", Kind::OutOfBounds, ""},
                        Case{R"({"1":"2"})", Kind::InvalidValue, "unsigned integer"},
                        Case{R"({"1":null})", Kind::InvalidValue, "unsigned integer"},
                        Case{R"({"-1":2})", Kind::InvalidValue, "key"},
                        Case{R"({"1":2,"x":3})", Kind::InvalidValue, "key"},
                        Case{"[]", Kind::InvalidValue, "map"},
                        Case{"null", Kind::InvalidValue, "map"}}) {
    FromValueError error = read_error<U64Map>(c.text);
    EXPECT_EQ(error.kind(), c.kind) << c.text;
    EXPECT_EQ(error.text(), c.expected) << c.text;
  }
}

TEST(FromValue, RoundTripsEveryShape) {
  // The fields are filled with edge values: the lowest and highest integers, a control character,
  // quotes, non-ASCII text and each form of tag, so that a lossy write or read shows up.
  Everything e;
  e.flag = true;
  e.small = -128;
  e.big = std::numeric_limits<std::uint64_t>::max();
  e.signed_big = std::numeric_limits<std::int64_t>::min();
  e.ratio = 0.1;
  e.narrow = 1e-7f;
  e.name = "tab\there \"quoted\" \x01 \xc3\xa9";
  e.memory = MemoryKind::Sram;
  e.group = 3;
  e.maybe_tag = TagPair{4, -4};
  e.shape = {TagSize{TagLabel{{"W"}}, 3}, TagSize{TagLabelStride{{"H"}, 2}, 4},
             TagSize{TagNone{}, 1}, TagSize{TagIndex{5}, 0}};
  e.by_index = {{12, "a"}, {7, "b"}};
  e.by_name["z"] = -1;
  e.by_name["a"] = 2;
  e.by_memory = {{MemoryKind::Vrf, 4}, {MemoryKind::Dram, 0}};
  e.values = {1, -2};
  e.nested_pair = {TensorIndex{9}, {3, 5}};
  e.slices = {2, 5};
  e.bytes = {0, 7, 255};
  Everything read = from_json_text<Everything>(to_json_string(e)).value();
  EXPECT_EQ(read, e);
  // The second write must give the same text as well, so a value that was read can be stored again
  // unchanged.
  EXPECT_EQ(to_json_string(read), to_json_string(e));

  // A field marked skip_json is neither written nor read.
  e.cached.hits = 5;
  EXPECT_EQ(from_json_text<Everything>(to_json_string(e)).value().cached.hits, 0u);

  using namespace fx;
  // This is n * 4 + -1. An operand is itself an expression, so writer and reader must call
  // themselves for the inner product.
  SymExpr expr{SymBinOp{SymExprOp::Add,
                        {SymExpr{SymBinOp{SymExprOp::Mul, {SymExpr{SymVar{"n"}}, SymExpr{SymConst{4}}}}},
                         SymExpr{SymConst{-1}}}}};
  EXPECT_EQ(from_json_text<SymExpr>(to_json_string(expr)).value(), expr);
}

TEST(ParseJsonText, KeepsKeyOrderAndTheLastOfARepeatedKey) {
  JsonDocument document = parse(R"({"b":1,"a":2,"b":3})");
  const JsonValue& value = document.root();
  // The repeated b keeps its first place but takes the last value, 3, leaving two members in the
  // order b, a.
  ASSERT_EQ(value.size(), 2u);
  EXPECT_EQ(value.members()[0].key, "b");
  EXPECT_EQ(value.members()[1].key, "a");
  EXPECT_EQ(value.find("b")->as_unsigned(), 3u);
  EXPECT_EQ(value.find("c"), nullptr);
  EXPECT_TRUE(parse("1").root().is_unsigned());
  EXPECT_TRUE(parse("-1").root().is_negative() && parse("-1").root().as_negative() == -1);
  EXPECT_TRUE(parse("1.0").root().is_float());
  // Integers beyond the 64-bit range are floating values.
  EXPECT_EQ(parse("18446744073709551616").root().as_double(), 18446744073709551616.0);
  // One below the signed 64-bit minimum; as a double it rounds to the minimum itself.
  EXPECT_EQ(parse("[-9223372036854775809]").root()[0].as_double(), -9223372036854775808.0);
  // Views into a document stay valid when the document moves.
  JsonDocument moved = std::move(document);
  // The reference was taken before the move, so equal addresses show that the root stayed where it
  // was. The source is left with a null root.
  EXPECT_EQ(&moved.root(), &value);
  EXPECT_TRUE(document.root().is_null());
}

TEST(ParseJsonText, RefusesBadTextAndDeepNesting) {
  // The refused texts are, in turn, trailing text, a cut-off object, a byte that is not UTF-8, a
  // number beyond double's range, and NaN, which JSON does not have.
  EXPECT_TRUE(parse_json_text("[1] x").is_error());
  EXPECT_TRUE(parse_json_text(R"({"a":)").is_error());
  EXPECT_TRUE(parse_json_text("\"\xff\"").is_error());
  EXPECT_TRUE(parse_json_text("1e400").is_error());
  EXPECT_TRUE(parse_json_text("NaN").is_error());
  EXPECT_EQ(parse_json_text("").error().message().rfind("invalid JSON text: ", 0), 0u);

  // Exactly the permitted depth still parses; one more pair of brackets around it does not.
  std::string deepest = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json_text(deepest).has_value());
  std::string too_deep = "[" + deepest + "]";
  EXPECT_EQ(parse_json_text(too_deep).error().message(),
            "invalid JSON text: nesting deeper than 256 levels");
  std::string objects;
  // These objects are never closed. The error must still be about nesting, which shows that the
  // parser gives up at the limit and does not first run to the end of the text.
  for (int i = 0; i < 100000; ++i) objects += R"({"a":)";
  EXPECT_EQ(from_json_text<AlignedU32>(objects).error().message(),
            "invalid JSON text: nesting deeper than 256 levels");
}

TEST(FromValue, RefusesTreesDeeperThanTheReadLimit) {
  // Parsed past the default nesting limit: the readers stop by themselves.
  std::string text = R"({"Const":1})";
  for (int i = 0; i < 5000; ++i) {
    // Each turn adds three levels: the outer object, the BinOp object and the args array.
    text = R"({"BinOp":{"op":"Add","args":[)" + text + R"(,{"Var":"n"}]}})";
  }
  // The text is 3 * 5000 + 1 = 15001 levels deep, within the raised parser limit of 20001, so
  // parsing succeeds and the readers' own limit of 1024 is what gets tested.
  auto document = parse_json_text(text, 4 * 5000 + 1);
  ASSERT_TRUE(document.has_value());
  auto result = from_value<fx::SymExpr>(*document);
  ASSERT_TRUE(result.is_error());
  EXPECT_NE(result.error().to_string().find("value nested deeper than 1024 levels"),
            std::string::npos);
}

}  // namespace
}  // namespace npu::base
