// Resolution of the symbolic variants into their concrete twins.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "tests/ir_common/symbolic/sym_builders.h"

namespace npu::aten {
namespace {

using ir_common::SymExpr;
using ir_common::SymExprBinOp;
using ir_common::SymValues;

// Checks resolve_sym, which substitutes values for symbol names and turns a symbolic variant into
// its concrete one. A row has three possible outcomes: a concrete operator, an empty success for
// an operator with nothing symbolic about it, or an error when a symbol stays unbound.
const TensorOptions kInt64Cpu{ScalarType::Int64, Device::cpu()};

using ir_common::testing::c;
using ir_common::testing::v;

TEST(AtenResolveSym, Table) {
  struct Case {
    Aten sym;
    SymValues values;
    std::optional<Aten> concrete;  // nothing when `error` is set
    // An empty text means success is expected, and `concrete` is then compared even when it holds
    // nothing.
    std::string error;
  };
  const std::string kNotConst = "SymExpr is not a constant";
  // Binding an unrelated name does not help: with only m given, the size {2, n} still fails.
  // Constants need no bindings, and -1 passes through as an ordinary size. Fields that are not
  // symbolic, such as the flag of SymExpand or the options of SymArangeStartStep, are carried over
  // unchanged.
  const std::vector<Case> cases = {
      {op::SymView{{c(2), c(3)}}, {}, Aten(op::View{{2, 3}}), ""},
      {op::SymViewCopy{{c(2), c(3)}}, {}, Aten(op::ViewCopy{{2, 3}}), ""},
      {op::SymView{{v("s0"), c(3)}}, {}, std::nullopt, kNotConst},
      {op::SymView{{v("s0"), c(3)}}, {{"s0", 4}}, Aten(op::View{{4, 3}}), ""},
      {op::SymView{{c(-1), c(6)}}, {}, Aten(op::View{{-1, 6}}), ""},
      // Substitution simplifies: 2 * s0 with s0 = 5 folds to 10.
      {op::SymView{{SymExpr::new_binop(SymExprBinOp::Mul, c(2), v("s0"))}},
       {{"s0", 5}},
       Aten(op::View{{10}}),
       ""},
      {op::SymExpand{{c(2), c(3)}, true}, {}, Aten(op::Expand{{2, 3}, true}), ""},
      {op::SymExpandCopy{{c(2)}, false}, {}, Aten(op::ExpandCopy{{2}, false}), ""},
      {op::SymExpandCopy{{c(2), v("n")}, false}, {{"m", 1}}, std::nullopt, kNotConst},
      {op::SymArangeStartStep{c(0), v("n"), c(1), kInt64Cpu}, {}, std::nullopt, kNotConst},
      {op::SymArangeStartStep{c(0), v("n"), c(1), kInt64Cpu},
       {{"n", 10}},
       Aten(op::ArangeStartStep{Scalar::of_int(0), Scalar::of_int(10), Scalar::of_int(1),
                                kInt64Cpu}),
       ""},
      {op::SymArangeStartStep{v("a"), c(5), v("b"), kInt64Cpu}, {}, std::nullopt, kNotConst},
      {op::SymFull{{}, Scalar::of_float(0.5), kInt64Cpu},
       {},
       Aten(op::Full{{}, Scalar::of_float(0.5), kInt64Cpu}),
       ""},
      {op::Relu{}, {{"s0", 1}}, std::nullopt, ""},
      {op::View{{2}}, {}, std::nullopt, ""},
  };
  for (const Case& k : cases) {
    // The copy is taken first to show that resolving leaves its source as it was, on failure as
    // well as on success.
    const Aten before = k.sym;
    auto resolved = k.sym.resolve_sym(k.values);
    EXPECT_EQ(k.sym, before);
    if (!k.error.empty()) {
      // ASSERT ends the whole test here, because reading error() makes sense only on a failed
      // result.
      ASSERT_TRUE(resolved.is_error()) << base::debug_string(k.sym);
      EXPECT_EQ(resolved.error().message(), k.error);
    } else {
      ASSERT_TRUE(resolved.has_value()) << base::debug_string(k.sym);
      EXPECT_EQ(*resolved, k.concrete) << base::debug_string(k.sym);
    }
  }
}

}  // namespace
}  // namespace npu::aten
