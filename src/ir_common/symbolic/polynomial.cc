/*
 * Turns symbolic expressions into nested coefficient lists, does arithmetic on those lists and
 * turns them back into expressions. from_sym_expr normalises and expands its input, then add_term
 * places each term in a zero polynomial at its exponents; to_sym_expr goes the other way, using up
 * one name per nesting level. The node helpers and the list functions call each other down to the
 * 64-bit values, so both operands must nest equally deep. div_rem builds on them and trims its
 * operands and results, because leading_coefficient reads the last list entry.
 */
#include "ir_common/symbolic/polynomial.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/checked.h"
#include "base/panic.h"
#include "base/assert.h"

namespace npu::ir_common {

namespace {

[[noreturn]] void unreachable(std::string_view what) {
  base::panic(fmt::format("internal error: entered unreachable code: {}", what));
}

PolyNode add_nodes(const PolyNode& x, const PolyNode& y) {
  const auto* xs = x.coeffs();
  const auto* ys = y.coeffs();
  if (xs == nullptr && ys == nullptr)
    return base::wrapping_add(std::get<std::int64_t>(x.value), std::get<std::int64_t>(y.value));
  if (xs == nullptr || ys == nullptr) unreachable("cannot add different level of coefficients");
  return add_coefficient_lists(*xs, *ys);
}

// `level` is the level of x and y themselves. Their entries sit one lower, and the list function
// needs that number to build a zero for entries that x lacks.
PolyNode sub_nodes(const PolyNode& x, const PolyNode& y, std::int64_t level) {
  const auto* xs = x.coeffs();
  const auto* ys = y.coeffs();
  if (xs == nullptr && ys == nullptr)
    return base::wrapping_sub(std::get<std::int64_t>(x.value), std::get<std::int64_t>(y.value));
  if (xs == nullptr || ys == nullptr) unreachable("cannot add different level of coefficients");
  return subtract_coefficient_lists(*xs, *ys, level - 1);
}

// Multiplies lists by convolution: the entry for power i times the entry for power j is added at i
// + j. For [1, 2] and [3, 1] this gives [3, 7, 2], the 7 being 1 * 1 + 2 * 3.
PolyNode mul_nodes(const PolyNode& x, const PolyNode& y, std::int64_t level) {
  const auto* xs = x.coeffs();
  const auto* ys = y.coeffs();
  if (xs == nullptr && ys == nullptr)
    return base::wrapping_mul(std::get<std::int64_t>(x.value), std::get<std::int64_t>(y.value));
  if (xs == nullptr || ys == nullptr) unreachable("cannot multiply different level of coefficients");
  // An empty list is a zero, and the size formula below needs both lists to be non-empty: two
  // empty ones would wrap below 0.
  if (xs->empty() || ys->empty()) return std::vector<PolyNode>{};
  // The slots start as zeros nested like the entries, since add_nodes panics when a value meets a
  // list.
  std::vector<PolyNode> product(xs->size() + ys->size() - 1, Polynomial::zero(level - 1).node);
  for (std::size_t i = 0; i < xs->size(); ++i)
    for (std::size_t j = 0; j < ys->size(); ++j)
      product[i + j] = add_nodes(product[i + j], mul_nodes((*xs)[i], (*ys)[j], level - 1));
  return product;
}

Polynomial trimmed(Polynomial p) {
  Polynomial::trim(p.node);
  return p;
}

void check_same_level(const Polynomial& x, const Polynomial& y) { NPU_ASSERT_EQ(x.level, y.level); }

// Adds a term's coefficient at its exponents, lengthening lists as needed.
void add_term(PolyNode& top, const std::vector<std::size_t>& exponents, std::int64_t coefficient) {
  // Walks one list level per name. With two names, exponents [0, 2] and coefficient 5 turn [[0]]
  // into [[0, 0, 5]].
  PolyNode* node = &top;
  for (std::size_t k = 0; k < exponents.size(); ++k) {
    auto* coeffs = node->coeffs();
    if (coeffs == nullptr) base::panic("assertion failed: index.is_empty()");
    if (exponents[k] >= coeffs->size()) {
      // Entries for the last name are values; those for earlier names are empty lists, which the
      // next round lengthens if the path goes through them. Gaps left by skipped powers stay empty
      // and read as zero.
      const bool values = k + 1 == exponents.size();
      coeffs->resize(exponents[k] + 1, values ? PolyNode(std::int64_t{0}) : PolyNode(std::vector<PolyNode>{}));
    }
    // The pointer is taken after the resize, which may have moved the entries.
    node = &(*coeffs)[exponents[k]];
  }
  if (node->coeffs() != nullptr) base::panic("assertion failed: !index.is_empty()");
  auto& value = std::get<std::int64_t>(node->value);
  // Adding instead of assigning merges like terms: 2 * s0 and 3 * s0 leave 5 at the same place.
  value = base::wrapping_add(value, coefficient);
}

}  // namespace

std::vector<PolyNode> add_coefficient_lists(const std::vector<PolyNode>& a,
                                            const std::vector<PolyNode>& b) {
  std::vector<PolyNode> result;
  const std::size_t n = std::max(a.size(), b.size());
  result.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < a.size() && i < b.size()) {
      result.push_back(add_nodes(a[i], b[i]));
    } else {
      result.push_back(i < a.size() ? a[i] : b[i]);
    }
  }
  // The sum is not trimmed: [1, 2] plus [1, -2] gives [2, 0]. Callers that read the last entry
  // must trim first.
  return result;
}

