// The primitive-operator rules as tables: the common beginning, the element-type rules with the
// widening of Mul and Sub, the attribute rules per operation, the output comparison, and the
// cases the inference refuses (missing inputs, a zero step, sizes past 64 bits).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ir/verify/verify_primitive.h"
#include "tests/ir/verify/primitive_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

namespace prim = primitive_op;
using K = ElementKind;

// Adding one to this value wraps to 0, so as an axis it catches a bound check that computes axis +
// 1 before comparing.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
// Its magnitude does not fit a signed 64-bit value, so code that negates a step or a slice bound
// would overflow on it.
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();

// Sets the sparse axis and leaves the rest of the Sparsity at its defaults. The Gather rows expect
// this axis to be reported against the shape of the indices, not of the input.
ir_common::Sparsity sparse_on(std::uint64_t axis) {
  ir_common::Sparsity sparsity;
  sparsity.sparse_axis = axis;
  return sparsity;
}

// Runs each row through the whole entry and compares the complete text, so a changed word in a
// message fails the row. EXPECT_EQ lets the rows after a failing one still run, and the row's
// description identifies it.
void expect_rows(const std::vector<PrimitiveCase>& cases) {
  for (const PrimitiveCase& c : cases) EXPECT_EQ(primitive_text(c), c.expected) << c.what;
}

// Several rows break two rules at once; the expected text then fixes which check comes first. Keep
// both faults in such a row when editing it, or it stops testing the order.
TEST(VerifyPrimitive, CommonBeginningAndOutputSizes) {
  // In the labeled-input row, Reduce with Sub would be refused by its own rule too, so the shape
  // message shows that the common checks run first. In the row with an Int8 input and a labeled
  // output, the bad shape is on the last operand and the bad type on the first, yet the shape is
  // reported: the shape walk finishes before the type walk starts. The first row shows the size
  // comparison: Add on two [2, 1] inputs expects [2, 1], so an output of [2, 3] is an error and
  // not a broadcast.
  expect_rows({
      {"the output keeps the first input's sizes", {vec({2, 1}), vec({2, 1})}, vec({2, 3}),
       prim::Add{},
       "wrong output tensor shape: output_shape ([2, 3]) != expected_output_shape ([2, 1])"},
      {"no broadcasting between operands", {vec({2, 3}), vec({1, 3})}, vec({2, 3}), prim::Add{},
       "tensor1([2, 3]) should have a same dimension with that of tensor2([1, 3])"},
      {"a labeled input fails before any rule of the operation",
       {vec({2, 3}), labeled({{Axis::Height, 2}})}, labeled({{Axis::Height, 2}}),
       prim::Reduce{{}, ReduceOpKind::Sub},
       "input/output shape for primitive operators should be unlabeled shape"},
      {"a quantised output", {vec({2}), vec({2})}, typed(vec({2}), ElementType(K::Int8)),
       prim::Add{}, "input/output type for primitive operators should be raw integer / float / bool"},
      {"a DoubleInt4 output", {vec({2}), vec({2})}, typed(vec({2}), ElementType(K::DoubleInt4)),
       prim::Add{}, "input/output type for primitive operators should be raw integer / float / bool"},
      {"shapes are checked for every operand before types",
       {typed(vec({2}), ElementType(K::Int8)), vec({2})}, labeled({{Axis::Height, 2}}), prim::Add{},
       "input/output shape for primitive operators should be unlabeled shape"},
      {"an operation without rules of its own", {vec({4, 2})}, vec({4, 2}), prim::IsNan{}, ""},
  });
}

// Builds its map by hand because the row helper inserts a tensor for each input it lists and so
// cannot describe an absent one.
TEST(VerifyPrimitive, MissingTensorIsTheLookupsReport) {
  const TensorLikeMap tensors = tensors_at({{1, vec({2})}, {9, vec({2})}});
  // Operand 1 and output 9 exist and have valid types, so the lookup of index 4 is the one thing
  // that can fail.
  EXPECT_EQ(verify_text(tensors, kind::Primitive{{vt(1), vt(4)}, vt(9), PrimitiveOp(prim::Add{})}),
            "no tensor exists for 4");
}

