// Constants, predicates and branch declarations of vector-engine passes: what their readers
// accept and refuse, their printed and debug forms, and the JSON round trip of every variant.
#include "ir/kernels/ve_scalar.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/ir/kernels/kernel_fixtures.h"

namespace npu::ir {
namespace {

using kernel_fixtures::kernel_read;
using kernel_fixtures::one_field_error;

// Shared by the scalar, predicate and branch declaration tables; the text also serves as the
// message when a row fails.
struct ScalarReadCase {
  const char* text;
  std::string expected;  // debug form of the value or of the error
};

TEST(VeScalarReader, AcceptsAndRefuses) {
  // PoI32 takes whole numbers from -2^31 to 2^31 - 1, and 1.0 is refused even though it is whole.
  // PoF32 takes text only: a bit pattern or a name such as NEG_INFINITY, but neither the number
  // 1.0 nor the string "1.0". The pattern 0x3f800000 has sign 0, exponent field 127 and fraction
  // 0, which gives 1.0. With both keys present PoI32 is chosen, although PoF32 stands first in the
  // text.
  const ScalarReadCase cases[] = {
      {R"({"PoI32": {"v": 2147483647}})", "PoI32 { v: 2147483647 }"},
      {R"({"PoI32": {"v": -2147483648}})", "PoI32 { v: -2147483648 }"},
      {R"({"PoF32": {"v": "0x3f800000"}, "PoI32": {"v": 1}})", "PoI32 { v: 1 }"},
      {R"({"PoF32": {"v": "0x3f800000"}})", "PoF32 { v: 1.0 }"},
      {R"({"PoF32": {"v": "NEG_INFINITY"}})", "PoF32 { v: -inf }"},
      {R"({"PoI32": {"v": 2147483648}})", one_field_error("v", "OutOfBounds")},
      {R"({"PoI32": {"v": -2147483649}})", one_field_error("v", "OutOfBounds")},
      {R"({"PoI32": {"v": 1.0}})", one_field_error("v", "UnsupportedConversion")},
      {R"({"PoI32": {"v": "1"}})", one_field_error("v", "InvalidValue(\"integer\")")},
      {R"({"PoI32": {}})", one_field_error("v", "MissingField")},
      {R"({"PoF32": {"v": 1.0}})", one_field_error("v", "Custom(\"Invalid type for Float32\")")},
      {R"({"PoF32": {"v": "1.0"}})",
       one_field_error("v", "Custom(\"invalid string for Float32: 1.0\")")},
      {R"({"PoI32": 3})", "InvalidValue(\"object\")"},
      {R"("PoI32")", "MissingEnumVariantContent"},
      {R"("PoF32")", "MissingEnumVariantContent"},
      {R"("I32")", "UnknownEnumVariant"},
      {R"({"v": 1})", "UnknownEnumVariant"},
      {R"(5)", "InvalidValue(\"enum variant\")"},
  };
  for (const ScalarReadCase& c : cases) EXPECT_EQ(kernel_read<VeScalar>(c.text), c.expected) << c.text;
}

TEST(VePredicateReader, AcceptsAndRefuses) {
  // True ignores whatever value stands under its key, and it gives way when another kind's key is
  // present, as the row with NotEqual shows. Names are case-sensitive, so the string "true" is
  // unknown, while the JSON literal true is not a variant at all. The pattern 0x40200000 has
  // exponent field 128 and fraction 0.25, so it reads as 1.25 * 2 = 2.5.
  const ScalarReadCase cases[] = {
      {R"("True")", "True"},
      {R"({"True": null})", "True"},
      {R"({"True": 7, "NotEqual": {"boundary": {"PoI32": {"v": 1}}}})",
       "NotEqual { boundary: PoI32 { v: 1 } }"},
      {R"({"GreaterOrEqualUnsigned": {"boundary": {"PoF32": {"v": "0x40200000"}}}})",
       "GreaterOrEqualUnsigned { boundary: PoF32 { v: 2.5 } }"},
      {R"("NotEqual")", "MissingEnumVariantContent"},
      {R"("LessOrEqualUnsigned")", "MissingEnumVariantContent"},
      {R"("true")", "UnknownEnumVariant"},
      {R"({"NotEqual": 3})", "InvalidValue(\"object\")"},
      {R"({"NotEqual": {}})", one_field_error("boundary", "MissingField")},
      {R"({"LessOrEqual": {"boundary": "PoI32"}})",
       one_field_error("boundary", "MissingEnumVariantContent")},
      {R"(true)", "InvalidValue(\"enum variant\")"},
  };
  for (const ScalarReadCase& c : cases) {
    EXPECT_EQ(kernel_read<VePredicate>(c.text), c.expected) << c.text;
  }
}

TEST(BranchDeclsReader, AcceptsAndRefuses) {
  // A list stops at its first bad element, while a record gathers all its bad fields. With ids -1
  // and 2, only the first element's OutOfBounds appears and the second's missing cmp does not. In
  // the three-element row the first is good, the second reports both id and cmp, and the empty
  // third adds nothing. That expected text is spelled out because one_field_error builds an error
  // for a single field.
  const ScalarReadCase cases[] = {
      {R"({"decls": []})", "BranchDecls { decls: [] }"},
      {R"({"decls": [{"id": 3, "cmp": "True"}]})",
       "BranchDecls { decls: [BranchDecl { id: BranchId(3), cmp: True }] }"},
      {R"({"decls": [{"id": -1, "cmp": "True"}, {"id": 2}]})",
       one_field_error("decls", one_field_error("id", "OutOfBounds"))},
      {R"({"decls": [{"id": 0, "cmp": "True"}, {"cmp": "NotEqual"}, {}]})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"decls\", error: "
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"id\", error: "
       "MissingField }, NamedFieldError { field: \"cmp\", error: MissingEnumVariantContent }] }) "
       "}] })"},
      {R"({"decls": {}})", one_field_error("decls", "InvalidValue(\"array\")")},
      {R"({})", one_field_error("decls", "MissingField")},
      {R"([])", "InvalidValue(\"object\")"},
  };
  for (const ScalarReadCase& c : cases) {
    EXPECT_EQ(kernel_read<BranchDecls>(c.text), c.expected) << c.text;
  }
}

TEST(VeScalarPrintedForm, NumbersAndPredicates) {
  const float inf = std::numeric_limits<float>::infinity();
  // The suffix i or f tells the two kinds apart, so infinity becomes "inff". Whole floats lose
  // their fraction (1.0 is "1f", where the debug form prints 1.0), and negative zero keeps its
  // sign. Floats print the shortest digits that identify them, without an exponent: the float
  // nearest 1e20 is really 100000002004087734272 but prints as 1 and twenty zeros. The two
  // Unsigned predicates put the boundary inside abs(...).
  const struct {
    std::string printed;
    std::string expected;
  } cases[] = {
      {fmt::format("{}", VeScalar::i32(-3)), "-3i"},
      {fmt::format("{}", VeScalar::i32(std::numeric_limits<std::int32_t>::min())), "-2147483648i"},
      {fmt::format("{}", VeScalar::f32(1.0F)), "1f"},
      {fmt::format("{}", VeScalar::f32(0.5F)), "0.5f"},
      {fmt::format("{}", VeScalar::f32(100.0F)), "100f"},
      {fmt::format("{}", VeScalar::f32(-0.0F)), "-0f"},
      {fmt::format("{}", VeScalar::f32(std::numeric_limits<float>::quiet_NaN())), "NaNf"},
      {fmt::format("{}", VeScalar::f32(inf)), "inff"},
      {fmt::format("{}", VeScalar::f32(-inf)), "-inff"},
      {fmt::format("{}", VeScalar::f32(0.1F)), "0.1f"},
      {fmt::format("{}", VeScalar::f32(1e20F)), "100000000000000000000f"},
      {fmt::format("{}", VePredicate{ve_predicate::NotEqual{VeScalar::i32(-3)}}), "!= -3i"},
      {fmt::format("{}", VePredicate{ve_predicate::LessOrEqual{VeScalar::i32(5)}}), "<= 5i"},
      {fmt::format("{}", VePredicate{ve_predicate::GreaterOrEqual{VeScalar::f32(1.0F)}}), ">= 1f"},
      {fmt::format("{}", VePredicate{ve_predicate::LessOrEqualUnsigned{VeScalar::f32(2.5F)}}),
       "<= abs(2.5f)"},
      {fmt::format("{}", VePredicate{ve_predicate::GreaterOrEqualUnsigned{VeScalar::i32(0)}}),
       ">= abs(0i)"},
      {fmt::format("{}", VePredicate{ve_predicate::True{}}), "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.printed, c.expected);
}

TEST(BranchDeclsPrintedForm, CompactAndAlternate) {
  BranchDecls decls{{BranchDecl{BranchId{0}, VePredicate{ve_predicate::NotEqual{VeScalar::i32(1)}}},
                     BranchDecl{BranchId{3}, VePredicate{ve_predicate::True{}}}}};
  // The compact form joins the declarations with a comma and a blank, the alternate form with a
  // line break; neither leaves a separator at the end.
  EXPECT_EQ(fmt::format("{}", decls), "0: != 1i, 3: true");
  std::string alternate;
  display_alternate(alternate, decls);
  EXPECT_EQ(alternate, "0: != 1i\n3: true");
  std::string none;
  display_alternate(none, BranchDecls{});
  // Joining the two results lets one comparison prove that both forms of an empty list are empty.
  EXPECT_EQ(fmt::format("{}", BranchDecls{}) + none, "");
}

// Every variant writes the JSON its reader takes back; PoF32 keeps its bit pattern as text.
TEST(VeScalarJson, EveryVariantRoundTrips) {
  // Negative zero and infinity are values a plain number could lose: JSON has no number for
  // infinity. They travel as PoF32's bit pattern text.
  const VeScalar boundaries[] = {VeScalar::i32(-7), VeScalar::f32(-0.0F),
                                 VeScalar::f32(std::numeric_limits<float>::infinity())};
  // True has no boundary, so it enters once; the loop adds five predicates for each of the three
  // boundaries, which makes 16.
  std::vector<VePredicate> predicates{VePredicate{ve_predicate::True{}}};
  for (const VeScalar& b : boundaries) {
    predicates.push_back({ve_predicate::NotEqual{b}});
    predicates.push_back({ve_predicate::LessOrEqual{b}});
    predicates.push_back({ve_predicate::GreaterOrEqual{b}});
    predicates.push_back({ve_predicate::LessOrEqualUnsigned{b}});
    predicates.push_back({ve_predicate::GreaterOrEqualUnsigned{b}});
  }
  BranchDecls decls;
  // The ids count down from 2^64 - 1 = 18446744073709551615 to 18446744073709551600, so each is
  // distinct and needs all 64 bits. A reader that went through a signed 64-bit integer or a double
  // would change them and fail the comparison below.
  std::uint64_t id = std::numeric_limits<std::uint64_t>::max();
  for (const VePredicate& p : predicates) decls.decls.push_back({BranchId{id--}, p});
  std::string json = base::to_json_string(decls);
  auto document = base::parse_json_text(json);
  // The message carries the whole written text, since a failure here means the writer produced
  // something the parser refuses.
  ASSERT_TRUE(document.has_value()) << json;
  auto read = BranchDecls::from_value(*document);
  ASSERT_TRUE(read.has_value()) << json;
  EXPECT_EQ(*read, decls);
  // The round trip alone would pass with any spelling that writer and reader share; these two
  // texts pin the actual one.
  EXPECT_EQ(base::to_json_string(VeScalar::f32(1.0F)), R"({"PoF32":{"v":"0x3f800000"}})");
  EXPECT_EQ(base::to_json_string(BranchDecl{BranchId{2}, VePredicate{ve_predicate::True{}}}),
            R"({"id":2,"cmp":"True"})");
}

TEST(BranchIdentities, DebugForms) {
  EXPECT_EQ(base::debug_string(BranchId{0}), "BranchId(0)");
  EXPECT_EQ(base::debug_string(GroupId{4}), "GroupId(4)");
  // An identity is a plain number in JSON and gets its type name only in the debug form, so "4"
  // reads back as GroupId(4).
  EXPECT_EQ(base::to_json_string(GroupId{4}), "4");
  EXPECT_EQ(kernel_read<GroupId>("4"), "GroupId(4)");
  // The debug form spells out the variant and its boundary field, where the printed form of the
  // same predicate would be "<= 0.5f".
  EXPECT_EQ(base::debug_string(BranchDecl{BranchId{0}, VePredicate{ve_predicate::LessOrEqual{
                                                          VeScalar::f32(0.5F)}}}),
            "BranchDecl { id: BranchId(0), cmp: LessOrEqual { boundary: PoF32 { v: 0.5 } } }");
}

}  // namespace
}  // namespace npu::ir
