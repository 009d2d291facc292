// The ExpandCopy check: operand counts, element type, ranks, and every size on concrete and on
// symbolic shapes, with the messages the verification reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/tensor/tensor.h"

namespace npu::aten {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::SymExpr;
using ir_common::TensorLike;

TensorLike sized_tensor(std::vector<std::uint64_t> sizes, ElementKind kind = ElementKind::Float32) {
  return TensorLike::from_sizes(std::move(sizes), ElementType(kind));
}

TensorLike symbolic_tensor(std::vector<SymExpr> sizes) {
  std::vector<SymExpr> strides(sizes.size(), SymExpr::constant(1));
  auto shape = ir_common::DynamicStridedShape::from_sym_sizes_strides(std::move(sizes), std::move(strides));
  return TensorLike::from_shape(std::move(shape).value(), ElementType(ElementKind::Float32));
}

op::ExpandCopy expand_to(std::vector<std::int64_t> size) { return {std::move(size), false}; }

// An empty `error` means the check passes.
struct ExpandCopyCase {
  Aten aten;
  std::vector<TensorLike> inputs;
  std::vector<TensorLike> outputs;
  std::string error;
};

void check_expand_copy_cases(const std::vector<ExpandCopyCase>& cases) {
  for (const ExpandCopyCase& c : cases) {
    SCOPED_TRACE(fmt::format("{} from {} to {}", base::dbg(c.aten), base::dbg(c.inputs),
                             base::dbg(c.outputs)));
    const std::vector<std::reference_wrapper<const TensorLike>> inputs(c.inputs.begin(), c.inputs.end());
    const std::vector<std::reference_wrapper<const TensorLike>> outputs(c.outputs.begin(),
                                                                        c.outputs.end());
    auto status = c.aten.verify_expand_copy(inputs, outputs);
    if (c.error.empty()) {
      EXPECT_TRUE(status.has_value()) << status.error().message();
    } else {
      ASSERT_FALSE(status.has_value());
      EXPECT_EQ(status.error().message(), c.error);
    }
  }
}

TEST(VerifyExpandCopy, OperandsElementTypeAndRanks) {
  check_expand_copy_cases({
      // Only ExpandCopy is checked.
      {op::Expand{{5}, false}, {}, {}, ""},
      {op::Relu{}, {sized_tensor({3}), sized_tensor({3})}, {}, ""},
      {expand_to({3}), {sized_tensor({3}), sized_tensor({3})}, {sized_tensor({3})},
       "ExpandCopy should have 1 input"},
      {expand_to({3}), {sized_tensor({3})}, {}, "ExpandCopy should have 1 output"},
      {expand_to({3}), {sized_tensor({3})}, {sized_tensor({3}, ElementKind::Float16)},
       "ExpandCopy should preserve element type: &input.element_type (Float32) != "
       "&output.element_type (Float16)"},
      {expand_to({5}), {sized_tensor({3, 1})}, {sized_tensor({5})},
       "ExpandCopy should not decrease the dimension"},
      {expand_to({2, 3, 4}), {sized_tensor({3, 1})}, {sized_tensor({3, 4})},
       "ExpandCopy size and output should have the same dimensions: size_dim (3) != output_dim (2)"},
  });
}

TEST(VerifyExpandCopy, ConcreteSizes) {
  check_expand_copy_cases({
      {expand_to({2, 3, 4}), {sized_tensor({3, 1})}, {sized_tensor({2, 3, 4})}, ""},
      {expand_to({2, 3, 4}), {sized_tensor({3, 1})}, {sized_tensor({2, 3, 5})},
       "Invalid ExpandCopy sizes at axis 1: input 1, operation 4, output 5: s_axis (4) != o_axis "
       "as i64 (5)"},
      {expand_to({-1, 4}), {sized_tensor({3, 1})}, {sized_tensor({3, 4})}, ""},
      {expand_to({-1, 4}), {sized_tensor({3, 1})}, {sized_tensor({2, 4})},
       "Invalid ExpandCopy sizes at axis 0: input 3, operation -1, output 2: i_axis (3) != o_axis (2)"},
      {expand_to({3, 4}), {sized_tensor({3, 2})}, {sized_tensor({3, 4})},
       "Invalid ExpandCopy sizes at axis 1: input 2, operation 4, output 4"},
      {expand_to({-1, 3}), {sized_tensor({3})}, {sized_tensor({2, 3})},
       "Invalid ExpandCopy sizes at new axis: operation -1, output 2: *s_axis (-1) != o_axis as "
       "i64 (2)"},
      {expand_to({0, 3}), {sized_tensor({3})}, {sized_tensor({0, 3})}, ""},
      {expand_to({0}), {sized_tensor({0})}, {sized_tensor({0})},
       "Invalid ExpandCopy sizes at axis 0: input 0, operation 0, output 0"},
      {expand_to({3, -2}), {sized_tensor({3, 1})}, {sized_tensor({3, 4})},
       "Invalid ExpandCopy sizes at axis 1: input 1, operation -2, output 4"},
      {expand_to({3, -1}), {sized_tensor({3, 1})}, {sized_tensor({3, 0})},
       "Invalid ExpandCopy sizes at axis 1: input 1, operation -1, output 0"},
  });
}

TEST(VerifyExpandCopy, SymbolicSizes) {
  const SymExpr s = SymExpr::var("s");
  const SymExpr four = SymExpr::constant(4);
  check_expand_copy_cases({
      {expand_to({-1}), {symbolic_tensor({s})}, {symbolic_tensor({s})}, ""},
      {expand_to({4}), {symbolic_tensor({s})}, {symbolic_tensor({four})},
       "Invalid ExpandCopy sizes at axis 0: input s, operation 4, output 4"},
      {expand_to({4}), {symbolic_tensor({s})}, {symbolic_tensor({s})}, "SymExpr is not a constant"},
      {expand_to({4}), {symbolic_tensor({SymExpr::constant(1)})}, {symbolic_tensor({four})}, ""},
      {expand_to({-1}), {symbolic_tensor({s})}, {symbolic_tensor({four})},
       "Invalid ExpandCopy sizes at axis 0: input s, operation -1, output 4: i_axis (Var(\"s\")) != "
       "o_axis (Const(4))"},
      {expand_to({5}), {symbolic_tensor({SymExpr::constant(1)})}, {symbolic_tensor({four})},
       "Invalid ExpandCopy sizes at axis 0: input 1, operation 5, output 4: s_axis (5) != "
       "isize::try_from(o_axis)? as i64 (4)"},
      {expand_to({-1}), {symbolic_tensor({SymExpr::constant(0)})}, {symbolic_tensor({SymExpr::constant(0)})},
       "Invalid ExpandCopy sizes at axis 0: input 0, operation -1, output 0"},
      // New leading axes of a symbolic expansion are compared symbolically too.
      {expand_to({2, -1}), {symbolic_tensor({s})}, {symbolic_tensor({SymExpr::constant(2), s})}, ""},
      {expand_to({2, -1}), {symbolic_tensor({s})}, {symbolic_tensor({s, s})},
       "Invalid ExpandCopy sizes at new axis: operation 2, output s: *s_axis (2) != o_axis as i64 (s)"},
      {expand_to({2, 3}), {sized_tensor({3})}, {symbolic_tensor({SymExpr::constant(2), SymExpr::constant(3)})},
       "it should be DynamicStridedShape for to_sym_sizes"},
      {expand_to({-1}), {symbolic_tensor({s})}, {sized_tensor({4})},
       "it should be DynamicStridedShape for to_sym_sizes"},
  });
}

}  // namespace
}  // namespace npu::aten
