// The catalogue as a whole: its counts against the documented ones, variant order, and the
// properties every one of the 198 variants must have (names, display form, copies, JSON text).

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"

namespace npu::aten {
namespace {

// Each counting macro expands to "+1", so a catalogue expansion after the leading 0 becomes a
// constant sum such as 0 +1 +1. COUNT_NONE takes any arguments and expands to nothing, which drops
// the entries a given count leaves out.
#define COUNT_ONE(Name) +1
#define COUNT_FIELD(name, Type) +1
#define COUNT_NONE(...)
constexpr int kUnitVariants = 0 NPU_ATEN_CATALOGUE(COUNT_ONE, COUNT_NONE, COUNT_NONE, COUNT_NONE);
constexpr int kFieldVariants = 0 NPU_ATEN_CATALOGUE(COUNT_NONE, COUNT_ONE, COUNT_NONE, COUNT_NONE);
// Fields have their own callback in the third position, so this counts attributes across the
// variants, not variants.
constexpr int kFields = 0 NPU_ATEN_CATALOGUE(COUNT_NONE, COUNT_NONE, COUNT_FIELD, COUNT_NONE);
#undef COUNT_ONE
#undef COUNT_FIELD
#undef COUNT_NONE

TEST(AtenCatalogue, CountsAreTheDocumentedOnes) {
  // The unit variants and those with fields add up to the total: 64 + 134 = 198. Adding a variant
  // means changing one of these numbers and the total.
  EXPECT_EQ(kUnitVariants, 64);
  EXPECT_EQ(kFieldVariants, 134);
  EXPECT_EQ(kFields, 296);
  EXPECT_EQ(kAtenVariantCount, 198u);
}

// A value of every variant, attributes at their defaults, in declaration order.
std::vector<Aten> every_variant() {
  std::vector<Aten> all;
  // The fold over the comma operator runs left to right, so element i holds the variant whose
  // AtenKind value is i. DeclarationOrder relies on that when it compares positions with kinds.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (all.emplace_back(typename PayloadOf<static_cast<AtenKind>(I)>::type{}), ...);
  }(std::make_index_sequence<kAtenVariantCount>{});
  return all;
}

TEST(AtenCatalogue, DeclarationOrder) {
  // The counts alone would not notice two variants trading places; these fixed positions do. The
  // loop below then ties kind() and name() of each value to the same index.
  const std::vector<std::pair<std::size_t, std::string_view>> landmarks = {
      {0, "Noop"},        {7, "Add_Tensor"},   {28, "Cat"},          {35, "Copy_"},
      {58, "NativeLayerNorm"}, {118, "View"},  {178, "Isinf"},       {179, "ExpandCopy"},
      {191, "ViewCopy"},  {192, "SymExpand"},  {197, "SymFull"},
  };
  for (const auto& [index, name] : landmarks) EXPECT_EQ(kAtenNames[index], name);
  const auto all = every_variant();
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(all[i].kind()), i);
    EXPECT_EQ(all[i].name(), kAtenNames[i]);
  }
}

TEST(AtenCatalogue, EveryVariantPrintsItsNameFirstAndReadsBack) {
  for (const Aten& aten : every_variant()) {
    const std::string display = fmt::format("{}", aten);
    const std::string name(aten.name());
    // For a display without a newline, find returns npos and substr yields the whole string, so a
    // one-line display must equal the name exactly.
    EXPECT_EQ(display.substr(0, display.find('\n')), name);
    EXPECT_NE(display.back(), '\n') << name;
    // Width, alignment and the alternate flag must leave the text unchanged, even a width of 300.
    EXPECT_EQ(fmt::format("{:>300}", aten), display);
    EXPECT_EQ(fmt::format("{:#}", aten), display);
    const std::string debug = base::debug_string(aten);
    EXPECT_EQ(debug.substr(0, name.size()), name);
    EXPECT_EQ(debug.find('\n'), std::string::npos) << debug;
    const std::string multi_line = base::debug_string(aten, true);
    EXPECT_EQ(multi_line.substr(0, name.size()), name);
    EXPECT_NE(multi_line.back(), '\n') << name;

    Aten copy = aten;
    EXPECT_EQ(copy, aten);
    const std::string json = base::to_json_string(aten);
    auto read = base::from_json_text<Aten>(json);
    // The assertion must come before the dereference below, because a failed read holds no value.
    ASSERT_TRUE(read.has_value()) << json;
    EXPECT_EQ(*read, aten) << json;
  }
}

TEST(AtenCatalogue, EqualityIsStructural) {
  EXPECT_EQ(Aten(op::Relu{}), Aten(op::Relu{}));
  EXPECT_NE(Aten(op::Relu{}), Aten(op::Abs{}));
  // An integer 1 and a float 1.0 are different attributes although they are numerically equal.
  EXPECT_NE(Aten(op::AddTensor{Scalar::of_int(1)}), Aten(op::AddTensor{Scalar::of_float(1.0)}));
  // Same fields, different variants.
  EXPECT_NE(Aten(op::View{{2, 3}}), Aten(op::ViewCopy{{2, 3}}));
  // Absent and present-but-empty lists are different values.
  EXPECT_NE(Aten(op::IndexTensor{std::nullopt}), Aten(op::IndexTensor{op::List<op::Opt<ir_common::TensorIndex>>{}}));
  // A NaN attribute makes a value unequal to itself, as its float is.
  const Aten dropout(op::NativeDropout{std::nan(""), std::nullopt});
  EXPECT_NE(dropout, dropout);
}

TEST(AtenCatalogue, CopiesAndAssignmentsAcrossVariants) {
  using ir_common::TensorIndex;
  const Aten cat(op::Cat{{TensorIndex{1}, TensorIndex{2}}, 0});
  Aten copy = cat;
  // Growing the copy must leave the original at two tensors, which shows that the payload's vector
  // is not shared. Asking for a type other than the held one gives a null pointer.
  copy.get_if<op::Cat>()->tensors.push_back(TensorIndex{3});
  EXPECT_EQ(cat.get_if<op::Cat>()->tensors.size(), 2u);
  EXPECT_EQ(cat.get_if<op::View>(), nullptr);

  Aten moved = std::move(copy);
  EXPECT_EQ(moved.get_if<op::Cat>()->tensors.size(), 3u);

  // Assignment replaces the payload of another variant whole, in both directions.
  Aten target(op::Gelu{std::string(100, 'x')});
  // The old payload holds a 100-character string, too long for the usual small-string buffers, so
  // replacing it also has to release heap memory.
  target = cat;
  EXPECT_EQ(target, cat);
  target = Aten(op::SymView{{ir_common::SymExpr::var("s0")}});
  EXPECT_EQ(base::debug_string(target), "SymView { size: [Var(\"s0\")] }");
  target = Aten();
  EXPECT_EQ(target.kind(), AtenKind::Noop);
  // The reference makes both assignments act on the object itself. The value is Noop at this
  // point, so what must survive is its kind.
  Aten& self = target;
  target = self;
  target = std::move(self);
  EXPECT_EQ(target, Aten(op::Noop{}));
}

}  // namespace
}  // namespace npu::aten