std::vector<PolyNode> subtract_coefficient_lists(const std::vector<PolyNode>& a,
                                                 const std::vector<PolyNode>& b,
                                                 std::int64_t element_level) {
  std::vector<PolyNode> result;
  const std::size_t n = std::max(a.size(), b.size());
  result.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < a.size() && i < b.size()) {
      result.push_back(sub_nodes(a[i], b[i], element_level));
    } else if (i < a.size()) {
      result.push_back(a[i]);
    } else {
      // Copying b[i] would lose the sign: [5] minus [2, 3] is [3, -3]. The zero must nest as deep
      // as b[i], hence `element_level`.
      result.push_back(sub_nodes(Polynomial::zero(element_level).node, b[i], element_level));
    }
  }
  return result;
}

// A set yields its names sorted and without repeats, so the list meets the uniqueness check in
// from_sym_expr.
std::vector<std::string> collect_division_variables(std::set<std::string> names) {
  return std::vector<std::string>(std::make_move_iterator(names.begin()),
                                  std::make_move_iterator(names.end()));
}

Polynomial Polynomial::zero(std::int64_t level) {
  if (level < -1)
    base::panic(fmt::format("level should be larger than or equal to -1, but got {}", level));
  PolyNode node(std::int64_t{0});
  // Each pass wraps the node in one more list: level -1 gives 0, level 0 gives [0] and level 1
  // gives [[0]].
  for (std::int64_t l = 0; l <= level; ++l) node = PolyNode(std::vector<PolyNode>{std::move(node)});
  return {std::move(node), level};
}

base::Result<Polynomial> Polynomial::from_sym_expr(const SymExpr& expr,
                                                   const std::vector<std::string>& names) {
  std::vector<std::string> runs = names;
  runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
  NPU_ASSERT_EQ_MSG("variables should be list of unique strings", runs.size(), names.size());

  const auto n = static_cast<std::int64_t>(names.size());
  // Without names the level is -1 and the result is a single value, so an expression that still
  // holds a symbol stops at the lookup below.
  Polynomial result = zero(n - 1);
  // Expansion keeps products as given: normalised first, each term holds at most one constant
  // (a product read from outside may nest several, as 2 * (3 * s0)).
  SymExpr normal = expr;
  normal.normalize();
  const SymExpr expanded = NPU_TRY(normal.expand());
  const SymBinOp* top = expanded.get_binop();
  const std::vector<SymExpr> terms = top != nullptr && top->op == SymExprBinOp::Add
                                         ? expanded.flatten(SymExprBinOp::Add)
                                         : std::vector<SymExpr>{expanded};
  for (const SymExpr& term : terms) {
    // No term has Add on top after the split, so a binary node here is a product, and a lone
    // constant or symbol is its own single factor. Over [s0, s1], 3 * s0 * s0 * s1 gives
    // coefficient 3 and exponents [2, 1].
    const SymBinOp* product = term.get_binop();
    const std::vector<SymExpr> factors =
        product != nullptr ? term.flatten(product->op) : std::vector<SymExpr>{term};
    std::int64_t coefficient = 1;
    std::size_t constants = 0;
    std::vector<std::size_t> exponents(names.size(), 0);
    for (const SymExpr& factor : factors) {
      if (const SymConst* c = factor.get_const()) {
        // The constant is assigned, not multiplied in, which is right only while a term holds at
        // most one; the assertion below stops on a second.
        coefficient = c->value;
        NPU_ASSERT_TEXT(++constants < 2, "term_consts.len() < 2");
        continue;
      }
      const SymVar* var = factor.get_var();
      if (var == nullptr) base::panic("term_vars should be variables");
      auto it = std::find(names.begin(), names.end(), var->name);
      NPU_ASSERT_TEXT(it != names.end(), "variables.contains(&var)");
      ++exponents[static_cast<std::size_t>(it - names.begin())];
    }
    add_term(result.node, exponents, coefficient);
  }
  return result;
}

