// The layout steps of pass operations, the local-reduction layout and what follows for a whole
// pass, under an access width of 8 (half ways of 4).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/global_config.h"
#include "ir/kernels/ve_pass/local_reduce_layout.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "ir/kernels/ve_pass/ways.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "tests/ir_common/multi_shape/class_fixtures.h"

namespace npu::ir {
namespace {

using namespace ir_common::testing;
using ir_common::AxisClass;
using ir_common::AxisTagLabel;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::MultiShape;

// Checks how pass operations change a stream's shape, how a local reduction is laid out and
// measured, and which output shape, element type and ending a whole pass gets. Most cases start
// from stream(), packed by ve_way and then ve_fp_way, and compare shapes in their printed form.
// The packing reads the access width from the global configuration, so a ScopedConfigOverride must
// be alive before any shape is packed. The last test installs a width of 1 in place of 8 to reach
// the error path.
config::Config layout_config(std::uint32_t width = 8) {
  config::Config config;
  config.num_clusters = 1;
  config.num_slices = 2;
  config.ve_max_access_width = width;
  return config;
}

// The text of a computed shape, or "error: " and its message.
std::string outcome(const base::Result<MultiShape>& result) {
  return result.has_value() ? ir_common::to_string(*result) : "error: " + result.error().message();
}

// The axis named `label` on both ends, as a packed way is.
ir_common::MultiShapeAxis with_aliases(ir_common::MultiShapeAxis axis, const char* label) {
  // The two ends are separate aliases because a later split can part them. After split buffering
  // the opening ve_way sits on W_4=2 and the closing one on W_1=4.
  ir_common::aliases_mut(axis) = {outer(label), inner(label)};
  return axis;
}

// Two partitions of a stream of 3 x 16 lanes.
MultiShape stream() {
  return shape_of({{AxisClass::Partitioning, {plain("P", 2)}},
                   {AxisClass::InSlice, {plain("C", 3), plain("W", 16)}}});
}
// Works on its own copy, so the caller's shape stays as it was. A failed packing is recorded as a
// test failure, but the shape is still returned and the test goes on.
MultiShape with_way(MultiShape shape, base::Status (*pack)(MultiShape&)) {
  EXPECT_TRUE(pack(shape).has_value());
  return shape;
}

// The mode comes before the store flag in the parameters but after it in the aggregate, so the
// last two arguments change places here.
PassOp local_reduce(std::vector<VeLocalReduceOp> ops, std::vector<AxisTagLabel> axes,
                    VeStoreMode mode = VeStoreMode::Blocking, bool store = false) {
  return {pass_op::LocalReduce{std::move(ops), std::move(axes), store, mode}};
}

// GoogleTest builds a new fixture for each test, so the width of 8 is in force before the body
// runs and is released after it.
class PassLayoutTest : public ::testing::Test {
  config::ScopedConfigOverride config_{layout_config()};
};

TEST_F(PassLayoutTest, StepsOfEachOperation) {
  // The half way is cut out of the full way, so ve_way has to run first. With a width of 8 the 16
  // lanes of W become 2 ways of 8, and ve_fp_way then divides each way into 2 halves of 4.
  const MultiShape ways = with_way(stream(), ve_way);
  const MultiShape half_ways = with_way(ways, ve_fp_way);
  // The rows below reuse this shape as input and as expected text, so a wrong start stops the test
  // here.
  ASSERT_EQ(ir_common::to_string(ways),
            "[Partitioning: [P_1=2] | InSlice: [C_1=3, W_8=2, <ve_way>W_1=8<ve_way>]] (0)");
  // A full way cut to its first position of two, beside a half way.
  const MultiShape cut_way = shape_of({{AxisClass::InSlice,
                                        {plain("C", 3), with_aliases(dummy("V", 2), "ve_way"),
                                         with_aliases(plain("W", 4), "ve_fp_way")}}});

  struct Case {
    const char* name;
    MultiShape input;
    PassOp op;
    std::string expected;  // "" when the shape is left as it is
  };
  // Split buffering turns the way of 8 into 2 half ways of 4 and keeps both, while split bypass
  // keeps one. Concat bypass fills a half way up with 4 lanes of padding, 4+4=8, but concat
  // buffering restores the full way, or creates it when there is none. Only when the ve_way axis
  // is cut to 1 of 2 does buffering pad as well. A filter reducing the last axis drops W and pads
  // C from 3 to 8.
  const Case cases[] = {
      {"unary", ways, {pass_op::Unary{VeUnaryOp::Exp}}, ""},
      {"binary", ways, {pass_op::Binary{VeBinaryOp::AddF, {0, 1}}}, ""},
      {"write cache", ways, {pass_op::WriteCache{}}, ""},
      {"write vrf", ways, {pass_op::WriteVrf{}}, ""},
      {"plain filter", ways, {pass_op::Filter{false, true}}, ""},
      {"snoop reduce", half_ways,
       local_reduce({VeLocalReduceOp::LocalReduceAddF}, {"W"}, VeStoreMode::Snoop), ""},
      {"split buffering",
       ways,
       {pass_op::Split{VeBufferingMode::Buffering}},
       "[Partitioning: [P_1=2] | InSlice: [C_1=3, W_8=2, <ve_way>W_4=2, "
       "<ve_fp_way>[W_1=4<ve_way>]=4<ve_fp_way>]] (0)"},
      {"split bypass",
       ways,
       {pass_op::Split{VeBufferingMode::Bypass}},
       "[Partitioning: [P_1=2] | InSlice: [C_1=3, W_8=2, <ve_fp_way>W_1=4<ve_fp_way>]] (0)"},
      {"concat bypass",
       half_ways,
       {pass_op::Concat{VeBufferingMode::Bypass}},
       "[Partitioning: [P_1=2] | InSlice: [C_1=3, W_4=4, <ve_way>[[W_1=4]+4]=8<ve_way>]] (0)"},
      {"concat bypass without half way",
       stream(),
       {pass_op::Concat{VeBufferingMode::Bypass}},
       "error: cannot find ve_fp_way"},
      {"concat buffering without ve_way",
       stream(),
       {pass_op::Concat{VeBufferingMode::Buffering}},
       ir_common::to_string(ways)},
      {"concat buffering, ve_way of size 2",
       half_ways,
       {pass_op::Concat{VeBufferingMode::Buffering}},
       ir_common::to_string(ways)},
      {"concat buffering, ve_way cut to 1 of 2",
       cut_way,
       {pass_op::Concat{VeBufferingMode::Buffering}},
       "[InSlice: [C_1=3, <ve_way>[[W_1=4]+4]=8<ve_way>]] (0)"},
      {"filter reducing the last axis",
       stream(),
       {pass_op::Filter{true, true}},
       "[Partitioning: [P_1=2] | InSlice: [[[C_1=3]+5]=8]] (0)"},
      {"filter reducing the group",
       shape_of({{AxisClass::InSlice,
                  {plain("C", 3), with_aliases(plain("G", 2), "group"), plain("W", 8)}}}),
       {pass_op::Filter{true, false}},
       "[InSlice: [C_1=3, W_1=8]] (0)"},
      {"filter without classes",
       MultiShape{},
       {pass_op::Filter{true, true}},
       "error: Sholud have last axis"},
      {"global reduce without broadcast",
       ways,
       {pass_op::GlobalReduce{VeGlobalReduceOp::GlobalReduceAddF, 2, false}},
       "error: not yet implemented"},
      {"broadcasting global reduce",
       stream(),
       {pass_op::GlobalReduce{VeGlobalReduceOp::GlobalReduceAddF, 2, true}},
       "[Partitioning: [<global_reduce>[]P_1=2] | InSlice: [C_1=3, W_1=16]] (0)"},
      {"local reduce of two operations", half_ways,
       local_reduce({VeLocalReduceOp::LocalReduceAddF, VeLocalReduceOp::LocalReduceMaxF}, {"W"}),
       "error: not yet implemented"},
      {"blocking local reduce", half_ways, local_reduce({VeLocalReduceOp::LocalReduceAddF}, {"W"}),
       "[Partitioning: [P_1=2] | InSlice: [C_1=3, <ve_fp_way>[]W_1=4<ve_fp_way>]] (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy is there to show that layout returns a new shape and leaves its argument untouched.
    const MultiShape before = c.input;
    EXPECT_EQ(outcome(c.op.layout(c.input, false)),
              c.expected.empty() ? ir_common::to_string(c.input) : c.expected);
    EXPECT_EQ(c.input, before);
  }
}

TEST_F(PassLayoutTest, LocalReductionFailures) {
  const auto way = [](const char* label, std::uint64_t size) {
    return with_aliases(plain(label, size), "ve_fp_way");
  };
  // This axis takes the place of real data under the label Q, so naming Q as a reduce axis must be
  // refused.
  const auto pack_alias = ir_common::MultiShapeAxis::plain(
      {ir_common::axis_kind::PackAlias{1}}, ir_common::AxisTag::label_stride("Q", 4), 0, 2);
  struct Case {
    const char* name;
    ir_common::AxisList axes;
    std::vector<AxisTagLabel> reduce_axes;
    std::string message;
  };
  // Each row breaks one rule of the reduction. A pack alias may not be reduced, and a reduce axis
  // may not be padded, as C is here from 3 to 4. The half way and the axes after it must be all
  // reduced or all kept, so reducing W while X follows is refused. The last row has a W of the
  // right size but without the ve_fp_way alias, which shows that the half way is found by its
  // label and not by its size.
  const Case cases[] = {
      {"pack alias",
       {pack_alias, way("W", 4)},
       {"Q"},
       "cannot reduce pack alias: !reduce_axes.contains(&x.axis_label()) || !x.is_pack_alias() "
       "(false) != true (true)"},
      {"half way but not what follows",
       {plain("C", 3), way("W", 4), plain("X", 2)},
       {"W"},
       "is_all_reduce_or_non_reduce (false) != true (true)"},
      {"padded reduce axis",
       {packed(0, {plain("C", 3)}, 1), way("W", 4)},
       {"C"},
       "reduce axis should not have padding"},
      {"no half way", {plain("C", 3), plain("W", 4)}, {"C"}, "cannot find ve_fp_way"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_text(local_reduce_layout(in_slice(c.axes), c.reduce_axes, false)), c.message);
  }
}

TEST_F(PassLayoutTest, LocalReductionMeasuresTheAccumulatorWalk) {
  const MultiShape half_ways = with_way(with_way(stream(), ve_way), ve_fp_way);
  // For these shapes the flag must make no difference, so both values share one set of
  // expectations.
  for (bool has_original_shape : {false, true}) {
    SCOPED_TRACE(has_original_shape);
    // Reducing W: C steps over the 16 lanes of W, 4 half ways; the half way of W becomes a
    // dummy read 4 times (stride 0) and fills one half way.
    auto reduced_w =
        local_reduce_layout(half_ways, std::vector<AxisTagLabel>{"W"}, has_original_shape);
    ASSERT_TRUE(reduced_w.has_value()) << reduced_w.error().message();
    EXPECT_EQ(ir_common::to_string(reduced_w->shape),
              "[Partitioning: [P_1=2] | InSlice: [C_1=3, <ve_fp_way>[]W_1=4<ve_fp_way>]] (0)");
    // The entries are a size and a stride counted in half ways. One step of C passes 16 lanes, and
    // 16/4 gives the stride 4 in {3, 4}. The reduced half way adds {1, 0}, whose stride 0 marks it
    // as reduced.
    EXPECT_EQ(reduced_w->entries, (std::vector<VeAccessEntry>{{3, 4}, {1, 0}}));
    EXPECT_EQ(reduced_w->reduce_volume, 1u);
    // The innermost entry is a reduced one, so each result is repeated over the 4 lanes of a half
    // way.
    EXPECT_EQ(reduced_w->output_repeat, 4u);

    // Reducing C leaves the 16 contiguous lanes of W: 4 half ways of stride 1, nothing reduced.
    auto reduced_c =
        local_reduce_layout(half_ways, std::vector<AxisTagLabel>{"C"}, has_original_shape);
    ASSERT_TRUE(reduced_c.has_value()) << reduced_c.error().message();
    EXPECT_EQ(reduced_c->entries, (std::vector<VeAccessEntry>{{4, 1}}));
    EXPECT_EQ(reduced_c->reduce_volume, 1u);
    // The innermost entry now has stride 1 and carries data, so nothing is repeated.
    EXPECT_EQ(reduced_c->output_repeat, 1u);
  }
}

// Feeds entry lists straight to the measuring step, which allows walks that would be awkward to
// produce from a shape.
TEST_F(PassLayoutTest, AccumulatorWalk) {
  struct Case {
    std::vector<VeAccessEntry> entries;
    std::uint64_t reduce_volume;
    std::uint64_t output_repeat;
    std::string message;
  };
  // Sizes with stride 0 multiply into the reduce volume: 2 and 4 give 8 in the first row. The
  // repeat is 4 only where the innermost entry has stride 0, as in the second row. Kept entries
  // inside a reduction must fit the accumulator's 8 places, so 9 fails, and the message counts 9
  // and not 7*9 because the 7 lies outside the reduction. In the fifth row 4*2=8 just fits. An
  // empty list is an error, not a volume of 1.
  const Case cases[] = {
      {{{2, 0}, {3, 5}, {4, 0}, {2, 1}}, 8, 1, ""},
      {{{3, 2}, {5, 0}}, 5, 4, ""},
      {{{3, 2}, {5, 1}}, 1, 1, ""},
      {{{7, 3}, {2, 0}, {9, 1}}, 0, 0, "non_reduce_volume_before_pop(9) <= acc_max_size(8)"},
      {{{2, 0}, {4, 3}, {2, 1}}, 2, 1, ""},
      {{}, 0, 0, "the reduced stream has no access entry to measure"},
  };
  for (const Case& c : cases) {
    auto walk = accumulator_walk(c.entries, 4);
    // An empty message marks a row that must succeed. The continue keeps failing rows away from
    // the value, which they do not have.
    if (!c.message.empty()) {
      EXPECT_EQ(error_text(walk), c.message);
      continue;
    }
    ASSERT_TRUE(walk.has_value()) << walk.error().message();
    EXPECT_EQ(walk->reduce_volume, c.reduce_volume);
    EXPECT_EQ(walk->output_repeat, c.output_repeat);
  }
}

// All nodes share AluId 0, since the expectations in these tests depend on the operations and
// branches and not on the unit.
VePassNode node(PassOp op, std::vector<VePassBranch> branches = {}) {
  return {AluId{0}, std::move(op), std::move(branches)};
}

// The output shape and output element type stay unset, so the pass has to derive them unless a
// test stores its own.
VePass pass_of(MultiShape input, ElementKind input_kind, std::vector<VePassNode> nodes) {
  VePass pass;
  pass.input_shape = std::move(input);
  pass.input_element_type = ElementType(input_kind);
  pass.nodes = std::move(nodes);
  return pass;
}

TEST_F(PassLayoutTest, DerivedAndEffectiveOutputShape) {
  const MultiShape ways = with_way(stream(), ve_way);
  VePass pass =
      pass_of(ways, ElementKind::Float32,
              {node({pass_op::Unary{VeUnaryOp::Exp}}),
               node({pass_op::Binary{VeBinaryOp::MulF, {0, 1}}}), node({pass_op::WriteCache{}})});
  // None of the three operations changes the shape, but the derived result loses its ve_way alias.
  // Without it W_8=2 and W_1=8 join again into W_1=16.
  const std::string unaliased = "[Partitioning: [P_1=2] | InSlice: [C_1=3, W_1=16]] (0)";
  EXPECT_EQ(outcome(pass.derived_output_shape()), unaliased);
  // With no stored output shape the effective one is the derived one.
  EXPECT_EQ(outcome(pass.effective_output_shape()), unaliased);

  // The stored shape has 8 lanes and a tail alignment of 8, neither of which the derivation gives,
  // so the next check can pass only if the stored shape takes precedence.
  pass.output_shape = shape_of({{AxisClass::Partitioning, {plain("P", 2)}},
                                {AxisClass::InSlice, {plain("C", 3), plain("W", 8)}}});
  pass.output_shape->tail_alignment = 8;
  EXPECT_EQ(outcome(pass.effective_output_shape()),
            "[Partitioning: [P_1=2] | InSlice: [C_1=3, W_1=8]] (8)");
  auto buffer = pass.output_buffer_shape();
  ASSERT_TRUE(buffer.has_value()) << buffer.error().message();

  // A failing step ends the derivation; so does a conversion the stored shape cannot take.
  pass.nodes.push_back(node({pass_op::Concat{VeBufferingMode::Bypass}}));
  // The three earlier nodes leave only a full way, and concat bypass needs a half way, so the
  // added node is the one that fails.
  EXPECT_EQ(outcome(pass.derived_output_shape()), "error: cannot find ve_fp_way");
  pass.output_shape = shape_of({{AxisClass::TrfMacRows, {plain("M", 3)}}});
  // The expected text comes from calling the conversion directly, which ties the pass to handing
  // on that message and not to its wording. The pass still holds the failing concat, so this error
  // also shows that the buffer shape comes from the stored shape without deriving one.
  const auto expected_error = ir_common::buffer_shape_from_multi_shape(*pass.output_shape);
  // If the conversion accepted this shape there would be no error to compare with, so the test
  // stops here.
  ASSERT_TRUE(expected_error.is_error());
  EXPECT_EQ(error_text(pass.output_buffer_shape()), expected_error.error().message());
}

TEST_F(PassLayoutTest, OutputElementType) {
  struct Case {
    const char* name;
    ElementKind input;
    std::vector<VePassNode> nodes;
    std::string expected;
  };
  // The type follows the nodes in order. AddF and Exp give f32 whatever integer came in, MulFxp
  // and FpToFxp give raw_i32, and Filter and WriteVrf keep what they receive. Int32 with a Filter
  // comes out as raw_i32, so even a node that keeps the class does not return the input type
  // itself. Bfloat16 fails as soon as there is a node, but passes through an empty pass unchanged.
  const Case cases[] = {
      {"Int32 then AddF",
       ElementKind::Int32,
       {node({pass_op::Binary{VeBinaryOp::AddF, {0, 1}}})},
       "f32"},
      {"Int32 then MulFxp",
       ElementKind::Int32,
       {node({pass_op::Binary{VeBinaryOp::MulFxp, {0, 1}}})},
       "raw_i32"},
      {"Int32 then Filter", ElementKind::Int32, {node({pass_op::Filter{}})}, "raw_i32"},
      {"Float32 then Filter", ElementKind::Float32, {node({pass_op::Filter{}})}, "f32"},
      {"RawInt32 then ToFp then ToFxp",
       ElementKind::RawInt32,
       {node({pass_op::FxpToFp{8}}), node({pass_op::FpToFxp{8}})},
       "raw_i32"},
      {"Int32 then Unary then WriteVrf",
       ElementKind::Int32,
       {node({pass_op::Unary{VeUnaryOp::Exp}}), node({pass_op::WriteVrf{}})},
       "f32"},
      {"Bfloat16 with a node",
       ElementKind::Bfloat16,
       {node({pass_op::WriteVrf{}})},
       "error: not supported"},
      {"Bfloat16 without nodes", ElementKind::Bfloat16, {}, "bf16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VePass pass = pass_of(stream(), c.input, c.nodes);
    const auto type = pass.effective_output_element_type();
    EXPECT_EQ(type.has_value() ? std::string(type->name()) : "error: " + type.error().message(),
              c.expected);
  }
  // The same nodes and input failed in the table above, so success here shows that a stored type
  // is returned without deriving one.
  VePass stored = pass_of(stream(), ElementKind::Bfloat16, {node({pass_op::WriteVrf{}})});
  stored.output_element_type = ElementType(ElementKind::Int8);
  EXPECT_EQ(stored.effective_output_element_type().value(), ElementType(ElementKind::Int8));
}

TEST_F(PassLayoutTest, PassEndAndRegisterFileOutput) {
  // The second branch has bitmap 0 in every filter made here. The rows with bitmap 1 or
  // ValidAlways in front therefore show that a zero bitmap in the second branch alone does not
  // make a ZeroBitmapFilter.
  const auto filter_with = [](ValidBranch first) {
    return node({pass_op::Filter{}},
                {VePassBranch{std::nullopt, std::nullopt, std::move(first)},
                 VePassBranch{std::nullopt, std::nullopt, {valid_branch::ValidBitmap{0}}}});
  };
  struct Case {
    const char* name;
    std::vector<VePassNode> nodes;
    PassEnd expected;
  };
  // The last node decides the ending, so a WriteVrf followed by WriteCache gives None. A storing
  // local reduction counts only in Blocking mode, and LocalReduceStore then carries its number of
  // operations, 2 for AddF with MaxF. With Snoop the store flag has no effect on the ending.
  const Case cases[] = {
      {"no nodes", {}, {pass_end::None{}}},
      {"bitmap 0", {filter_with({valid_branch::ValidBitmap{0}})}, {pass_end::ZeroBitmapFilter{}}},
      {"bitmap 1", {filter_with({valid_branch::ValidBitmap{1}})}, {pass_end::None{}}},
      {"always", {filter_with({valid_branch::ValidAlways{}})}, {pass_end::None{}}},
      {"filter without branches", {node({pass_op::Filter{}})}, {pass_end::None{}}},
      {"write vrf", {node({pass_op::WriteVrf{}})}, {pass_end::Vrf{}}},
      {"storing blocking reduce",
       {node(local_reduce({VeLocalReduceOp::LocalReduceAddF, VeLocalReduceOp::LocalReduceMaxF},
                          {"W"}, VeStoreMode::Blocking, true))},
       {pass_end::LocalReduceStore{2}}},
      {"storing snoop reduce",
       {node(local_reduce({VeLocalReduceOp::LocalReduceAddF}, {"W"}, VeStoreMode::Snoop, true))},
       {pass_end::None{}}},
      {"write vrf not last",
       {node({pass_op::WriteVrf{}}), node({pass_op::WriteCache{}})},
       {pass_end::None{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pass_of(stream(), ElementKind::Float32, c.nodes).pass_end(), c.expected);
  }

  VePass writing = pass_of(with_way(stream(), ve_way), ElementKind::Int32,
                           {node({pass_op::Unary{VeUnaryOp::Exp}}), node({pass_op::WriteVrf{}})});
  // The result has two layers: the outer one tells whether the derivation failed, the inner one
  // whether the pass writes a register file at all. Both must be checked before the value is used.
  auto output = writing.vrf_output();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  ASSERT_TRUE(output->has_value());
  EXPECT_EQ((*output)->buffer_type, ir_common::MemoryKind::Vrf);
  // Exp turns the Int32 input into Float32 and WriteVrf keeps it, so the buffer gets the derived
  // type and not the input's.
  EXPECT_EQ((*output)->element_type, ElementType(ElementKind::Float32));
  EXPECT_EQ((*output)->shape,
            ir_common::TensorLike::from_multi_shape(writing.derived_output_shape().value(),
                                                    ElementType(ElementKind::Float32))
                .shape);
  writing.input_element_type = ElementType(ElementKind::Bfloat16);
  EXPECT_EQ(error_text(writing.vrf_output()), "not supported");

  // Bfloat16 with a node fails whenever the type is derived, as shown just above. This pass does
  // not end in WriteVrf, so it gives an empty result and no error, which means the ending is
  // looked at first.
  const VePass other = pass_of(stream(), ElementKind::Bfloat16, {node({pass_op::WriteCache{}})});
  auto none = other.vrf_output();
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

TEST_F(PassLayoutTest, DatalessAxesBeforeTheHalfWay) {
  // A pack with no axes inside and a padding of 2 is nothing but padding, so it counts as dataless
  // just like a dummy.
  const auto axisless_pack = packed(0, {}, 2);
  const ir_common::AxisList axes = {dummy("D", 2), plain("X", 3), axisless_pack,
                                    with_aliases(plain("W", 4), "ve_fp_way"), dummy("E", 2)};
  // X holds data and is skipped without ending the search. E is a dummy too, but it comes after
  // the half way and is left out.
  EXPECT_EQ(text(dataless_axes_before_ve_fp_way(axes)),
            text(ir_common::AxisList{dummy("D", 2), axisless_pack}));
  // With no half way to stop at, the whole list is searched and E is included.
  const ir_common::AxisList without_way = {dummy("D", 2), plain("X", 3), dummy("E", 2)};
  EXPECT_EQ(text(dataless_axes_before_ve_fp_way(without_way)),
            text(ir_common::AxisList{dummy("D", 2), dummy("E", 2)}));
}

// A plain TEST is used because the fixture would install a width of 8. Half of 1 rounds down to 0
// lanes, so every step that needs a half way has to report an error.
TEST(PassLayoutWidth, AWidthWithoutHalfWayIsAnError) {
  config::ScopedConfigOverride config(layout_config(1));
  const std::string message = "ve_max_access_width (1) is below 2: it has no half way";
  MultiShape shape = stream();
  EXPECT_EQ(error_text(ve_way(shape)), message);
  // A refused packing must leave the shape as it was, although ve_way edits its argument in place.
  EXPECT_EQ(shape, stream());
  EXPECT_EQ(outcome(PassOp{pass_op::Split{VeBufferingMode::Buffering}}.layout(shape, false)),
            "error: " + message);
  EXPECT_EQ(outcome(PassOp{pass_op::Filter{true, true}}.layout(shape, false)), "error: " + message);
  // The half way is labelled by hand, since packing one is impossible at this width. The reduction
  // therefore finds its axis and still fails on the width.
  const MultiShape half_way = in_slice({plain("C", 3), with_aliases(plain("W", 4), "ve_fp_way")});
  EXPECT_EQ(error_text(local_reduce_layout(half_way, std::vector<AxisTagLabel>{"C"}, false)),
            message);
}

}  // namespace
}  // namespace npu::ir
