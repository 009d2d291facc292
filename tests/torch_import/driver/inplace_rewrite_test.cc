// The in-place rewriting of a cluster's operators, on hand-built operators as the aten importers
// make them: which operator comes out, what later readers read, and which tensor stands for an
// alias group (what the cluster's graph outputs are replaced by).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "torch_import/driver/alias_table.h"

namespace npu::torch_import {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;

// Each test feeds hand-built operators in order to `rewrite_inplace_operator` and inspects what
// comes out. Two objects carry state from one operator to the next: the `AliasTable`, which says
// what tensor now stands for a written one, and the tensor map, which gives types and shapes and
// can gain a tensor. `rewrite_all` works on a private map of six tensors, while `rewrite_over`
// takes the caller's map, so that an added tensor can be examined. A `relu` placed last shows what
// a later reader of the written tensor reads.
TensorIndex t(std::uint64_t n) { return TensorIndex{n}; }

// Every operator gets the name "node", which the expected refusals and the name check on the cast
// rely on.
ir::Operator aten_op(std::vector<TensorIndex> inputs, std::vector<TensorIndex> outputs,
                     aten::Aten value) {
  return ir::Operator{"node", ir::kind::Aten{std::move(inputs), std::move(outputs),
                                             std::move(value)}};
}
// `alpha` is 2 and not PyTorch's default 1, so a rewrite that lost it would show in the
// comparison.
ir::Operator add_inplace(TensorIndex self, TensorIndex other, TensorIndex out) {
  aten::op::Add_Tensor add;
  add.alpha = aten::Scalar::of_int(2);
  return aten_op({self, other}, {out}, aten::Aten(add));
}
// The inputs are the destination and then the source. `non_blocking` is set, against PyTorch's
// default, to show that it is carried over.
ir::Operator copy_inplace(TensorIndex destination, TensorIndex source, TensorIndex out) {
  aten::op::Copy_ copy;
  copy.non_blocking = true;
  return aten_op({destination, source}, {out}, aten::Aten(copy));
}
ir::Operator relu(TensorIndex input, TensorIndex out) {
  return aten_op({input}, {out}, aten::Aten(aten::op::Relu{}));
}

std::vector<TensorIndex> inputs_of(const ir::Operator& op) { return op.option.inputs(); }
// Valid only for an operator of the Aten kind, since the pointer is used unchecked. The reference
// must not outlive the operator.
const aten::Aten& aten_of(const ir::Operator& op) {
  return *op.option.get_if<ir::kind::Aten>()->inner;
}

// Tensors 0 to 5: f32 [2, 3] contiguous, but 4 is f16 and 5 is f32 [3, 2].
ir_common::TensorLikeMap cluster_tensors() {
  ir_common::TensorLikeMap map;
  // Position i in the map is what `t(i)` names, so the order of the pushes matters.
  for (int i = 0; i < 6; ++i) {
    const ElementKind kind = i == 4 ? ElementKind::Float16 : ElementKind::Float32;
    const std::vector<std::uint64_t> sizes = i == 5 ? std::vector<std::uint64_t>{3, 2}
                                                    : std::vector<std::uint64_t>{2, 3};
    map.push(ir_common::TensorLike::from_sizes(sizes, ElementType(kind)));
  }
  return map;
}

// Rewrites the operators in order over `tensors`, as the cluster's import does.
std::vector<ir::Operator> rewrite_over(std::vector<ir::Operator> ops, AliasTable& aliases,
                                       ir_common::TensorLikeMap& tensors) {
  std::vector<ir::Operator> kept;
  for (ir::Operator& op : ops) {
    // Each call sees the aliases left by the operators before it, so the order of `ops` decides
    // what a reader reads.
    auto out = rewrite_inplace_operator(std::move(op), aliases, tensors);
    EXPECT_TRUE(out.has_value()) << out.error().to_string();
    // `EXPECT_TRUE` records the failure and goes on, so the loop has to stop before the missing
    // value is read.
    if (!out.has_value()) break;
    // One operator can come back as none (a copy that is dropped), one, or two (an addition and
    // its cast).
    for (ir::Operator& one : *out) kept.push_back(std::move(one));
  }
  return kept;
}
std::vector<ir::Operator> rewrite_all(std::vector<ir::Operator> ops, AliasTable& aliases) {
  ir_common::TensorLikeMap tensors = cluster_tensors();
  return rewrite_over(std::move(ops), aliases, tensors);
}

TEST(InplaceRewrite, AddInPlaceBecomesAddWritingItsOutputWhichLaterReadersRead) {
  AliasTable aliases;
  auto kept = rewrite_all({add_inplace(t(0), t(1), t(2)), relu(t(0), t(3))}, aliases);
  ASSERT_EQ(kept.size(), 2u);
  aten::op::AddTensor pure;
  pure.alpha = aten::Scalar::of_int(2);
  // The pure addition keeps the `alpha` of the in-place one.
  EXPECT_EQ(aten_of(kept[0]), aten::Aten(pure));
  EXPECT_EQ(inputs_of(kept[0]), (std::vector<TensorIndex>{t(0), t(1)}));
  EXPECT_EQ(kept[0].option.outputs(), std::vector<TensorIndex>{t(2)});
  EXPECT_EQ(inputs_of(kept[1]), std::vector<TensorIndex>{t(2)});
  // Just the written tensor 0 and the output 2 have entries. Tensor 1 is only read and gets none.
  EXPECT_EQ(aliases.representative, (std::map<TensorIndex, TensorIndex>{{t(0), t(2)},
                                                                          {t(2), t(2)}}));
}

TEST(InplaceRewrite, RepeatedInPlaceWritesJoinOneGroupRepresentedByTheNewestOutput) {
  AliasTable aliases;
  // After the first add, 0 and 2 stand for 2. The second add reads 0 as 2 and writes 3, and from
  // then on 0, 2 and 3 all stand for 3.
  auto kept = rewrite_all(
      {add_inplace(t(0), t(1), t(2)), add_inplace(t(0), t(1), t(3)), relu(t(0), t(5))}, aliases);
  ASSERT_EQ(kept.size(), 3u);
  // The second add reads what the first wrote; the reader reads the second's output.
  EXPECT_EQ(inputs_of(kept[1]), (std::vector<TensorIndex>{t(2), t(1)}));
  EXPECT_EQ(inputs_of(kept[2]), std::vector<TensorIndex>{t(3)});
  for (std::uint64_t member : {0, 2, 3}) {
    EXPECT_EQ(aliases.representative.at(t(member)), t(3)) << member;
    // The pointers are compared, not the contents: the members share one group object, so a member
    // added through one is seen from the others.
    EXPECT_EQ(aliases.groups.at(t(member)).get(), aliases.groups.at(t(0)).get()) << member;
  }
  EXPECT_EQ(*aliases.groups.at(t(0)), (AliasTable::Group{t(0), t(2), t(3)}));
}

TEST(InplaceRewrite, CopyBetweenTensorsOfOneLayoutIsNoOperatorAndItsSourceStandsForBoth) {
  AliasTable aliases;
  // Tensors 0 and 1 are both f32 [2, 3], so the copy would change neither type nor shape. It is
  // dropped, and the reader of 0 reads 1.
  auto kept = rewrite_all({copy_inplace(t(0), t(1), t(2)), relu(t(0), t(3))}, aliases);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(inputs_of(kept[0]), std::vector<TensorIndex>{t(1)});
  // A graph output that named the copy's output (or its destination) becomes the source.
  EXPECT_EQ(aliases.representative.at(t(2)), t(1));
  EXPECT_EQ(aliases.representative.at(t(0)), t(1));
}

TEST(InplaceRewrite, CopyBetweenDifferentLayoutsBecomesCopy) {
  struct Case {
    const char* what;
    TensorIndex source;
  };
  // Each source differs from tensor 0 in one respect only: 4 is f16 with the same sizes, 5 is f32
  // with sizes [3, 2]. Either difference alone must keep the copy.
  for (const Case& c : {Case{"element types differ", t(4)}, Case{"sizes differ", t(5)}}) {
    SCOPED_TRACE(c.what);
    AliasTable aliases;
    auto kept = rewrite_all({copy_inplace(t(0), c.source, t(2)), relu(t(0), t(3))}, aliases);
    ASSERT_EQ(kept.size(), 2u);
    aten::op::Copy pure;
    pure.non_blocking = true;
    EXPECT_EQ(aten_of(kept[0]), aten::Aten(pure));
    EXPECT_EQ(inputs_of(kept[0]), (std::vector<TensorIndex>{t(0), c.source}));
    // The reader reads the copy's output, not its source, because the two no longer have the same
    // layout.
    EXPECT_EQ(inputs_of(kept[1]), std::vector<TensorIndex>{t(2)});
  }
}

TEST(InplaceRewrite, CopyReadsItsSourceThroughEarlierAliases) {
  // The source 1 was written in place before: the copy compares and reads the newest value.
  AliasTable aliases;
  // The add into 1 writes 3. The copy from 1 then has 3 as its source, which has the layout of 0,
  // so it is dropped and 0 and 2 both stand for 3.
  auto kept = rewrite_all({add_inplace(t(1), t(0), t(3)), copy_inplace(t(0), t(1), t(2)),
                           relu(t(0), t(5))},
                          aliases);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(inputs_of(kept[1]), std::vector<TensorIndex>{t(3)});
  EXPECT_EQ(aliases.representative.at(t(2)), t(3));
}

// How an operand of an in-place addition is shaped: PyTorch's promotion ranks a tensor with
// dimensions before a 0-dimensional one, and that before a wrapped Python number.
enum class Form { Dimensioned, ZeroDimensional, Wrapped };

ir_common::TensorLike tensor_of(ElementKind kind, Form form) {
  // A wrapped number needs its own shape constructor. Empty sizes would make it an ordinary
  // 0-dimensional tensor, which promotes differently.
  if (form == Form::Wrapped) {
    return ir_common::TensorLike::from_shape(ir_common::TensorShape::wrapped_scalar(),
                                             ElementType(kind));
  }
  return ir_common::TensorLike::from_sizes(form == Form::Dimensioned
                                               ? std::vector<std::uint64_t>{2, 3}
                                               : std::vector<std::uint64_t>{},
                                           ElementType(kind));
}

// Tensors 0 (self), 1 (other) and 2 (the written output, shaped and typed as self).
ir_common::TensorLikeMap addition_tensors(ElementKind self, Form self_form, ElementKind other,
                                          Form other_form) {
  ir_common::TensorLikeMap map;
  map.push(tensor_of(self, self_form));
  map.push(tensor_of(other, other_form));
  // An in-place write changes neither the type nor the shape of self, so the output repeats both.
  map.push(tensor_of(self, self_form));
  return map;
}

TEST(InplaceRewrite, AdditionIntoATensorOfAnotherTypeComputesThePromotedTypeThenCasts) {
  // bfloat16 += float32: the addition computes float32 into a new tensor of the written
  // tensor's layout, a cast writes the output, and a later reader reads the output.
  ir_common::TensorLikeMap tensors = addition_tensors(ElementKind::Bfloat16, Form::Dimensioned,
                                                      ElementKind::Float32, Form::Dimensioned);
  AliasTable aliases;
  // The `relu` writes 4 and leaves 3 free: the map holds tensors 0 to 2, so the tensor added for
  // the promoted result gets index 3.
  auto kept = rewrite_over({add_inplace(t(0), t(1), t(2)), relu(t(0), t(4))}, aliases, tensors);
  ASSERT_EQ(kept.size(), 3u);
  aten::op::AddTensor pure;
  pure.alpha = aten::Scalar::of_int(2);
  EXPECT_EQ(aten_of(kept[0]), aten::Aten(pure));
  EXPECT_EQ(inputs_of(kept[0]), (std::vector<TensorIndex>{t(0), t(1)}));
  EXPECT_EQ(kept[0].option.outputs(), std::vector<TensorIndex>{t(3)});
  const ir_common::TensorLike& computed = tensors.get(t(3));
  EXPECT_EQ(computed.element_type, ElementType(ElementKind::Float32));
  // Only the element type differs from the output's. The shape is the same, so the cast has
  // nothing else to change.
  EXPECT_EQ(computed.shape, tensors.get(t(2)).shape);
  EXPECT_EQ(aten_of(kept[1]),
            aten::Aten(aten::op::ToCopy{
                aten::TensorOptions{aten::ScalarType::BFloat16, aten::Device::cpu()}, false}));
  EXPECT_EQ(inputs_of(kept[1]), std::vector<TensorIndex>{t(3)});
  EXPECT_EQ(kept[1].option.outputs(), std::vector<TensorIndex>{t(2)});
  // The cast takes the name of the operator it was made from, so both operators lead back to the
  // same FX node.
  EXPECT_EQ(kept[1].name, "node");
  EXPECT_EQ(inputs_of(kept[2]), std::vector<TensorIndex>{t(2)});
  // The written output stands for self. The intermediate 3 holds float32 values and must not be
  // what later readers get.
  EXPECT_EQ(aliases.representative.at(t(0)), t(2));
}

TEST(InplaceRewrite, AnInPlaceAdditionComputesInPyTorchsPromotedTypeAndCastsOnlyWhereItMay) {
  using K = ElementKind;
  constexpr Form kDims = Form::Dimensioned, k0d = Form::ZeroDimensional, kWrapped = Form::Wrapped;
  struct Case {
    const char* what;
    K self;
    Form self_form;
    K other;
    Form other_form;
    std::string expected;  // "in place", "computes <kind>, cast to <aten type>" or the refusal
  };
  // The refusals share this beginning, with the operator's name and its aten name.
  const std::string refused = "cannot import node 'node' (aten::add_.Tensor): ";
  const std::string no_cast = "a cast PyTorch does not make";
  // The cases pair a computed type with self's type. When they are equal the addition stays a
  // single operator; when they differ, a cast follows if PyTorch allows it, and otherwise the
  // addition is refused. For i8 += u8 the computed type is i16, which is neither operand's. For
  // i64 += 0-d f32 the float category wins despite the missing dimensions, and float32 may not be
  // written into an integer tensor.
  const std::vector<Case> cases = {
      {"bf16 += f32", K::Bfloat16, kDims, K::Float32, kDims, "computes Float32, cast to BFloat16"},
      {"u8 += i32", K::RawUint8, kDims, K::RawInt32, kDims, "computes RawInt32, cast to Uint8"},
      {"i8 += u8 meet in i16", K::RawInt8, kDims, K::RawUint8, kDims,
       "computes RawInt16, cast to Int8"},
      {"f16 += bf16 meet in f32", K::Float16, kDims, K::Bfloat16, kDims,
       "computes Float32, cast to Half"},
      {"f32 += f64", K::Float32, kDims, K::Float64, kDims, "computes Float64, cast to Float"},
      {"i64 += bool", K::RawInt64, kDims, K::Bool, kDims, "in place"},
      {"f32 += i64", K::Float32, kDims, K::RawInt64, kDims, "in place"},
      {"a 0-d operand of the same category does not promote", K::Bfloat16, kDims, K::Float32, k0d,
       "in place"},
      {"nor a 0-d integer", K::RawUint8, kDims, K::RawInt32, k0d, "in place"},
      {"a 0-d self promotes with a 0-d other", K::RawUint8, k0d, K::RawInt32, k0d,
       "computes RawInt32, cast to Uint8"},
      {"a 0-d operand of a higher category promotes", K::RawInt64, kDims, K::Float32, k0d,
       refused + "it computes Float32 and writes the result in place into a tensor of RawInt64, " +
           no_cast},
      {"a wrapped float counts as float32", K::Bfloat16, kDims, K::Float64, kWrapped, "in place"},
      {"a wrapped integer into u8", K::RawUint8, kDims, K::RawInt64, kWrapped, "in place"},
      {"a wrapped float into a 0-d f16", K::Float16, k0d, K::Float64, kWrapped, "in place"},
      {"a float result into an integer tensor", K::RawInt32, kDims, K::Float32, kDims,
       refused + "it computes Float32 and writes the result in place into a tensor of RawInt32, " +
           no_cast},
      {"an integer result into a bool tensor", K::Bool, kDims, K::RawInt64, kWrapped,
       refused + "it computes RawInt64 and writes the result in place into a tensor of Bool, " +
           no_cast},
      {"a type PyTorch has no counterpart of", K::Float8e4m3, kDims, K::Float32, kDims,
       refused + "the import knows no result type for its operands of Float8e4m3 and Float32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ir_common::TensorLikeMap tensors = addition_tensors(c.self, c.self_form, c.other, c.other_form);
    // A new table and a new map for each case: a leftover alias for 0, or an extra tensor in the
    // map, would change the outcome.
    AliasTable aliases;
    // Called directly and not through `rewrite_over`, which would count an expected refusal as a
    // test failure.
    auto out = rewrite_inplace_operator(add_inplace(t(0), t(1), t(2)), aliases, tensors);
    std::string outcome;
    if (out.is_error()) {
      outcome = out.error().message();
    } else if (out->size() == 1) {
      // A single operator means that the computed type is already that of the written tensor.
      outcome = "in place";
    } else {
      ASSERT_EQ(out->size(), 2u);
      const auto& cast = *aten_of((*out)[1]).get_if<aten::op::ToCopy>();
      // The two types come from different vocabularies: the computed one is an element kind of
      // tensor 3, the target is an aten scalar type. So u8 += i32 reads "computes RawInt32, cast
      // to Uint8".
      outcome = "computes " + base::debug_string(tensors.get(t(3)).element_type) +
                ", cast to " + base::debug_string(cast.options.kind);
    }
    EXPECT_EQ(outcome, c.expected);
  }
}

TEST(InplaceRewrite, OtherKindsOnlyReadThroughTheRepresentatives) {
  AliasTable aliases;
  auto kept = rewrite_all({add_inplace(t(0), t(1), t(2)),
                           ir::Operator{"noop", ir::kind::Noop{t(0), t(3)}}},
                          aliases);
  ASSERT_EQ(kept.size(), 2u);
  // Only the operand changes, from 0 to 2. The output 3 and the name stay as they were, and the
  // kind is not rewritten.
  EXPECT_EQ(base::debug_string(kept[1]),
            base::debug_string(ir::Operator{"noop", ir::kind::Noop{t(2), t(3)}}));
}

}  // namespace
}  // namespace npu::torch_import
