// Symbolic sizes read from Python ints, SymInt objects, FX nodes and sympy expressions.
#include "fx/sym_expr.h"

#include <pybind11/pybind11.h>

#include "fx_python.h"

namespace npu::fx {
namespace {

using testing::PythonTest;
namespace py = pybind11;
using Op = SymExprOp;

SymExpr c(std::int64_t v) { return SymExpr::constant(v); }
SymExpr v(const char* name) { return SymExpr::var(name); }
SymExpr mul(SymExpr a, SymExpr b) { return SymExpr::binop(Op::Mul, std::move(a), std::move(b)); }
SymExpr add(SymExpr a, SymExpr b) { return SymExpr::binop(Op::Add, std::move(a), std::move(b)); }

class SymExprReaderTest : public PythonTest {
 protected:
  static SymExpr read(const std::string& code) { return SymExpr::extract(eval(code)); }
};

TEST_F(SymExprReaderTest, ReadsIntsSymIntsAndSympyForms) {
  EXPECT_EQ(read("5"), c(5));
  EXPECT_EQ(read("SymInt(s0)"), v("s0"));
  EXPECT_EQ(read("SymInt(s0 + 1)"), add(c(1), v("s0")));  // sympy's order: 1, s0
  EXPECT_EQ(read("SymInt(2 * s0)"), mul(c(2), v("s0")));
  EXPECT_EQ(read("sympy.Integer(7)"), c(7));
  EXPECT_EQ(read("sympy.S.One"), c(1));
  EXPECT_EQ(read("Node('sym_size', meta={'val': SymInt(s1)})"), v("s1"));
}

TEST_F(SymExprReaderTest, PowersExpandToSortedProducts) {
  EXPECT_EQ(read("SymInt(s0**1)"), v("s0"));
  EXPECT_EQ(read("SymInt(s0**2)"), mul(v("s0"), v("s0")));
  // The variable sorts before the product.
  EXPECT_EQ(read("SymInt(s0**3)"), mul(v("s0"), mul(v("s0"), v("s0"))));
  // A power with exponent 0 (only when evaluation is off) is the constant 1.
  EXPECT_EQ(read("sympy.Pow(s0, 0, evaluate=False)"), c(1));
}

TEST_F(SymExprReaderTest, SumsAndProductsFoldEveryTerm) {
  EXPECT_EQ(read("SymInt(4 * s0 * s1)"), mul(mul(c(4), v("s0")), v("s1")));
  EXPECT_EQ(read("SymInt(s0 + s1 + 3)"), add(add(c(3), v("s0")), v("s1")));
}

TEST_F(SymExprReaderTest, RefusesWithTheReaderMessages) {
  struct Case {
    const char* code;
    PyObject* type;
    const char* prefix;
  };
  const Case cases[] = {
      {"SymInt(s0 - 1)", PyExc_TypeError, "Unsupported Sympy operator, -1"},
      {"True", PyExc_TypeError, "Unsupported Sympy operator, True"},
      {"2.5", PyExc_TypeError, "Unsupported Sympy operator, 2.5"},
      {"SymInt(sympy.Max(s0, s1))", PyExc_TypeError, "Unsupported Sympy operator, Max(s0, s1)"},
      {"Node('x', meta={})", PyExc_TypeError,
       "Node that is computing symint should have val in meta"},
      {"Node('x', meta={'val': 1.5})", PyExc_TypeError,
       "it should be SymInt for Node to be extracted into SymExpr"},
      {"Node('x', meta=[])", PyExc_TypeError, "'list' object cannot be converted to 'PyDict'"},
      {"2**70", PyExc_OverflowError, ""},
      {"SymInt(s0**-1)", PyExc_OverflowError, ""},
      {"SymInt(s0**65)", PyExc_TypeError, "Sympy expression too large, s0**65"},
      {"SymInt((s0**64 + 1)**64)", PyExc_TypeError, "Sympy expression too large"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    expect_raises([&] { read(k.code); }, k.type, k.prefix);
  }
}

TEST_F(SymExprReaderTest, DeepNestingIsRefusedNotRecursedInto) {
  exec("deep = s0\nfor _ in range(200): deep = sympy.Mul(deep + 1, s1, evaluate=False)\n");
  expect_raises([&] { read("deep"); }, PyExc_TypeError, "Sympy expression too large");
}

TEST(SymExprTest, ConstantAccessors) {
  EXPECT_EQ(c(-1).as_usize(), 18446744073709551615ull);
  EXPECT_EQ(c(-1).as_isize(), -1);
  EXPECT_THROW(v("s0").as_usize(), pybind11::type_error);
  EXPECT_THROW(v("s0").as_isize(), pybind11::type_error);
}

TEST(SymExprTest, TotalOrderAndSortedBinop) {
  EXPECT_LT(c(5), v("a"));                      // Const before Var
  EXPECT_LT(v("z"), add(c(0), c(0)));           // Var before BinOp
  EXPECT_LT(c(-3), c(2));                       // signed values
  EXPECT_LT(v("s"), v("s0"));                   // a proper prefix first
  EXPECT_LT(add(c(9), c(9)), mul(c(0), c(0)));  // Add before Mul
  EXPECT_LT(mul(c(1), c(5)), mul(c(2), c(0)));  // then the first operand
  EXPECT_EQ(SymExpr::binop_sorted(Op::Mul, mul(v("a"), v("a")), v("a")),
            mul(v("a"), mul(v("a"), v("a"))));
}

}  // namespace
}  // namespace npu::fx
