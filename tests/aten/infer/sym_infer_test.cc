// The symbolic output-shape rules: how each arm builds its sizes (results compare structurally),
// the inputs each refuses, the answer for variants without a symbolic rule, and agreement with
// the concrete rules on constant sizes.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "aten/aten.h"
#include "aten/samples.h"
#include "base/debug.h"
#include "tests/aten/infer/infer_fixtures.h"
#include "tests/aten/infer/sym_infer_fixtures.h"

namespace npu::aten::testing {
namespace {

using ir_common::SymOp;
using ir_common::TensorIndex;

// As a slice end this stands for "to the end of the axis": with start 0 and step 1 the slice rules
// hand back the input sizes untouched, and with another start it is cut down to the axis size.
constexpr std::int64_t kWholeEnd = std::numeric_limits<std::int64_t>::max();

// Results compare by structure, so an expected sum such as the joined axis of Cat is built through
// new_binop as a real expression node and not written out as text.
SymExpr sym_add(SymExpr a, SymExpr b) { return SymExpr::new_binop(SymOp::Add, std::move(a), std::move(b)); }
SymExpr sym_mul(SymExpr a, SymExpr b) { return SymExpr::new_binop(SymOp::Mul, std::move(a), std::move(b)); }

// An empty error string in a row means success. When it is set, the outputs column is not looked
// at, so failing rows leave it as {}. A {{}} in that column is one output of rank 0, whereas {}
// would be no outputs at all.
TEST(AtenSymInfer, ElementwiseBroadcastCopyReductionAndMatrixArms) {
  // Broadcasting aligns sizes from the right, and only a constant 1 gives way: in WhereSelf {1},
  // {s0, 1} and {2} give 2 for the last axis and s0 before it. Copy broadcasts its second input
  // into the first, so {1, s0} into {s0} is refused for its extra axis although that axis is 1. An
  // absent or empty dim list reduces every axis. Min takes three unrelated shapes and still yields
  // a scalar.
  check_sym_infer_cases({
      {op::Relu{}, {{s0, k(3)}}, {{s0, k(3)}}, ""},
      {op::Relu{}, {{s0}, {s0}}, {}, "could not convert slice to array"},
      {op::AddTensor{Scalar::of_int(1)}, {{s0, k(1)}, {k(3)}}, {{s0, k(3)}}, ""},
      {op::AddTensor{Scalar::of_int(1)}, {{s0}, {s0}}, {{s0}}, ""},
      // A symbol never matches a constant or another symbol.
      {op::AddTensor{Scalar::of_int(1)}, {{s0}, {k(4)}}, {},
       R"(incompatible shapes: [Var("s0")],  [Const(4)])"},
      {op::AddTensor{Scalar::of_int(1)}, {{s0}, {s1}}, {},
       R"(incompatible shapes: [Var("s0")],  [Var("s1")])"},
      {op::WhereSelf{}, {{k(1)}, {s0, k(1)}, {k(2)}}, {{s0, k(2)}}, ""},
      {op::WhereSelf{}, {{k(3)}, {s0}, {k(1)}}, {},
       R"(incompatible shapes: [Const(3)],  [Var("s0")], [Const(1)])"},
      {op::Copy{false}, {{s0, k(3)}, {k(1), k(3)}}, {{s0, k(3)}}, ""},
      {op::Copy{false}, {{s0}, {s1}}, {}, R"(incompatible shape: [Var("s0")], [Var("s1")])"},
      {op::Copy{false}, {{s0}, {k(1), s0}}, {}, R"(incompatible shape: [Var("s0")], [Const(1), Var("s0")])"},
      {op::MeanDim{std::vector<std::int64_t>{-1}, false, {}}, {{s0, k(4), k(5)}}, {{s0, k(4)}}, ""},
      {op::MeanDim{std::vector<std::int64_t>{-1}, true, {}}, {{s0, k(4), k(5)}}, {{s0, k(4), k(1)}}, ""},
      {op::SumDimIntList{std::nullopt, false, {}}, {{s0, k(4)}}, {{}}, ""},
      {op::SumDimIntList{std::vector<std::int64_t>{}, true, {}}, {{s0, k(4)}}, {{k(1), k(1)}}, ""},
      {op::MeanDim{std::vector<std::int64_t>{3}, false, {}}, {{s0, k(4), k(5)}}, {},
       "index 3 is out of range 3"},
      {op::VarMeanCorrection{std::vector<std::int64_t>{0}, {}, false}, {{s0, k(4), k(5)}},
       {{k(4), k(5)}, {k(4), k(5)}}, ""},
      {op::Min{}, {{s0}, {s1}, {k(2)}}, {{}}, ""},
      {op::Mm{}, {{s0, k(3)}, {k(3), s1}}, {{s0, s1}}, ""},
      {op::Mm{}, {{s0, s1}, {k(3), k(4)}}, {}, R"(lhs_shape[1] (Var("s1")) != rhs_shape[0] (Const(3)))"},
      {op::Mm{}, {{s0}, {k(3), k(4)}}, {}, "lhs_shape.len() (1) != 2 (2)"},
      {op::Bmm{}, {{s0, k(2), k(3)}, {s0, k(3), s1}}, {{s0, k(2), s1}}, ""},
      {op::Bmm{}, {{s0, k(2), k(3)}, {s1, k(3), k(4)}}, {},
       R"(lhs_shape[0] (Var("s0")) != rhs_shape[0] (Var("s1")))"},
  });
}

// The map mixes both shape kinds, and one concrete input is enough for the whole call to be
// refused.
TEST(AtenSymInfer, InputsOfAConcreteShapeKindAreRefusedBeforeAnyArm) {
  ir_common::TensorLikeMap map;
  const TensorIndex dynamic = map.push(symbolic_tensor_of({s0}));
  const TensorIndex plain =
      map.push(ir_common::TensorLike::from_sizes({3}, ir_common::ElementType(ir_common::ElementKind::Float32)));
  // These two operators show that the conversion comes first. Had the rule for AddTensor run, {s0}
  // against {3} would have failed as incompatible shapes, and Min, which does not compare its
  // inputs, would have succeeded.
  for (const Aten& aten : {Aten(op::AddTensor{Scalar::of_int(1)}), Aten(op::Min{})}) {
    auto result = aten.infer_output_sym_shapes(std::vector{dynamic, plain}, map);
    // ASSERT leaves the test here on an unexpected success, so error() is not read from a result
    // that holds a value.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "it should be DynamicStridedShape for to_sym_sizes");
  }
}

TEST(AtenSymInfer, CreationArmsTakeSizesAsConstants) {
  // Randn refuses any input, while ArangeStartStep ignores the one it is given and counts 0, 3, 6,
  // 9 as 4 elements. ArangeStart refuses a float start even when its value is whole. The symbolic
  // form divides the same way: (9 - 3) / 3 is 2, and 9 / 2 is rounded up to 5.
  check_sym_infer_cases({
      // A negative size passes as a negative constant.
      {op::Full{{2, -3}, Scalar::of_int(0), {}}, {}, {{k(2), k(-3)}}, ""},
      {op::Randn{{4}, {}}, {{s0}}, {},
       "Input tensors of `Randn { size: [4], options: TensorOptions { kind: Float, device: Cpu } }` "
       "must be empty"},
      {op::ScalarTensor{Scalar::of_int(1), {}}, {}, {{}}, ""},
      {op::ArangeStartStep{Scalar::of_int(0), Scalar::of_int(10), Scalar::of_int(3), {}}, {{s0}},
       {{k(4)}}, ""},
      {op::ArangeStart{Scalar::of_float(0.0), Scalar::of_int(4), {}}, {}, {}, "start should be an integer"},
      {op::SymFull{{s0, k(2)}, Scalar::of_int(0)}, {}, {{s0, k(2)}}, ""},
      {op::SymArangeStartStep{k(0), k(10), k(2)}, {}, {{k(5)}}, ""},
      {op::SymArangeStartStep{k(3), k(9), k(3)}, {}, {{k(2)}}, ""},
      // Rounded up, as torch counts its elements.
      {op::SymArangeStartStep{k(0), k(9), k(2)}, {}, {{k(5)}}, ""},
      // (s0 + 2 * s1) - s0 over s1 divides out; s0 over 2 does not.
      {op::SymArangeStartStep{s0, sym_add(s0, sym_mul(k(2), s1)), s1}, {}, {{k(2)}}, ""},
  });
  // A symbolic length that does not divide out is reported, with the division as context.
  auto uneven = infer_from_sym_sizes(op::SymArangeStartStep{k(0), s0, k(2)}, {});
  ASSERT_FALSE(uneven.has_value());
  // The table helper compares message() only, so this case runs on its own and reads the last
  // entry of the error chain.
  EXPECT_EQ(uneven.error().chain().back(), "not implemented: div_ceil is not yet implemented");
}

// Covers how -1 is resolved: in Expand it copies the input size it lines up with, in View it is
// worked out from the element count.
TEST(AtenSymInfer, ExpandAndViewArms) {
  // Expand aligns from the right: {2, -1, 4} over {s0, 1} adds a leading 2, takes s0 for the -1
  // and stretches the 1 to 4. View divides the input's element count by the product of the other
  // sizes: 24 / 6 gives 4, 4 * s0 over 4 gives s0, but 24 / 5 is refused. Without a -1 only the
  // products are compared, so {-2, -3} passes for {2, 3} because both give 6.
  check_sym_infer_cases({
      {op::Expand{{2, -1, 4}, false}, {{s0, k(1)}}, {{k(2), s0, k(4)}}, ""},
      {op::Expand{{5}, false}, {{s0, k(1)}}, {},
       "Expand size [5] has 1 entries, fewer than the input's 2 dimensions"},
      {op::SymExpand{{s0, k(-1)}, false}, {{k(3)}}, {{s0, k(3)}}, ""},
      // Leading entries are copied even when they are -1.
      {op::SymExpandCopy{{k(-1), k(-1), s1}, true}, {{s0, k(2)}}, {{k(-1), s0, s1}}, ""},
      {op::View{{6, -1}}, {{k(2), k(3), k(4)}}, {{k(6), k(4)}}, ""},
      {op::View{{5, -1}}, {{k(2), k(3), k(4)}}, {}, "Cannot exact_div Const(24) by Const(5)"},
      {op::ViewCopy{{2, 4}}, {{s0, k(4)}}, {},
       "View size should have the same number of elements as the input tensor: input_size "
       R"((BinOp { op: Mul, args: (Const(4), Var("s0")) }) != size.iter().cloned().product::<i64>().into() (Const(8)))"},
      {op::View{{-2, -3}}, {{k(2), k(3)}}, {{k(-2), k(-3)}}, ""},
      {op::View{{-1, 2, -1}}, {{k(4)}}, {}, "View size should have at most one value of -1"},
      {op::View{{0, -1}}, {{k(0), k(3)}}, {},
       "View size [0, -1] leaves nothing to infer its -1 from: the other sizes multiply to 0"},
      {op::View{{-1, 4}}, {{s0, k(4)}}, {{s0, k(4)}}, ""},
      {op::SymView{{s0, k(4)}}, {{s0, k(4)}}, {{s0, k(4)}}, ""},
      {op::SymView{{k(-1), k(2)}}, {{k(2), k(3)}}, {{k(3), k(2)}}, ""},
      {op::SymViewCopy{{k(-1), s1}}, {{s0, s1}}, {{s0, s1}}, ""},
      {op::SymView{{k(-1), k(-1)}}, {{k(2), k(3)}}, {}, "View size should have at most one value of -1"},
      {op::SymView{{s1}}, {{s0}}, {},
       "View size should have the same number of elements as the input tensor: input_size "
       R"((Var("s0")) != size.iter().cloned().product::<SymExpr>() (Var("s1")))"},
      {op::SymView{{k(-1), k(2)}}, {{s0}}, {}, R"(Cannot exact_div Var("s0") by Const(2))"},
  });
}

TEST(AtenSymInfer, LayoutArms) {
  // Squeezing drops an axis only if its size is the constant 1, so s0 stays. Unsqueeze counts
  // positions in the rank of the result: for {s0} that is 2, so -1 means 1 and 2 is out of range.
  // The short permutation {1} takes axis 1 for position 0 and leaves positions 1 and 2 as they
  // were. SliceScatter answers with the shape of its first input, Gather with that of its second.
  check_sym_infer_cases({
      {op::Permute{{2, 0, 1}}, {{s0, k(3), k(4)}}, {{k(4), s0, k(3)}}, ""},
      // A short permutation keeps the input's own sizes beyond it.
      {op::PermuteCopy{{1}}, {{s0, k(3), k(4)}}, {{k(3), k(3), k(4)}}, ""},
      {op::Permute{{-1, 0}}, {{s0, k(3)}}, {},
       "Permute dims [-1, 0] at position 0: axis -1 is not an axis of a 2-dimensional input"},
      {op::Permute{{0, 1, 0}}, {{s0, k(3)}}, {},
       "Permute dims [0, 1, 0] has 3 entries, more than the input's 2 dimensions"},
      {op::SqueezeDim{0}, {{s0, k(1)}}, {{s0, k(1)}}, ""},
      {op::SqueezeCopyDim{1}, {{s0, k(1)}}, {{s0}}, ""},
      {op::Unsqueeze{-1}, {{s0}}, {{s0, k(1)}}, ""},
      {op::UnsqueezeCopy{2}, {{s0}}, {}, "index 2 is out of range 2"},
      {op::TCopy{}, {{s0, k(3)}}, {{k(3), s0}}, ""},
      {op::TCopy{}, {{s0, k(3), k(1)}}, {}, "TCopy input should have 1 or 2 dimensions"},
      {op::TransposeCopyInt{0, -1}, {{s0, k(2), s1}}, {{s1, k(2), s0}}, ""},
      {op::SelectCopyInt{-2, 5}, {{s0, s1}}, {{s1}}, ""},
      {op::SliceScatter{0, 1, 2, 1}, {{s0, k(3)}, {k(1), k(3)}}, {{s0, k(3)}}, ""},
      {op::Gather{0, false}, {{s0, k(3)}, {s1, k(3)}}, {{s1, k(3)}}, ""},
  });
}

TEST(AtenSymInfer, SliceNeedsAConstantAxisUnlessItTakesTheWholeRange) {
  // Kept in a variable because the expected message contains the debug text of this same operator.
  const Aten symbolic_axis = op::SliceTensor{0, 1, std::nullopt, 1};
  // Negative starts count from the end: -4 on size 10 starts at 6, and step 2 visits 6 and 8,
  // giving 2. Start 2 with step 3 visits 2, 5, 8, giving 3. A step of 0 has its own message,
  // whereas a negative step fails in the integer conversion.
  check_sym_infer_cases({
      {op::SliceTensor{0, 0, kWholeEnd, 1}, {{s0, k(10)}}, {{s0, k(10)}}, ""},
      // The whole range does not look at dim.
      {op::SliceCopyTensor{7, 0, kWholeEnd, 1}, {{s0, k(10)}}, {{s0, k(10)}}, ""},
      {op::SliceTensor{1, 2, std::nullopt, 3}, {{s0, k(10)}}, {{s0, k(3)}}, ""},
      {op::SliceTensor{-1, -4, kWholeEnd, 2}, {{s0, k(10)}}, {{s0, k(2)}}, ""},
      {symbolic_axis, {{s0, k(10)}}, {},
       fmt::format(R"(not implemented for symbolic input shape [Var("s0"), Const(10)], self : {})",
                   base::dbg(symbolic_axis))},
      {op::SliceTensor{7, 1, std::nullopt, 1}, {{s0, k(10)}}, {}, "index 7 is out of range 2"},
      {op::SliceTensor{1, 0, 4, -1}, {{s0, k(10)}}, {}, "out of range integral type conversion attempted"},
      {op::SliceCopyTensor{1, 0, 4, 0}, {{s0, k(10)}}, {}, "SliceCopyTensor step should not be 0"},
  });
}

TEST(AtenSymInfer, CatSumsTheJoinedAxisAndIndexTensorBroadcastsItsIndices) {
  // The fixture numbers inputs first and attribute tensors after them. In the Cat rows without
  // inputs t0 is therefore the first attribute tensor, while in the IndexTensor rows the single
  // input holds index 0 and the attribute tensors start at t1.
  const TensorIndex t0{0}, t1{1}, t2{2};
  // IndexTensor broadcasts its index tensors together and puts the result in place of the axes
  // they index: {s1} and {1} on axes 0 and 2 of {s0, 5, 7} become one s1, followed by the
  // untouched 5. No list at all returns the input shape, but a list holding only empty entries is
  // an error, as there is nothing to broadcast.
  check_sym_infer_cases({
      {op::Cat{{t0, t1}, 0}, {}, {{sym_add(s0, s1), k(3)}}, "", {{s0, k(3)}, {s1, k(3)}}},
      {op::Cat{{t0, t1}, -2}, {}, {{k(6), k(3)}}, "", {{k(2), k(3)}, {k(4), k(3)}}},
      // The other axes of later tensors are not compared.
      {op::Cat{{t0, t1}, 1}, {}, {{s0, sym_add(k(3), s1)}}, "", {{s0, k(3)}, {k(5), s1}}},
      {op::Cat{{}, 0}, {}, {}, "Cat tensors should not be empty"},
      {op::Cat{{t0}, 0}, {{s0}}, {}, "Input tensors of `Aten::Cat` must be empty", {{s0}}},
      {op::Cat{{t0, t2}, 0}, {}, {}, "no tensor exists for 2", {{s0}}},
      {op::Cat{{t0, t1}, 1}, {}, {}, R"(tensor 1 of sizes [Var("s1")] has no axis 1)",
       {{s0, k(3)}, {s1}}},
      {op::IndexTensor{std::nullopt}, {{s0, k(3)}}, {{s0, k(3)}}, ""},
      {op::IndexTensor{std::vector<std::optional<TensorIndex>>{std::nullopt, t1}}, {{s0, k(5), k(7)}},
       {{s0, s1, k(7)}}, "", {{s1}}},
      {op::IndexTensor{std::vector<std::optional<TensorIndex>>{t1, std::nullopt, t2}},
       {{s0, k(5), k(7)}}, {{s1, k(5)}}, "", {{s1}, {k(1)}}},
      {op::IndexTensor{std::vector<std::optional<TensorIndex>>{t1, t2}}, {{s0, k(5)}}, {},
       R"(incompatible shapes: [[Var("s1")], [Var("s0")]])", {{s1}, {s0}}},
      {op::IndexTensor{std::vector<std::optional<TensorIndex>>{std::nullopt}}, {{s0}}, {},
       "incompatible shapes: []"},
      {op::IndexTensor{std::vector<std::optional<TensorIndex>>{t1, std::nullopt}}, {{s0}}, {},
       "IndexTensor indices has 2 entries, more than the input's 1 dimensions", {{k(2)}}},
  });
}

// Convolution stands for the variants that fall back on the concrete rule, which needs every size
// to be a constant. One symbol is enough for a refusal, even in the batch axis.
TEST(AtenSymInfer, VariantsWithoutASymbolicRuleAnswerOnlyForConstantSizes) {
  const Aten conv = op::Convolution{std::nullopt, {1, 1}, {0, 0}, {1, 1}, false, {0, 0}, 1};
  // With a 3 by 3 filter, stride 1 and no padding, 8 shrinks to 8 - 3 + 1 = 6, and the 4 filters
  // give the 4 output channels.
  check_sym_infer_cases({
      {conv, {{k(1), k(3), k(8), k(8)}, {k(4), k(3), k(3), k(3)}}, {{k(1), k(4), k(6), k(6)}}, ""},
      {conv, {{s0, k(3), k(224), k(224)}, {k(4), k(3), k(3), k(3)}}, {},
       fmt::format("not yet implemented: {}", base::dbg(conv))},
      // Concrete refusals are passed on.
      {conv, {{k(1), k(2), k(8), k(8)}, {k(4), k(3), k(3), k(3)}}, {},
       "input_shape[1] (2) != filter_shape[1] * *groups as usize (3)"},
  });
}

// ---- Agreement with the concrete rules ----

// Operators of every family with both rules, with attributes that small shapes often satisfy;
// attribute tensors are 0 and 1.
std::vector<Aten> agreement_operators() {
  // The samples bring in the range of variants; the list below adds attributes that fit the small
  // random shapes. A kind may occur several times, since the test counts distinct kinds.
  std::vector<Aten> out = aten_samples();
  const std::vector<Aten> extra = {
      op::MeanDim{std::vector<std::int64_t>{-1, 0}, true, {}},
      op::SumDimIntList{std::vector<std::int64_t>{1}, false, {}},
      op::VarMeanCorrection{std::nullopt, {}, false},
      op::Arange{Scalar::of_int(7), {}},
      op::Full{{2, 3}, Scalar::of_int(0), {}},
      op::Expand{{2, -1, -1}, false},
      op::ExpandCopy{{3, 2}, false},
      op::View{{-1}},
      op::ViewCopy{{2, -1}},
      op::View{{3, 2}},
      op::Permute{{1, 0}},
      op::PermuteCopy{{2, 0, 1}},
      op::SqueezeDim{-1},
      op::SqueezeCopyDim{0},
      op::Unsqueeze{0},
      op::UnsqueezeCopy{-1},
      op::TransposeCopyInt{0, 1},
      op::SliceTensor{0, 1, std::nullopt, 2},
      op::SliceCopyTensor{-1, -2, 5, 1},
      op::SliceTensor{0, 0, kWholeEnd, 1},
      op::SelectCopyInt{0, 0},
      op::Cat{{TensorIndex{0}, TensorIndex{1}}, 0},
      op::Cat{{TensorIndex{0}, TensorIndex{1}}, -1},
      op::IndexTensor{std::vector<std::optional<TensorIndex>>{std::nullopt, TensorIndex{1}}},
      op::IndexTensor{std::vector<std::optional<TensorIndex>>{TensorIndex{1}}},
      op::SelectScatter{0, 0},
  };
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// Ranks 0 to 3, sizes 1 to 3, so that broadcasts and matching axes are frequent.
Sizes random_sizes(std::mt19937_64& rng) {
  // The rank may be 0, giving a scalar, but no size is 0, so empty tensors are not part of the
  // comparison.
  Sizes sizes(rng() % 4);
  for (auto& size : sizes) size = 1 + rng() % 3;
  return sizes;
}

// Concrete sizes are unsigned while symbolic constants are signed. A size of 2^63 or more would
// turn negative in the cast, so the agreement test skips such results before converting them.
bool fits_signed(const SizesList& lists) {
  for (const Sizes& sizes : lists) {
    for (std::uint64_t size : sizes) {
      if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    }
  }
  return true;
}

// Uses the concrete rule as the reference: each operator gets random shapes, the same sizes go
// into a concrete and a symbolic map, and wherever the concrete rule accepts them the symbolic one
// must give equal sizes.
TEST(AtenSymInfer, ConstantSizesGiveTheConcreteResultAsConstants) {
  // The fixed seed, with plain remainders on the raw numbers, repeats the same shapes on each run.
  // Adding, removing or reordering draws, or operators, changes the shapes that follow.
  std::mt19937_64 rng(32);
  std::set<AtenKind> agreed;
  for (const Aten& aten : agreement_operators()) {
    SCOPED_TRACE(fmt::format("{}", base::dbg(aten)));
    for (int trial = 0; trial < 60; ++trial) {
      SizesList inputs(rng() % 4);
      for (Sizes& sizes : inputs) sizes = random_sizes(rng);
      // Attribute tensors sit under the indices the operator names.
      ir_common::TensorLikeMap concrete, symbolic;
      std::vector<TensorIndex> indices;
      // Fills both maps under one index from one list, so they cannot drift apart. If an operator
      // names the same index twice, the later shape replaces the earlier one in both.
      auto add = [&](TensorIndex index, const Sizes& sizes) {
        const ir_common::ElementType f32(ir_common::ElementKind::Float32);
        concrete.inner.map.insert_or_assign(index, ir_common::TensorLike::from_sizes(sizes, f32));
        SymSizes sym;
        for (std::uint64_t size : sizes) sym.push_back(k(static_cast<std::int64_t>(size)));
        symbolic.inner.map.insert_or_assign(index, symbolic_tensor_of(sym));
      };
      for (TensorIndex index : aten.attr()) add(index, random_sizes(rng));
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Starting at 1000 keeps the inputs clear of the low indices the operators name for their
        // attribute tensors; a shared index would overwrite one shape with the other.
        indices.push_back(TensorIndex{1000 + i});
        add(indices.back(), inputs[i]);
      }
      auto expected = aten.infer_output_shapes(indices, concrete);
      // Many random trials do not suit their operator, such as adding {2} and {3}, and are dropped
      // here. The check thus runs one way: what the symbolic rule does with inputs the concrete
      // rule refuses is not compared.
      if (!expected || !fits_signed(*expected)) continue;
      // A permutation shorter than the rank differs by design.
      if (const auto* p = aten.get_if<op::Permute>(); p && p->dims.size() < inputs.at(0).size()) continue;
      // These checks have to follow the refusal check above, because at(0) throws when the trial
      // drew no inputs.
      if (const auto* p = aten.get_if<op::PermuteCopy>(); p && p->dims.size() < inputs.at(0).size()) continue;
      auto actual = aten.infer_output_sym_shapes(indices, symbolic);
      // A symbolic refusal at this point ends the whole test, not just the trial; the trace and
      // the printed inputs identify the case.
      ASSERT_TRUE(actual.has_value()) << fmt::format("{}", base::dbg(inputs)) << ": " << actual.error().message();
      SymSizesList constants;
      for (const Sizes& sizes : *expected) {
        SymSizes sym;
        for (std::uint64_t size : sizes) sym.push_back(k(static_cast<std::int64_t>(size)));
        constants.push_back(std::move(sym));
      }
      // Equality is structural, so the symbolic rules must fold constant arithmetic: joining sizes
      // 2 and 3 has to yield the constant 5, not a sum of two constants.
      EXPECT_EQ(*actual, constants) << fmt::format("{}", base::dbg(inputs));
      // Reached even if the comparison above reported a mismatch, so the set records which kinds
      // were compared.
      agreed.insert(aten.kind());
    }
  }
  // Every variant with both rules met inputs its concrete rule accepts.
  EXPECT_GE(agreed.size(), 120u) << agreed.size();
}

}  // namespace
}  // namespace npu::aten::testing
