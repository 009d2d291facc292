#pragma once
// Short builders of symbolic sizes, shared by the symbolic tests.

#include <cstdint>
#include <string>
#include <utility>

#include "ir_common/symbolic/sym_expr.h"

namespace npu::ir_common::testing {

inline SymExpr c(std::int64_t v) { return SymExpr::constant(v); }
inline SymExpr v(std::string name) { return SymExpr::var(std::move(name)); }
inline SymExpr add(SymExpr a, SymExpr b) {
  return SymExpr::new_binop(SymExprBinOp::Add, std::move(a), std::move(b));
}
inline SymExpr mul(SymExpr a, SymExpr b) {
  return SymExpr::new_binop(SymExprBinOp::Mul, std::move(a), std::move(b));
}

}  // namespace npu::ir_common::testing