SymExpr Polynomial::to_sym_expr(const PolyNode& node, std::span<const std::string> names) {
  const auto* coeffs = node.coeffs();
  if (coeffs == nullptr) return SymExpr::constant(std::get<std::int64_t>(node.value));
  // Must come before the check on names and the fold: an empty list is the zero that add_term
  // leaves in gaps.
  if (coeffs->empty()) return SymExpr::constant(0);
  NPU_ASSERT_TEXT(!names.empty(), "!variables.is_empty()");
  std::vector<SymExpr> terms;
  terms.reserve(coeffs->size());
  for (std::size_t i = 0; i < coeffs->size(); ++i) {
    // Power 0 passes no operands, for which fold_sorted returns 1, so the entry at index 0 becomes
    // the constant term. [4, 3] over s0 stands for 4 + 3 * s0.
    SymExpr power = SymExpr::fold_sorted(
        SymExprBinOp::Mul, std::vector<SymExpr>(i, SymExpr::var(names.front())), true);
    terms.push_back(SymExpr::new_binop(SymExprBinOp::Mul, to_sym_expr((*coeffs)[i], names.subspan(1)),
                                       std::move(power)));
  }
  return SymExpr::fold_sorted(SymExprBinOp::Add, std::move(terms), true);
}

// Looks at values and not at shape: [], [0] and [[0], []] are all zero, since all_of holds for an
// empty list.
bool Polynomial::is_zero(const PolyNode& node) {
  const auto* coeffs = node.coeffs();
  if (coeffs == nullptr) return std::get<std::int64_t>(node.value) == 0;
  return std::all_of(coeffs->begin(), coeffs->end(), [](const PolyNode& c) { return is_zero(c); });
}

// Drops zero entries from the end of each list but keeps the first, so a zero such as [0, 0]
// becomes [0] and can still be read as a one-entry list. [[1, 0], [0]] becomes [[1]].
void Polynomial::trim(PolyNode& node) {
  auto* coeffs = node.coeffs();
  if (coeffs == nullptr) return;
  for (PolyNode& c : *coeffs) trim(c);
  while (coeffs->size() > 1 && is_zero(coeffs->back())) coeffs->pop_back();
}

// Counts powers of the outermost name only: over [s0, s1], s1 is [[0, 1]] and has degree 0. Zero
// entries at the end are skipped, so the node need not be trimmed.
std::int64_t Polynomial::degree() const {
  const auto* coeffs = node.coeffs();
  if (coeffs == nullptr) return is_zero(node) ? -1 : 0;
  for (std::size_t i = coeffs->size(); i-- > 0;)
    if (!is_zero((*coeffs)[i])) return static_cast<std::int64_t>(i);
  return -1;
}

// Expects a trimmed node: for [1, 2, 0] the last entry would give [0] where the leading
// coefficient is 2.
Polynomial Polynomial::leading_coefficient() const {
  const auto* coeffs = node.coeffs();
  if (is_zero() || coeffs == nullptr) return *this;
  return {PolyNode(std::vector<PolyNode>{coeffs->back()}), level};
}

Polynomial Polynomial::to_low_level() const {
  if (level == -1) base::panic("cannot convert constant to low level");
  const auto* coeffs = node.coeffs();
  if (coeffs == nullptr) unreachable("should be filtered by level check");
  NPU_ASSERT_TEXT(coeffs->size() == 1, "coeffs.len() == 1");
  return {coeffs->front(), level - 1};
}

