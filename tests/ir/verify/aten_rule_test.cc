// The Aten kind's rule: inferred against carried output sizes on the concrete and the symbolic
// path, the inference's and the ExpandCopy check's reports passed through, outputs whose sizes
// cannot be read refused, and output element types held to the operator's type rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aten/aten.h"
#include "ir/verify/graph_level_rules.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using ir_common::SymExpr;

// Runs a table of input list, output list and operator through verify_aten and compares the whole
// text of the outcome, where the empty string means success. The two checks after the table need
// differently shaped tensors, and the last one repeats a table case through verify_text.
TEST(AtenRule, ExpectedAgainstActualOutputShapes) {
  const aten::Aten relu(aten::op::Relu{});
  // The target sizes are [2, 3], so tensor 7 with [1, 3] expands to exactly the sizes of tensor 1.
  const aten::Aten expand(aten::op::ExpandCopy{{2, 3}, false});
  const SymExpr s0 = SymExpr::var("s0");
  const SymExpr three = SymExpr::constant(3);
  // The entries differ in one respect at a time: 2 has the rank of 1 but a 4 in place of the 3, 3
  // has the sizes of 1 under axis labels, and 5 shares s0 with 4 but not the constant. Index 9 is
  // left out, since one case relies on its absence.
  const TensorLikeMap tensors =
      tensors_at({{1, plain({2, 3})}, {2, plain({2, 4})}, {3, labeled({{Axis::Batch, 2}, {Axis::Channel, 3}})},
                  {4, symbolic({s0, three})}, {5, symbolic({s0, SymExpr::constant(4)})},
                  {6, split_tensor(2)}, {7, plain({1, 3})}});
  struct Case {
    const char* what;
    kind::Aten op;
    std::string expected;
  };
  // Comparing 4 with 5 shows that s0 matches itself and that Const(3) against Const(4) is what
  // fails. The ExpandCopy case with inputs 7 and 1 would also satisfy the output sizes, so its
  // message can come from nothing but the operator's input count.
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
  // The label is streamed into the assertion because the loop gives every failure the same source
  // line.
  for (const Case& c : cases) EXPECT_EQ(outcome(verify_aten(tensors, c.op)), c.expected) << c.what;
  // The inference checks the operands PyTorch checks: a gradient against the pool of self, a
  // normalisation's weight that only its attributes name.
  const TensorLikeMap operands = tensors_at({{1, plain({1, 2, 3, 3})}, {2, plain({2, 2, 3, 3})},
                                             {3, plain({1, 2, 6, 6})}, {4, plain({2})}, {5, plain({3})}});
  // Pooling 6 by a window of 2 with stride 2 and no padding gives (6 - 2) / 2 + 1 = 3, so self [1,
  // 2, 6, 6] calls for a gradient of [1, 2, 3, 3]. Tensor 1 has those sizes; tensor 2 differs in
  // the first one.
  const aten::Aten avg(aten::op::AvgPool2dBackward{{2}, {2}, {0}, false, true, std::nullopt});
  // The weight is tensor 5 with 3 elements, while the input has 2 channels. The operand list below
  // names tensor 3 alone, so the mismatch can be found only through the attribute.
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

// An operator whose outputs' element types contradict its type rule is refused, naming the
// output, its type, the rule's and the operands'; types PyTorch promotes to pass.
TEST(AtenRule, OutputTypesAgainstTheTypeRule) {
  using K = ElementKind;
  // Sizes agree in each case below, counting a join of two 3-element tensors as 6, so the element
  // type alone decides the outcome. Where plain gets no kind the tensor holds Float32, as the
  // expected messages show.
  const TensorLikeMap tensors = tensors_at(
      {{1, plain({3}, K::RawInt64)}, {2, plain({3})}, {3, plain({6})},
       {4, plain({3}, K::RawInt64)}, {5, shaped(TensorShape::wrapped_scalar(), K::Float64)},
       {6, plain({3}, K::Float8e4m3)}, {7, plain({6}, K::RawInt64)}, {8, plain({3}, K::Bool)}});
  // Cat names its operands in its own attributes, which is why its cases pass an empty input list
  // and the messages still report operand types.
  const aten::Aten cat_of_int(aten::op::Cat{{vt(1)}, 0});
  const aten::Aten cat_of_both(aten::op::Cat{{vt(1), vt(2)}, 0});
  const aten::Aten add(aten::op::AddTensor{aten::Scalar::of_int(1)});
  struct Case {
    const char* what;
    kind::Aten op;
    std::string expected;
  };
  // A wrapped Float64 scalar lifts int64 to the floating category without bringing its own width,
  // so the sum is Float32 and not Float64. In the last case the operand's type has no PyTorch
  // counterpart: Relu from Float8e4m3 to RawInt64 is accepted, so no type rule is applied there.
  const std::vector<Case> cases = {
      {"a join of int64 declared float32", {{}, vts({2}), cat_of_int},
       "Aten Cat { tensors: [TensorIndex(1)], dim: 0 }'s output 0 (tensor 2) holds Float32, but "
       "the operator computes RawInt64 from operands of [RawInt64]"},
      {"a join of int64 and float32 in float32", {{}, vts({3}), cat_of_both}, ""},
      {"the same join declared int64", {{}, vts({7}), cat_of_both},
       "Aten Cat { tensors: [TensorIndex(1), TensorIndex(2)], dim: 0 }'s output 0 (tensor 7) holds "
       "RawInt64, but the operator computes Float32 from operands of [RawInt64, Float32]"},
      {"int64 plus a wrapped float in float32", {vts({1, 5}), vts({2}), add}, ""},
      {"int64 plus a wrapped float declared int64", {vts({1, 5}), vts({4}), add},
       "Aten AddTensor { alpha: Int(1) }'s output 0 (tensor 4) holds RawInt64, but the operator "
       "computes Float32 from operands of [RawInt64, Float64]"},
      {"a comparison declared float32", {vts({1, 4}), vts({2}), aten::Aten(aten::op::LtTensor{})},
       "Aten LtTensor's output 0 (tensor 2) holds Float32, but the operator computes Bool from "
       "operands of [RawInt64, RawInt64]"},
      {"a comparison in bool", {vts({1, 4}), vts({8}), aten::Aten(aten::op::LtTensor{})}, ""},
      {"an operand of a type PyTorch lacks", {vts({6}), vts({4}), aten::Aten(aten::op::Relu{})}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(verify_aten(tensors, c.op)), c.expected) << c.what;
}

}  // namespace
}  // namespace npu::ir::verify_testing
