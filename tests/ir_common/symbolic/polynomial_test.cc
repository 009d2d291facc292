/*
 * Checks polynomials stored as nested coefficient lists: conversion from and to symbolic sizes,
 * arithmetic, trimming and long division. An index is a power; the outer list belongs to the first
 * variable and the innermost to the last. The level tells the nesting: -1 is a bare constant, 0 a
 * list of constants, 1 a list of such lists. Equality compares the stored entries, so trailing
 * zeros count and trim matters before a comparison. Levels that do not match the nesting or each
 * other end in a panic, whose text is compared as well.
 */
#include <gtest/gtest.h>

#include "ir_common/symbolic/polynomial.h"
#include "tests/support/panic_text.h"
#include "tests/ir_common/symbolic/sym_builders.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;
using Op = SymExprBinOp;
using L = std::vector<PolyNode>;

// A list of one nested list: `L{L{0}}` alone reads as a copy of `L{0}` to clang and as a list
// holding it to GCC.
PolyNode N(L coefficients) { return PolyNode(std::move(coefficients)); }

using testing::add;
using testing::c;
using testing::mul;
using testing::v;

const std::vector<std::string> kS0S1{"s0", "s1"};

// A zero keeps one entry on each level, {{0}} at level 1, rather than an empty list.
TEST(Polynomial, ZeroHasOneEntryPerLevel) {
  EXPECT_EQ(Polynomial::zero(-1), (Polynomial{PolyNode(0), -1}));
  EXPECT_EQ(Polynomial::zero(1), (Polynomial{L{N(L{0})}, 1}));
  EXPECT_EQ(panic_text_of([] { Polynomial::zero(-2); }),
            "level should be larger than or equal to -1, but got -2");
}

TEST(Polynomial, FromAndToSymbolicSizes) {
  // 2*s0*s1 + 3*s1 + 1 and 1 + s1*(3 + 2*s0) expand to the same terms.
  const SymExpr a = add(add(mul(mul(c(2), v("s0")), v("s1")), mul(c(3), v("s1"))), c(1));
  const SymExpr b = add(c(1), mul(v("s1"), add(c(3), mul(c(2), v("s0")))));
  // The outer index is the power of s0: {1, 3} is 1 + 3*s1, and {0, 2} is 2*s1, to be multiplied
  // by s0.
  const PolyNode expected = L{L{1, 3}, L{0, 2}};
  EXPECT_EQ(Polynomial::from_sym_expr(a, kS0S1)->node, expected);
  Polynomial pb = *Polynomial::from_sym_expr(b, kS0S1);
  // Trailing zeros left by the expansion would make an equal polynomial compare as different, so
  // they are cut first.
  Polynomial::trim(pb.node);
  EXPECT_EQ(pb.node, expected);
  EXPECT_EQ(Polynomial::to_sym_expr(expected, kS0S1).to_string(),
            "((1 Add (3 Mul s1)) Add (s1 Mul (2 Mul s0)))");
  EXPECT_EQ(Polynomial::to_sym_expr(Polynomial::zero(1).node, kS0S1), c(0));
  // Cancelling terms leave zero entries: s0 + s0*s0 - s0*s0 over s0.
  const SymExpr s = add(add(v("s0"), mul(v("s0"), v("s0"))), mul(c(-1), mul(v("s0"), v("s0"))));
  const Polynomial ps = *Polynomial::from_sym_expr(s, {"s0"});
  // The square cancels to 1 - 1 = 0 but keeps its slot. degree skips that zero and gives 1.
  EXPECT_EQ(ps.node, (PolyNode(L{0, 1, 0})));
  EXPECT_EQ(ps.degree(), 1);
  // The two numbers are the count of distinct names, 1, and the count of names given, 2.
  EXPECT_EQ(panic_text_of([] { (void)Polynomial::from_sym_expr(v("a"), {"a", "a"}); }),
            "assertion `left == right` failed: variables should be list of unique strings\n  left: 1\n right: 2");
  EXPECT_EQ(panic_text_of([] { (void)Polynomial::from_sym_expr(v("b"), {"a"}); }),
            "assertion failed: variables.contains(&var)");
}

