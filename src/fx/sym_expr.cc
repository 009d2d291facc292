/*
 * Builds binary expressions, unwraps constants and defines the ordering that binop_sorted relies
 * on to arrange its two operands.
 */
#include "fx/sym_expr.h"

#include <pybind11/pybind11.h>

namespace npu::fx {

SymExpr SymExpr::binop(SymExprOp op, SymExpr first, SymExpr second) {
  return {SymBinOp{op, {std::move(first), std::move(second)}}};
}

SymExpr SymExpr::binop_sorted(SymExprOp op, SymExpr a, SymExpr b) {
  // Constants sort before symbols, so n * 3 and 3 * n both become 3 * n; equal operands keep their
  // places.
  if (b < a) return binop(op, std::move(b), std::move(a));
  return binop(op, std::move(a), std::move(b));
}

std::uint64_t SymExpr::as_usize() const {
  if (const auto* c = std::get_if<SymConst>(&value)) return static_cast<std::uint64_t>(c->value);
  throw pybind11::type_error("SymExpr should be Const to be usize");
}

std::int64_t SymExpr::as_isize() const {
  if (const auto* c = std::get_if<SymConst>(&value)) return c->value;
  throw pybind11::type_error("SymExpr should be Const to be isize");
}

std::strong_ordering operator<=>(const SymExpr& a, const SymExpr& b) {
  // Past this line both sides hold the same alternative, so the std::get calls below cannot throw.
  if (a.value.index() != b.value.index()) return a.value.index() <=> b.value.index();
  if (const auto* c = std::get_if<SymConst>(&a.value)) {
    return c->value <=> std::get<SymConst>(b.value).value;
  }
  if (const auto* v = std::get_if<SymVar>(&a.value)) {
    // std::string compares bytes as unsigned, and a proper prefix first.
    return v->name.compare(std::get<SymVar>(b.value).name) <=> 0;
  }
  const auto& x = std::get<SymBinOp>(a.value);
  const auto& y = std::get<SymBinOp>(b.value);
  if (x.op != y.op) return static_cast<int>(x.op) <=> static_cast<int>(y.op);
  // Dereferencing compares the sub-expressions themselves, recursively, and the second operands
  // matter only when the first are equal.
  if (auto c = *x.args.first <=> *y.args.first; c != 0) return c;
  return *x.args.second <=> *y.args.second;
}

}  // namespace npu::fx
