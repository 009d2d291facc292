#pragma once
// The FX reader's symbolic size: a signed constant, a size symbol, or a sum or product of two
// owned sub-expressions. Plain data; reading it from Python lives with the FX reader.

#include <compare>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "base/box.h"
#include "base/describe.h"

namespace pybind11 {
class handle;
}

namespace npu::fx {

enum class SymExprOp { Add, Mul };
constexpr auto enum_names(SymExprOp) { return std::array{"Add", "Mul"}; }

struct SymExpr;

struct SymConst {
  std::int64_t value = 0;
  bool operator==(const SymConst&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<SymConst>("Const", field("0", &SymConst::value));
  }
};

struct SymVar {
  std::string name;
  bool operator==(const SymVar&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<SymVar>("Var", field("0", &SymVar::name));
  }
};

struct SymBinOp {
  SymExprOp op = SymExprOp::Add;
  std::pair<base::Box<SymExpr>, base::Box<SymExpr>> args;
  bool operator==(const SymBinOp&) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SymBinOp>("BinOp", field("op", &SymBinOp::op), field("args", &SymBinOp::args));
  }
};

// Variants in declaration order: Const, Var, BinOp.
struct SymExpr {
  std::variant<SymConst, SymVar, SymBinOp> value;
  bool operator==(const SymExpr&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<SymExpr>(field("value", &SymExpr::value));
  }

  static SymExpr constant(std::int64_t value) { return {SymConst{value}}; }
  static SymExpr var(std::string name) { return {SymVar{std::move(name)}}; }
  static SymExpr binop(SymExprOp op, SymExpr first, SymExpr second);
  // A binary operation whose first operand is the smaller of the two (see operator<=>).
  static SymExpr binop_sorted(SymExprOp op, SymExpr a, SymExpr b);

  // Reads a Python int, a torch.SymInt, an FX node computing a SymInt, or a sympy expression;
  // raises the Python exception of the first step that fails (sym_expr_reader.cc).
  static SymExpr extract(const pybind11::handle& object);
  static SymExpr from_sympy(const pybind11::handle& expression);

  // The constant, as unsigned (reinterpreted) or signed; other forms raise TypeError
  // "SymExpr should be Const to be usize" / "... isize".
  std::uint64_t as_usize() const;
  std::int64_t as_isize() const;

  // Total order: Const before Var before BinOp; constants by value, names byte by byte,
  // operations by op (Add first), then first operand, then second.
  friend std::strong_ordering operator<=>(const SymExpr& a, const SymExpr& b);
};

inline bool SymBinOp::operator==(const SymBinOp& other) const {
  return op == other.op && args == other.args;
}

}  // namespace npu::fx