// Each operation fixes its operand count and its own relation between input and output types. The
// sizes in these rows agree throughout, so the text depends on count and type alone.
TEST(VerifyPrimitive, OperandCountsAndElementTypes) {
  // Sqrt over RawInt32 has the same type on both sides, so it passes any equality check and fails
  // on the float rule. The FpToFxp rows change one side at a time: Bfloat16 to RawInt32 breaks the
  // input rule, Float32 to Float32 the output rule. Comparisons equate operands 1 and 2 with each
  // other but not with the output, which is why Float32 operands with a Bool output pass. Messages
  // naming tensor9 refer to the output's index.
  expect_rows({
      {"a unary float operation with two inputs", {vec({2}), vec({2})}, vec({2}), prim::Exp{},
       "could not convert slice to array"},
      {"a binary operation with one input", {vec({2})}, vec({2}), prim::Max{},
       "could not convert slice to array"},
      {"a unary float operation over integers", {vec_of(K::RawInt32, {2})},
       vec_of(K::RawInt32, {2}), prim::Sqrt{}, "input tensor should be float type"},
      {"a unary float operation changing the type", {vec({2})}, vec_of(K::Float16, {2}),
       prim::Tanh{}, "tensor1(Float32) should have the same type with that of tensor9(Float16)"},
      {"FpToFxp from Float32 into RawInt32", {vec({3})}, vec_of(K::RawInt32, {3}),
       prim::FpToFxp{}, ""},
      {"FpToFxp from Bfloat16", {vec_of(K::Bfloat16, {3})}, vec_of(K::RawInt32, {3}),
       prim::FpToFxp{}, "input tensor should be f32"},
      {"FpToFxp into Float32", {vec({3})}, vec({3}), prim::FpToFxp{},
       "output tensor should be i32"},
      {"Div of integers", {vec_of(K::RawInt32, {2}), vec_of(K::RawInt32, {2})},
       vec_of(K::RawInt32, {2}), prim::Div{}, "output tensor should be float type"},
      {"Add into a narrower float", {vec({2}), vec({2})}, vec_of(K::Bfloat16, {2}), prim::Add{},
       "tensor1(Float32) should have the same type with that of tensor9(Bfloat16)"},
      {"a comparison does not compare the output's type", {vec({2}), vec({2})},
       vec_of(K::Bool, {2}), prim::LessThanOrEqual{}, ""},
      {"a comparison of two types", {vec({2}), vec_of(K::Float16, {2})}, vec_of(K::Bool, {2}),
       prim::Equal{}, "tensor1(Float32) should have the same type with that of tensor2(Float16)"},
  });
}

// Builds a row whose two operands have the same type and whose sizes are all [2], so that the pair
// of operand and output types decides the result. A row with two different operand types has to be
// written out in full, as the last one in the table below is.
PrimitiveCase binary(const char* what, PrimitiveOp op, K operand, K output, std::string expected) {
  return {what, {vec_of(operand, {2}), vec_of(operand, {2})}, vec_of(output, {2}), std::move(op),
          std::move(expected)};
}

// Mul and Sub may produce a type other than their operands', each by its own set of accepted
// pairs. A pair accepted for one says nothing about the other: RawInt8 into RawInt32 passes for
// Mul and fails for Sub.
TEST(VerifyPrimitive, WideningOfMulAndSub) {
  // For Mul being wider is not enough: RawInt8 goes to RawInt32 but not to RawInt16, and Float32
  // may not narrow to Float16. The Sub rows grow an integer by one bit, which is what a difference
  // of two signed values of equal width needs: -128 - 127 = -255 fits 9 bits but not 8. In the
  // last row RawInt32 would be a valid result for RawInt8 operands, so the message shows that the
  // operands are compared with each other before widening is considered.
  expect_rows({
      binary("Mul of Bfloat16 into Float32", prim::Mul{}, K::Bfloat16, K::Float32, ""),
      binary("Mul of Bfloat16 into Bfloat16", prim::Mul{}, K::Bfloat16, K::Bfloat16, ""),
      binary("Mul of Float32 into Float16", prim::Mul{}, K::Float32, K::Float16,
             "Incompatible Mul input element_types 1(Float32), 2(Float32) and output "
             "element_type 9(Float16)"),
      binary("Mul of RawInt8 into RawInt32", prim::Mul{}, K::RawInt8, K::RawInt32, ""),
      binary("Mul of RawInt8 into RawInt16", prim::Mul{}, K::RawInt8, K::RawInt16,
             "Incompatible Mul input element_types 1(RawInt8), 2(RawInt8) and output "
             "element_type 9(RawInt16)"),
      binary("Sub of RawInt8 into RawInt9", prim::Sub{}, K::RawInt8, K::RawInt9, ""),
      binary("Sub of RawInt8 into RawInt32", prim::Sub{}, K::RawInt8, K::RawInt32,
             "Incompatible Sub input element_types 1(RawInt8), 2(RawInt8) and output "
             "element_type 9(RawInt32)"),
      binary("Sub of RawInt4 into RawInt5", prim::Sub{}, K::RawInt4, K::RawInt5, ""),
      {"Mul of two types is not widened", {vec_of(K::RawInt8, {2}), vec_of(K::RawInt4, {2})},
       vec_of(K::RawInt32, {2}), prim::Mul{},
       "tensor1(RawInt8) should have the same type with that of tensor2(RawInt4)"},
  });
}

