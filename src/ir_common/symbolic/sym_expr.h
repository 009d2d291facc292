#pragma once
// Symbolic sizes: a tensor size that may not be known as a number yet. An integer constant, a
// named symbol (a dynamic dimension such as s0), or a sum or product of two such expressions.
// Expressions built with new_binop stay in a normal form (canonical operand order, constants
// folded, identities removed at the top of a chain); equality is structural.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "alu/shape_rules.h"
#include "base/box.h"
#include "base/describe.h"
#include "base/result.h"

namespace npu::fx {
struct SymExpr;
}

namespace npu::ir_common {

// The position doubles as the identity element: the empty sum is 0, the empty product 1.
enum class SymExprBinOp : std::uint8_t { Add, Mul };
constexpr auto enum_names(SymExprBinOp) { return std::array{"Add", "Mul"}; }
using SymOp = SymExprBinOp;

// Deepest nesting accepted from outside (JSON, the FX reader); deeper expressions are refused.
inline constexpr std::size_t kMaxSymExprDepth = 256;
// Most terms an expansion into a sum of products may reach before it is refused.
inline constexpr std::size_t kMaxExpandedTerms = 256;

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
  SymExprBinOp op = SymExprBinOp::Add;
  std::pair<base::Box<SymExpr>, base::Box<SymExpr>> args;  // left, right
  bool operator==(const SymBinOp&) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SymBinOp>("BinOp", field("op", &SymBinOp::op), field("args", &SymBinOp::args));
  }
};

using SymValues = std::map<std::string, std::int64_t, std::less<>>;

struct SymExpr {
  std::variant<SymConst, SymVar, SymBinOp> value;

  SymExpr() = default;
  SymExpr(SymConst c) : value(c) {}
  SymExpr(SymVar v) : value(std::move(v)) {}
  SymExpr(SymBinOp b) : value(std::move(b)) {}
  static SymExpr constant(std::int64_t value) { return SymConst{value}; }
  static SymExpr var(std::string name) { return SymVar{std::move(name)}; }
  // A BinOp exactly as given: no reordering, no simplification.
  static SymExpr raw_binop(SymExprBinOp op, SymExpr left, SymExpr right);

  // Takes over the FX reader's expression: same forms, operator and operand order, no
  // normalisation. Fails for expressions nested deeper than kMaxSymExprDepth.
  static base::Result<SymExpr> from_fx(fx::SymExpr&& expr);

  bool is_const() const { return std::holds_alternative<SymConst>(value); }
  const SymConst* get_const() const { return std::get_if<SymConst>(&value); }
  const SymVar* get_var() const { return std::get_if<SymVar>(&value); }
  const SymBinOp* get_binop() const { return std::get_if<SymBinOp>(&value); }
  SymBinOp* get_binop() { return std::get_if<SymBinOp>(&value); }
  // The integer of a constant, or "SymExpr is not a constant".
  base::Result<std::int64_t> as_const() const;
  base::Result<std::int64_t> into_const() && { return as_const(); }

  // The sum or product with the operand that orders first on the left, normalised when asked.
  static SymExpr binop(SymExprBinOp op, SymExpr a, SymExpr b, bool normalize);
  static SymExpr new_binop(SymExprBinOp op, SymExpr a, SymExpr b) {
    return binop(op, std::move(a), std::move(b), true);
  }
  // a - b as a + (-1 * b).
  static SymExpr sub(SymExpr a, SymExpr b);
  // The n-ary sum or product: 0 or 1 for no operand, the operand for one, otherwise the operands
  // sorted and combined from the left.
  static SymExpr fold_sorted(SymExprBinOp op, std::vector<SymExpr> operands, bool normalize);
  // The operands of the chain of `op` under this expression (copies), left to right.
  std::vector<SymExpr> flatten(SymExprBinOp op) const;

  // Normalises the operands, then folds the constants of this node's chain and applies the
  // identities at this node.
  void normalize();
  void fold_constants();
  void apply_identities();

  // Replaces the named symbols by their values, simplifying each rebuilt node.
  SymExpr substitute(const SymValues& values) const;
  // The names of the symbols, in sorted order.
  std::set<std::string> variables() const;
  // The expression as a sum of products; fails beyond kMaxExpandedTerms terms.
  base::Result<SymExpr> expand() const;

  // The exact quotient, or nothing when the division leaves a remainder. Both operands are
  // normalised first. Fails for a zero divisor, an overflowing constant division and an
  // expansion beyond its bound.
  static base::Result<std::optional<SymExpr>> div(const SymExpr& a, const SymExpr& b);
  // The quotient rounded up for constants; a symbolic division must be exact. Fails otherwise,
  // and as div does.
  static base::Result<SymExpr> div_ceil(const SymExpr& a, const SymExpr& b);
  // Quotient and remainder by polynomial long division over the symbols of both operands (at
  // least one symbol, and the divisor must not be zero).
  static base::Result<std::pair<SymExpr, SymExpr>> div_rem(const SymExpr& a, const SymExpr& b);

  // Display form: constants in decimal, symbols by name, "(left Add right)" / "(left Mul right)".
  std::string to_string() const;

  // Total order: Const < Var < BinOp; constants by value, names bytewise, operations by
  // operator, left operand, right operand.
  static std::strong_ordering cmp(const SymExpr& a, const SymExpr& b);
  std::strong_ordering operator<=>(const SymExpr& other) const { return cmp(*this, other); }
  bool operator==(const SymExpr&) const = default;

  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<SymExpr>(field("value", &SymExpr::value));
  }
};

inline bool SymBinOp::operator==(const SymBinOp& other) const {
  return op == other.op && args == other.args;
}

// Each operand expanded, in order.
base::Result<std::vector<SymExpr>> expand_operands(const std::vector<SymExpr>& operands);
// All pairwise products (a from A outer, b from B inner), each built with new_binop.
std::vector<SymExpr> multiply_term_lists(std::vector<SymExpr> a, std::vector<SymExpr> b);

// The sum or product of a list, folded from the operator's identity with new_binop.
SymExpr fold_sym_exprs(SymOp op, std::span<const SymExpr> items);

// Broadcast of symbolic shapes: "is 1" and "equal" are structural.
std::optional<alu::BroadcastShape<SymExpr>> broadcast_all_sym(
    std::span<const std::vector<SymExpr>> shapes);
// Whether `source` broadcasts to `target`: no more axes, and from the last axis back every
// source size is the constant 1 or structurally equal to the target's.
bool can_broadcast_sym(std::span<const SymExpr> target, std::span<const SymExpr> source);
// The entries that are the constant -1 (a view's inferred size).
std::size_t count_minus_one(std::span<const SymExpr> sizes);
// The product of the sizes other than the constant -1, folded from the constant 1 with
// new_binop; the constant 1 itself when nothing is left.
SymExpr known_size_product(std::span<const SymExpr> sizes);

}  // namespace npu::ir_common
