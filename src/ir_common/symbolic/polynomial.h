#pragma once
// Polynomials with integer coefficients over an ordered list of symbol names, the normal form in
// which symbolic sizes are divided. A node of level L is the list of coefficients of the powers
// of names[d] (d = top level - L), each a node of level L - 1; level -1 nodes are values.
// Coefficient arithmetic wraps in 64 bits.

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "ir_common/symbolic/sym_expr.h"

namespace npu::ir_common {

struct PolyNode {
  std::variant<std::int64_t, std::vector<PolyNode>> value;

  PolyNode() = default;
  PolyNode(std::int64_t v) : value(v) {}
  PolyNode(std::vector<PolyNode> coeffs) : value(std::move(coeffs)) {}
  const std::vector<PolyNode>* coeffs() const { return std::get_if<std::vector<PolyNode>>(&value); }
  std::vector<PolyNode>* coeffs() { return std::get_if<std::vector<PolyNode>>(&value); }
  bool operator==(const PolyNode&) const = default;
};

struct Polynomial {
  PolyNode node;
  std::int64_t level = -1;

  bool operator==(const Polynomial&) const = default;

  // [zero of level - 1] down to the value 0; stops below level -1.
  static Polynomial zero(std::int64_t level);
  // The polynomial of an expression over distinct names (untrimmed). Fails when the expansion
  // exceeds its bound; stops on a term that is not a product of one constant and named symbols.
  static base::Result<Polynomial> from_sym_expr(const SymExpr& expr,
                                                const std::vector<std::string>& names);
  // The expression of a node over the names of its level and the levels below.
  static SymExpr to_sym_expr(const PolyNode& node, std::span<const std::string> names);

  static bool is_zero(const PolyNode& node);
  static void trim(PolyNode& node);
  bool is_zero() const { return is_zero(node); }
  // -1 for zero, 0 for a non-zero value, else the index of the last non-zero coefficient.
  std::int64_t degree() const;
  // The last coefficient as a one-entry list at this level (this itself for values and zero).
  Polynomial leading_coefficient() const;
  // A one-entry list seen as its entry, one level lower.
  Polynomial to_low_level() const;

  static Polynomial add(const Polynomial& x, const Polynomial& y);
  static Polynomial sub(const Polynomial& x, const Polynomial& y);
  static Polynomial mul(const Polynomial& x, const Polynomial& y);
  // Recursive long division, proceeding while leading coefficients divide exactly.
  static std::pair<Polynomial, Polynomial> div_rem(const Polynomial& dividend,
                                                   const Polynomial& divisor);
};

// Entry-wise sum; an entry only one side has is copied.
std::vector<PolyNode> add_coefficient_lists(const std::vector<PolyNode>& a,
                                            const std::vector<PolyNode>& b);
// Entry-wise difference; an entry only b has is subtracted from the zero of `element_level`.
std::vector<PolyNode> subtract_coefficient_lists(const std::vector<PolyNode>& a,
                                                 const std::vector<PolyNode>& b,
                                                 std::int64_t element_level);
// The variable list of a division: names[i] is the variable of level i (sorted).
std::vector<std::string> collect_division_variables(std::set<std::string> names);

}  // namespace npu::ir_common