// Calls the two rules directly, without the common checks in front of them, so they have to report
// a failed lookup themselves. The output is index 3 here, and the message prints that index, so
// the rules do not rely on the fixture's index 9.
TEST(VerifyPrimitive, WideningRulesCalledAlone) {
  const TensorLikeMap tensors = tensors_at(
      {{1, vec_of(K::Float8e4m3, {2})}, {2, vec_of(K::Float8e4m3, {2})}, {3, vec({2})}});
  EXPECT_EQ(outcome(verify_mul_element_types(tensors, vt(1), vt(2), vt(3))), "");
  // The same three tensors that Mul has just accepted: widening Float8e4m3 to Float32 is not
  // available to Sub.
  EXPECT_EQ(outcome(verify_sub_element_types(tensors, vt(1), vt(2), vt(3))),
            "Incompatible Sub input element_types 1(Float8e4m3), 2(Float8e4m3) and output "
            "element_type 3(Float32)");
  // Index 7 is absent, and the lookup's error comes back unchanged instead of being wrapped in the
  // Mul message.
  EXPECT_EQ(outcome(verify_mul_element_types(tensors, vt(1), vt(7), vt(3))),
            "no tensor exists for 7");
}

// Covers the operations that carry an axis. For most of them the axis must be below the input's
// rank; Tile also accepts an axis equal to the rank, since it can append one: on a [3] input axis
// 1 gives [3, 4] and axis 2 is refused. The largest axis is tried as well, because a bound of rank
// + 1 must not be tested by arithmetic on the axis. The first Reduce row has three inputs and an
// unsupported operator, and the operator is what gets reported.
TEST(VerifyPrimitive, AxesStepsAndSlices) {
  // A negative slice bound counts from the end, and bounds are then held within the axis. On 5
  // elements, -2 becomes 3 and the range 3 to 5 has 2 elements; -10 becomes 0, so -10 to 2 also
  // has 2. On 4 elements, -1 to 100 becomes 3 to 4, which is 1. A range that is empty or backwards
  // is an error even when the output has size 0. A step of 0 passes the sign check and is refused
  // by the inference instead. Slide on 3 elements allows a window of up to 4.
  expect_rows({
      {"Reduce Sub, checked before the operand count", {vec({2}), vec({2}), vec({2})}, vec({2}),
       prim::Reduce{{0}, ReduceOpKind::Sub}, "unsupported operator for reduce"},
      {"Reduce Div", {vec({2})}, vec({}), prim::Reduce{{0}, ReduceOpKind::Div},
       "unsupported operator for reduce"},
      {"Reduce past the last axis", {vec({2, 3})}, vec({2}), prim::Reduce{{2}, ReduceOpKind::Max},
       "axis out of range"},
      {"Reduce over one axis", {vec({2, 3})}, vec({2}), prim::Reduce{{1}, ReduceOpKind::Min}, ""},
      {"Slice of an empty range", {vec({5})}, vec({0}), prim::Slice{0, 3, 3}, "slice index error"},
      {"Slice backwards", {vec({5})}, vec({0}), prim::Slice{0, 4, 2}, "slice index error"},
      {"Slice from the end", {vec({5})}, vec({2}), prim::Slice{0, -2, std::nullopt}, ""},
      {"Slice from below the start", {vec({5})}, vec({2}), prim::Slice{0, -10, 2}, ""},
      {"Slice with an end past the axis", {vec({4})}, vec({1}), prim::Slice{0, -1, 100}, ""},
      {"Slice of the extremes", {vec({5})}, vec({5}), prim::Slice{0, kI64Min, kI64Max}, ""},
      {"Slice past the last axis", {vec({5})}, vec({5}), prim::Slice{1, 0, 1},
       "axis out of range"},
      {"Stride with a negative step", {vec({6})}, vec({6}), prim::Stride{0, -1},
       "step < 0 cases are not supported yet"},
      {"Stride with the lowest step", {vec({6})}, vec({1}), prim::Stride{0, kI64Min},
       "step < 0 cases are not supported yet"},
      {"Stride with a step of 0 is the inference's report", {vec({6})}, vec({6}),
       prim::Stride{0, 0}, "primitive Stride has step 0"},
      {"Stride every second", {vec({6})}, vec({3}), prim::Stride{0, 2}, ""},
      {"Stride past the last axis", {vec({6})}, vec({6}), prim::Stride{1, 2}, "axis out of range"},
      {"Tile may name a new last axis", {vec({3})}, vec({3, 4}), prim::Tile{1, 4}, ""},
      {"Tile past the new last axis", {vec({3})}, vec({3, 4}), prim::Tile{2, 4},
       "axis out of range"},
      {"Tile at the largest axis", {vec({3})}, vec({3, 4}), prim::Tile{kU64Max, 4},
       "axis out of range"},
      {"Slide past the last axis", {vec({3})}, vec({3}), prim::Slide{1, 2}, "axis out of range"},
      {"Pad past the last axis", {vec({3})}, vec({3}), prim::Pad{1, 1, 1, {}},
       "axis out of range"},
      {"Slide with a window past its axis is the inference's report", {vec({3})}, vec({3}),
       prim::Slide{0, kU64Max},
       "primitive Slide window 18446744073709551615 is longer than its axis of 3 elements plus "
       "one"},
  });
}

