// The Aten kind's rule: inferred against carried output sizes on the concrete and the symbolic
// path, the inference's and the ExpandCopy check's reports passed through, and outputs whose
// sizes cannot be read refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aten/aten.h"
#include "ir/verify/graph_level_rules.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using ir_common::SymExpr;

TEST(AtenRule, ExpectedAgainstActualOutputShapes) {
  const aten::Aten relu(aten::op::Relu{});
  const aten::Aten expand(aten::op::ExpandCopy{{2, 3}, false});
  const SymExpr s0 = SymExpr::var("s0");
  const SymExpr three = SymExpr::constant(3);
  const TensorLikeMap tensors =
      tensors_at({{1, plain({2, 3})}, {2, plain({2, 4})}, {3, labeled({{Axis::Batch, 2}, {Axis::Channel, 3}})},
                  {4, symbolic({s0, three})}, {5, symbolic({s0, SymExpr::constant(4)})},
                  {6, split_tensor(2)}, {7, plain({1, 3})}});
  struct Case {
    const char* what;
    kind::Aten op;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Relu keeping its sizes", {vts({1}), vts({3}), relu}, ""},
      {"Relu writing one size more", {vts({1}), vts({2}), relu},
       "Aten Relu's expected output shapes([[2, 3]]) should be equal to actual output "
       "shapes([[2, 4]])"},
      {"a symbolic operand takes the symbolic path", {vts({4}), vts({4}), relu}, ""},
      {"symbolic sizes compared structurally", {vts({4}), vts({5}), relu},
       "Aten Relu's expected output shapes([[Var(\"s0\"), Const(3)]]) should be equal to actual "
       "output shapes([[Var(\"s0\"), Const(4)]])"},
      {"an unlabeled output on the symbolic path", {vts({4}), vts({1}), relu},
       "it should be DynamicStridedShape for to_sym_sizes"},
      {"an output whose sizes cannot be read", {vts({1}), vts({6}), relu},
       "tensor6 has a SplitShape shape, whose sizes cannot be read"},
      {"a missing output before any inference", {vts({1}), vts({9}), relu}, "no tensor exists for 9"},
      {"ExpandCopy's own rule first", {vts({7, 1}), vts({1}), expand}, "ExpandCopy should have 1 input"},
      {"ExpandCopy passing its rule and the inference", {vts({7}), vts({1}), expand}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(verify_aten(tensors, c.op)), c.expected) << c.what;
  // The inference checks the operands PyTorch checks: a gradient against the pool of self, a
  // normalisation's weight that only its attributes name.
  const TensorLikeMap operands = tensors_at({{1, plain({1, 2, 3, 3})}, {2, plain({2, 2, 3, 3})},
                                             {3, plain({1, 2, 6, 6})}, {4, plain({2})}, {5, plain({3})}});
  const aten::Aten avg(aten::op::AvgPool2dBackward{{2}, {2}, {0}, false, true, std::nullopt});
  const aten::Aten batch(aten::op::NativeBatchNormLegitNoStats{TensorIndex{5}, std::nullopt, true, 0.1, 1e-5});
  EXPECT_EQ(outcome(verify_aten(operands, {vts({1, 3}), vts({3}), avg})), "");
  EXPECT_EQ(outcome(verify_aten(operands, {vts({2, 3}), vts({3}), avg})),
            "AvgPool2dBackward grad_output sizes [2, 2, 3, 3] should be [1, 2, 3, 3], the pooled sizes of self "
            "[1, 2, 6, 6]");
  EXPECT_EQ(outcome(verify_aten(operands, {vts({3}), vts({3, 4, 4}), batch})),
            "NativeBatchNormLegitNoStats weight sizes [3] should be [2]");
  // Through the dispatch as well.
  EXPECT_EQ(verify_text(tensors, kind::Aten{vts({1}), vts({2}), relu}),
            "Aten Relu's expected output shapes([[2, 3]]) should be equal to actual output "
            "shapes([[2, 4]])");
}

}  // namespace
}  // namespace npu::ir::verify_testing
