// The rules of the tactic kernel, the tensor-unit contraction, the tensor-unit programs and the
// binary vector operator, over small tensor maps: the models' own checks come first, then the
// operands against them.
#include "ir/verify/tensor_unit_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "ir/kernels/ein_ops.h"
#include "ir/kernels/vector_ops.h"
#include "tests/ir/kernels/program_fixtures.h"
#include "tests/ir/ops/tactic/contraction_fixtures.h"
#include "tests/ir/ops/tactic/tactic_kernel_fixtures.h"
#include "tests/ir/verify/verify_fixtures.h"
#include "tests/tu/unit/unit_fixtures.h"
#include "tu/compute/dpe_modes.h"
#include "tu/records/segments.h"

namespace npu::ir::verify_testing {
namespace {

using contraction_testing::ax;
using ir_common::BufferShape;
using ir_common::TagSize;

// Messages from the outermost to the innermost; empty for success.
std::vector<std::string> tu_rule_chain(const base::Status& status) {
  // Success is an empty vector rather than a vector with an empty message, so callers must test
  // for emptiness before taking the last entry.
  return status ? std::vector<std::string>{} : status.error().chain();
}

// ---- TacticKernel ----

OperatorKind tactic_operator(TacticKind tactic_kind) {
  // The ids are fixed: input 1 and output 2. The kernel is the same for both kinds, so only the
  // tactic's own rule can tell the two kinds apart.
  return kind::TacticKernel{
      {vt(1)}, vt(2), tactic_fixtures::tactic(tactic_fixtures::plain_kernel(), tactic_kind)};
}

TEST(TacticKernelRule, OperandsBeforeTheTacticsRules) {
  struct Case {
    const char* what;
    TensorLikeMap tensors;
    TacticKind tactic_kind;
    std::string expected;
  };
  // ReduceByVe over a kernel without vector operations breaks the tactic's rule by itself. With a
  // Bfloat16 input both rules are broken and the operand mismatch is the one reported; once the
  // operands match, the tactic's rule appears. Output [4, 8] passes because its 32 elements equal
  // the input's, and 33 does not.
  const std::vector<Case> cases = {
      {"a sound tensor operation", tensors_at({{1, plain({32})}, {2, plain({4, 8})}}),
       TacticKind::TensorOperation, ""},
      {"a missing input", tensors_at({{2, plain({32})}}), TacticKind::TensorOperation,
       "no tensor exists for 1"},
      {"the input mismatch before the tactic's own rule",
       tensors_at({{1, plain({32}, ElementKind::Bfloat16)}, {2, plain({32})}}),
       TacticKind::ReduceByVe, "Input tensor mismatch"},
      {"the output mismatch", tensors_at({{1, plain({32})}, {2, plain({33})}}),
       TacticKind::TensorOperation, "Output tensor mismatch"},
      {"the tactic's rule once the operands match",
       tensors_at({{1, plain({32})}, {2, plain({32})}}), TacticKind::ReduceByVe,
       "ReduceByVe should have vector_ops"},
  };
  for (const Case& c : cases) {
    const base::Status status =
        verify_operator_kind(c.tensors, Operator{"", tactic_operator(c.tactic_kind)});
    const std::vector<std::string> chain = tu_rule_chain(status);
    // back() on an empty vector is undefined, so success has to be turned into the empty text
    // before the comparison.
    EXPECT_EQ(chain.empty() ? "" : chain.back(), c.expected) << c.what;
  }
}

// ---- LowLevelTuContraction ----

// The valid contraction (N: 2 repeated over the filter, C: 4 accumulated) over an input holding
// both axes, a filter holding C and an output holding N.
struct ContractionFixture {
  // The members are plain and mutable so that a case can spoil exactly one of them. Everything
  // else stays valid, and the message then points at that one change.
  TuContraction contraction = contraction_testing::valid_contraction();
  kind::SlidingList slidings;
  // N is 2 in the partitioning part and C is 4 in the tail. The filter repeats C alone and the
  // output N alone, so each table axis is present in exactly the operands that need it.
  BufferShape input = buffer({{ax("N", 1, 2).tag, 2}}, {{ax("C", 1, 4).tag, 4}});
  BufferShape filter = buffer({}, {{ax("C", 1, 4).tag, 4}});
  BufferShape output = buffer({{ax("N", 1, 2).tag, 2}}, {});
  TensorShape output_shape_override;
  // The output is a BufferShape unless this flag is set. The separate field is needed because
  // other kinds of shape, such as a strided one, do not fit in `output`.
  bool override_output = false;

