// The vector engine's payload-free enumerations: the reader rules over every enumeration
// (names, case, other JSON kinds, declaration order deciding between keys), the JSON round
// trip of every variant, and the printed mnemonics and element classes that differ from the
// variant names.
#include "ir/kernels/ve_ops.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "ir/kernels/ein_ops.h"
#include "ir/kernels/ve_modes.h"
#include "tests/ir/kernels/kernel_fixtures.h"

namespace npu::ir {
namespace {

using kernel_fixtures::kernel_read;

// Pins how the vector engine's plain enumerations are read from JSON, written back and printed.
// The typed tests run over every type in KernelEnums and take their names from enum_names, while
// the later tables spell out single variants by hand. Reading goes through kernel_read, which
// gives one string, either the debug text of the value or that of the error, so good and bad input
// are checked by the same comparison. Nothing is shared between tests.
template <class E>
class KernelEnumReader : public ::testing::Test {};
using KernelEnums = ::testing::Types<VeBinaryOp, VeUnaryOp, VeLocalReduceOp, VeGlobalReduceOp,
                                     VeCompareOp, VeFmaOp, VeBufferingMode, VeStoreMode,
                                     ReduceMode>;
// A type added to KernelEnums runs through each TYPED_TEST below. It needs an enum_names overload
// found from a value of the type, because the tests call enum_names(TypeParam{}) in a constant
// expression.
TYPED_TEST_SUITE(KernelEnumReader, KernelEnums);

TYPED_TEST(KernelEnumReader, EveryVariantRoundTripsThroughItsName) {
  constexpr auto names = enum_names(TypeParam{});
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The index is cast straight to the enumeration, so enumerators must count up from 0 without
    // gaps and enum_names must list them in the same order. A swapped pair of names fails here.
    auto variant = static_cast<TypeParam>(i);
    std::string json = base::to_json_string(variant);
    EXPECT_EQ(json, "\"" + std::string(names[i]) + "\"");
    EXPECT_EQ(kernel_read<TypeParam>(json), base::debug_string(variant)) << json;
    EXPECT_EQ(base::debug_string(variant), names[i]);
  }
}

TYPED_TEST(KernelEnumReader, RefusesOtherCaseOtherKindsAndEmptyObjects) {
  constexpr auto names = enum_names(TypeParam{});
  for (std::string_view name : names) {
    std::string lower(name);
    // std::tolower is undefined for negative values other than EOF, hence the step through
    // unsigned char. The test also relies on every name having at least one capital, since an
    // all-lowercase name would still be a valid one.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(kernel_read<TypeParam>("\"" + lower + "\""), "UnknownEnumVariant") << lower;
  }
  // A number, a null and an array are the wrong kind of JSON, even when the array holds a valid
  // name. An object is an accepted kind, so the empty one below fails later, for having no known
  // key.
  EXPECT_EQ(kernel_read<TypeParam>("17"), "InvalidValue(\"enum variant\")");
  EXPECT_EQ(kernel_read<TypeParam>("null"), "InvalidValue(\"enum variant\")");
  EXPECT_EQ(kernel_read<TypeParam>("[\"" + std::string(names[0]) + "\"]"),
            "InvalidValue(\"enum variant\")");
  EXPECT_EQ(kernel_read<TypeParam>("{}"), "UnknownEnumVariant");
}

TYPED_TEST(KernelEnumReader, DeclarationOrderDecidesBetweenKeys) {
  constexpr auto names = enum_names(TypeParam{});
  std::string first(names[0]);
  std::string last(names[names.size() - 1]);
  // The last declared name comes first in the text, yet the first declared one is chosen. The
  // values 1 and null play no part, because only the keys select a variant.
  EXPECT_EQ(kernel_read<TypeParam>("{\"" + last + "\": 1, \"" + first + "\": null}"), first);
  // An unknown key beside a known one is passed over and does not fail the read.
  EXPECT_EQ(kernel_read<TypeParam>("{\"Other\": 0, \"" + last + "\": [1]}"), last);
}

// Checks the same rules with literal names, so a mistake in enum_names cannot hide by appearing on
// both sides of the comparison. "Add" is refused although it is the start of "AddF".
TEST(KernelEnumReader, NamesAreExact) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {R"("AddF")", "AddF"},
      {R"("Add")", "UnknownEnumVariant"},
      {R"({"MulF": 1, "AddF": 2})", "AddF"},
      {R"({"AddF": 2, "MulF": 1})", "AddF"},
  };
  for (const auto& c : cases) EXPECT_EQ(kernel_read<VeBinaryOp>(c.text), c.expected) << c.text;
  EXPECT_EQ(kernel_read<VeBufferingMode>(R"("Bypass")"), "Bypass");
  // "ByPass" is the printed form of this variant, not its name, so printed text cannot be read
  // back.
  EXPECT_EQ(kernel_read<VeBufferingMode>(R"("ByPass")"), "UnknownEnumVariant");
  EXPECT_EQ(kernel_read<ReduceMode>(R"({"Mul": 1, "Add": 2})"), "Add");
}

