/*
 * Checks symbolic sizes, which are trees of 64-bit constants, names, and Add and Mul nodes. add
 * and mul order operands and fold constants while building, whereas raw keeps a tree exactly as
 * written, like one read from elsewhere. Equality compares trees and not values, so many cases
 * compare the printed form to pin the exact grouping. Division brings raw operands into normal
 * form itself, and it tells an inexact quotient from an error. The last tests apply the
 * expressions to shapes: broadcasting, -1 sizes and element counts.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/debug.h"
#include "fx/sym_expr.h"
#include "ir_common/symbolic/sym_expr.h"
#include "tests/ir_common/symbolic/sym_builders.h"

namespace npu::ir_common {
namespace {

using Op = SymExprBinOp;

using testing::add;
using testing::c;
using testing::mul;
using testing::v;
// No ordering and no folding: raw(Op::Add, c(0), v("x")) stays 0 + x, where add would give x.
SymExpr raw(Op op, SymExpr a, SymExpr b) { return SymExpr::raw_binop(op, std::move(a), std::move(b)); }

TEST(SymExpr, NormalFormOfBuiltExpressions) {
  // Names sort before operations, which puts s1 to the left of (2 Mul s0). Like terms are not
  // merged, so x - x stays a sum. Constant arithmetic is modulo 2^64: 2^62 * 4 gives 0.
  const std::vector<std::pair<SymExpr, std::string>> cases = {
      {add(mul(c(2), v("s0")), c(1)), "(1 Add (2 Mul s0))"},
      {add(v("s1"), v("s0")), "(s0 Add s1)"},
      {mul(c(2), c(3)), "6"},
      {mul(v("x"), c(0)), "0"},
      {mul(c(1), v("x")), "x"},
      {add(v("x"), c(0)), "x"},
      {mul(mul(v("s1"), c(2)), v("s0")), "(s1 Mul (2 Mul s0))"},
      {mul(mul(v("s0"), v("s1")), v("s2")), "(s2 Mul (s0 Mul s1))"},
      {mul(mul(v("s1"), v("s2")), v("s0")), "(s0 Mul (s1 Mul s2))"},
      // A folded identity goes from the whole chain, not only from its innermost node.
      {add(add(v("x"), c(1)), add(v("y"), c(-1))), "(x Add y)"},
      {mul(mul(c(-1), v("x")), mul(c(-1), v("y"))), "(x Mul y)"},
      {mul(mul(c(2), v("x")), mul(c(0), v("y"))), "0"},
      {SymExpr::sub(v("x"), v("x")), "(x Add (-1 Mul x))"},
      {SymExpr::sub(v("s0"), v("s1")), "(s0 Add (-1 Mul s1))"},
      {mul(c(std::int64_t{1} << 62), c(4)), "0"},  // wraps
  };
  for (const auto& [expr, text] : cases) EXPECT_EQ(expr.to_string(), text);
  // Operand order is normalised but grouping is not: both sides have the same value, yet
  // (s0*s1)*s2 and (s1*s2)*s0 remain different trees.
  EXPECT_NE(mul(mul(v("s0"), v("s1")), v("s2")), mul(mul(v("s1"), v("s2")), v("s0")));
  EXPECT_EQ(add(v("a"), v("b")), add(v("b"), v("a")));
}

// Constants compare by value and names byte by byte, so Z comes before a and N before Na. Any Add
// sorts before any Mul; within one operation the operands decide from left to right. raw is
// needed, as add would fold 0 + 0 into a constant.
TEST(SymExpr, OrderPlacesConstantsThenNamesThenOperations) {
  auto less = [](const SymExpr& a, const SymExpr& b) { return SymExpr::cmp(a, b) < 0; };
  EXPECT_TRUE(less(c(-1), c(3)));
  EXPECT_TRUE(less(c(100), v("a")));
  EXPECT_TRUE(less(v("N"), v("Na")));
  EXPECT_TRUE(less(v("Z"), v("a")));
  EXPECT_TRUE(less(v("z"), raw(Op::Add, c(0), c(0))));
  EXPECT_TRUE(less(raw(Op::Add, v("z"), v("z")), raw(Op::Mul, c(0), c(0))));
  EXPECT_TRUE(less(raw(Op::Add, v("a"), v("b")), raw(Op::Add, v("a"), v("c"))));
  EXPECT_TRUE(SymExpr::cmp(raw(Op::Mul, v("a"), c(1)), raw(Op::Mul, v("a"), c(1))) == 0);
}

TEST(SymExpr, FoldsAndFlattens) {
  EXPECT_EQ(SymExpr::fold_sorted(Op::Add, {}, true), c(0));
  EXPECT_EQ(SymExpr::fold_sorted(Op::Mul, {}, true), c(1));
  // A single operand is handed back untouched, even one that is not in normal form.
  const SymExpr unnormal = raw(Op::Add, c(0), v("x"));
  EXPECT_EQ(SymExpr::fold_sorted(Op::Add, {unnormal}, true), unnormal);
  // With false the list is sorted first, to 2, a, b. 2 and a combine to (2 Add a), and b then goes
  // to its left because names sort before operations.
  EXPECT_EQ(SymExpr::fold_sorted(Op::Add, {v("b"), c(2), v("a")}, false).to_string(),
            "(b Add (2 Add a))");
  // Flattening opens nodes of the requested operation and stops at others: b * c stays one term of
  // the sum, and seen as a product the whole sum is a single factor.
  const SymExpr e = raw(Op::Add, raw(Op::Add, v("a"), raw(Op::Mul, v("b"), v("c"))), v("d"));
  EXPECT_EQ(e.flatten(Op::Add), (std::vector<SymExpr>{v("a"), raw(Op::Mul, v("b"), v("c")), v("d")}));
  EXPECT_EQ(e.flatten(Op::Mul), std::vector<SymExpr>{e});
}

TEST(SymExpr, SumAndProductOfLists) {
  EXPECT_EQ(fold_sym_exprs(Op::Add, {}), c(0));
  EXPECT_EQ(fold_sym_exprs(Op::Mul, {}), c(1));
  const std::vector<SymExpr> one{v("x")};
  // The fold starts from the identity, 1 for Mul and 0 for Add, which then folds away.
  EXPECT_EQ(fold_sym_exprs(Op::Mul, one), mul(c(1), v("x")));
  const std::vector<SymExpr> two{v("x"), v("y")};
  EXPECT_EQ(fold_sym_exprs(Op::Add, two), add(add(c(0), v("x")), v("y")));
  EXPECT_EQ(fold_sym_exprs(Op::Add, two).to_string(), "(x Add y)");
  // 2 and 3 are merged across the symbol between them, giving 6 * s0.
  const std::vector<SymExpr> sizes{c(2), v("s0"), c(3)};
  EXPECT_EQ(fold_sym_exprs(Op::Mul, sizes).to_string(), "(6 Mul s0)");
}

TEST(SymExpr, SubstituteKeepsGivenOrderOfSymbolicNodes) {
  const SymExpr e = add(mul(c(2), v("s0")), c(1));
  EXPECT_EQ(e.substitute({}), e);
  EXPECT_EQ(e.substitute({{"s0", 3}}), c(7));
  // n = 1 turns a * n into a, and the sum stays b + a; add would have sorted it to a + b. With n =
  // 0 the product is 0 and drops out of the sum.
  const SymExpr kept = raw(Op::Add, v("b"), raw(Op::Mul, v("a"), v("n")));
  EXPECT_EQ(kept.substitute({{"n", 1}}), raw(Op::Add, v("b"), v("a")));
  EXPECT_EQ(kept.substitute({{"n", 0}}), v("b"));
}

TEST(SymExpr, AsConstAndVariables) {
  EXPECT_EQ(*c(-4).as_const(), -4);
  EXPECT_EQ(v("s0").as_const().error().message(), "SymExpr is not a constant");
  EXPECT_EQ(SymExpr(add(v("a"), v("b"))).into_const().error().message(), "SymExpr is not a constant");
  // s1 occurs twice in the tree but once in the set.
  EXPECT_EQ(add(mul(v("s1"), v("s0")), v("s1")).variables(), (std::set<std::string>{"s0", "s1"}));
  EXPECT_TRUE(c(3).variables().empty());
}

TEST(SymExpr, NormalizeFoldsConstantsOfForeignTrees) {
  SymExpr e = raw(Op::Mul, v("s0"), c(2));  // as read: not reordered until normalised
  EXPECT_EQ(e.to_string(), "(s0 Mul 2)");
  e.normalize();
  EXPECT_EQ(e.to_string(), "(2 Mul s0)");
  // 2 * 3 = 6 and 4 - 10 = -6 are folded bottom up, and their sum is 0.
  SymExpr nested = raw(Op::Add, raw(Op::Mul, c(2), c(3)), raw(Op::Add, c(4), c(-10)));
  nested.normalize();
  EXPECT_EQ(nested, c(0));
  // There is no constant to fold, so the given order stays. Normalising is therefore not the same
  // as rebuilding the tree with add.
  SymExpr keep = raw(Op::Add, v("b"), v("a"));
  keep.normalize();
  EXPECT_EQ(keep.to_string(), "(b Add a)");
}

// Since equality compares trees, a second pass that still changed something would make one
// expression unequal to itself.
TEST(SymExpr, NormalizingTwiceGivesWhatNormalizingOnceDoes) {
  // In the first two cases the constants sit in different branches, 1 and -1 or -1 and -1. They
  // must meet and vanish in a single pass, or the leftover identity would go in the second.
  const std::vector<std::pair<SymExpr, std::string>> cases = {
      {raw(Op::Add, raw(Op::Add, c(1), v("s0")), raw(Op::Add, c(-1), v("s1"))), "(s0 Add s1)"},
      {raw(Op::Mul, raw(Op::Mul, c(-1), v("s0")), raw(Op::Mul, v("s1"), c(-1))), "(s0 Mul s1)"},
      {raw(Op::Mul, raw(Op::Mul, c(0), v("s0")), v("s1")), "0"},
      {raw(Op::Add, raw(Op::Add, c(2), v("s0")), raw(Op::Mul, c(3), raw(Op::Add, v("s1"), c(0)))),
       "((2 Add s0) Add (3 Mul s1))"},
  };
  for (const auto& [expr, text] : cases) {
    SymExpr once = expr;
    once.normalize();
    EXPECT_EQ(once.to_string(), text);
    SymExpr twice = once;
    twice.normalize();
    EXPECT_EQ(twice, once) << text;
  }
}

TEST(SymExpr, ExpandsIntoSumOfProducts) {
  // The products are a*c, a, b*c and b. The result is sorted, so the plain names come before the
  // products.
  EXPECT_EQ(mul(add(v("a"), v("b")), add(v("c"), c(1))).expand()->to_string(),
            "(((a Add b) Add (a Mul c)) Add (b Mul c))");
  // 2 * x * 3 collects its constants into 6 * x, and 2 * x * y is the other term.
  const SymExpr product = mul(c(2), mul(v("x"), add(v("y"), c(3))));
  EXPECT_EQ(product.expand()->to_string(), "((6 Mul x) Add (y Mul (2 Mul x)))");
  EXPECT_EQ(mul(v("x"), v("y")).expand()->to_string(), "(x Mul y)");
  // (a + b)^9 has 2^9 products before collection: beyond the bound.
  SymExpr power = add(v("a"), v("b"));
  // Eight rounds on top of the first factor make nine. The bound counts products before like terms
  // are merged: 2^9 = 512 is refused although just 10 distinct terms would remain.
  for (int i = 0; i < 8; ++i) power = SymExpr::raw_binop(Op::Mul, power, add(v("a"), v("b")));
  EXPECT_EQ(power.expand().error().message(),
            "expanding the symbolic size needs 512 terms, more than the 256 allowed");
}

TEST(SymExpr, MultipliesTermListsPairwise) {
  // The left list drives the order: x with 2 and z, then y with 2 and z. Constants move to the
  // front within a product, and an empty list on either side leaves no pairs.
  const auto products = multiply_term_lists({v("x"), v("y")}, {c(2), v("z")});
  std::vector<std::string> texts;
  for (const auto& p : products) texts.push_back(p.to_string());
  EXPECT_EQ(texts, (std::vector<std::string>{"(2 Mul x)", "(x Mul z)", "(2 Mul y)", "(y Mul z)"}));
  EXPECT_TRUE(multiply_term_lists({}, {v("x")}).empty());
}

TEST(SymExpr, DividesExactly) {
  using Opt = std::optional<SymExpr>;
  // Two layers come back: the outer one carries an error, the inner optional is empty when the
  // division leaves a remainder, as for 7 / 2 and -6 / 4.
  EXPECT_EQ(*SymExpr::div(c(6), c(-3)), Opt(c(-2)));
  EXPECT_EQ(*SymExpr::div(c(-6), c(3)), Opt(c(-2)));
  EXPECT_EQ(*SymExpr::div(c(7), c(2)), Opt());
  EXPECT_EQ(*SymExpr::div(c(-6), c(4)), Opt());
  EXPECT_EQ(*SymExpr::div(mul(c(2), v("s0")), c(2)), Opt(v("s0")));
  EXPECT_EQ(*SymExpr::div(v("s0"), v("s1")), Opt());
  EXPECT_EQ(*SymExpr::div(v("s1"), v("s0")), Opt());
  EXPECT_EQ(SymExpr::div(add(mul(v("s0"), v("s1")), v("s1")), v("s1"))->value().to_string(),
            "(1 Add s0)");
  // Operands as read (not normalised) are normalised first: no polynomial assertion trips.
  EXPECT_EQ(*SymExpr::div(raw(Op::Mul, v("s0"), raw(Op::Add, c(1), c(1))), c(2)), Opt(v("s0")));
  EXPECT_EQ(*SymExpr::div(raw(Op::Add, c(3), c(3)), raw(Op::Mul, c(1), c(2))), Opt(c(3)));
  // 2*s0 * 3*s1 holds two constants in separate branches. They must merge to 6 before the division
  // by 6 can be exact.
  EXPECT_EQ(*SymExpr::div(raw(Op::Mul, raw(Op::Mul, c(2), v("s0")), raw(Op::Mul, c(3), v("s1"))), c(6)),
            Opt(mul(v("s0"), v("s1"))));
}

TEST(SymExpr, DividesProductsOfLongSumsExactly) {
  SymExpr a = c(1);
  SymExpr b = c(1);
  // Both factors end up with eight terms, 1 and seven names, so the product has 64, below the
  // expansion bound of 256.
  for (int i = 0; i < 7; ++i) {
    a = raw(Op::Add, a, v(fmt::format("a{}", i)));
    b = raw(Op::Add, b, v(fmt::format("b{}", i)));
  }
  const SymExpr product = raw(Op::Mul, a, b);
  SymExpr expected = b;
  expected.normalize();
  const auto quotient = SymExpr::div(product, a);
  ASSERT_TRUE(quotient.has_value() && quotient->has_value());
  // The quotient may group its terms differently from expected and so be unequal as a tree. A
  // quotient of exactly 1 proves equal value instead.
  EXPECT_EQ(SymExpr::div(**quotient, expected)->value(), c(1));
  EXPECT_EQ(*SymExpr::div(product, add(a, c(1))), std::nullopt);
}

TEST(SymExpr, DivisionFailuresAreReported) {
  EXPECT_EQ(SymExpr::div(c(7), c(0)).error().message(), "cannot divide 7 by zero");
  // The result would be 2^63, one more than a 64-bit signed value can hold, and the C++ division
  // is undefined. It must be refused before dividing.
  EXPECT_EQ(SymExpr::div(c(INT64_MIN), c(-1)).error().message(),
            "dividing -9223372036854775808 by -1 overflows");
  // sub leaves s1 - s1 as a tree, so the divisor does not look like the constant 0. It shows as
  // zero once its terms are collected; the message still prints it as given.
  EXPECT_EQ(SymExpr::div(v("s0"), SymExpr::sub(v("s1"), v("s1"))).error().message(),
            "cannot divide s0 by (s1 Add (-1 Mul s1)), which is zero");
  EXPECT_EQ(SymExpr::div_ceil(v("s0"), c(0)).error().message(), "cannot divide s0 by 0, which is zero");
}

TEST(SymExpr, DividesNestedProductsAsRead) {
  // Operands as read from outside, never normalised: a product of products holds two constants.
  const SymExpr nested = raw(Op::Mul, c(2), raw(Op::Mul, c(3), v("s0")));
  // The constants 2 and 3 come from different levels of the product: 2 * 3 * s0 divided by s0 is
  // 6.
  auto [quotient, remainder] = *SymExpr::div_rem(nested, v("s0"));
  EXPECT_EQ(quotient, c(6));
  EXPECT_EQ(remainder, c(0));
  EXPECT_EQ(*SymExpr::div_rem(v("s0"), raw(Op::Mul, raw(Op::Mul, c(1), v("s0")), c(1))),
            std::pair(c(1), c(0)));
}

TEST(SymExpr, DivCeil) {
  // Rounding goes toward positive infinity for every sign: -7 / 2 = -3.5 gives -3 and -7 / -2 =
  // 3.5 gives 4. The common (a + b - 1) / b would fail on 7 and -2: 4 / -2 is -2, not -3.
  EXPECT_EQ(*SymExpr::div_ceil(c(8), c(2)), c(4));
  EXPECT_EQ(*SymExpr::div_ceil(c(7), c(2)), c(4));
  EXPECT_EQ(*SymExpr::div_ceil(c(-7), c(2)), c(-3));
  EXPECT_EQ(*SymExpr::div_ceil(c(7), c(-2)), c(-3));
  EXPECT_EQ(*SymExpr::div_ceil(c(-7), c(-2)), c(4));
  EXPECT_EQ(*SymExpr::div_ceil(mul(c(4), v("n")), c(2)), mul(c(2), v("n")));
  // An inexact symbolic quotient has no tree to stand for it, as Add and Mul cannot round. The
  // error chain lists the failed division first and its cause second.
  const auto inexact = SymExpr::div_ceil(v("n"), c(2));
  EXPECT_EQ(inexact.error().chain(),
            (std::vector<std::string>{"cannot divide n by 2 rounding up: the division is not exact",
                                      "not implemented: div_ceil is not yet implemented"}));
}

TEST(SymExpr, TakesOverFxExpressions) {
  fx::SymExpr two{fx::SymConst{2}};
  fx::SymExpr s0{fx::SymVar{"s0"}};
  fx::SymBinOp product{fx::SymExprOp::Mul, {base::Box<fx::SymExpr>(s0), base::Box<fx::SymExpr>(two)}};
  // The operands keep their order, s0 before 2, so taking a tree over does not normalise it.
  EXPECT_EQ(*SymExpr::from_fx(fx::SymExpr{product}), raw(Op::Mul, v("s0"), c(2)));
  fx::SymExpr deep{fx::SymVar{"x"}};
  // The bound is inclusive, so the loop wraps x in one Add more than the depth limit.
  for (std::size_t i = 0; i <= kMaxSymExprDepth; ++i)
    deep = fx::SymExpr{fx::SymBinOp{fx::SymExprOp::Add, {base::Box<fx::SymExpr>(deep), base::Box<fx::SymExpr>(two)}}};
  EXPECT_EQ(SymExpr::from_fx(std::move(deep)).error().message(),
            "symbolic size nests deeper than 256 levels");
}

TEST(SymExpr, BroadcastComparesStructurally) {
  using Shapes = std::vector<std::vector<SymExpr>>;
  const Shapes shapes{{v("n"), c(1)}, {c(3)}};
  // Shapes line up at their last axis: 1 against 3 gives 3, and n has no partner and stays.
  EXPECT_EQ(broadcast_all_sym(shapes), (std::vector<SymExpr>{v("n"), c(3)}));
  // a + b and b + a have the same value but are different trees, so the sizes count as unequal and
  // there is no common shape.
  const Shapes differ{{add(v("a"), v("b"))}, {raw(Op::Add, v("b"), v("a"))}};
  EXPECT_EQ(broadcast_all_sym(differ), std::nullopt);
  EXPECT_EQ(broadcast_all_sym(Shapes{}), std::nullopt);
}

}  // namespace
}  // namespace npu::ir_common

namespace npu::ir_common {
namespace {

TEST(SymShapeHelpers, BroadcastTestMinusOnesAndKnownProduct) {
  using testing::c;
  using testing::v;
  // Sources are matched against the target from the right. A size fits if it is 1 or the same
  // expression, so {4, 4} fails at 4 against n, and a source with more axes than the target fails
  // even when its trailing sizes agree.
  const std::vector<SymExpr> target = {c(2), v("n"), c(4)};
  struct Case {
    std::vector<SymExpr> source;
    bool broadcasts;
  };
  for (const Case& k : std::vector<Case>{{{c(1), c(4)}, true},
                                          {{v("n"), c(1)}, true},
                                          {{}, true},
                                          {{c(2), c(2), v("n"), c(4)}, false},
                                          {{c(3)}, false},
                                          {{c(4), c(4)}, false}}) {
    EXPECT_EQ(can_broadcast_sym(target, k.source), k.broadcasts) << fmt::format("{}", base::dbg(k.source));
  }
  EXPECT_EQ(count_minus_one(std::vector<SymExpr>{c(-1), v("n"), c(-1)}), 2u);
  EXPECT_EQ(count_minus_one(std::vector<SymExpr>{v("n"), c(2)}), 0u);
  // The -1 is skipped, leaving 1 * 2 * s.
  const std::vector<SymExpr> sizes = {c(2), c(-1), v("s")};
  EXPECT_EQ(known_size_product(sizes),
            SymExpr::new_binop(SymOp::Mul, SymExpr::new_binop(SymOp::Mul, c(1), c(2)), v("s")));
  // An empty list and a list holding just -1 both give 1, so the product alone cannot tell them
  // apart; count_minus_one can.
  EXPECT_EQ(known_size_product({}), c(1));
  EXPECT_EQ(known_size_product(std::vector<SymExpr>{c(-1)}), c(1));
}

}  // namespace
}  // namespace npu::ir_common
