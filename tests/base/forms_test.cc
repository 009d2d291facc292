// Forms compiled once through NPU_DECLARE_FORMS / NPU_DEFINE_FORMS are the engines' own forms:
// each hooked type below has a plain twin of the same shape and name, and every form of the two
// must agree, as a value and as a union alternative.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/forms.h"
#include "base/forms_impl.h"

namespace npu::base::forms_test {

// Twins need distinct C++ types but one printed name, so describe() fixes "Axis" while Name
// varies. If a form used the C++ type name instead, the two would differ.
#define NPU_TEST_RECORD(Name)                                                        \
  struct Name {                                                                      \
    std::uint32_t size = 0;                                                          \
    std::optional<std::string> label;                                                \
    bool operator==(const Name&) const = default;                                    \
    static constexpr auto describe() {                                               \
      using namespace fields;                                                        \
      return record<Name>("Axis", field("size", &Name::size), field("label", &Name::label)); \
    }                                                                                \
  };
// A tuple record, whose fields are named by position. In a union its JSON content is an array
// under the tag, such as {"Pair":[1,[2]]}.
#define NPU_TEST_PAIR(Name)                                                                  \
  struct Name {                                                                              \
    std::int64_t a = 0;                                                                      \
    std::vector<std::uint8_t> b;                                                             \
    bool operator==(const Name&) const = default;                                            \
    static constexpr auto describe() {                                                       \
      using namespace fields;                                                                \
      return tuple_record<Name>("Pair", field("0", &Name::a), field("1", &Name::b));         \
    }                                                                                        \
  };
// A record without fields, which gives the unions an alternative that carries no content.
#define NPU_TEST_UNIT(Name) \
  struct Name {             \
    bool operator==(const Name&) const = default; \
    static constexpr auto describe() { return fields::unit_record<Name>("Empty"); } \
  };

// Only the Hooked types go through the declare and define macros; the Plain ones stay on the
// engines' own path and serve as the reference. A new shape needs both twins from one macro, or
// the comparison means nothing.
NPU_TEST_RECORD(PlainRecord)
NPU_TEST_RECORD(HookedRecord)
NPU_TEST_PAIR(PlainPair)
NPU_TEST_PAIR(HookedPair)
NPU_TEST_UNIT(PlainUnit)
NPU_TEST_UNIT(HookedUnit)

NPU_DECLARE_FORMS(HookedRecord)
NPU_DECLARE_FORMS(HookedPair)
NPU_DECLARE_FORMS(HookedUnit)
NPU_DEFINE_FORMS(HookedRecord)
NPU_DEFINE_FORMS(HookedPair)
NPU_DEFINE_FORMS(HookedUnit)

using PlainUnion = std::variant<PlainRecord, PlainPair, PlainUnit>;
using HookedUnion = std::variant<HookedRecord, HookedPair, HookedUnit>;

// Compares compact debug, alternate debug and JSON text, then reads the JSON back. The two
// arguments must hold the same values, because the text of one is compared with the text of the
// other.
template <class Plain, class Hooked>
void expect_same_forms(const Plain& plain, const Hooked& hooked) {
  EXPECT_EQ(debug_string(plain), debug_string(hooked));
  EXPECT_EQ(debug_string(plain, true), debug_string(hooked, true));
  std::string text = to_json_string(plain);
  EXPECT_EQ(text, to_json_string(hooked));
  // The plain twin's text goes into the hooked reader, so this crosses the two paths instead of
  // reading back what the hooked writer produced.
  auto read = from_json_text<Hooked>(text);
  // Fatal because *read below needs a value. It leaves only this helper, so the remaining calls in
  // the test still run.
  ASSERT_FALSE(read.is_error()) << read.error().to_string();
  EXPECT_EQ(*read, hooked);
}

TEST(Forms, HookedTypesHaveTheEnginesForms) {
  expect_same_forms(PlainRecord{3, "W"}, HookedRecord{3, "W"});
  expect_same_forms(PlainRecord{0, std::nullopt}, HookedRecord{0, std::nullopt});
  expect_same_forms(PlainPair{-2, {1, 2}}, HookedPair{-2, {1, 2}});
  // Inside a union the shared name must become the tag, so both sides write "Axis" here and not
  // their C++ type names.
  expect_same_forms(PlainUnion{PlainRecord{7, "C"}}, HookedUnion{HookedRecord{7, "C"}});
  expect_same_forms(PlainUnion{PlainPair{5, {}}}, HookedUnion{HookedPair{5, {}}});
  expect_same_forms(PlainUnion{PlainUnit{}}, HookedUnion{HookedUnit{}});
}

TEST(Forms, HookedReadersReportTheEnginesErrors) {
  // In turn: two objects that name no alternative, a value that is neither string nor object, a
  // known tag with bad content, and an unknown tag.
  for (const char* text : {R"({"label":"W"})", R"({"size":-1,"label":3})", "[1]",
                           R"({"Pair":[1,"x"]})", R"({"Nope":1})"}) {
    auto plain = from_json_text<PlainUnion>(text);
    auto hooked = from_json_text<HookedUnion>(text);
    // Both sides must have failed before either error is fetched, since the next line reads both.
    ASSERT_TRUE(plain.is_error() && hooked.is_error()) << text;
    EXPECT_EQ(plain.error().to_string(), hooked.error().to_string()) << text;
  }
}

}  // namespace npu::base::forms_test
