/*
 * Pins the exact JSON text the writer produces by comparing whole strings, so a changed space,
 * member order or digit fails a test. Most cases pass a value to to_json_string, which picks the
 * form from the value's type: numbers, strings, containers, variants, or records that list their
 * fields in describe(). One test drives a JsonWriter by hand instead, and the last checks that a
 * write_json overload wins over a description. The tests share no state.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "fx/sym_expr.h"
#include "json_test_types.h"

namespace npu::base {
namespace {

using namespace json_test;

TEST(JsonWriter, WritesTheTaggedFormsOfTheIr) {
  EXPECT_EQ(to_json_string(TagSize{TagLabel{{"C"}}, 64}),
            R"({"tag":{"Label":{"inner":{"inner":"C"}}},"size":64})");
  // A variant becomes an object whose single key names the alternative, without the Tag prefix of
  // the C++ type. What follows depends on the alternative: an object for named fields, a bare
  // value for TagIndex, an array for TagPair. TagNone carries nothing and shrinks to the plain
  // string "None".
  EXPECT_EQ(to_json_string(AxisTag{TagLabelStride{{"W"}, 2}}),
            R"({"LabelStride":{"label":{"inner":"W"},"stride":2}})");
  EXPECT_EQ(to_json_string(AxisTag{TagNone{}}), R"("None")");
  EXPECT_EQ(to_json_string(AxisTag{TagIndex{7}}), R"({"Index":7})");
  EXPECT_EQ(to_json_string(AxisTag{TagPair{1, -2}}), R"({"Pair":[1,-2]})");
  // Two wrappers round one number differ on purpose here: AlignedU32 keeps its "inner" key, while
  // TensorIndex is written as the bare number.
  EXPECT_EQ(to_json_string(AlignedU32{40}), R"({"inner":40})");
  EXPECT_EQ(to_json_string(TensorIndex{7}), "7");
  EXPECT_EQ(to_json_string(std::optional<AxisTag>{}), "null");
}

TEST(JsonWriter, WritesSymbolicBinaryExpressionsWithTheirOperands) {
  using namespace fx;
  // The operands are themselves SymExpr values, so the writer has to recurse: n * 4 gives a BinOp
  // whose args list holds a Var and a Const object.
  SymExpr product{SymBinOp{SymExprOp::Mul, {SymExpr{SymVar{"n"}}, SymExpr{SymConst{4}}}}};
  EXPECT_EQ(to_json_string(product), R"({"BinOp":{"op":"Mul","args":[{"Var":"n"},{"Const":4}]}})");
  EXPECT_EQ(to_json_string(SymExpr{SymConst{-3}}), R"({"Const":-3})");
}

TEST(JsonWriter, LaysOutDoublesByTheirShortestDigits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  // Plain notation holds from 0.00001 up to 1e15; 1e-6 and 1e16 switch to an exponent, written
  // without a plus sign or padding. Whole numbers in plain notation keep ".0", and the sign of
  // negative zero survives. 1234567890123456.7 is stored as ...456.75, since doubles of that size
  // lie 0.25 apart, and one decimal is enough to find it again. JSON has no NaN or infinity, so
  // these become null.
  for (const Case& c : std::initializer_list<Case>{
           {1.0, "1.0"},
           {0.1, "0.1"},
           {1e16, "1e16"},
           {1e-7, "1e-7"},
           {123456.0, "123456.0"},
           {-0.0, "-0.0"},
           {0.0, "0.0"},
           {1e15, "1000000000000000.0"},
           {0.00001, "0.00001"},
           {0.000001, "1e-6"},
           {0.0001, "0.0001"},
           {0.5, "0.5"},
           {12.25, "12.25"},
           {250.0, "250.0"},
           {-1.5, "-1.5"},
           {1.5e-7, "1.5e-7"},
           {1.234e33, "1.234e33"},
           {1234567890123456.7, "1234567890123456.8"},
           {12345678901234567.0, "1.2345678901234568e16"},
           {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
           {std::numeric_limits<double>::denorm_min(), "5e-324"},
           {nan, "null"},
           {inf, "null"},
           {-inf, "null"},
       }) {
    EXPECT_EQ(to_json_string(c.value), c.text) << c.text;
  }
}

TEST(JsonWriter, TakesThirtyTwoBitFloatsAtTheirOwnPrecision) {
  struct Case {
    float value;
    const char* text;
  };
  // Widening to double first would print 0.1f as 0.10000000149011612. The notation limits also
  // differ from those for doubles: 0.000001f stays plain where the double gives 1e-6, and 1e13f
  // already takes an exponent where the double 1e15 does not.
  for (const Case& c : std::initializer_list<Case>{
           {0.1f, "0.1"},
           {1.0f, "1.0"},
           {1e13f, "1e13"},
           {1e12f, "1000000000000.0"},
           {0.000001f, "0.000001"},
           {1e-7f, "1e-7"},
           {16777216.0f, "16777216.0"},
           {-0.0f, "-0.0"},
           {std::numeric_limits<float>::quiet_NaN(), "null"},
           {-std::numeric_limits<float>::infinity(), "null"},
       }) {
    EXPECT_EQ(to_json_string(c.value), c.text) << c.text;
  }
}

TEST(JsonWriter, EscapesOnlyQuotesBackslashesAndControlBytes) {
  // The literal is split after \x01 because a hex escape takes every hex digit that follows;
  // joined, \x01e would be read as one escape.
  EXPECT_EQ(to_json_string(std::string("a\"b\\c\td\x01" "e\x1f")),
            R"("a\"b\\c\td\u0001e\u001f")");
  EXPECT_EQ(to_json_string(std::string("\b\f\n\r")), R"("\b\f\n\r")");
  // The slash, the DEL byte and the two bytes of a UTF-8 character pass through unchanged.
  EXPECT_EQ(to_json_string(std::string("x/y\x7f\xc3\xa9")), "\"x/y\x7f\xc3\xa9\"");
  // The explicit length keeps the leading zero byte; built from the pointer alone, the string
  // would be empty.
  EXPECT_EQ(to_json_string(std::string("\0z", 2)), R"("\u0000z")");
  EXPECT_EQ(to_json_string(std::string()), R"("")");
}

TEST(JsonWriter, WritesIntegersOfEveryWidthInDecimal) {
  EXPECT_EQ(to_json_string(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  // The magnitude of this value does not fit in int64_t, so negating it in the signed type before
  // taking digits would overflow.
  EXPECT_EQ(to_json_string(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(to_json_string(std::int64_t{-8}), "-8");
  EXPECT_EQ(to_json_string(std::uint64_t{0}), "0");
  EXPECT_EQ(to_json_string(std::uint64_t{100}), "100");
  // The 8-bit integer types are character types in C++, so they could easily come out as a raw
  // byte instead of digits.
  EXPECT_EQ(to_json_string(std::uint8_t{255}), "255");
  EXPECT_EQ(to_json_string(std::int8_t{-128}), "-128");
  EXPECT_EQ(to_json_string(std::uint16_t{9}), "9");
  EXPECT_EQ(to_json_string(true), "true");
}

TEST(JsonWriter, WritesEveryMemberInDeclarationOrder) {
  Everything e;
  e.flag = true;
  e.small = -5;
  e.big = 12;
  e.signed_big = -12;
  e.ratio = 0.25;
  e.narrow = 0.1f;
  e.name = "x";
  e.memory = MemoryKind::Vrf;
  e.maybe_tag = TagNone{};
  e.shape = {TagSize{TagLabel{{"W"}}, 3}};
  // Filled as 12, 7 but expected as 7, 12: these keys follow numeric order, where text order would
  // put "12" first. by_name below keeps insertion order, so z stays ahead of a.
  e.by_index = {{12, "a"}, {7, "b"}};
  e.by_name["z"] = 1;
  e.by_name["a"] = 2;
  e.by_memory = {{MemoryKind::Sram, 4}};
  e.values = {1, -2};
  e.nested_pair = {TensorIndex{9}, {3, 5}};
  e.slices = {2, 5};
  e.bytes = {0, 255};
  // Set to a value that would be noticed, yet the expected text has no "cached" member: this field
  // stays out of the JSON.
  e.cached.hits = 99;
  EXPECT_EQ(to_json_string(e),
            R"({"flag":true,"small":-5,"big":12,"signed_big":-12,"ratio":0.25,"narrow":0.1,)"
            R"("name":"x","memory":"Vrf","group":null,"maybe_tag":"None",)"
            R"("shape":[{"tag":{"Label":{"inner":{"inner":"W"}}},"size":3}],)"
            R"("by_index":{"7":"b","12":"a"},"by_name":{"z":1,"a":2},"by_memory":{"Sram":4},)"
            R"("values":[1,-2],"nested_pair":[9,[3,5]],"slices":{"start":2,"end":5},)"
            R"("bytes":[0,255]})");
}

TEST(JsonWriter, WritesEmptyContainersAndRecords) {
  // A record without fields and a unit record are both empty in C++, but the first is written as
  // {} and the second as null.
  struct Empty {
    static constexpr auto describe() { return fields::record<Empty>("Empty"); }
  };
  struct Unit {
    static constexpr auto describe() { return fields::unit_record<Unit>("Unit"); }
  };
  EXPECT_EQ(to_json_string(Empty{}), "{}");
  EXPECT_EQ(to_json_string(Unit{}), "null");
  EXPECT_EQ(to_json_string(std::vector<int>{}), "[]");
  EXPECT_EQ(to_json_string(std::map<std::uint64_t, int>{}), "{}");
  EXPECT_EQ(to_json_string(std::shared_ptr<int>{}), "null");
  EXPECT_EQ(to_json_string(std::make_shared<int>(3)), "3");
  EXPECT_EQ(to_json_string(Box<std::string>("b")), R"("b")");
}

TEST(JsonWriter, BuildsHandWrittenFormsFromTheOperations) {
  JsonWriter w;
  // The record handle stays open while nested values go through w. Each key must be followed by
  // one complete value before the next key, and inner records, lists and variants are closed
  // before the outer one, as the calls below do.
  auto record = w.begin_record();
  record.member("a", 1);
  record.key("b");
  w.variant("Custom", std::uint64_t{4286578688});
  record.key("c");
  w.begin_variant("Main");
  w.begin_record().member("dual_channel", true).end();
  w.end_variant();
  record.key("d");
  w.begin_record(false).end();
  record.key("e");
  w.begin_list().item(1).item("x").end();
  // JSON keys must be strings, so the number 7 is written as "7".
  record.key_u64(7);
  w.optional(std::optional<int>{});
  record.end();
  EXPECT_EQ(w.text(),
            R"({"a":1,"b":{"Custom":4286578688},"c":{"Main":{"dual_channel":true}},"d":{},)"
            R"("e":[1,"x"],"7":null})");
}

}  // namespace
}  // namespace npu::base

// A hand-written form takes precedence over the description.
namespace npu::base::json_test {
struct HexWord {
  std::uint32_t bits = 0;
  static constexpr auto describe() {
    using namespace fields;
    return record<HexWord>("HexWord", field("bits", &HexWord::bits));
  }
};
// Declared in HexWord's own namespace, so argument-dependent lookup can find it from the writer's
// templates.
void write_json(JsonWriter& w, const HexWord& word) {
  w.write_string("0x" + std::to_string(word.bits));
}
// Has a description but no write_json of its own, so it shows that the hand-written form of
// HexWord is also used for a field reached through a description.
struct PoF32 {
  HexWord v;
  static constexpr auto describe() {
    using namespace fields;
    return record<PoF32>("PoF32", field("v", &PoF32::v));
  }
};

TEST(JsonWriter, PrefersTheHandWrittenForm) {
  EXPECT_EQ(to_json_string(PoF32{{10}}), R"({"v":"0x10"})");
  // The key "PoF32" is the name given in the alternative's description.
  EXPECT_EQ(to_json_string(std::variant<PoF32>{PoF32{{1}}}), R"({"PoF32":{"v":"0x1"}})");
}
}  // namespace npu::base::json_test