// Permute is checked in two steps, entries first and length second, and Reshape likewise compares
// size lists before volumes. The expected texts depend on both orders.
TEST(VerifyPrimitive, PermuteAndReshape) {
  // Multiplied by 8 this gives 2^65, past 64 bits, while 2^62 itself still fits the signed sizes
  // that Reshape takes. The output repeats the same sizes, so the list comparison passes and the
  // volume is what fails.
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 62;
  // The sorted entries are compared with 0 to n-1, where n is the permutation's own length: {2, 0}
  // sorts to [0, 2] and fails against [0, 1]. {1, 0} passes that step even over three axes, so the
  // separate length check is needed to catch 2 against 3. Reshape does not infer a size from -1;
  // it is read as the unsigned value 2^64 - 1. It is refused even when the output holds that very
  // value, so the message can show two equal lists.
  expect_rows({
      {"Permute with a repeated entry", {vec({2, 3, 4})}, vec({2, 3, 4}), prim::Permute{{0, 0, 1}},
       "wrong permutation input: sorted_perm ([0, 0, 1]) != expected_perm ([0, 1, 2])"},
      {"Permute with an entry past its length", {vec({2, 3})}, vec({3, 2}), prim::Permute{{2, 0}},
       "wrong permutation input: sorted_perm ([0, 2]) != expected_perm ([0, 1])"},
      {"Permute of two axes over three", {vec({2, 3, 4})}, vec({3, 2, 4}), prim::Permute{{1, 0}},
       "permutation.len() (2) != input_shapes[0].ndim() (3)"},
      {"Permute swapping two axes", {vec({2, 3})}, vec({3, 2}), prim::Permute{{1, 0}}, ""},
      {"Reshape with -1 never passes", {vec({2, 4})}, vec({2, 4}), prim::Reshape{{-1, 4}},
       "reshape_sizes ([18446744073709551615, 4]) != output_tensor.shape.to_sizes() ([2, 4])"},
      {"Reshape -1 against an output of the same bits", {vec({2, 4})}, vec({kU64Max, 4}),
       prim::Reshape{{-1, 4}},
       "reshape_sizes ([18446744073709551615, 4]) != output_tensor.shape.to_sizes() "
       "([18446744073709551615, 4])"},
      {"Reshape changing the volume", {vec({2, 4})}, vec({3, 4}), prim::Reshape{{3, 4}},
       "input_tensor.shape.volume() (8) != output_tensor.shape.volume() (12)"},
      {"Reshape keeping the volume", {vec({2, 4})}, vec({4, 2}), prim::Reshape{{4, 2}}, ""},
      {"Reshape whose volume passes 64 bits is the inference's report", {vec({2})},
       vec({kHuge, 8}), prim::Reshape{{std::int64_t{1} << 62, 8}},
       "primitive Reshape size overflows 64 bits"},
  });
}

