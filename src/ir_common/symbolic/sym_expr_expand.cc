// Expansion of a symbolic size into a sum of products, the first step of polynomial division.

#include <fmt/format.h>

#include "ir_common/symbolic/sym_expr.h"

namespace npu::ir_common {

namespace {

bool is_sum(const SymExpr& e) {
  const SymBinOp* b = e.get_binop();
  return b != nullptr && b->op == SymExprBinOp::Add;
}

// The addends of a sum; anything else is a single term.
std::vector<SymExpr> terms_of(const SymExpr& e) {
  return is_sum(e) ? e.flatten(SymExprBinOp::Add) : std::vector<SymExpr>{e};
}

base::Status check_term_count(std::size_t count) {
  if (count > kMaxExpandedTerms)
    return base::make_error(fmt::format(
        "expanding the symbolic size needs {} terms, more than the {} allowed", count,
        kMaxExpandedTerms));
  return {};
}

}  // namespace

base::Result<std::vector<SymExpr>> expand_operands(const std::vector<SymExpr>& operands) {
  std::vector<SymExpr> expanded;
  expanded.reserve(operands.size());
  for (const SymExpr& operand : operands) expanded.push_back(NPU_TRY(operand.expand()));
  return expanded;
}

std::vector<SymExpr> multiply_term_lists(std::vector<SymExpr> a, std::vector<SymExpr> b) {
  std::vector<SymExpr> products;
  products.reserve(a.size() * b.size());
  for (const SymExpr& x : a)
    for (const SymExpr& y : b) products.push_back(SymExpr::new_binop(SymExprBinOp::Mul, x, y));
  return products;
}

base::Result<SymExpr> SymExpr::expand() const {
  const SymBinOp* b = get_binop();
  if (b == nullptr) return *this;
  std::vector<SymExpr> operands = NPU_TRY(expand_operands(flatten(b->op)));
  if (b->op == SymExprBinOp::Add) {
    std::size_t count = 0;
    for (const SymExpr& operand : operands) count += is_sum(operand) ? operand.flatten(b->op).size() : 1;
    NPU_TRY(check_term_count(count));
    return fold_sorted(SymExprBinOp::Add, std::move(operands), true);
  }

  std::vector<SymExpr> sums;
  std::vector<SymExpr> others;
  for (SymExpr& factor : operands) (is_sum(factor) ? sums : others).push_back(std::move(factor));
  if (sums.empty()) return *this;

  SymExpr accumulator = std::move(sums.front());
  if (!others.empty()) {
    const SymExpr product = fold_sorted(SymExprBinOp::Mul, std::move(others), true);
    std::vector<SymExpr> scaled;
    for (SymExpr& term : accumulator.flatten(SymExprBinOp::Add))
      scaled.push_back(new_binop(SymExprBinOp::Mul, product, std::move(term)));
    accumulator = fold_sorted(SymExprBinOp::Add, std::move(scaled), true);
  }
  for (std::size_t i = 1; i < sums.size(); ++i) {
    // A product whose sum collapsed to one term is one term, not a list of addends.
    std::vector<SymExpr> left = terms_of(accumulator);
    std::vector<SymExpr> right = sums[i].flatten(SymExprBinOp::Add);
    NPU_TRY(check_term_count(left.size() * right.size()));
    accumulator =
        fold_sorted(SymExprBinOp::Add, multiply_term_lists(std::move(left), std::move(right)), true);
  }
  return accumulator;
}

}  // namespace npu::ir_common