// Printed forms are not unique across types: the binary AddF, LocalReduceAddF and ReduceMode::Add
// all give "+". Text that must be read back has to use the JSON name instead.
TEST(VeOpPrintedForms, MnemonicsDifferFromNames) {
  const struct {
    std::string printed;
    std::string expected;
  } cases[] = {
      {fmt::format("{}", VeBinaryOp::BitAndI), "&_i"},
      {fmt::format("{}", VeBinaryOp::LogicRightShift), ">>>"},
      {fmt::format("{}", VeBinaryOp::ArithRightShiftRound), ">>_round"},
      {fmt::format("{}", VeBinaryOp::AddF), "+"},
      {fmt::format("{}", VeBinaryOp::MaskMulF), "*_mask"},
      {fmt::format("{}", VeBinaryOp::AbsMaxI), "|max|_i"},
      {fmt::format("{}", VeUnaryOp::NegExp), "neg_exp"},
      {fmt::format("{}", VeUnaryOp::NegF), "neg_f"},
      {fmt::format("{}", VeLocalReduceOp::LocalReduceAddF), "+"},
      {fmt::format("{}", VeLocalReduceOp::LocalReduceAddFxpSat), "+_fxp_sat"},
      {fmt::format("{}", VeLocalReduceOp::LocalReduceMinF), "min_f"},
      {fmt::format("{}", VeGlobalReduceOp::GlobalReduceMaskMulF), "GReduceMaskMulF"},
      {fmt::format("{}", VeGlobalReduceOp::GlobalReduceMinF), "GReduceMinF"},
      {fmt::format("{}", VeCompareOp::LessOrEqualUnsigned), "<=_unsigned"},
      {fmt::format("{}", VeCompareOp::GreaterOrEqualUnsigned), ">=_unsigned"},
      {fmt::format("{}", VeFmaOp::MaskFmaF), "mask_fma"},
      {fmt::format("{}", VeBufferingMode::Bypass), "ByPass"},
      {fmt::format("{}", VeBufferingMode::Buffering), "Buffering"},
      {fmt::format("{}", ReduceMode::Add), "+"},
      {fmt::format("{}", ReduceMode::Max), ">"},
      {fmt::format("{}", ReduceMode::Mul), "*"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.printed, c.expected);
}

// A variant added in the middle moves the numbers of all that follow it. AddF at 17 means
// seventeen binary variants stand before it, so a change there shows up here even when the total
// is adjusted.
TEST(VeOpPrintedForms, CatalogueSizesAndNumbering) {
  EXPECT_EQ(enum_names(VeBinaryOp{}).size(), 30u);
  EXPECT_EQ(enum_names(VeUnaryOp{}).size(), 10u);
  EXPECT_EQ(enum_names(VeLocalReduceOp{}).size(), 6u);
  EXPECT_EQ(enum_names(VeGlobalReduceOp{}).size(), 9u);
  EXPECT_EQ(enum_names(VeCompareOp{}).size(), 5u);
  EXPECT_EQ(enum_names(VeFmaOp{}).size(), 2u);
  EXPECT_EQ(static_cast<int>(VeBinaryOp::AddF), 17);
  EXPECT_EQ(static_cast<int>(VeGlobalReduceOp::GlobalReduceAddF), 4);
}

TEST(VeOpPrintedForms, ElementClasses) {
  const struct {
    VeElementClass actual;
    VeElementClass expected;
  } cases[] = {
      {element_class(VeBinaryOp::BitAndI), VeElementClass::Int},
      {element_class(VeBinaryOp::BitAndF), VeElementClass::Float},
      {element_class(VeBinaryOp::LeftShift), VeElementClass::Int},
      {element_class(VeBinaryOp::MulInt), VeElementClass::Int},
      {element_class(VeBinaryOp::AddF), VeElementClass::Float},
      {element_class(VeBinaryOp::AbsMaxF), VeElementClass::Float},
      {element_class(VeBinaryOp::MinI), VeElementClass::Int},
      {element_class(VeLocalReduceOp::LocalReduceAddFxpSat), VeElementClass::Int},
      {element_class(VeLocalReduceOp::LocalReduceAddF), VeElementClass::Float},
      {element_class(VeLocalReduceOp::LocalReduceMinI), VeElementClass::Int},
      {element_class(VeLocalReduceOp::LocalReduceMinF), VeElementClass::Float},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The rows have no names, so the index is what identifies a failing one.
    EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
  }
}

}  // namespace
}  // namespace npu::ir