// Operand order matters in these rows: Scatter takes the data, the updates and then the indices,
// and Where takes its condition first. Indices must be RawInt32 or RawInt64 wherever an operation
// has them. Concat takes a list of any length, so it has its own message for an empty one.
TEST(VerifyPrimitive, GathersScattersWhereAndConcat) {
  // GatherElements lets the indices exceed the input on the chosen axis only: against [4, 5] with
  // axis 0, [6, 5] passes and [2, 6] fails because 6 > 5 on axis 1. Scatter expects updates shaped
  // like the data with the axis replaced by the sizes of the indices: [4, 5] with indices [2] on
  // axis 0 gives [2, 5], and with indices [2, 3] on axis 1 gives [4, 2, 3]. Concat sums its axis
  // and needs the others equal: [2, 3] and [2, 5] on axis 1 give [2, 8].
  expect_rows({
      {"GatherElements indices wider than the input off the axis",
       {vec({4, 5}), vec_of(K::RawInt64, {2, 6})}, vec({2, 6}), prim::GatherElements{0},
       "index.size(d) <= input.size(d) for all dimensions d != axis should be satisfied"},
      {"GatherElements indices longer on the axis", {vec({4, 5}), vec_of(K::RawInt64, {6, 5})},
       vec({6, 5}), prim::GatherElements{0}, ""},
      {"GatherElements of float indices", {vec({4, 5}), vec({2, 5})}, vec({2, 5}),
       prim::GatherElements{0}, "indices must be i32 or i64 type"},
      {"GatherElements of unequal ndims", {vec({4, 5}), vec_of(K::RawInt32, {2})}, vec({2}),
       prim::GatherElements{0}, "input/indices shapes should have same dimension"},
      {"GatherElements past the last axis", {vec({4, 5}), vec_of(K::RawInt32, {2, 5})},
       vec({2, 5}), prim::GatherElements{2}, "axis out of range"},
      {"Gather whose sparse axis is past the indices",
       {vec({4, 5}), vec_of(K::RawInt32, {3})}, vec({3, 5}),
       prim::Gather{0, sparse_on(2)},
       "sparse axis(2) out of range (indices shape: [3])"},
      {"Gather past the last axis", {vec({4, 5}), vec_of(K::RawInt32, {3})}, vec({3, 5}),
       prim::Gather{2, std::nullopt}, "axis out of range"},
      {"Scatter with updates spanning the indices",
       {vec({4, 5}), vec({2, 5}), vec_of(K::RawInt32, {2})}, vec({4, 5}), prim::Scatter{0}, ""},
      {"Scatter with updates of the wrong sizes",
       {vec({4, 5}), vec({2, 4}), vec_of(K::RawInt32, {2})}, vec({4, 5}), prim::Scatter{0},
       "updates_shape ([2, 4]) != expected_updates_shape ([2, 5])"},
      {"Scatter on the last axis", {vec({4, 5}), vec({4, 2, 3}), vec_of(K::RawInt32, {2, 3})},
       vec({4, 5}), prim::Scatter{1}, ""},
      {"Scatter of float indices", {vec({4, 5}), vec({2, 5}), vec({2})}, vec({4, 5}),
       prim::Scatter{0}, "indices must be i32 or i64 type"},
      {"Where with an integer condition",
       {vec_of(K::RawInt8, {2}), vec({2}), vec({2})}, vec({2}), prim::Where{},
       "condition tensor should be bool type"},
      {"Where does not compare the output's type",
       {vec_of(K::Bool, {2}), vec({2}), vec({2})}, vec_of(K::RawInt32, {2}), prim::Where{}, ""},
      {"Concat without inputs", {}, vec({2}), prim::Concat{0},
       "input of concatenation should not be empty"},
      {"Concat along the last axis", {vec({2, 3}), vec({2, 5})}, vec({2, 8}), prim::Concat{1}, ""},
      {"Concat into the wrong length", {vec({2, 3}), vec({2, 5})}, vec({2, 7}), prim::Concat{1},
       "wrong output tensor shape: output_shape ([2, 7]) != expected_output_shape ([2, 8])"},
      {"Concat of another type", {vec({2, 3}), vec_of(K::Float16, {2, 5})}, vec({2, 8}),
       prim::Concat{1}, "input/output type of concatenation should be same"},
      {"Concat of another ndim", {vec({2, 3}), vec({10})}, vec({2, 8}), prim::Concat{1},
       "input/output shapes should have same dimension"},
      {"Concat past the last axis", {vec({2, 3})}, vec({2, 3}), prim::Concat{2},
       "axis out of range"},
      {"Concat differing off the axis", {vec({2, 3}), vec({3, 5})}, vec({2, 8}), prim::Concat{1},
       "input/output dimensions except concatenation axis should have same length"},
  });
}