TEST(Polynomial, Arithmetic) {
  EXPECT_EQ(Polynomial::mul({L{1, 1}, 0}, {L{1, 1}, 0}).node, (PolyNode(L{1, 2, 1})));
  // An empty list also stands for zero, and a product with it stays empty instead of becoming {0}.
  EXPECT_EQ(Polynomial::mul({L{}, 0}, {L{1, 1}, 0}).node, PolyNode(L{}));
  EXPECT_EQ(Polynomial::sub({L{1}, 0}, {L{0, 1}, 0}).node, (PolyNode(L{1, -1})));
  EXPECT_EQ(Polynomial::add({L{N(L{1})}, 1}, {L{L{0}, L{2}}, 1}).node, (PolyNode(L{L{1}, L{2}})));
  EXPECT_EQ(add_coefficient_lists(L{1, 2}, L{5}), (L{6, 2}));
  EXPECT_EQ(add_coefficient_lists(L{}, L{3, 4}), (L{3, 4}));
  EXPECT_EQ(add_coefficient_lists(L{L{1}, L{2}}, L{N(L{3, 4})}), (L{L{4, 4}, L{2}}));
  // The last argument is the level of the entries, -1 for bare constants. The shorter left list is
  // filled up with zeros: 5 - 1 = 4 and 0 - 2 = -2.
  EXPECT_EQ(subtract_coefficient_lists(L{5}, L{1, 2}, -1), (L{4, -2}));
  // A missing left coefficient is the zero of the explicit level, also for three symbols.
  EXPECT_EQ(subtract_coefficient_lists(L{}, L{N(L{N(L{1, 2})})}, 1), (L{N(L{N(L{-1, -2})})}));
  EXPECT_EQ(panic_text_of([] { (void)add_coefficient_lists(L{1}, L{N(L{1})}); }),
            "internal error: entered unreachable code: cannot add different level of coefficients");
  EXPECT_EQ(panic_text_of([] { (void)subtract_coefficient_lists(L{N(L{1})}, L{1}, 0); }),
            "internal error: entered unreachable code: cannot add different level of coefficients");
  // Both claim level 0, but the right one holds a nested list. The mismatch is found when the
  // coefficients themselves are multiplied.
  EXPECT_EQ(panic_text_of([] { (void)Polynomial::mul({L{1}, 0}, {L{N(L{1})}, 0}); }),
            "internal error: entered unreachable code: cannot multiply different level of coefficients");
}

TEST(Polynomial, TrimDegreeAndLevels) {
  // Trimming has to work from the inside out: {0, 0} shrinks to {0}, which then counts as a zero
  // tail of the outer list. One entry is kept, while an empty list stays empty.
  PolyNode n = L{L{0}, L{0, 0}};
  Polynomial::trim(n);
  EXPECT_EQ(n, PolyNode(L{N(L{0})}));
  PolyNode empty = L{};
  Polynomial::trim(empty);
  EXPECT_EQ(empty, PolyNode(L{}));
  EXPECT_EQ((Polynomial{L{L{}, L{0}}, 1}).degree(), -1);
  // The last stored entry is taken as it stands, so an untrimmed {1, 2, 0} gives 0. Trim first
  // where the true leading coefficient is needed.
  EXPECT_EQ((Polynomial{L{1, 2, 0}, 0}).leading_coefficient(), (Polynomial{L{0}, 0}));
  EXPECT_EQ((Polynomial{L{1, 2}, 0}).leading_coefficient(), (Polynomial{L{2}, 0}));
  // Dropping a level works when the outer list has a single entry, meaning the outer symbol does
  // not occur. {1, 2} at level 0 does depend on its symbol and is refused below.
  EXPECT_EQ((Polynomial{L{N(L{1, 2})}, 1}).to_low_level(), (Polynomial{L{1, 2}, 0}));
  EXPECT_EQ(panic_text_of([] { (void)Polynomial{PolyNode(3), -1}.to_low_level(); }),
            "cannot convert constant to low level");
  EXPECT_EQ(panic_text_of([] { (void)Polynomial{L{1, 2}, 0}.to_low_level(); }),
            "assertion failed: coeffs.len() == 1");
}

