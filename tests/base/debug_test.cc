#include "base/debug.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/check.h"
#include "base/locked.h"
#include "base/ordered_map.h"
#include "base/panic.h"
#include "fx/sym_expr.h"

namespace npu::base::debug_test {

struct GeneralPadding {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  static constexpr auto describe() {
    using namespace fields;
    return record<GeneralPadding>("GeneralPadding", field("begin", &GeneralPadding::begin),
                                  field("end", &GeneralPadding::end));
  }
};

struct Empty {
  static constexpr auto describe() { return fields::record<Empty>("Empty"); }
};

// Tagged unions: ExecutionContext { Sub, Main { dual_channel } }, Subtraction { Single(u32) }.
struct Sub {
  static constexpr auto describe() { return fields::unit_record<Sub>("Sub"); }
};
struct Main {
  bool dual_channel = false;
  static constexpr auto describe() {
    using namespace fields;
    return record<Main>("Main", field("dual_channel", &Main::dual_channel));
  }
};
using ExecutionContext = std::variant<Sub, Main>;

struct Single {
  std::uint32_t value = 0;
  static constexpr auto describe() {
    using namespace fields;
    return tuple_record<Single>("Single", field("0", &Single::value));
  }
};

enum class PadValue { Zero, Min };
constexpr auto enum_names(PadValue) { return std::array{"Zero", "Min"}; }

struct PadAxisInfo {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  Range<std::uint64_t> slices_to_pad;
  static constexpr auto describe() {
    using namespace fields;
    return record<PadAxisInfo>("PadAxisInfo", field("offset", &PadAxisInfo::offset),
                               field("size", &PadAxisInfo::size),
                               field("slices_to_pad", &PadAxisInfo::slices_to_pad));
  }
};
struct PadAxisInfos {
  std::vector<PadAxisInfo> infos;
  static constexpr auto describe() {
    using namespace fields;
    return tuple_record<PadAxisInfos>("PadAxisInfos", field("0", &PadAxisInfos::infos));
  }
};
struct PadInfo {
  PadValue pad_value = PadValue::Zero;
  PadAxisInfos pad_axis_infos;
  static constexpr auto describe() {
    using namespace fields;
    return record<PadInfo>("PadInfo", field("pad_value", &PadInfo::pad_value),
                           field("pad_axis_infos", &PadInfo::pad_axis_infos));
  }
};

struct NoDebugForm {};

struct WithCache {
  std::int32_t id = 0;
  NoDebugForm cache;
  static constexpr auto describe() {
    using namespace fields;
    return record<WithCache>("WithCache", field("id", &WithCache::id),
                             field("cache", &WithCache::cache).skip_debug());
  }
};

// A hand-written form wins over the description; its embedded values are compact and its
// lines still pass through the enclosing indentation.
struct Shape {
  std::vector<int> sizes;
  static constexpr auto describe() {
    using namespace fields;
    return record<Shape>("Shape", field("sizes", &Shape::sizes));
  }
};
void debug_fmt(DebugFormatter& f, const Shape& shape) {
  f.write(fmt::format("sizes={}\n\nend", dbg(shape.sizes)));
}

struct Holder {
  Shape shape;
  std::optional<std::int8_t> level;
  static constexpr auto describe() {
    using namespace fields;
    return record<Holder>("Holder", field("shape", &Holder::shape),
                          field("level", &Holder::level));
  }
};

TEST(DebugForm, StructTupleAndUnitShapes) {
  GeneralPadding padding{1, 0};
  EXPECT_EQ(debug_string(padding), "GeneralPadding { begin: 1, end: 0 }");
  EXPECT_EQ(debug_string(padding, true), "GeneralPadding {\n    begin: 1,\n    end: 0,\n}");
  EXPECT_EQ(debug_string(Empty{}), "Empty");
  EXPECT_EQ(debug_string(Empty{}, true), "Empty");

  EXPECT_EQ(debug_string(ExecutionContext{Sub{}}), "Sub");
  EXPECT_EQ(debug_string(ExecutionContext{Sub{}}, true), "Sub");
  EXPECT_EQ(debug_string(ExecutionContext{Main{true}}), "Main { dual_channel: true }");
  EXPECT_EQ(debug_string(Single{3}), "Single(3)");
  EXPECT_EQ(debug_string(Single{3}, true), "Single(\n    3,\n)");

  EXPECT_EQ(debug_string(WithCache{7, {}}), "WithCache { id: 7 }");
}

TEST(DebugForm, UnnamedTuplesAndOptionals) {
  EXPECT_EQ(debug_string(std::tuple<int>{5}), "(5,)");
  EXPECT_EQ(debug_string(std::tuple<int>{5}, true), "(\n    5,\n)");
  EXPECT_EQ(debug_string(std::pair<int, int>{3, 4}), "(3, 4)");
  EXPECT_EQ(debug_string(std::tuple<int, bool, std::string>{1, false, "x"}),
            "(1, false, \"x\")");
  EXPECT_EQ(debug_string(std::tuple<>{}), "()");

  EXPECT_EQ(debug_string(std::optional<int>(3)), "Some(3)");
  EXPECT_EQ(debug_string(std::optional<int>(3), true), "Some(\n    3,\n)");
  EXPECT_EQ(debug_string(std::optional<int>()), "None");
  EXPECT_EQ(debug_string(std::optional<int>(), true), "None");
}

TEST(DebugForm, Containers) {
  std::vector<int> list{1, 2, 3};
  EXPECT_EQ(debug_string(list), "[1, 2, 3]");
  EXPECT_EQ(debug_string(list, true), "[\n    1,\n    2,\n    3,\n]");
  EXPECT_EQ(debug_string(std::vector<int>{}), "[]");
  EXPECT_EQ(debug_string(std::vector<int>{}, true), "[]");
  EXPECT_EQ(debug_string(std::array<std::uint8_t, 3>{0, 7, 255}), "[0, 7, 255]");
  EXPECT_EQ(debug_string(std::vector<bool>{true, false}), "[true, false]");

  EXPECT_EQ(debug_string(std::set<int>{3, 1}), "{1, 3}");
  EXPECT_EQ(debug_string(std::set<int>{3, 1}, true), "{\n    1,\n    3,\n}");
  EXPECT_EQ(debug_string(std::set<int>{}, true), "{}");

  std::map<std::string, int> map{{"b", 2}, {"a", 1}};
  EXPECT_EQ(debug_string(map), "{\"a\": 1, \"b\": 2}");
  EXPECT_EQ(debug_string(map, true), "{\n    \"a\": 1,\n    \"b\": 2,\n}");
  EXPECT_EQ(debug_string(std::map<int, int>{}, true), "{}");

  OrderedMap<std::string, std::vector<int>> ordered;  // insertion order
  ordered["z"] = {1};
  ordered["a"] = {};
  EXPECT_EQ(debug_string(ordered), "{\"z\": [1], \"a\": []}");
  EXPECT_EQ(debug_string(ordered, true), "{\n    \"z\": [\n        1,\n    ],\n    \"a\": [],\n}");

  EXPECT_EQ(debug_string(Range<std::int64_t>{2, 5}), "2..5");
  EXPECT_EQ(debug_string(Range<std::int64_t>{-2, 5}, true), "-2..5");
}

TEST(DebugForm, PointersPrintThePointee) {
  EXPECT_EQ(debug_string(Box<int>(4)), "4");
  EXPECT_EQ(debug_string(std::make_shared<GeneralPadding>(GeneralPadding{1, 2})),
            "GeneralPadding { begin: 1, end: 2 }");
  EXPECT_EQ(debug_string(std::make_unique<std::string>("s")), "\"s\"");
  EXPECT_EQ(debug_string(std::shared_ptr<int>()), "<null>");
}

TEST(DebugForm, NumbersAndBooleans) {
  EXPECT_EQ(debug_string(std::int8_t{-5}), "-5");
  EXPECT_EQ(debug_string(std::uint8_t{200}), "200");
  EXPECT_EQ(debug_string(std::vector<std::uint8_t>{104, 105}), "[104, 105]");
  EXPECT_EQ(debug_string(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(debug_string(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(debug_string(std::uint16_t{65535}), "65535");
  EXPECT_EQ(debug_string(true), "true");
  EXPECT_EQ(debug_string(false), "false");
  EXPECT_EQ(debug_string(std::vector<double>{0.0, -0.0, 1e16, 1e-5}), "[0.0, -0.0, 1e16, 1e-5]");
  EXPECT_EQ(debug_string(0.1f), "0.1");
  EXPECT_EQ(debug_string(std::vector<float>{1.5f}, true), "[\n    1.5,\n]");
  EXPECT_EQ(debug_string(PadValue::Min), "Min");
  EXPECT_EQ(debug_string(static_cast<PadValue>(9)), "<invalid>");
}

TEST(DebugForm, StringEscapes) {
  struct Case {
    std::string text;
    const char* form;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\tb\nc\"d", R"("a\tb\nc\"d")"},
      {"it's", R"("it's")"},
      {"back\\slash\r", R"("back\\slash\r")"},
      {std::string("nul\0x", 5), R"("nul\0x")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"e\xcc\x81", R"("e\u{301}")"},                   // combining acute accent
      {"no\xc2\xa0" "break", R"("no\u{a0}break")"},      // U+00A0
      {"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5", "\"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\""},  // letters stay
      {"\xe2\x80\xa8", R"("\u{2028}")"},                 // line separator, Zl
      {"\xe2\x80\x8b", R"("\u{200b}")"},                 // zero width space, Cf
      {"\xe2\x80\x8d", R"("\u{200d}")"},                 // zero width joiner: Cf, extender
      {"a\xe3\x80\x80" "b c", R"("a\u{3000}b c")"},        // ideographic space, Zs
      {"\x7f", R"("\u{7f}")"},                             // delete, Cc
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},      // emoji are printable
      {"\xf3\xb0\x80\x80", R"("\u{f0000}")"},            // private use, Co
      {"\xcd\xb8", R"("\u{378}")"},                      // unassigned, Cn
      {"bad\xff\xe2\x82", R"("bad\xFF\xE2\x82")"},       // not UTF-8: shown byte by byte
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_string(c.text), c.form) << c.form;
  EXPECT_EQ(debug_string(std::string_view("sv")), R"("sv")");
  EXPECT_EQ(debug_string("literal"), R"("literal")");
}

TEST(DebugForm, CharEscapes) {
  EXPECT_EQ(debug_string('a'), "'a'");
  EXPECT_EQ(debug_string('\''), R"('\'')");
  EXPECT_EQ(debug_string('"'), R"('"')");
  EXPECT_EQ(debug_string('\n'), R"('\n')");
  EXPECT_EQ(debug_string(U'\u0301'), R"('\u{301}')");
  EXPECT_EQ(debug_string(U'\u00e9'), "'\xc3\xa9'");
  EXPECT_EQ(debug_string(U'\U0001F600'), "'\xf0\x9f\x98\x80'");
  EXPECT_EQ(debug_string(static_cast<char32_t>(0xD800)), R"('\u{d800}')");
  EXPECT_EQ(debug_string(static_cast<char32_t>(0x110000)), R"('\u{110000}')");
}

TEST(DebugForm, PathEscapes) {
  EXPECT_EQ(debug_string(std::filesystem::path("/tmp/it's\xff.txt")), R"("/tmp/it\'s\xFF.txt")");
  EXPECT_EQ(debug_string(std::filesystem::path("a\"b\tc")), R"("a\"b\tc")");
}

TEST(DebugForm, NestedAlternateIndentsEachLevel) {
  PadInfo info{PadValue::Zero, PadAxisInfos{{PadAxisInfo{0, 4, {1, 3}}}}};
  EXPECT_EQ(debug_string(info, true),
            "PadInfo {\n"
            "    pad_value: Zero,\n"
            "    pad_axis_infos: PadAxisInfos(\n"
            "        [\n"
            "            PadAxisInfo {\n"
            "                offset: 0,\n"
            "                size: 4,\n"
            "                slices_to_pad: 1..3,\n"
            "            },\n"
            "        ],\n"
            "    ),\n"
            "}");
  EXPECT_EQ(debug_string(info),
            "PadInfo { pad_value: Zero, pad_axis_infos: PadAxisInfos([PadAxisInfo { offset: 0, "
            "size: 4, slices_to_pad: 1..3 }]) }");
}

TEST(DebugForm, HandWrittenFormsKeepCompactPiecesAndIndentEveryLine) {
  Holder holder{Shape{{4, 2}}, std::int8_t{-1}};
  EXPECT_EQ(debug_string(holder), "Holder { shape: sizes=[4, 2]\n\nend, level: Some(-1) }");
  EXPECT_EQ(debug_string(holder, true),
            "Holder {\n"
            "    shape: sizes=[4, 2]\n"
            "    \n"  // an empty line is indented too
            "    end,\n"
            "    level: Some(\n"
            "        -1,\n"
            "    ),\n"
            "}");
}

TEST(DebugForm, MapBuilderStepsAndMisuse) {
  std::string out;
  DebugFormatter f(out, true);
  DebugMap m = f.debug_map();
  m.key(1).value(GeneralPadding{2, 3});
  m.finish();
  EXPECT_EQ(out, "{\n    1: GeneralPadding {\n        begin: 2,\n        end: 3,\n    },\n}");

  auto message_of = [](auto&& misuse) {
    std::string text;
    DebugFormatter g(text);
    DebugMap map = g.debug_map();
    try {
      misuse(map);
    } catch (const Panic& p) {
      return p.message();
    }
    return std::string("no panic");
  };
  EXPECT_EQ(message_of([](DebugMap& map) { map.key(1).key(2); }),
            "attempted to begin a new map entry without completing the previous one");
  EXPECT_EQ(message_of([](DebugMap& map) { map.value(1); }),
            "attempted to format a map value before its key");
  EXPECT_EQ(message_of([](DebugMap& map) { map.key(1).finish(); }),
            "attempted to finish a map with a partial entry");
}

TEST(DebugForm, NonExhaustiveStructs) {
  std::string out;
  DebugFormatter f(out);
  f.debug_struct("Opaque").finish_non_exhaustive();
  EXPECT_EQ(out, "Opaque { .. }");
}

TEST(DebugForm, LockForm) {
  Locked<int> lock(7);
  EXPECT_EQ(debug_string(lock), "Mutex { data: 7, poisoned: false, .. }");
  EXPECT_EQ(debug_string(lock, true), "Mutex {\n    data: 7,\n    poisoned: false,\n    ..\n}");
  {
    auto guard = lock.lock();
    EXPECT_EQ(debug_string(lock), "Mutex { data: <locked>, poisoned: false, .. }");
    EXPECT_EQ(debug_string(lock, true),
              "Mutex {\n    data: <locked>,\n    poisoned: false,\n    ..\n}");
    std::string from_other_thread;
    std::thread([&] { from_other_thread = debug_string(lock); }).join();
    EXPECT_EQ(from_other_thread, "Mutex { data: <locked>, poisoned: false, .. }");
  }
  // Printing released the lock it took, and a holder that left by an exception poisoned it;
  // the value is still printed.
  EXPECT_TRUE(lock.try_lock().has_value());
  try {
    auto guard = lock.lock();
    *guard = 8;
    throw std::runtime_error("stopped while holding the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(debug_string(lock), "Mutex { data: 8, poisoned: true, .. }");
}

TEST(DebugForm, FmtFormatter) {
  GeneralPadding padding{1, 0};
  EXPECT_EQ(fmt::format("got {}", dbg(padding)), "got GeneralPadding { begin: 1, end: 0 }");
  EXPECT_EQ(fmt::format("got {:#}", dbg(padding)),
            "got GeneralPadding {\n    begin: 1,\n    end: 0,\n}");
  EXPECT_EQ(fmt::format("{} {:#}", dbg(std::vector<int>{1}), dbg(std::optional<int>())),
            "[1] None");
  // Described types and named enums format as their debug form directly, as checks print them.
  EXPECT_EQ(fmt::format("{} {} {:#}", padding, PadValue::Min, Single{2}),
            "GeneralPadding { begin: 1, end: 0 } Min Single(\n    2,\n)");
  EXPECT_EQ(equality_failed("", "a", Single{1}, "b", Single{2}).message(),
            "a (Single(1)) != b (Single(2))");
}

TEST(DebugForm, LimitsShowTheFirstEntriesAndCharactersAndCountTheRest) {
  auto limited = [](const auto& value, bool alternate = false) {
    std::string out;
    DebugFormatter f(out, alternate, {.entries = 2, .text = 3});
    debug_write(f, value);
    return out;
  };
  EXPECT_EQ(limited(std::vector<int>{1, 2}), "[1, 2]");
  EXPECT_EQ(limited(std::vector<int>{1, 2, 3, 4, 5}), "[1, 2, ... (5 items)]");
  EXPECT_EQ(limited(std::set<int>{1, 2, 3}), "{1, 2, ... (3 items)}");
  EXPECT_EQ(limited(std::map<int, int>{{1, 2}, {3, 4}, {5, 6}}), "{1: 2, 3: 4, ... (3 items)}");
  EXPECT_EQ(limited(std::vector<std::vector<int>>{{1, 2, 3}, {4}, {5}}),
            "[[1, 2, ... (3 items)], [4], ... (3 items)]");
  EXPECT_EQ(limited(std::vector<int>{1, 2, 3}, true), "[\n    1,\n    2,\n    ... (3 items)\n]");
  // Characters, not bytes, are counted and kept: the cut never splits one.
  EXPECT_EQ(limited(std::string("abc")), "\"abc\"");
  EXPECT_EQ(limited(std::string("\u00e9\u00e9\u00e9")), "\"\u00e9\u00e9\u00e9\"");
  EXPECT_EQ(limited(std::string("\u00e9\u00e9\u00e9\u00e9x")), "\"\u00e9\u00e9\u00e9\"... (5 characters)");
  EXPECT_EQ(limited(std::filesystem::path("abcd")), "\"abc\"... (4 characters)");
  EXPECT_EQ(limited(GeneralPadding{1, 2}), "GeneralPadding { begin: 1, end: 2 }");

  std::string none_shown;
  DebugFormatter f(none_shown, false, {.entries = 0});
  debug_write(f, std::vector<int>{1, 2});
  EXPECT_EQ(none_shown, "[... (2 items)]");

  // The message form: a list of a million numbers is a few dozen characters, and a form longer
  // than the bound after the limits is cut by characters.
  EXPECT_EQ(bounded_debug_string(std::vector<std::int64_t>(1'000'000, 7)),
            "[7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, ... (1000000 items)]");
  const std::vector<std::string> wide(16, std::string(200, 'w'));
  const std::string whole = debug_string(wide);
  EXPECT_EQ(bounded_debug_string(wide),
            whole.substr(0, kMessageFormLength) + "... (" + std::to_string(whole.size()) +
                " characters)");
  EXPECT_EQ(bounded_debug_string(std::string(1000, 'k')),
            "\"" + std::string(200, 'k') + "\"... (1000 characters)");
}

TEST(DebugForm, SymbolicExpressions) {
  using fx::SymBinOp;
  using fx::SymConst;
  using fx::SymExpr;
  using fx::SymExprOp;
  using fx::SymVar;
  SymExpr product{SymBinOp{SymExprOp::Mul, {SymExpr{SymConst{2}}, SymExpr{SymVar{"s0"}}}}};
  SymExpr sum{SymBinOp{SymExprOp::Add, {SymExpr{SymConst{1}}, product}}};
  EXPECT_EQ(debug_string(sum),
            "BinOp { op: Add, args: (Const(1), BinOp { op: Mul, args: (Const(2), Var(\"s0\")) }) }");
  SymExpr swapped{SymBinOp{SymExprOp::Mul, {SymExpr{SymVar{"s0"}}, SymExpr{SymConst{2}}}}};
  EXPECT_EQ(debug_string(swapped), "BinOp { op: Mul, args: (Var(\"s0\"), Const(2)) }");
}

}  // namespace npu::base::debug_test