// Cast and Noop have no operand-count rule of their own, so an empty input list reaches the
// inference, whose message gives the count needed. That is why the text differs from the slice
// conversion message of Exp or Max.
TEST(VerifyPrimitive, OperationsWithoutInputsAreReported) {
  expect_rows({
      {"Cast without inputs", {}, vec({2}), prim::Cast{}, "primitive Cast needs 1 inputs, got 0"},
      {"Noop without inputs", {}, vec({2}), prim::Noop{}, "primitive Noop needs 1 inputs, got 0"},
      {"BitNot keeps its first input's sizes", {vec_of(K::RawInt8, {3})},
       vec_of(K::RawInt8, {3}), prim::BitNot{}, ""},
  });
}

// Attributes and sizes at the ends of their ranges are refused with reports, never stops.
TEST(VerifyPrimitive, ExtremeAttributesAreReports) {
  // One more than the largest signed 64-bit value, so it is a valid unsigned size that a signed
  // slice computation cannot represent.
  constexpr std::uint64_t kPastSigned = std::uint64_t{1} << 63;
  // The first Reduce row puts a valid axis before the bad one, so checking the first entry alone
  // would miss it. In the {1, 1} row both entries are below rank 2 and pass the bound check; the
  // repetition is found later and reported with the same words. The Slice row asks for a harmless
  // range of 0 to 1, so the axis size is what gets refused. For Pad, 3 + (2^64 - 1) already
  // exceeds 64 bits before the other padding is added.
  expect_rows({
      {"Reduce over the largest axis", {vec({2})}, vec({}),
       prim::Reduce{{0, kU64Max}, ReduceOpKind::Add}, "axis out of range"},
      {"Reduce naming an axis twice is the inference's report", {vec({2, 3})}, vec({}),
       prim::Reduce{{1, 1}, ReduceOpKind::Add}, "axis out of range"},
      {"GatherElements on the largest axis", {vec({4}), vec_of(K::RawInt32, {4})}, vec({4}),
       prim::GatherElements{kU64Max}, "axis out of range"},
      {"Scatter on the largest axis", {vec({4}), vec({1}), vec_of(K::RawInt32, {1})}, vec({4}),
       prim::Scatter{kU64Max}, "axis out of range"},
      {"Concat on the largest axis", {vec({4})}, vec({4}), prim::Concat{kU64Max},
       "axis out of range"},
      {"Gather with the largest sparse axis", {vec({4}), vec_of(K::RawInt32, {2})}, vec({2}),
       prim::Gather{0, sparse_on(kU64Max)},
       "sparse axis(18446744073709551615) out of range (indices shape: [2])"},
      {"Slice of an axis past signed bounds is the inference's report", {vec({kPastSigned})},
       vec({1}), prim::Slice{0, 0, 1},
       "primitive Slice axis size 9223372036854775808 is beyond the signed 64-bit range"},
      {"Pad whose size passes 64 bits is the inference's report", {vec({3})}, vec({3}),
       prim::Pad{0, kU64Max, 1, {}}, "primitive Pad size overflows 64 bits"},
  });
}

}  // namespace
}  // namespace npu::ir::verify_testing
