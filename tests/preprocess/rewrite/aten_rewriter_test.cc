// The aten rewriter on the masked-division fixture: both rules rewrite into the selection, the
// conversion and the division writing the old sum; near misses leave the graph as it was; the
// operand-count failures and what they leave behind.

#include "preprocess/rewrite/aten_rewriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ir_common/shapes/kinds.h"
#include "preprocess/rewrite/pattern_walks.h"
#include "tests/preprocess/rewrite/masked_division_fixture.h"

namespace npu::preprocess {
namespace {

using namespace rewrite_testing;

// Finds the operator that writes a tensor, so a check can walk the graph backwards from an output.
// The reference points into the graph and is meant to be used before the graph changes again.
const ir::Operator& producer_op(const ir::Graph& graph, TensorIndex tensor) {
  const std::optional<ir::OperatorIndex> producer = graph.producer(tensor);
  EXPECT_TRUE(producer.has_value());
  return graph.operator_at(*producer);
}

// Names follow the iteration order of the operator store, so comparing the list checks order as
// well as content. The payload is dereferenced without a null check: the graph passed in must hold
// aten operators and no other kind.
std::vector<std::string> kind_names(const ir::Graph& graph) {
  std::vector<std::string> names;
  for (const auto& [index, op] : graph.operators) {
    names.push_back(std::string(op.option.get_if<ir::kind::Aten>()->inner->name()));
  }
  return names;
}

// The rewritten form: sum = DivTensor(ToCopy{Float}(WhereSelf(b, x, K)), d), nothing else left.
void expect_rewritten(const MaskedDivision& f, const std::string& what) {
  const ir::Graph& g = f.graph;
  // The rewrite has to write into the old sum tensor itself; a fresh output index would fail here
  // even with equal values.
  EXPECT_EQ(g.outputs, std::vector<TensorIndex>{f.sum}) << what;
  // Comparing the complete list also shows that the subtraction, the addition and the old
  // conversions are gone.
  EXPECT_EQ(kind_names(g), (std::vector<std::string>{"WhereSelf", "ToCopy", "DivTensor"})) << what;

  const ir::Operator& div = producer_op(g, f.sum);
  // A failed ASSERT returns from this helper alone, so the calling loop still goes on to its next
  // case.
  ASSERT_TRUE(is_aten<aten::op::DivTensor>(div)) << what;
  const std::vector<TensorIndex> div_in = div.option.inputs();
  ASSERT_EQ(div_in.size(), 2u) << what;
  EXPECT_EQ(div_in[1], f.d) << what;
  EXPECT_EQ(g.get(div_in[0]).element_type, ElementType(ElementKind::Float32)) << what;
  EXPECT_EQ(g.get(div_in[0]).shape, g.get(f.x).shape) << what;

  const ir::Operator& copy = producer_op(g, div_in[0]);
  // The payload pointer is null for any other operator kind, hence the ASSERT before it is
  // dereferenced.
  const auto* options = aten_payload_if<aten::op::ToCopy>(copy);
  ASSERT_NE(options, nullptr) << what;
  EXPECT_EQ(*options, to_copy(aten::ScalarType::Float)) << what;

  const TensorIndex y = copy.option.first_input();
  // The selection works in the type of x, Bfloat16, and the conversion to Float32 comes after it.
  EXPECT_EQ(g.get(y).element_type, ElementType(ElementKind::Bfloat16)) << what;
  EXPECT_EQ(g.get(y).shape, g.get(f.x).shape) << what;
  const ir::Operator& where = producer_op(g, y);
  ASSERT_TRUE(is_aten<aten::op::WhereSelf>(where)) << what;
  const std::vector<TensorIndex> where_in = where.option.inputs();
  ASSERT_EQ(where_in.size(), 3u) << what;
  // The condition is the bool mask itself. Where it is set, 1.0 - 1 = 0 makes the old mask term 0
  // for a finite constant, leaving x / d, so x is selected. Where it is clear, 1.0 - 0 = 1 adds
  // the huge constant, so K is selected.
  EXPECT_EQ(where_in[0], f.b) << what;
  EXPECT_EQ(where_in[1], f.x) << what;

  const TensorLike& k = g.get(where_in[2]);
  EXPECT_EQ(k.shape, ir_common::TensorShape(ir_common::UnlabeledShape{})) << what;
  EXPECT_EQ(k.element_type, ElementType(ElementKind::Bfloat16)) << what;
  const auto bytes = k.buffer.as_bytes();
  ASSERT_EQ(bytes.size(), 2u) << what;
  // Low byte first this is 0xFF7F, the lowest finite Bfloat16, about -3.39e38. The same bytes are
  // expected when the graph held minus infinity, which would be 0xFF80, so K is not a copy of the
  // matched constant.
  EXPECT_EQ(bytes[0], std::byte{0x7F}) << what;
  EXPECT_EQ(bytes[1], std::byte{0xFF}) << what;

  // The fixture names its operators ("div", "add" and so on), so an empty name marks one that the
  // rewrite made.
  for (const auto& [index, op] : g.operators) EXPECT_EQ(op.name, "") << what;
  EXPECT_TRUE(g.verify().has_value()) << what;
}

// One row of a table test: a label for failure messages and an edit applied to fresh default
// options. The defaults describe a rule A graph that matches, so an empty edit is a valid case.
struct MatchCase {
  std::string what;
  std::function<void(MaskedDivisionOptions&)> change;
};

TEST(AtenRewriter, BothRulesRewriteIntoSelectionConversionAndDivision) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<MatchCase> cases = {
      {"rule A", [](auto&) {}},
      {"rule A, minus infinity", [&](auto& o) { o.huge = -inf; }},
      {"rule A, ToCopy before the addition", [](auto& o) { o.copy_before_add = true; }},
      {"rule B", [](auto& o) { o.rule = Rule::B; }},
      {"rule B, minus infinity", [&](auto& o) { o.rule = Rule::B, o.huge = -inf; }},
      {"rule B, self from ScalarTensor",
       [](auto& o) { o.rule = Rule::B, o.self_from_scalar_tensor = true; }},
      {"alphas of Float 1.0", [](auto& o) {
         // The default alphas are integer 1; a Float 1.0 has to count as the same value.
         o.sub_alpha = aten::Scalar::of_float(1.0), o.add_alpha = aten::Scalar::of_float(1.0);
       }},
  };
  for (const MatchCase& c : cases) {
    MaskedDivisionOptions options;
    c.change(options);
    MaskedDivision f = masked_division(options);
    // Checked before the pass runs, so a badly built graph is not mistaken for a rewriter failure.
    ASSERT_TRUE(f.graph.verify().has_value()) << c.what;
    const base::Status status = rewrite_aten_ops(f.graph);
    ASSERT_TRUE(status.has_value()) << c.what << ": " << status.error().to_string();
    expect_rewritten(f, c.what);
  }
}

TEST(AtenRewriter, ScansFindOneMatchOfTheirOwnRule) {
  // Both graphs are const: the scans report matches and leave the rewriting to the pass.
  const MaskedDivision a = masked_division(rule_options(Rule::A));
  const MaskedDivision b = masked_division(rule_options(Rule::B));
  // B is the mask itself: the ToCopy on its way is walked over.
  const WhereDivMatch expected_a{a.b, a.x, a.d, a.sum};
  EXPECT_EQ(scan_rule_a(a.graph).value(), std::vector<WhereDivMatch>{expected_a});
  EXPECT_TRUE(scan_rule_b(a.graph).value().empty());
  const WhereDivMatch expected_b{b.b, b.x, b.d, b.sum};
  EXPECT_EQ(scan_rule_b(b.graph).value(), std::vector<WhereDivMatch>{expected_b});
  EXPECT_TRUE(scan_rule_a(b.graph).value().empty());
}

TEST(AtenRewriter, NearMissesLeaveTheGraphUnchanged) {
  // Each row breaks one condition of a form that otherwise matches. For example, -3.3e38 lies
  // above the lowest Bfloat16, -3.3895e38, so putting K in its place would change the result.
  const std::vector<MatchCase> cases = {
      {"1.0 as input #1 of the subtraction", [](auto& o) { o.one_first = false; }},
      {"mask term as input #1 of the multiplication", [](auto& o) { o.mask_first = false; }},
      {"mask term feeds two additions", [](auto& o) { o.second_add = true; }},
      {"ToCopy on the way feeds two additions",
       [](auto& o) { o.copy_before_add = true, o.second_add = true; }},
      {"rule B mask term feeds two additions",
       [](auto& o) { o.rule = Rule::B, o.second_add = true; }},
      {"constant -3.3e38", [](auto& o) { o.huge = -3.3e38; }},
      {"constant NaN", [](auto& o) { o.huge = std::nan(""); }},
      {"rule B constant -3.3e38", [](auto& o) { o.rule = Rule::B, o.huge = -3.3e38; }},
      {"rule B ScalarTensor of -3.3e38",
       [](auto& o) { o.rule = Rule::B, o.self_from_scalar_tensor = true, o.huge = -3.3e38; }},
      {"divisor of two elements", [](auto& o) { o.divisor_sizes = {2, 1}; }},
      {"rule B divisor of two elements", [](auto& o) { o.rule = Rule::B, o.divisor_sizes = {2, 1}; }},
      {"rule B other is not the tensor reached from the condition",
       [](auto& o) { o.rule = Rule::B, o.other_elsewhere = true; }},
      {"scalar holding four bytes", [](auto& o) { o.one_bytes = std::vector<std::uint8_t>(4, 0); }},
      {"scalar holding twelve bytes",
       [](auto& o) { o.one_bytes = std::vector<std::uint8_t>(12, 0); }},
      // An alpha other than 1 scales the mask term: 1 - 2 * mask is -1 where the mask is set.
      {"subtraction alpha 2", [](auto& o) { o.sub_alpha = aten::Scalar::of_int(2); }},
      {"addition alpha 0.5", [](auto& o) { o.add_alpha = aten::Scalar::of_float(0.5); }},
      {"rule B subtraction alpha -1",
       [](auto& o) { o.rule = Rule::B, o.sub_alpha = aten::Scalar::of_int(-1); }},
      {"rule B addition alpha 3",
       [](auto& o) { o.rule = Rule::B, o.add_alpha = aten::Scalar::of_int(3); }},
      {"rule B scalar holding four bytes",
       [](auto& o) { o.rule = Rule::B, o.one_bytes = std::vector<std::uint8_t>{0, 0, 0x80, 0x3F}; }},
  };
  for (const MatchCase& c : cases) {
    MaskedDivisionOptions options;
    c.change(options);
    MaskedDivision f = masked_division(options);
    // A full copy, since the pass edits its argument in place. Finding no match counts as success,
    // so the status alone would not reveal an unwanted edit.
    const ir::Graph before = f.graph;
    const base::Status status = rewrite_aten_ops(f.graph);
    ASSERT_TRUE(status.has_value()) << c.what << ": " << status.error().to_string();
    EXPECT_TRUE(f.graph == before) << c.what;
  }
}

TEST(AtenRewriter, RunsNoWholeGraphCheckWithoutAMatch) {
  // An output that nothing writes fails the whole-graph check; the pass does not look.
  MaskedDivisionOptions options;
  options.one_first = false;
  MaskedDivision f = masked_division(options);
  const TensorIndex unfed = f.graph.add_tensor(plain(ElementKind::Float32));
  f.graph.outputs.push_back(unfed);
  // Confirms the set-up: if this graph passed verification, the success expected below would prove
  // nothing.
  ASSERT_TRUE(f.graph.verify().is_error());
  const ir::Graph before = f.graph;
  EXPECT_TRUE(rewrite_aten_ops(f.graph).has_value());
  EXPECT_TRUE(f.graph == before);
}

// A graph with a rule A match, for the failure cases to add to.
MaskedDivision rule_a_graph() { return masked_division(rule_options(Rule::A)); }

TEST(AtenRewriter, SubtractionWithThreeInputsFailsBeforeAnyRewrite) {
  struct Case {
    std::string what;
    // Edits the finished graph, because the fixture options cannot describe an operator with a
    // wrong input count.
    std::function<void(MaskedDivision&)> add_sub;
  };
  const std::vector<Case> cases = {
      {"a stray subtraction",
       [](MaskedDivision& f) {
         const TensorIndex out = f.graph.add_tensor(plain(ElementKind::Float32));
         // This subtraction lies outside the pattern, yet it still makes the pass fail. It goes in
         // unchecked because the fixture's add is for valid operators.
         add_unchecked(f.graph,
                       aten_op(aten::op::SubTensor{aten::Scalar::of_int(1)}, {f.d, f.d, f.d}, {out}),
                       "sub3");
       }},
      {"the pattern's own subtraction with a third input",
       [](MaskedDivision& f) {
         for (const auto& [index, op] : f.graph.operators) {
           if (!is_aten<aten::op::SubTensor>(op)) continue;
           // Appends straight to the stored input list, bypassing the verified insertion. The
           // return that follows ends the loop right after the store was changed.
           f.graph.operators.get_mut(index).option.get_if<ir::kind::Aten>()->inputs.push_back(f.d);
           return;
         }
       }},
  };
  for (const Case& c : cases) {
    MaskedDivision f = rule_a_graph();
    c.add_sub(f);
    const ir::Graph before = f.graph;
    const base::Status status = rewrite_aten_ops(f.graph);
    ASSERT_TRUE(status.is_error()) << c.what;
    // The chain holds a single message, actual count first and required count second, with no
    // context wrapped around it.
    EXPECT_EQ(status.error().chain(), std::vector<std::string>{"inputs.len() (3) != 2 (2)"}) << c.what;
    // The graph also contains a valid rule A match, so equality shows the count is checked before
    // that match is applied.
    EXPECT_TRUE(f.graph == before) << c.what;
  }
}

// A selection with two inputs, written into a new output so that it outlives the clean-up of
// a rule A rewrite.
void add_two_input_selection(MaskedDivision& f) {
  const TensorIndex out = f.graph.add_tensor(plain(ElementKind::Float32));
  f.graph.outputs.push_back(out);
  // The selection lacks its third input, so it too has to bypass verification.
  add_unchecked(f.graph, aten_op(aten::op::WhereSelf{}, {f.b, f.d}, {out}), "where2");
}

TEST(AtenRewriter, SelectionWithTwoInputsFails) {
  MaskedDivisionOptions options;
  options.one_first = false;  // no rule A match
  MaskedDivision f = masked_division(options);
  add_two_input_selection(f);
  const ir::Graph before = f.graph;
  const base::Status status = rewrite_aten_ops(f.graph);
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(status.error().chain(), std::vector<std::string>{"inputs.len() (2) != 3 (3)"});
  // With no rule A match nothing was rewritten earlier, so this failure leaves the graph as it
  // was.
  EXPECT_TRUE(f.graph == before);
}

// Rule A is applied before rule B meets the bad selection, and its edits are not rolled back. A
// caller that gets an error therefore cannot assume an unchanged graph.
TEST(AtenRewriter, RuleARewritesStayWhenRuleBFails) {
  MaskedDivision f = rule_a_graph();
  add_two_input_selection(f);
  ASSERT_TRUE(rewrite_aten_ops(f.graph).is_error());
  const ir::Operator& div = producer_op(f.graph, f.sum);
  EXPECT_TRUE(is_aten<aten::op::DivTensor>(div));
  // The fixture's own division is named "div" and the sum came from "add", so an unnamed division
  // here is the rewritten one.
  EXPECT_EQ(div.name, "");
}

}  // namespace
}  // namespace npu::preprocess