TEST(Polynomial, LongDivision) {
  auto divide = [](const PolyNode& a, const PolyNode& b, std::int64_t level) {
    return Polynomial::div_rem({a, level}, {b, level});
  };
  auto [q1, r1] = divide(L{0, 2}, L{2}, 0);  // 2*s0 / 2
  EXPECT_EQ(q1.node, PolyNode(L{0, 1}));
  EXPECT_TRUE(r1.is_zero());
  // Coefficients are integers, so a leading term that doesn't divide exactly ends the division and
  // the whole dividend becomes the remainder.
  auto [q2, r2] = divide(L{1, 3}, L{0, 2}, 0);  // (3*s0 + 1) / (2*s0): 3 / 2 is not exact
  EXPECT_TRUE(q2.is_zero());
  EXPECT_EQ(r2.node, PolyNode(L{1, 3}));
  // The dividend's trailing zero must not be taken for its leading term: s0 / s0 is still 1.
  auto [q3, r3] = divide(L{0, 1, 0}, L{0, 1}, 0);
  EXPECT_EQ(q3.node, PolyNode(L{1}));
  EXPECT_TRUE(r3.is_zero());
  // Over s0, s1: (s0*s1 + s1) / s1 is 1 + s0; (s0*s1 + s0) / s1 stops at once.
  auto [q4, r4] = divide(L{L{0, 1}, L{0, 1}}, L{N(L{0, 1})}, 1);
  EXPECT_EQ(Polynomial::to_sym_expr(q4.node, kS0S1).to_string(), "(1 Add s0)");
  EXPECT_TRUE(r4.is_zero());
  // The dividend is s0*(1 + s1). Its leading coefficient 1 + s1 is not a multiple of s1, so
  // nothing is split off, although the term s0*s1 alone would divide.
  auto [q5, r5] = divide(L{L{0}, L{1, 1}}, L{N(L{0, 1})}, 1);
  EXPECT_TRUE(q5.is_zero());
  EXPECT_EQ(r5.node, (PolyNode(L{L{0}, L{1, 1}})));
  EXPECT_EQ(panic_text_of([&] { divide(L{1}, L{0}, 0); }), "division by zero");
  EXPECT_EQ(panic_text_of([&] { divide(PolyNode(1), PolyNode(1), -1); }),
            "assertion failed: divisor.level > -1");
  EXPECT_EQ(panic_text_of([&] { Polynomial::div_rem({L{1}, 0}, {L{N(L{1})}, 1}); }),
            "assertion `left == right` failed\n  left: 0\n right: 1");
}

TEST(Polynomial, SymbolicQuotientsNestByVariableOrder) {
  const SymExpr dividend = add(mul(v("s0"), v("s1")), v("s0"));
  // Dividing by 1 still goes through the nested form, so s0*s1 + s0 comes back grouped by s0, its
  // outer variable.
  auto [q, r] = *SymExpr::div_rem(dividend, c(1));
  EXPECT_EQ(q.to_string(), "(s0 Mul (1 Add s1))");
  EXPECT_EQ(r, c(0));
  auto [q2, r2] = *SymExpr::div_rem(v("s0"), v("s1"));
  EXPECT_EQ(q2, c(0));
  EXPECT_EQ(r2, v("s0"));
  // add has already folded 1 + 2 into 3. Without a symbol there is no level to divide on, so this
  // is an error even though 3 / 3 is exact.
  EXPECT_EQ(SymExpr::div_rem(add(c(1), c(2)), c(3)).error().message(),
            "cannot divide 3 by 3 as polynomials: no symbol");
}

}  // namespace
}  // namespace npu::ir_common
