// The vector-operation type checker: a table of programs with their result type or refusal,
// the two shape operations, the two entries and the instruction queries.
#include "ir/kernels/type_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ir/kernels/kernel_fixtures.h"
#include "tests/ir/kernels/program_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir {
namespace {

using namespace program_fixtures;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TaggedShape;
using ir_common::TensorShape;
using kernel_fixtures::ls_shape;

// Runs small hand-built vector programs through type checking and compares the outcome as text, so
// an accepted type and a refusal can share one table column. The main table goes through
// type_verdict, while later tests call the broadcast and reduction steps directly and then compare
// type_map with type_check. The query test first builds a type map and asks its questions against
// that map. Expected shapes and types are printed with the same helpers as the results, but the
// wording of refusals is pinned literally. Refusals come back as errors; broken preconditions
// panic and are observed through panic_text_of.
ElementType tc_type(ElementKind kind) { return ElementType(kind); }
// Builds an equal value on each call, so the Int8 reduce row can use it both as the operand's type
// and, through type_name, as the expected result type.
ElementType quantised_int8() {
  return ElementType::quantized(ElementKind::Int8, ir_common::QuantizationInfo{{{-1, 1}}, {}});
}
std::string type_name(const ElementType& type) { return type.to_string(); }

TensorDescriptor tc_desc(TaggedShape shape, ElementType type) { return {std::move(shape), std::move(type)}; }
// The default shape is the one kC4 prints, so a row that passes no shape can expect kC4 directly.
// Change the two together.
TensorDescriptor tc_f32(TaggedShape shape = ls_shape({{"C", 4}})) { return tc_desc(std::move(shape), tc_type(ElementKind::Float32)); }
TensorDescriptor tc_i32(TaggedShape shape = ls_shape({{"C", 4}})) { return tc_desc(std::move(shape), tc_type(ElementKind::RawInt32)); }

// Shape first, then one space, then element type. Rows that spell their verdict by hand must keep
// this order and spacing.
std::string type_text(const ValueType& type) {
  return ir_common::to_string(type.shape) + " " + type_name(type.element_type);
}

// Folds both outcomes into one string. Panics are not turned into text here, so a program passed
// in needs at least one instruction and as many descriptors as inputs.
std::string type_verdict(const VectorOps& ops, const std::vector<TensorDescriptor>& descriptors) {
  auto result = ops.type_check(descriptors);
  return result.has_value() ? type_text(*result) : result.error().message();
}

const std::string kC4 = ir_common::to_string(TensorShape(ls_shape({{"C", 4}})));
// A shape without axes, which is what the identity of a constant yields.
const std::string kScalar = ir_common::to_string(TensorShape(TaggedShape{}));

// The right side is a float constant, so lhs must name a float tensor; an integer one is refused
// for its condition before the branches can decide the verdict.
Expr if_f32(std::uint64_t lhs, BranchInsts on_true, BranchInsts on_false) {
  return branch(cond(t(lhs), VeCompareOp::NotEqual, cf(0)), std::move(on_true), std::move(on_false));
}

// Each row yields the type of the last instruction or the refusal that stopped the check. Binary
// results take their element type from the operation, not the operands: BitAndI of two Float32
// tensors gives RawInt32, and BitAndF of two Int8 tensors gives Float32. A reduce instead keeps
// the operand's type, so LocalReduceMaxI of Int8 stays Int8.
TEST(VectorOpsTypeCheck, ProgramsAndTheirTypes) {
  // Type names are computed once here because they appear both in result texts and inside refusal
  // messages.
  const std::string f32_name = type_name(tc_type(ElementKind::Float32));
  const std::string i32_name = type_name(tc_type(ElementKind::RawInt32));
  const std::string raw8_name = type_name(tc_type(ElementKind::RawInt8));
  // The two-axis shape lets rows tell a result that follows the operand from one that is merely
  // the default C 4.
  const TaggedShape ch = ls_shape({{"C", 4}, {"H", 2}});
  struct Case {
    const char* name;
    VectorOps ops;
    // Paired by position with the program's input ids, not by id value: in program({1, 3}, ...)
    // the second descriptor belongs to id 3. The counts must match, or type_check panics instead
    // of giving a verdict.
    std::vector<TensorDescriptor> inputs;
    // Compared as a whole string. An undefined id is written as #%7 in its message, a repeated
    // definition as %4 without the hash.
    std::string verdict;
  };
  // Reducing C of {C 4, H 2} by label drops the axis and leaves {H 2}, while reducing position 1
  // keeps the axis and leaves {C 4, H 1}. For branches, a condition of {C 4, H 2} over a C 4
  // result is refused because broadcasting the two gives {C 4, H 2}, which differs from the branch
  // shape. A condition of {W 1, N 1} passes although it shares no tag, since its volume is 1.
  // Blocks open no scope of their own: id 5 defined in one block can be read after the branch, and
  // defining it in both blocks counts as a duplicate.
  const Case cases[] = {
      // Definitions.
      {"an undefined id", program({1}, {def(2, binary(VeBinaryOp::AddF, t(1), t(7)))}), {tc_f32()},
       "tensor(#%7) is undefined"},
      {"an expression naming its own id", program({}, {def(3, ident(t(3)))}), {}, "tensor(#%3) is undefined"},
      {"an input defined again", program({4}, {def(4, ident(t(4)))}), {tc_f32()},
       "tensor(%4) should be defined only once"},
      {"read before its later definition", program({1, 2}, {def(3, ident(t(2))), def(2, ident(t(1)))}),
       {tc_f32(), tc_f32()}, "tensor(%2) should be defined only once"},
      // Identity and mock casts.
      {"identity of an int constant", program({}, {def(2, ident(ci(3)))}), {}, kScalar + " " + i32_name},
      {"identity of a float constant", program({}, {def(2, ident(cf(3)))}), {}, kScalar + " " + f32_name},
      {"mock cast keeps the type", program({1}, {def(2, mock(MockCast::Bf16ToF32, t(1)))}),
       {tc_i32(ch)}, ir_common::to_string(TensorShape(ch)) + " " + i32_name},
      // Unary.
      {"unary of a constant", program({}, {def(2, unary(VeUnaryOp::Exp, cf(1)))}), {}, "should be tensor"},
      {"unary of an integer", program({1}, {def(2, unary(VeUnaryOp::Tanh, t(1)))}), {tc_i32()},
       "element type(" + i32_name + ") should be float"},
      {"unary of a float", program({1}, {def(2, unary(VeUnaryOp::Tanh, t(1)))}), {tc_f32()}, kC4 + " " + f32_name},
      // Binary operand groups and result types.
      {"BitAndI of floats", program({1, 2}, {def(3, binary(VeBinaryOp::BitAndI, t(1), t(2)))}),
       {tc_f32(), tc_f32()}, kC4 + " " + i32_name},
      {"BitAndF of Int8", program({1, 2}, {def(3, binary(VeBinaryOp::BitAndF, t(1), t(2)))}),
       {tc_desc(ls_shape({{"C", 4}}), quantised_int8()), tc_desc(ls_shape({{"C", 4}}), quantised_int8())},
       kC4 + " " + f32_name},
      {"AddFxp of RawInt8", program({1}, {def(3, binary(VeBinaryOp::AddFxp, t(1), ci(1)))}),
       {tc_desc(ls_shape({{"C", 4}}), tc_type(ElementKind::RawInt8))},
       "Input type mismatch(op: +_fxp, operand: " + raw8_name + ")"},
      {"AddF of a float and an int (rhs checked)", program({1, 2}, {def(3, binary(VeBinaryOp::AddF, t(1), t(2)))}),
       {tc_f32(), tc_i32()}, "Input type mismatch(op: +, operand: " + i32_name + ")"},
      {"MinI of Int32", program({1}, {def(3, binary(VeBinaryOp::MinI, t(1), ci(0)))}),
       {tc_desc(ls_shape({{"C", 4}}), tc_type(ElementKind::Int32))}, kC4 + " " + i32_name},
      {"AddF with an int constant", program({1}, {def(3, binary(VeBinaryOp::AddF, t(1), ci(1)))}), {tc_f32()},
       "type mismatch(should be int)"},
      {"MulFxp with a float constant", program({1}, {def(3, binary(VeBinaryOp::MulFxp, cf(1), t(1)))}), {tc_i32()},
       "type mismatch(should be float)"},
      {"BitXorI takes either constant",
       program({1}, {def(3, binary(VeBinaryOp::BitXorI, t(1), cf(1))), def(4, binary(VeBinaryOp::BitXorI, ci(1), t(3)))}),
       {tc_f32()}, kC4 + " " + i32_name},
      {"two constants", program({}, {def(3, binary(VeBinaryOp::MulF, cf(1), cf(2)))}), {},
       "it should be propagated in primitive IR"},
      {"two constants, one refused first", program({}, {def(3, binary(VeBinaryOp::MulF, cf(1), ci(2)))}), {},
       "type mismatch(should be int)"},
      {"binary shapes broadcast by tag",
       program({1, 2}, {def(3, binary(VeBinaryOp::MulF, t(1), t(2)))}),
       {tc_f32(ls_shape({{"C", 4}, {"H", 1}})), tc_f32(ls_shape({{"H", 8}}))},
       ir_common::to_string(TensorShape(ls_shape({{"C", 4}, {"H", 8}}))) + " " + f32_name},
      {"binary shapes without common axes",
       program({1, 2}, {def(3, binary(VeBinaryOp::MulF, t(1), t(2)))}),
       {tc_f32(ls_shape({{"C", 4}})), tc_f32(ls_shape({{"H", 2}}))}, "one shape should include all axes in other shape"},
      // Reduce.
      {"LocalReduceMaxI of Int8",
       program({1}, {def(2, reduce(VeLocalReduceOp::LocalReduceMaxI, labels({"C"}), t(1)))}),
       {tc_desc(ch, quantised_int8())},
       ir_common::to_string(TensorShape(ls_shape({{"H", 2}}))) + " " + type_name(quantised_int8())},
      {"LocalReduceAddF of RawInt32",
       program({1}, {def(2, reduce(VeLocalReduceOp::LocalReduceAddF, labels({"C"}), t(1)))}), {tc_i32()},
       "type mismatch(op: +, operand: " + i32_name + ")"},
      {"reduce by position keeps the axis",
       program({1}, {def(2, reduce(VeLocalReduceOp::LocalReduceMinF, positions({1}), t(1)))}), {tc_f32(ch)},
       ir_common::to_string(TensorShape(ls_shape({{"C", 4}, {"H", 1}}))) + " " + f32_name},
      {"reduce of a constant", program({}, {def(2, reduce(VeLocalReduceOp::LocalReduceMinF, positions({}), cf(1)))}),
       {}, "should be tensor"},
      // Conversions.
      {"FxpToFp of Int8", program({1}, {def(2, fxp_to_fp(8, t(1)))}), {tc_desc(ch, quantised_int8())},
       ir_common::to_string(TensorShape(ch)) + " " + f32_name},
      {"FpToFxp of Float32", program({1}, {def(2, fp_to_fxp(8, t(1)))}), {tc_f32()}, kC4 + " " + i32_name},
      {"FpToFxp of RawInt32", program({1}, {def(2, fp_to_fxp(8, t(1)))}), {tc_i32()},
       "type mismatch(conversion: to_i8, operand: " + i32_name + ")"},
      {"FxpToFp of Float32", program({1}, {def(2, fxp_to_fp(3, t(1)))}), {tc_f32()},
       "type mismatch(conversion: to_f3, operand: " + f32_name + ")"},
      // Branches.
      {"condition lhs a constant",
       program({1}, {def(2, branch(cond(cf(1), VeCompareOp::NotEqual, cf(0)), block(ident(t(1))), block(ident(t(1)))))}),
       {tc_f32()}, "lhs of condition should be tensor"},
      {"condition rhs a tensor",
       program({1}, {def(2, branch(cond(t(1), VeCompareOp::NotEqual, t(1)), block(ident(t(1))), block(ident(t(1)))))}),
       {tc_f32()}, "rhs of condition should be constant"},
      {"condition lhs undefined",
       program({1}, {def(2, branch(cond(t(9), VeCompareOp::NotEqual, cf(0)), block(ident(t(1))), block(ident(t(1)))))}),
       {tc_f32()}, "tensor(#%9) is undefined"},
      {"a float tensor against an int constant",
       program({1}, {def(2, branch(cond(t(1), VeCompareOp::NotEqual, ci(0)), block(ident(t(1))), block(ident(t(1)))))}),
       {tc_f32()}, "element types of condition should be identital"},
      {"an int tensor against a float constant",
       program({1}, {def(2, branch(cond(t(1), VeCompareOp::NotEqual, cf(0)), block(ident(t(1))), block(ident(t(1)))))}),
       {tc_i32()}, "element types of condition should be identital"},
      {"branches of different element types",
       program({1}, {def(2, if_f32(1, block(ident(t(1))), block(fp_to_fxp(8, t(1)))))}), {tc_f32()},
       "element types of both branch(t0: " + f32_name + ", t1: " + i32_name + ") should be identical"},
      {"two scalar branches", program({1}, {def(2, if_f32(1, block(ident(cf(1))), block(ident(cf(2)))))}), {tc_f32()},
       "At least one branch should be non-scalar"},
      {"a scalar and a tensor branch", program({1}, {def(2, if_f32(1, block(ident(cf(1))), block(ident(t(1)))))}),
       {tc_f32()}, kC4 + " " + f32_name},
      {"branches of different shapes",
       program({1, 3}, {def(2, if_f32(1, block(ident(t(1))), block(ident(t(3)))))}), {tc_f32(), tc_f32(ch)},
       "shapes of both branch(true: " + kC4 + ", false: " + ir_common::to_string(TensorShape(ch)) +
           ") should be identical"},
      {"a condition wider than the branch",
       program({1, 3}, {def(2, if_f32(3, block(ident(t(1))), block(ident(t(1)))))}), {tc_f32(), tc_f32(ch)},
       "condition should be broadcastable to branch's shape.: t_branch.0.clone() (" +
           base::debug_string(TensorShape(ls_shape({{"C", 4}}))) + ") != cond_broadcasted_shape (" +
           base::debug_string(TensorShape(ch)) + ")"},
      {"a condition of volume 1 always passes",
       program({1, 3}, {def(2, if_f32(3, block(ident(t(1))), block(ident(t(1)))))}),
       {tc_f32(), tc_f32(ls_shape({{"W", 1}, {"N", 1}}))}, kC4 + " " + f32_name},
      {"a definition of a block is seen after the branch",
       program({1}, {def(2, if_f32(1, block(ident(t(5)), {def(5, unary(VeUnaryOp::Exp, t(1)))}), block(ident(t(1))))),
                     def(6, binary(VeBinaryOp::AddF, t(5), t(2)))}),
       {tc_f32()}, kC4 + " " + f32_name},
      {"one id defined in both blocks",
       program({1}, {def(2, if_f32(1, block(ident(t(5)), {def(5, ident(t(1)))}),
                                   block(ident(t(5)), {def(5, ident(t(1)))})))}),
       {tc_f32()}, "tensor(%5) should be defined only once"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row name is
  // the only thing that tells which program failed.
  for (const Case& c : cases) EXPECT_EQ(type_verdict(c.ops, c.inputs), c.verdict) << c.name;
}

// Axes are matched by tag, not by position, so {C 4, H 1} with {H 8} gives {C 4, H 8} in either
// argument order. One side must hold all tags of the other: {C 4, W 2} with {C 4, H 2} fails
// although both have C. Sizes that differ need a 1 on one side, so C 3 against C 4 is refused.
TEST(VectorOpsTypeCheck, TagMatchedBroadcast) {
  // Calls the tag matching alone, without the volume 1 rule that broadcast_shapes puts in front of
  // it.
  auto broadcast_text = [](const TaggedShape& lhs, const TaggedShape& rhs) {
    auto result = broadcast_tagged_shapes(lhs, rhs);
    return result.has_value() ? ir_common::to_string(*result) : result.error().message();
  };
  // Goes through the checker's own entry, where a shape of volume 1 yields to the other before
  // tags are compared. When both have volume 1 the left one stays: {W 1} with {N 1} gives {W 1}.
  auto shapes_text = [](const TaggedShape& lhs, const TaggedShape& rhs) {
    auto result = TypeChecker::broadcast_shapes(TensorShape(lhs), TensorShape(rhs));
    return result.has_value() ? ir_common::to_string(*result) : result.error().message();
  };
  auto text = [](const TaggedShape& shape) { return ir_common::to_string(shape); };
  const TaggedShape c4 = ls_shape({{"C", 4}});
  // Both members are finished strings by the time the loop runs; the calls under test happen while
  // this array is being built.
  const std::pair<std::string, std::string> cases[] = {
      {broadcast_text(ls_shape({{"C", 4}, {"H", 1}}), ls_shape({{"H", 8}})), text(ls_shape({{"C", 4}, {"H", 8}}))},
      {broadcast_text(ls_shape({{"H", 8}}), ls_shape({{"C", 4}, {"H", 1}})), text(ls_shape({{"C", 4}, {"H", 8}}))},
      {broadcast_text(c4, ls_shape({{"H", 2}})), "one shape should include all axes in other shape"},
      {broadcast_text(ls_shape({{"C", 4}, {"W", 2}}), ls_shape({{"C", 4}, {"H", 2}})),
       "one shape should include all axes in other shape"},
      {broadcast_text(ls_shape({{"C", 3}}), c4),
       "shape should be compatible(lhs: " + text(ls_shape({{"C", 3}})) + ", rhs: " + text(c4) + ")"},
      {broadcast_text(ls_shape({{"C", 2}, {"H", 4}}), ls_shape({{"H", 4}, {"C", 2}})),
       text(ls_shape({{"C", 2}, {"H", 4}}))},
      {broadcast_text(ls_shape({{"C", 4}, {"C", 2}, {"H", 2}}), ls_shape({{"H", 2}})), text(ls_shape({{"C", 4}, {"H", 2}}))},
      {broadcast_text(ls_shape({{"C", 0}}), ls_shape({{"C", 1}})), text(ls_shape({{"C", 1}}))},
      {broadcast_text(ls_shape({{"C", 0}}), ls_shape({{"C", 3}})),
       "shape should be compatible(lhs: " + text(ls_shape({{"C", 0}})) + ", rhs: " + text(ls_shape({{"C", 3}})) + ")"},
      {broadcast_text(ls_shape({{"C", 4}, {"C", 2}}), ls_shape({{"C", 4}})), text(c4)},
      // Volume 1 gives way entirely, tags included.
      {shapes_text(c4, ls_shape({{"W", 1}, {"N", 1}})), text(c4)},
      {shapes_text(ls_shape({{"W", 1}}), c4), text(c4)},
      {shapes_text(ls_shape({{"W", 1}}), ls_shape({{"N", 1}})), text(ls_shape({{"W", 1}}))},
      {shapes_text(ls_shape({{"C", 0}}), ls_shape({{"H", 2}})), "one shape should include all axes in other shape"},
      // 3 x 12297829382473034411 wraps to 1 in 64 bits: counted, it is no single element.
      {shapes_text(ls_shape({{"C", 3}, {"W", 12297829382473034411u}}), ls_shape({{"H", 2}})),
       "one shape should include all axes in other shape"},
  };
  // Rows carry no name, so a failure has to be located by its two printed texts.
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// Positions and labels follow different rules. A reduced position stays with size 1, a reduced
// label disappears, so labels H and C together leave a shape with no axes. Repeating a position
// changes nothing and their order does not matter: {0, 0} gives {C 1, H 2} and {1, 0} gives {C 1,
// H 1}.
TEST(VectorOpsTypeCheck, Reduction) {
  auto reduced = [](const TaggedShape& shape, const AxisRef& axes) {
    auto result = TypeChecker::reduce_shape(TensorShape(shape), axes);
    return result.has_value() ? ir_common::to_string(*result) : result.error().message();
  };
  auto text = [](const TaggedShape& shape) { return ir_common::to_string(TensorShape(shape)); };
  const TaggedShape ch = ls_shape({{"C", 4}, {"H", 2}});
  // Position 2 is out of range for two axes, just as label W is absent, and both get the same
  // message. Empty lists part ways on a shape without axes: an empty position list is refused
  // there, an empty label list is accepted.
  const std::pair<std::string, std::string> cases[] = {
      {reduced(ch, positions({0, 0})), text(ls_shape({{"C", 1}, {"H", 2}}))},
      {reduced(ch, positions({1, 0})), text(ls_shape({{"C", 1}, {"H", 1}}))},
      {reduced(ch, positions({2})), "undefined axis to reduce"},
      {reduced(ch, positions({})), text(ch)},
      {reduced(TaggedShape{}, positions({})), "undefined axis to reduce"},
      {reduced(ch, labels({"C"})), text(ls_shape({{"H", 2}}))},
      {reduced(ch, labels({"H", "C"})), text(TaggedShape{})},
      {reduced(ch, labels({})), text(ch)},
      {reduced(TaggedShape{}, labels({})), text(TaggedShape{})},
      {reduced(ch, labels({"W"})), "undefined axis to reduce"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(VectorOpsTypeCheck, EntriesPairInputsWithDescriptors) {
  // Three inputs but two descriptors below: type_map tolerates the shortfall because no
  // instruction reads input 3.
  VectorOps ops = program({1, 2, 3}, {def(4, binary(VeBinaryOp::AddF, t(1), t(2))), def(5, unary(VeUnaryOp::Exp, t(4)))});
  // A type map of the two paired inputs and both definitions; the unpaired input has no entry.
  auto types = ops.type_map(std::vector{tc_f32(), tc_f32()});
  ASSERT_TRUE(types.has_value()) << types.error().message();
  std::vector<std::uint64_t> ids;
  // Collected in the map's own iteration order, so the comparison below also requires ids to come
  // out ascending.
  for (const auto& [id, type] : *types) ids.push_back(id.inner);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 4, 5}));

  // The same shortfall, but now an instruction reads id 3. The refusal arises at that use, not
  // when inputs are paired.
  VectorOps reads_third = program({1, 2, 3}, {def(4, binary(VeBinaryOp::AddF, t(1), t(3)))});
  auto unpaired = reads_third.type_map(std::vector{tc_f32(), tc_f32()});
  ASSERT_TRUE(unpaired.is_error());
  EXPECT_EQ(unpaired.error().message(), "tensor(#%3) is undefined");

  // An input listed twice keeps the later descriptor.
  VectorOps twice = program({1, 1}, {def(4, ident(t(1)))});
  // Id 1 is first given Float32, then RawInt32. Unlike a definition that repeats an id, which is
  // refused, a repeated input overwrites.
  auto twice_types = twice.type_map(std::vector{tc_f32(), tc_i32()});
  ASSERT_TRUE(twice_types.has_value());
  EXPECT_EQ(twice_types->at(DefId{4}).element_type, tc_type(ElementKind::RawInt32));

  // type_check takes the last instruction's type; an unequal count or no instruction stops.
  EXPECT_EQ(type_verdict(ops, {tc_f32(), tc_f32(), tc_f32()}), kC4 + " " + type_name(tc_type(ElementKind::Float32)));
  // One descriptor for three inputs: type_check panics where type_map would accept the short list.
  EXPECT_NE(::npu::testing::panic_text_of([&] { (void)ops.type_check(std::vector{tc_f32()}); }), "no panic");
  // Zero inputs and zero descriptors agree in number, so the panic comes from having no last
  // instruction to take a type from.
  EXPECT_NE(::npu::testing::panic_text_of([&] { (void)program({}, {}).type_check({}); }), "no panic");
}

// The queries take an expression and a finished type map; the expressions asked about are not
// themselves part of the checked program.
TEST(VectorOpsQueries, ElementwiseAndSameShapeBinaries) {
  const TaggedShape ch = ls_shape({{"C", 4}, {"H", 2}});
  // Id 5 is {C 4, H 2} plus {H 2}, which broadcasts to {C 4, H 2}. That gives a second id with
  // exactly the shape of id 1.
  VectorOps ops = program({1, 2, 3, 4}, {def(5, binary(VeBinaryOp::AddF, t(1), t(2)))});
  auto types = ops.type_map(std::vector{tc_f32(ch), tc_f32(ls_shape({{"H", 2}})), tc_f32(ls_shape({{"W", 2}, {"C", 4}})),
                                        tc_f32(ls_shape({{"H", 1}, {"C", 4}}))});
  ASSERT_TRUE(types.has_value()) << types.error().message();
  // Ids 1 and 5 are left out on purpose of the rows: the pair 2 and 3 lies wholly inside the
  // substream, the pair 1 and 5 wholly outside.
  const std::vector<DefId> substream = {DefId{2}, DefId{3}, DefId{4}};
  struct Case {
    const char* name;
    Expr expr;
    bool elementwise;
    bool same_shape;
  };
  // Ids 2 {H 2} and 3 {W 2, C 4} share no tag and are both in the substream, so that sum is not
  // elementwise. The same-shape query needs two different tensor ids: id 1 with itself answers
  // false, and id 1 with id 4 answers false because H is 2 in one and 1 in the other.
  const Case cases[] = {
      {"a reduce", reduce(VeLocalReduceOp::LocalReduceAddF, positions({0}), t(1)), false, false},
      {"tensor and constant", binary(VeBinaryOp::AddF, t(2), cf(1)), true, false},
      {"constant and tensor", binary(VeBinaryOp::AddF, cf(1), t(3)), true, false},
      {"one id with itself", binary(VeBinaryOp::AddF, t(1), t(1)), true, false},
      {"subset of tags", binary(VeBinaryOp::AddF, t(1), t(2)), true, false},
      {"disjoint tags in the substream", binary(VeBinaryOp::AddF, t(2), t(3)), false, false},
      {"neither in the substream", binary(VeBinaryOp::AddF, t(1), t(5)), true, true},
      {"same tags, other size", binary(VeBinaryOp::AddF, t(1), t(4)), true, false},
      {"unary and identity", unary(VeUnaryOp::Exp, t(1)), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expr.is_elementwise(*types, substream), c.elementwise) << c.name;
    EXPECT_EQ(c.expr.is_same_shape_binary(*types), c.same_shape) << c.name;
  }
  EXPECT_TRUE(has_same_axes(DefId{1}, DefId{5}, *types));
  // Matching tags are not enough: id 1 is {C 4, H 2} and id 4 is {H 1, C 4}.
  EXPECT_FALSE(has_same_axes(DefId{1}, DefId{4}, *types));
  EXPECT_FALSE(has_same_axes(DefId{1}, DefId{3}, *types));
  // Id 9 has no entry in the map, which is a broken precondition and panics rather than answering
  // false.
  EXPECT_NE(::npu::testing::panic_text_of([&] { (void)has_same_axes(DefId{1}, DefId{9}, *types); }), "no panic");
  // Two constants leave no tensor to look up, so the query panics; the checker refuses the same
  // operand pair with an error.
  EXPECT_NE(::npu::testing::panic_text_of(
                [&] { (void)binary(VeBinaryOp::AddF, cf(1), cf(2)).is_elementwise(*types, substream); }),
            "no panic");
}

}  // namespace
}  // namespace npu::ir