// Levels are not compared here, nor in sub and mul; the result takes the level of x. div_rem
// checks them before each call.
Polynomial Polynomial::add(const Polynomial& x, const Polynomial& y) {
  return {add_nodes(x.node, y.node), x.level};
}

Polynomial Polynomial::sub(const Polynomial& x, const Polynomial& y) {
  return {sub_nodes(x.node, y.node, x.level), x.level};
}

Polynomial Polynomial::mul(const Polynomial& x, const Polynomial& y) {
  return {mul_nodes(x.node, y.node, x.level), x.level};
}

// Each round divides the leading coefficients, shifts the result to the right power and subtracts
// that multiple of the divisor. [2, 7, 6] by [1, 2] first gives 6 / 2 = 3 at shift 1, leaving [2,
// 4], then 4 / 2 = 2 at shift 0, leaving [0]; the quotient is [2, 3].
std::pair<Polynomial, Polynomial> Polynomial::div_rem(const Polynomial& dividend,
                                                      const Polynomial& divisor) {
  check_same_level(dividend, divisor);
  NPU_ASSERT_TEXT(divisor.level > -1, "divisor.level > -1");
  if (divisor.degree() == -1) base::panic("division by zero");
  const std::int64_t level = divisor.level;
  const Polynomial b = trimmed(divisor);
  Polynomial quotient = zero(level);
  Polynomial remainder = trimmed(dividend);
  const std::int64_t dividend_degree = remainder.degree();
  const std::int64_t divisor_degree = b.degree();
  if (dividend_degree < divisor_degree) return {quotient, remainder};
  const Polynomial lead_b = b.leading_coefficient();

  for (std::int64_t step = 0; step < dividend_degree - divisor_degree + 1; ++step) {
    const Polynomial lead_r = remainder.leading_coefficient();
    Polynomial q;
    Polynomial r;
    if (level == 0) {
      const Polynomial low_r = lead_r.to_low_level();
      const Polynomial low_b = lead_b.to_low_level();
      if (low_r.node.coeffs() != nullptr) unreachable("remainder leading coefficient should be value");
      if (low_b.node.coeffs() != nullptr) unreachable("divisor leading coefficient should be value");
      const std::int64_t x = std::get<std::int64_t>(low_r.node.value);
      const std::int64_t y = std::get<std::int64_t>(low_b.node.value);
      // MIN / -1 lies outside the domain; it wraps rather than trapping.
      const std::int64_t quot = base::try_div(x, y).value_or(x);
      q = {PolyNode(quot), -1};
      // For MIN / -1 the quotient is MIN and its product with -1 wraps back to MIN, so r is 0 and
      // the step counts as exact.
      r = {PolyNode(base::wrapping_sub(x, base::wrapping_mul(quot, y))), -1};
    } else {
      // Above level 0 the leading coefficients are polynomials in the remaining names, so they are
      // divided the same way one level lower. The divisor's is non-zero because b is trimmed and
      // not zero.
      std::tie(q, r) = div_rem(lead_r.to_low_level(), lead_b.to_low_level());
    }
    // An inexact step is dropped whole, partial q included: [1, 3] by [0, 2] returns quotient [0]
    // and remainder [1, 3].
    if (!r.is_zero()) break;

    Polynomial term{PolyNode(std::vector<PolyNode>{std::move(q.node)}), level};
    // The degree is read anew each round, since one subtraction can cancel several powers at once.
    const std::int64_t shift = remainder.degree() - divisor_degree;
    if (!term.is_zero()) {
      auto& coeffs = *term.node.coeffs();
      // Zeros in front multiply by a power of the outermost name: [3] with shift 1 becomes [0, 3].
      coeffs.insert(coeffs.begin(), static_cast<std::size_t>(shift), zero(level - 1).node);
    }
    check_same_level(quotient, term);
    quotient = trimmed(add(quotient, term));
    check_same_level(b, term);
    const Polynomial product = trimmed(mul(b, term));
    check_same_level(remainder, product);
    remainder = trimmed(sub(remainder, product));
    if (remainder.degree() < divisor_degree) break;
    if (remainder.degree() >= dividend_degree) base::panic("remainder degree should decrease");
  }
  // On each exit the dividend equals quotient * divisor + remainder in wrapping arithmetic. After
  // an inexact step the remainder's degree may still reach the divisor's, so callers must test it
  // for zero to know that the division came out even.
  return {quotient, remainder};
}

}  // namespace npu::ir_common
