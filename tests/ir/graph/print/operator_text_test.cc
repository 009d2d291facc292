// Call names and details of operators: aten variants, primitives' words, other kinds' names and
// the attribute lines of their display forms.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ir/graph/print/operator_text.h"
#include "tests/ir/graph/print/print_fixtures.h"

namespace npu::ir::print_testing {
namespace {

namespace prim = primitive_op;
using aten::Scalar;

OperatorKind primitive_kind(PrimitiveOp op) { return kind::Primitive{tids({0}), tid(1), std::move(op)}; }
OperatorKind add_scalar() {
  return aten_kind(aten::op::AddScalar{Scalar::of_int(2), Scalar::of_int(1)}, tids({0}), tids({1}));
}

TEST(PrintOperatorText, CallNames) {
  struct Case {
    OperatorKind kind;
    const char* name;
  };
  const std::vector<Case> cases = {
      {relu(0, 1), "Aten_Relu"},
      {add_scalar(), "Aten_AddScalar"},
      {primitive_kind(PrimitiveOp(prim::Reduce{{0, 1}, ReduceOpKind::Max})), "Primitive_Reduce_with_Max"},
      {primitive_kind(PrimitiveOp(prim::Tile{1, 4})), "Primitive_Tile"},
      {primitive_kind(PrimitiveOp(prim::Exp{})), "Primitive_Exp"},
      {sub_graph({}, {}, Graph{}), "SubGraph"},
      {kind::Noop{tid(0), tid(1)}, "Noop"},
      {kind::Concatenation{tids({0}), tid(1), {2}}, "Concatenation"},
  };
  for (const Case& c : cases) EXPECT_EQ(operator_call_name(Operator{"op", c.kind}), c.name);
}

TEST(PrintOperatorText, Details) {
  struct Case {
    OperatorKind kind;
    std::optional<std::string> details;
  };
  const std::vector<Case> cases = {
      {add_scalar(), "inner:\n    AddScalar {\n        other: Int(2),\n        alpha: Int(1),\n    }"},
      {relu(0, 1), "inner:\n    Relu"},
      {primitive_kind(PrimitiveOp(prim::Reduce{{0, 1}, ReduceOpKind::Max})), "Reduce with Max\n[0, 1]"},
      {primitive_kind(PrimitiveOp(prim::Tile{1, 4})), "Tile\n axis: 1, size: 4"},
      {kind::Concatenation{tids({0}), tid(1), {2}}, "axis: 2"},
      {kind::Noop{tid(0), tid(1)}, std::nullopt},
      {sub_graph({}, {}, Graph{}), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(operator_details(Operator{"", c.kind}), c.details) << c.kind.name();
  }
}

}  // namespace
}  // namespace npu::ir::print_testing