  static BufferShape buffer(std::vector<TagSize> partitioning, std::vector<TagSize> tail) {
    BufferShape shape;
    shape.partitioning_shape.inner = std::move(partitioning);
    shape.tail_shape.inner = std::move(tail);
    // Alignment 1 rounds nothing up, so the tail sizes stay as the case gives them.
    shape.tail_shape_alignment = 1;
    return shape;
  }

  // The map is built from the members at the time of the call, so changes made afterwards do not
  // reach it.
  TensorLikeMap tensors() const {
    return tensors_at({{1, shaped(input)},
                       {2, shaped(filter)},
                       {3, override_output ? shaped(output_shape_override) : shaped(output)}});
  }

  // The operand ids 1, 2 and 3 must agree with those in tensors(). The contraction and the
  // slidings are copied in, so a case has to change them before this is called.
  kind::LowLevelTuContraction op() const {
    return kind::LowLevelTuContraction{
        vt(1),
        vt(2),
        {},
        vt(3),
        contraction,
        {0, 0},
        ReduceMode::Add,
        slidings,
        std::nullopt,
        AccMajorMode::RowMajor,
        ir_common::ZeroPointSource{ir_common::zero_point_source::None{}},
        ir_common::ZeroPointSource{ir_common::zero_point_source::None{}},
        tu::EinsumSegmentInfo{}};
  }
};

// The expected messages embed this debug text, so the table follows the printed form of an axis
// instead of spelling it out.
std::string axis_debug(const TuContractionAxis& axis) { return base::debug_string(axis); }

TEST(TuContractionRule, ModelCheckThenOperandsAgainstTheTable) {
  // The override is a named local so that it lasts until the end of the test; an unnamed temporary
  // would be gone after this statement, before any check ran.
  config::ScopedConfigOverride scope(contraction_testing::contraction_config());
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each one changes the
    // fixture it is handed.
    void (*change)(ContractionFixture&);
    std::string expected;
  };
  // Must match the axis that the cluster case puts in the contraction, since the expected message
  // prints it. With all four flags no operand is left that would have to hold the axis.
  const TuContractionAxis all_flags = ax("K", 1, 2, "ifco");
  const std::vector<Case> cases = {
      {"the valid contraction", [](ContractionFixture&) {}, ""},
      {"the contraction's own check before any lookup",
       [](ContractionFixture& f) {
         // The table is broken and the operand shapes are emptied as well. Both would be reported,
         // so getting the contraction's message shows that its own check runs first.
         f.contraction.acc.axes[0].is_contraction = false;
         f.input = f.filter = f.output = BufferShape{};
       },
       "invalid contraction axes"},
      {"a strided output after the contraction passed",
       [](ContractionFixture& f) {
         // The contraction is left valid, so the failure comes from converting the output's shape
         // to a BufferShape.
         f.override_output = true;
         f.output_shape_override = ir_common::StridedShape{};
       },
       "TensorShape should be convertible to BufferShape"},
      {"the input lacks the accumulated axis",
       [](ContractionFixture& f) { f.input.tail_shape.inner.clear(); },
       "TuContractionAxis: " + axis_debug(ax("C", 1, 4, "c")) +
           " does not contained in lowered input shape"},
      {"the input holds the axis with another size",
       [](ContractionFixture& f) { f.input.tail_shape.inner[0].size = 8; },
       "TuContractionAxis: " + axis_debug(ax("C", 1, 4, "c")) +
           " does not contained in lowered input shape"},
      {"a filter axis need not be in the input",
       [](ContractionFixture& f) {
         // The accumulated axis is retagged C/f and removed from the input, and the filter holds
         // it instead. The same gap with the plain C tag is an error two cases earlier, so the tag
         // is what makes the difference.
         const ir_common::AxisTag filter_tag = ir_common::AxisTag::label_stride("C/f", 1);
         f.contraction.acc.axes[0].tag = filter_tag;
         f.input.tail_shape.inner.clear();
         f.filter.tail_shape.inner = {{filter_tag, 4}};
       },
       ""},
      {"the filter lacks the accumulated axis",
       [](ContractionFixture& f) { f.filter.tail_shape.inner.clear(); },
       "TuContractionAxis: " + axis_debug(ax("C", 1, 4, "c")) +
           " does not contained in lowered filter shape"},
      {"the output lacks the parallel axis",
       [](ContractionFixture& f) { f.output.partitioning_shape.inner.clear(); },
       "TuContractionAxis: " + axis_debug(ax("N", 1, 2, "f")) +
           " does not contained in lowered output shape"},
      {"an axis that every operand tiles or sums",
       [](ContractionFixture& f) { f.contraction.cluster.axes = {ax("K", 1, 2, "ifco")}; },
       "Given axis (" + axis_debug(all_flags) +
           ") doest not exist in any input, filter, output ShapeTemplate"},
      {"an input axis neither sliding nor in the table",
       [](ContractionFixture& f) {
         // This is the check in the other direction: H=3 appears in the operand but in no table
         // row and no sliding. The axes that the table asks for are still there, so nothing
         // earlier fails.
         f.input.in_slice_shape.inner = {{ir_common::AxisTag::labelled("H"), 3}};
       },
       "Shape Axis: H=3 does not contained in TuContraction table."},
      {"the same axis in the filter and the output is reported from the filter",
       [](ContractionFixture& f) {
         // W comes before H in the output and is unknown to the table too. If the output were
         // walked first, the message would name W=5, so H=3 shows that the filter's axes are
         // examined before the output's.
         f.filter.in_slice_shape.inner = {{ir_common::AxisTag::labelled("H"), 3}};
         f.output.in_slice_shape.inner = {{ir_common::AxisTag::labelled("W"), 5},
                                          {ir_common::AxisTag::labelled("H"), 3}};
       },
       "Shape Axis: H=3 does not contained in TuContraction table."},
      {"an axis a sliding names, whatever its size",
       [](ContractionFixture& f) {
         f.input.in_slice_shape.inner = {{ir_common::AxisTag::labelled("H"), 3}};
         // The sliding names H by tag and carries no size for it, so the input's H=3 is accepted
         // although the table has no such axis.
         f.slidings = {{ir_common::AxisTag::labelled("H"), {1, 1, 1, 1}}};
       },
       ""},
  };
  for (const Case& c : cases) {
    // Every case starts from a new valid fixture, so changes do not add up from row to row.
    ContractionFixture fixture;
    c.change(fixture);
    EXPECT_EQ(outcome(verify_low_level_tu_contraction(fixture.tensors(), fixture.op())), c.expected)
        << c.what;
  }
  // Routed by the dispatch, whose lowered-tensor check comes first.
  ContractionFixture strided;
  // The strided output that gave the conversion error in the direct call above gives a different
  // message through the dispatch, because the check for lowered tensors stops it before the
  // contraction rule runs.
  strided.override_output = true;
  strided.output_shape_override = ir_common::StridedShape{};
  EXPECT_EQ(verify_text(ContractionFixture().tensors(), ContractionFixture().op()), "");
  EXPECT_EQ(verify_text(strided.tensors(), strided.op()),
            "low level operators should use lowered tensors");
}

// ---- LowLevelTuOps ----

tu::TensorUnit mismatched_unit() {
  tu::TensorUnit unit = tu::unit_fixtures::minimal_unit();
  // Changing one size in the fetch projection is enough to make check() fail. The test below calls
  // error() on that result without testing it first, so this unit must stay invalid.
  unit.fetch_sequencer.sequencer.projection.axes[0].size = 1;
  return unit;
}

tu::TensorUnit refused_combination_unit() {
  tu::TensorUnit unit = tu::unit_fixtures::minimal_unit();
  // The vector engine and the local reduce tree are both switched on here, over the same kind of
  // stream. The combination is what the unit's check refuses.
  unit.vector_engine = tu::unit_fixtures::unit_vector_engine(tu::unit_fixtures::unit_stream(),
                                                             tu::VeOperation::Identity);
  unit.local_vector_reduce_tree =
      tu::unit_fixtures::unit_reduce_tree(tu::unit_fixtures::unit_stream());
  return unit;
}

TEST(TuOpsRule, FirstFailingUnitUnderTheWholeListsAlternateForm) {
  config::ScopedConfigOverride scope(tu::unit_fixtures::unit_config());
  // The units come by value and are moved into the list one at a time, in order; the order matters
  // because the rule reports the first unit that fails.
  auto ops_of = [](std::vector<tu::TensorUnit> units) {
    kind::TensorUnitList list;
    for (tu::TensorUnit& unit : units) list.emplace_back(std::move(unit));
    return kind::LowLevelTuOps{{vt(1)}, vt(2), std::move(list)};
  };
  // The cause is taken from the unit's own check, so the test does not repeat its wording and
  // follows it when it changes.
  const std::string first_cause = mismatched_unit().check().error().message();
  // The two broken units must fail with different messages. With equal ones, the case holding both
  // could not show which unit ended the walk.
  ASSERT_NE(first_cause, refused_combination_unit().check().error().message());

  // An empty list has no unit that could fail, so it passes.
  EXPECT_TRUE(verify_low_level_tu_ops(ops_of({})));
  EXPECT_TRUE(verify_low_level_tu_ops(
      ops_of({tu::unit_fixtures::minimal_unit(), tu::unit_fixtures::minimal_unit()})));
  struct Case {
    const char* what;
    kind::LowLevelTuOps op;
  };
  // In the first row a valid unit precedes the broken one, so the walk must go on after a success.
  // In the second both units are broken and the message must come from the first.
  const std::vector<Case> cases = {
      {"the second unit fails", ops_of({tu::unit_fixtures::minimal_unit(), mismatched_unit()})},
      {"the first failure ends the walk", ops_of({mismatched_unit(), refused_combination_unit()})},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> chain = tu_rule_chain(verify_low_level_tu_ops(c.op));
    // The outer entry prints the whole list in the alternate form, not just the failing unit, with
    // the cause beneath it. Comparing complete vectors also rules out any further entry in
    // between.
    const std::vector<std::string> expected = {base::debug_string(c.op.inner, true), first_cause};
    EXPECT_EQ(chain, expected) << c.what;
  }
  // The dispatch reaches the rule.
  const TensorLikeMap tensors = tensors_at({{1, lowered()}, {2, lowered()}});
  // Both operands are lowered because the dispatch refuses others before it reaches the rule. The
  // text compared is the outer message, the printed list, without the cause.
  EXPECT_EQ(verify_text(tensors, ops_of({mismatched_unit()})),
            base::debug_string(ops_of({mismatched_unit()}).inner, true));
}

// ---- LowLevelBinaryOp ----

OperatorKind binary_op(std::uint64_t lhs, std::uint64_t rhs, std::uint64_t output) {
  namespace pf = program_fixtures;
  // The program takes tensor 1 and defines 2 as its identity, so it changes nothing. Used for both
  // inputs and for the output, it leaves the operand shapes as the one thing that the cases vary.
  const VectorOps identity = pf::program({1}, {pf::def(2, pf::ident(pf::t(1)))});
  return kind::LowLevelBinaryOp{
      vt(lhs), vt(rhs), {}, vt(output), identity, identity, pf::def(3, pf::ident(pf::t(1))),
      identity};
}

TEST(BinaryOpRule, OneShapeForAllThree) {
  struct Case {
    const char* what;
    TensorLikeMap tensors;
    std::string expected;
  };
  const TensorLike four = lowered(4);
  const TensorLike eight = lowered(8);
  // Each failing row has two operands that agree, 4 and 4, and one of 8. A rule comparing just lhs
  // with rhs would miss the first of them, and one comparing just rhs with the output would miss
  // the second. Element types are not part of the rule: RawInt16 beside the default kind passes.
  const std::vector<Case> cases = {
      {"one shape, element types differing",
       tensors_at({{1, four}, {2, lowered(4, ElementKind::RawInt16)}, {3, four}}), ""},
      {"rhs differs from the output", tensors_at({{1, four}, {2, four}, {3, eight}}),
       "LowLevelBinaryOp: lhs/rhs/output shapes should be the same"},
      {"lhs differs from rhs", tensors_at({{1, eight}, {2, four}, {3, four}}),
       "LowLevelBinaryOp: lhs/rhs/output shapes should be the same"},
  };
  // Goes through the dispatch rather than calling the rule directly, so the routing of this
  // operator is covered too.
  for (const Case& c : cases)
    EXPECT_EQ(verify_text(c.tensors, binary_op(1, 2, 3)), c.expected) << c.what;
}

}  // namespace
}  // namespace npu::ir::verify_testing
