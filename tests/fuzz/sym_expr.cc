// Fuzz target of the symbolic-size operations on sizes read from JSON as given (not normalised):
// the text is an array of two sizes. Normalising twice gives what normalising once does;
// expansion and the divisions answer or report, never stop.

#include <string>

#include "base/from_value.h"
#include "ir_common/symbolic/sym_expr.h"
#include "tests/fuzz/entries.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "sym_expr";

using ir_common::SymExpr;

void check_normal_form(const SymExpr& e) {
  SymExpr once = e;
  once.normalize();
  SymExpr twice = once;
  twice.normalize();
  check(twice == once, kTarget,
        "normalising twice differs: " + e.to_string() + " gives " + once.to_string() + " then " +
            twice.to_string());
}

}  // namespace

void sym_expr(const std::uint8_t* data, std::size_t size) {
  auto read = base::from_json_text<std::pair<SymExpr, SymExpr>>(text_of(data, size));
  if (!read) return;
  const auto& [a, b] = *read;
  check_normal_form(a);
  check_normal_form(b);
  (void)a.expand();
  (void)SymExpr::div(a, b);
  (void)SymExpr::div_ceil(a, b);
  if (!a.variables().empty() || !b.variables().empty()) (void)SymExpr::div_rem(a, b);
}

}  // namespace npu::fuzz
