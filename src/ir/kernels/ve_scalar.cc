/*
 * Reads vector-engine constants, predicates and branch declarations from JSON through
 * base::from_value, and turns them into text. The display overloads nest: a declaration list
 * prints its entries, an entry prints its id and then its predicate, and a predicate wraps
 * operator text around its boundary scalar. Each overload appends to the caller's string and keeps
 * what is already there.
 */
#include "ir/kernels/ve_scalar.h"

#include <fmt/format.h>

#include <iterator>
#include <string_view>
#include <type_traits>

#include "base/float_format.h"
#include "base/forms_impl.h"

namespace npu::ir {

void ve_scalar::debug_fmt(base::DebugFormatter& f, const PoF32& value) {
  f.debug_struct("PoF32").field("v", value.v.value).finish();
}

base::Result<VeScalar, base::FromValueError> VeScalar::from_value(const base::JsonValue& value) {
  return base::from_value<VeScalar>(value);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
NPU_DEFINE_FORMS(VeScalar)
#pragma GCC diagnostic pop

void display(std::string& out, const VeScalar& scalar) {
  // With two alternatives in the variant, a failed test here means PoF32, which the std::get below
  // relies on; a third alternative would make it throw std::bad_variant_access.
  if (const auto* i32 = std::get_if<ve_scalar::PoI32>(&scalar.value)) {
    fmt::format_to(std::back_inserter(out), "{}i", i32->v);
  } else {
    base::append_display_f32(out, std::get<ve_scalar::PoF32>(scalar.value).v.value);
    out += 'f';
  }
}

base::Result<VePredicate, base::FromValueError> VePredicate::from_value(
    const base::JsonValue& value) {
  return base::from_value<VePredicate>(value);
}

NPU_DEFINE_FORMS(VePredicate)

namespace {

// The operator text before the boundary and the text after it, by variant.
struct PredicateText {
  std::string_view before;
  std::string_view after;
};

PredicateText predicate_text(const VePredicate& predicate) {
  using namespace ve_predicate;
  return std::visit(
      [](const auto& cmp) -> PredicateText {
        using T = std::decay_t<decltype(cmp)>;
        // A new alternative needs its own line in this chain, since a type that matches none would
        // run off the end of the lambda without a result.
        if constexpr (std::is_same_v<T, NotEqual>) return {"!= ", ""};
        if constexpr (std::is_same_v<T, LessOrEqual>) return {"<= ", ""};
        if constexpr (std::is_same_v<T, GreaterOrEqual>) return {">= ", ""};
        // The text is split so that the boundary lands inside the parentheses: "<= abs(", then
        // "2.5f", then ")".
        if constexpr (std::is_same_v<T, LessOrEqualUnsigned>) return {"<= abs(", ")"};
        if constexpr (std::is_same_v<T, GreaterOrEqualUnsigned>) return {">= abs(", ")"};
        if constexpr (std::is_same_v<T, True>) return {"true", ""};
      },
      predicate.value);
}

const VeScalar* predicate_boundary(const VePredicate& predicate) {
  return std::visit(
      [](const auto& cmp) -> const VeScalar* {
        // Tests for a boundary member at compile time; True has none and yields null. The pointer
        // refers into the predicate, so it must not outlive it or a change of its variant.
        if constexpr (requires { cmp.boundary; }) {
          return &cmp.boundary;
        } else {
          return nullptr;
        }
      },
      predicate.value);
}

void display_branch_decls(std::string& out, const BranchDecls& decls, std::string_view separator) {
  bool first = true;
  for (const BranchDecl& decl : decls.decls) {
    // Writing the separator before each entry but the first leaves none at the end and appends
    // nothing for an empty list. Two entries give, for example, "0: != 1i, 1: true".
    if (!first) out += separator;
    first = false;
    display(out, decl);
  }
}

}  // namespace

void display(std::string& out, const VePredicate& predicate) {
  PredicateText text = predicate_text(predicate);
  out += text.before;
  if (const VeScalar* boundary = predicate_boundary(predicate)) display(out, *boundary);
  out += text.after;
}

base::Result<BranchDecl, base::FromValueError> BranchDecl::from_value(
    const base::JsonValue& value) {
  return base::from_value<BranchDecl>(value);
}

NPU_DEFINE_FORMS(BranchDecl)

void display(std::string& out, const BranchDecl& decl) {
  fmt::format_to(std::back_inserter(out), "{}: ", decl.id.inner);
  display(out, decl.cmp);
}

base::Result<BranchDecls, base::FromValueError> BranchDecls::from_value(
    const base::JsonValue& value) {
  return base::from_value<BranchDecls>(value);
}

NPU_DEFINE_FORMS(BranchDecls)

void display(std::string& out, const BranchDecls& decls) { display_branch_decls(out, decls, ", "); }

void display_alternate(std::string& out, const BranchDecls& decls) {
  display_branch_decls(out, decls, "\n");
}

}  // namespace npu::ir
