// Division of symbolic sizes: constants divide as integers, anything holding a symbol by way of
// the polynomial normal form.

#include <fmt/format.h>

#include "base/checked.h"
#include "ir_common/symbolic/polynomial.h"
#include "ir_common/symbolic/sym_expr.h"

namespace npu::ir_common {

namespace {

struct Division {
  SymExpr quotient;
  bool exact = false;
};

// Truncating constant division; fails for a zero divisor and for MIN / -1.
base::Result<std::pair<std::int64_t, std::int64_t>> divide_constants(std::int64_t a, std::int64_t b) {
  if (b == 0) return base::make_error(fmt::format("cannot divide {} by zero", a));
  auto q = base::try_div(a, b);
  if (!q) return base::make_error(fmt::format("dividing {} by {} overflows", a, b));
  return std::pair{*q, a - *q * b};
}

// Both operands normalised, so that only a genuine symbol takes the polynomial road.
base::Result<Division> divide(const SymExpr& a, const SymExpr& b) {
  SymExpr x = a;
  x.normalize();
  SymExpr y = b;
  y.normalize();
  if (x.is_const() && y.is_const()) {
    auto [q, r] = NPU_TRY(divide_constants(x.get_const()->value, y.get_const()->value));
    return Division{SymExpr::constant(q), r == 0};
  }
  auto [q, r] = NPU_TRY(SymExpr::div_rem(x, y));
  r.normalize();
  return Division{std::move(q), r == SymExpr::constant(0)};
}

}  // namespace

base::Result<std::pair<SymExpr, SymExpr>> SymExpr::div_rem(const SymExpr& a, const SymExpr& b) {
  std::set<std::string> names = a.variables();
  names.merge(b.variables());
  if (names.empty())
    return base::make_error(fmt::format("cannot divide {} by {} as polynomials: no symbol",
                                        a.to_string(), b.to_string()));
  const std::vector<std::string> variables = collect_division_variables(std::move(names));
  const Polynomial dividend = NPU_TRY(Polynomial::from_sym_expr(a, variables));
  const Polynomial divisor = NPU_TRY(Polynomial::from_sym_expr(b, variables));
  if (divisor.is_zero())
    return base::make_error(fmt::format("cannot divide {} by {}, which is zero", a.to_string(),
                                        b.to_string()));
  auto [q, r] = Polynomial::div_rem(dividend, divisor);
  return std::pair{Polynomial::to_sym_expr(q.node, variables),
                   Polynomial::to_sym_expr(r.node, variables)};
}

base::Result<std::optional<SymExpr>> SymExpr::div(const SymExpr& a, const SymExpr& b) {
  Division d = NPU_TRY(divide(a, b));
  if (!d.exact) return std::optional<SymExpr>();
  return std::optional<SymExpr>(std::move(d.quotient));
}

base::Result<SymExpr> SymExpr::div_ceil(const SymExpr& a, const SymExpr& b) {
  SymExpr x = a;
  x.normalize();
  SymExpr y = b;
  y.normalize();
  if (x.is_const() && y.is_const()) {
    const std::int64_t divisor = y.get_const()->value;
    auto [q, r] = NPU_TRY(divide_constants(x.get_const()->value, divisor));
    // Truncation rounded down when the exact quotient is positive: step up.
    if (r != 0 && (r > 0) == (divisor > 0)) q += 1;
    return constant(q);
  }
  Division d = NPU_TRY(divide(a, b));
  if (!d.exact)
    return base::make_error("not implemented: div_ceil is not yet implemented")
        .context(fmt::format("cannot divide {} by {} rounding up: the division is not exact",
                             a.to_string(), b.to_string()));
  return std::move(d.quotient);
}

}  // namespace npu::ir_common
