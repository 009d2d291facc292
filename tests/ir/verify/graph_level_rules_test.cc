// The graph-level kinds' rules as tables over small tensor maps and nested graphs: operand counts
// before any lookup, the first differing tensor of a nested-graph kind, the View alignment under
// a chosen configuration, and the limits refused with a report instead of a stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/builtin_targets.h"
#include "config/global_config.h"
#include "ir/verify/descriptors.h"
#include "ir/verify/graph_level_rules.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

// Runs the rules of the graph-level kinds and compares the message of the first check that fails,
// or "" for success. Most tests fill a table of these cases and pass it to expect_rule_cases,
// which goes through verify_text and so through the dispatch on the kind. Others call one rule
// directly and turn its status into text with outcome, which leaves out the checks the dispatch
// makes first. Nested graphs number their tensors apart from the outer map, so the same index can
// mean two different tensors. The View test also depends on the global configuration, which it
// replaces for the length of a scope.
struct RuleCase {
  const char* what;
  TensorLikeMap tensors;
  OperatorKind op;
  std::string expected;  // "" for success
};

// The comparison is an EXPECT, so a failing row is reported under its own description and the rows
// after it still run.
void expect_rule_cases(const std::vector<RuleCase>& cases) {
  for (const RuleCase& c : cases) EXPECT_EQ(verify_text(c.tensors, c.op), c.expected) << c.what;
}

TensorLike f16(std::vector<std::uint64_t> sizes) { return plain(std::move(sizes), ElementKind::Float16); }

// The inner stride is 1, so a row stride of 3 packs the rows and 4 leaves one unused element
// between them. The sizes multiply to 6 in both cases, which lets a test tell the element count
// from the extent.
TensorLike strided_2x3(std::int64_t row_stride) {
  const std::vector<std::int64_t> sizes = {2, 3};
  const std::vector<std::int64_t> strides = {row_stride, 1};
  return shaped(ir_common::StridedShape::from_sizes_strides(sizes, strides).value());
}

// The nested graphs below hold one high-level operator, so the kinds count as high level and
// skip the lowered-operand pre-check; the operator itself is not verified by the outer rules.
Graph with_noop(Graph graph) {
  // The operator goes straight into the map because add_operator would verify it, and tensors 100
  // and 101 exist in none of the nested graphs used here. The graph is taken by value, so the
  // caller's own stays without the operator.
  graph.operators.insert(OperatorIndex{0}, Operator{"", kind::Noop{vt(100), vt(101)}});
  return graph;
}

TEST(GraphLevelRules, SubGraph) {
  const Graph one_input = with_noop(inner_graph({{0, plain({2, 3})}, {1, plain({2, 3})}}, {0}, {1}));
  const Graph two_inputs = with_noop(
      inner_graph({{0, plain({2, 3})}, {1, plain({4})}, {2, plain({2, 3})}}, {0, 1}, {2}));
  // Tensors 1 to 3 match the nested graph's two inputs and its output in order; tensor 4 has the
  // output's sizes but another element type.
  const TensorLikeMap outer =
      tensors_at({{1, plain({2, 3})}, {2, plain({4})}, {3, plain({2, 3})}, {4, f16({2, 3})}});
  // Operands are paired with the nested graph's by position, so passing inputs 2 and 1 sets the
  // outer [4] against the inner [2, 3] and fails on the first pair. The first row has no outer
  // tensors at all and still reports the counts, not a missing tensor. In the last row the outer
  // map starts at 1, so the missing tensor 0 can only be the nested graph's own input.
  expect_rule_cases({
      {"one inner output more", {}, kind::SubGraph{vts({1, 2}), {}, two_inputs},
       "outputs.len() (0) != inner.outputs.len() (1)"},
      {"matching operands", outer, kind::SubGraph{vts({1, 2}), vts({3}), two_inputs}, ""},
      {"an output differing only in element type", outer,
       kind::SubGraph{vts({1, 2}), vts({4}), two_inputs},
       "tensor type of subgraph should be same: &tensors.try_get(tensor_index)?.element_type "
       "(Float16) != &inner.tensors.try_get(inner_tensor_index)?.element_type (Float32)"},
      {"an input of other sizes", outer, kind::SubGraph{vts({2, 1}), vts({3}), two_inputs},
       "tensor shape of subgraph should be same: &tensors.try_get(tensor_index)?.shape "
       "(UnlabeledShape { inner: [4] }) != &inner.tensors.try_get(inner_tensor_index)?.shape "
       "(UnlabeledShape { inner: [2, 3] })"},
      {"an inner tensor missing", outer,
       kind::SubGraph{vts({1}), vts({3}), with_noop(inner_graph({{1, plain({2, 3})}}, {0}, {1}))},
       "no tensor exists for 0"},
  });
  // The counts come before any lookup: the rule alone over an empty map.
  EXPECT_EQ(outcome(verify_sub_graph(TensorLikeMap{}, kind::SubGraph{vts({1, 2}), vts({3}), one_input})),
            "inputs.len() (2) != inner.inputs.len() (1)");
}

TEST(GraphLevelRules, Repeat) {
  // Three inputs and one output per repetition.
  const Graph body = with_noop(inner_graph(
      {{0, plain({2})}, {1, plain({3})}, {2, plain({4})}, {3, plain({5})}}, {0, 1, 2}, {3}));
  TensorLikeMap outer;
  // Repetition k owns the tensors 10k + 1 to 10k + 4: three inputs and then the output, with the
  // sizes of the nested graph's tensors 0 to 3. Operand lists can then be read off by repetition,
  // 1, 2, 3 and then 11, 12, 13.
  for (std::uint64_t k = 0; k < 3; ++k) {
    outer.inner.map.emplace(vt(10 * k + 1), plain({2}));
    outer.inner.map.emplace(vt(10 * k + 2), plain({3}));
    outer.inner.map.emplace(vt(10 * k + 3), plain({4}));
    outer.inner.map.emplace(vt(10 * k + 4), plain({5}));
  }
  // These two stand in for operands of the second repetition: 50 has the sizes of input 12 but
  // another element type, and 51 has other sizes than output 14.
  outer.inner.map.emplace(vt(50), f16({3}));
  outer.inner.map.emplace(vt(51), plain({6}));
  const auto repeat = [&](std::vector<std::uint64_t> ins, std::vector<std::uint64_t> outs,
                          std::uint64_t count, const Graph& graph) {
    return OperatorKind(kind::Repeat{vts(std::move(ins)), vts(std::move(outs)), graph, count});
  };
  // An inner input count of 0 must be refused before it is used as a divisor.
  const Graph no_inputs = with_noop(inner_graph({{3, plain({5})}}, {}, {3}));
  // An operand at position i is compared with the nested operand at i modulo the nested count:
  // input 50 stands at position 4, and 4 % 3 = 1 picks the nested tensor 1 of Float32. The row
  // without inputs has a repeat count of 0, so 0 / 3 would equal it; an empty list therefore needs
  // a refusal of its own. In the first row both lists make two repetitions and the count says 3,
  // and the inputs are the ones reported.
  expect_rule_cases({
      {"six inputs over three, three times", outer, repeat({1, 2, 3, 11, 12, 13}, {4, 14}, 3, body),
       "inputs.len() / inner.inputs.len() (2) != repeat_count (3)"},
      {"no inputs although 0 is a multiple", outer, repeat({}, {4}, 0, body),
       "input length(0) should be a multiple of subgraph input length(3)"},
      {"an inner graph without inputs", outer, repeat({1}, {4}, 1, no_inputs),
       "input length(1) should be a multiple of subgraph input length(0)"},
      {"outputs not a multiple", outer, repeat({1, 2, 3}, {}, 1, body),
       "output length(0) should be a multiple of subgraph output length(1)"},
      {"outputs for another count", outer, repeat({1, 2, 3, 11, 12, 13}, {4}, 2, body),
       "outputs.len() / inner.outputs.len() (1) != repeat_count (2)"},
      {"three matching repetitions", outer,
       repeat({1, 2, 3, 11, 12, 13, 21, 22, 23}, {4, 14, 24}, 3, body), ""},
      {"the second repetition's type differs", outer, repeat({1, 2, 3, 11, 50, 13}, {4, 14}, 2, body),
       "&tensor.element_type (Float16) != &subgraph_input_outputs[index].element_type (Float32)"},
      {"the second repetition's output differs", outer, repeat({1, 2, 3, 11, 12, 13}, {4, 51}, 2, body),
       "&tensor.shape (UnlabeledShape { inner: [6] }) != &subgraph_input_outputs[index].shape "
       "(UnlabeledShape { inner: [5] })"},
      {"a missing operand", outer, repeat({1, 2, 3, 11, 12, 99}, {4, 14}, 2, body),
       "no tensor exists for 99"},
  });
}

TEST(GraphLevelRules, RepeatedContraction) {
  const Graph body = with_noop(
      inner_graph({{0, plain({2, 3})}, {1, plain({2, 3})}, {2, plain({2, 3})}}, {0, 1}, {2}));
  const TensorLikeMap outer = tensors_at(
      {{1, plain({2, 3})}, {2, plain({2, 3})}, {3, plain({2, 3})}, {4, f16({2, 3})}, {5, plain({2, 3})}});
  // Takes a list of inputs but a single output, since the kind has just one output index.
  const auto contraction = [](std::vector<std::uint64_t> ins, std::uint64_t out, const Graph& graph) {
    return OperatorKind(kind::RepeatedContraction{vts(std::move(ins)), vt(out), graph});
  };
  // One message serves for a differing input and a differing output alike, so it does not tell
  // which operand is at fault.
  const std::string differ =
      "Condition failed: `all_same_descriptor(inputs, inner.inputs, output, inner.outputs[0])`";
  // The nested graph must have exactly two inputs and one output, while the outer list may be
  // longer, as the row with three inputs shows. The first two rows use nested graphs without
  // tensors, so these counts are checked before the nested tensors are looked up. Outer tensor 2
  // exists, so the report of a missing 2 is about the nested output. The last two rows fix the
  // order: output 9 is reported missing although input 4 differs, but input 9 is never reached
  // once input 4 has differed.
  expect_rule_cases({
      {"three inner inputs", outer,
       contraction({1, 2}, 5, with_noop(inner_graph({}, {0, 1, 2}, {3}))),
       "inner.inputs.len() (3) != 2 (2)"},
      {"two inner outputs", outer, contraction({1, 2}, 5, with_noop(inner_graph({}, {0, 1}, {2, 3}))),
       "inner.outputs.len() (2) != 1 (1)"},
      {"one descriptor throughout", outer, contraction({1, 2, 3}, 5, body), ""},
      {"an input of another type", outer, contraction({1, 4}, 5, body), differ},
      {"the output of another type", outer, contraction({1, 2}, 4, body), differ},
      {"the inner output tensor missing", outer,
       contraction({1, 2}, 5, with_noop(inner_graph({{0, plain({2, 3})}, {1, plain({2, 3})}}, {0, 1}, {2}))),
       "no tensor exists for 2"},
      {"the outputs are looked up before any comparison", outer, contraction({1, 4}, 9, body),
       "no tensor exists for 9"},
      {"no input is looked up after the first difference", outer, contraction({1, 4, 9}, 5, body),
       differ},
  });
  // The input count comes before the inner graph and any lookup.
  EXPECT_EQ(outcome(verify_repeated_contraction(
                TensorLikeMap{}, kind::RepeatedContraction{vts({1}), vt(5), Graph{}})),
            "Condition failed: `inputs.len() >= 2`");
}

TEST(GraphLevelRules, DescriptorsCompareQuantisationUnderIeeeRules) {
  // NaN is unequal to itself, so two tensors of this very type do not match, while 0.0 and -0.0
  // are equal. A comparison by bytes, or a shortcut for identical objects, would turn both results
  // round.
  const ElementType nan_type = quantized(ElementKind::Int8, {{std::nan(""), 1.0}});
  const ElementType zero = quantized(ElementKind::Int8, {{0.0, 1.0}});
  const ElementType negative_zero = quantized(ElementKind::Int8, {{-0.0, 1.0}});
  EXPECT_FALSE(same_descriptor(typed(plain({2}), nan_type), typed(plain({2}), nan_type)));
  EXPECT_TRUE(same_descriptor(typed(plain({2}), zero), typed(plain({2}), negative_zero)));
  // Without inputs on either side, the two outputs alone decide.
  const Graph outputs_only = inner_graph({{0, plain({2})}}, {}, {0});
  EXPECT_TRUE(all_same_descriptor(tensors_at({{1, plain({2})}}), {}, vt(1), outputs_only).value());
  EXPECT_FALSE(all_same_descriptor(tensors_at({{1, plain({3})}}), {}, vt(1), outputs_only).value());
  // The rule compares with the nested graph's first output, so an empty output list has to end in
  // an error before it is indexed.
  EXPECT_EQ(all_same_descriptor(tensors_at({{1, plain({2})}}), {}, vt(1), Graph{}).error().message(),
            "the inner graph has no output");
}

TEST(GraphLevelRules, RepeatOverSplitLooksOnlyAtOperandKinds) {
  // The nested graph holds no tensors at all: it is not compared.
  const Graph body = with_noop(inner_graph({}, {0, 1}, {2}));
  const TensorLikeMap outer = tensors_at(
      {{1, split_tensor(2)}, {2, split_tensor(4)}, {3, split_tensor(2)}, {4, strided_2x3(3)}, {5, plain({6})}});
  const auto over_split = [&](std::vector<std::uint64_t> ins, std::vector<std::uint64_t> outs) {
    return OperatorKind(kind::RepeatOverSplit{vts(std::move(ins)), vts(std::move(outs)), {}, body});
  };
  // The two split inputs are built with different arguments, and a strided one may take the place
  // of either, since the operands are not compared with each other. The counts still have to match
  // the nested graph's two inputs and one output. The last row names tensor 3 twice, and a
  // repeated index counts as two outputs.
  expect_rule_cases({
      {"split operands", outer, over_split({1, 2}, {3}), ""},
      {"a strided operand", outer, over_split({1, 4}, {3}), ""},
      {"an unlabeled output", outer, over_split({1, 2}, {5}),
       "Condition failed: `tensor_shape.is_strided() || tensor_shape.is_split()`"},
      {"one input fewer", outer, over_split({1}, {3}), "inputs.len() (1) != inner.inputs.len() (2)"},
      {"one output more", outer, over_split({1, 2}, {3, 3}),
       "outputs.len() (2) != inner.outputs.len() (1)"},
  });
}

TEST(GraphLevelRules, NoopAndReshape) {
  // Counts beyond 64 bits, which wrap to the 0 of an empty shape.
  const ir_common::StridedShape huge_strided{
      {{AxisTag::none(), std::uint64_t{1} << 32, 1}, {AxisTag::none(), std::uint64_t{1} << 32, 0}},
      0};
  // Tensors 9 and 11 both have sizes 2^32 by 2^32, that is 2^64 elements, which is 0 in 64-bit
  // arithmetic. Tensor 10 really has 0 elements, so a wrapping product would find the counts equal
  // and accept the Reshape.
  const TensorLikeMap tensors =
      tensors_at({{1, plain({2, 3})}, {2, plain({3, 2})}, {3, plain({7})}, {4, f16({2, 3})},
                  {5, symbolic({ir_common::SymExpr::var("s0"), ir_common::SymExpr::constant(3)})},
                  {6, strided_2x3(4)}, {7, plain({2, 3})}, {8, undetermined(2)},
                  {9, plain({std::uint64_t{1} << 32, std::uint64_t{1} << 32})}, {10, plain({0})},
                  {11, shaped(huge_strided)}});
  // Noop wants the same sizes in the same order, so [2, 3] to [3, 2] is refused, while Reshape
  // accepts the pair because both hold 6 elements. The strided input of row stride 4 also counts 2
  // * 3 = 6, although its last element lies at 4 + 2 = 6 and the extent is thus at least 7. A
  // shape without a fixed element count is refused on either side, and the message names the
  // tensor concerned.
  expect_rule_cases({
      {"Noop between equal shapes", tensors, kind::Noop{vt(1), vt(7)}, ""},
      {"Noop between transposed sizes", tensors, kind::Noop{vt(1), vt(2)},
       "input shape([2, 3]) should be the same as output shape([3, 2])"},
      {"Noop changing the element type", tensors, kind::Noop{vt(1), vt(4)},
       "tensor1(Float32) should have the same type with that of tensor4(Float16)"},
      {"Reshape keeping the element count", tensors, kind::Reshape{vt(1), vt(2)}, ""},
      {"Reshape to another count", tensors, kind::Reshape{vt(1), vt(3)},
       "invalid shape: UnlabeledShape { inner: [2, 3] }, UnlabeledShape { inner: [7] }"},
      {"Reshape changing the element type", tensors, kind::Reshape{vt(1), vt(4)},
       "tensor1(Float32) should have the same type with that of tensor4(Float16)"},
      {"a padded strided input counts its sizes, not its extent", tensors,
       kind::Reshape{vt(6), vt(2)}, ""},
      {"a symbolic input has no element count", tensors, kind::Reshape{vt(5), vt(1)},
       "tensor5 has a DynamicStridedShape shape, whose element count cannot be read"},
      {"an undetermined output has no element count", tensors, kind::Reshape{vt(1), vt(8)},
       "tensor8 has a DynamicShape shape, whose element count cannot be read"},
      {"a count beyond 64 bits is no empty shape's", tensors, kind::Reshape{vt(9), vt(10)},
       "tensor9 has a UnlabeledShape shape, whose element count cannot be counted: the volume of "
       "[4294967296, 4294967296] does not fit in 64 bits"},
      {"a strided count beyond 64 bits is no empty shape's", tensors, kind::Reshape{vt(11), vt(10)},
       "tensor11 has a StridedShape shape, whose element count cannot be counted: the sizes of " +
           ir_common::to_string(TensorShape(huge_strided)) + " multiply to a size beyond 64 bits"},
  });
}

TEST(GraphLevelRules, NoopConnectorIsRefusedUnderTheVerificationContext) {
  Graph graph;
  const TensorIndex from = graph.add_tensor(plain({2, 3}));
  const TensorIndex to = graph.add_tensor(plain({3, 2}));
  graph.inputs = {from};
  graph.outputs = {to};
  // A full copy, because the connector joins the graph's own input and output, and the comparison
  // at the end must also notice a change to those lists.
  const Graph before = graph;
  const auto result = graph.add_connector(from, to);
  ASSERT_FALSE(result.has_value());
  const std::string report = result.error().to_string();
  // Calling rfind from position 0 tests for a prefix: the outermost message has to be the report,
  // while the rule's own message is looked for in the text of the whole error.
  EXPECT_EQ(result.error().message().rfind("verification of operator failed:\n", 0), 0u) << report;
  EXPECT_NE(report.find("input shape([2, 3]) should be the same as output shape([3, 2])"),
            std::string::npos)
      << report;
  EXPECT_TRUE(graph == before);
}

// Keeps the default target and changes one field. Nothing takes effect until the result is
// installed with a ScopedConfigOverride.
config::Config with_bulk(std::uint32_t bulk) {
  config::Config config = config::default_target_config();
  config.size_dram_bulk = bulk;
  return config;
}

TEST(GraphLevelRules, ViewOffsetAgainstTheBulkSize) {
  struct Case {
    std::uint32_t bulk;
    std::uint64_t offset;
    std::string expected;
  };
  // 65 % 8 leaves 1, the number the message shows. Offset 8 would be aligned to a bulk of 8 but
  // leaves 8 against 64, so the limit has to come from the configuration in force. A bulk of 0
  // cannot be a divisor and is refused even for offset 0.
  const std::vector<Case> cases = {
      {8, 0, ""},
      {8, 64, ""},
      {8, 65, "offset_in_bytes % config::global_config().size_dram_bulk() (1) != 0 (0)"},
      {64, 8, "offset_in_bytes % config::global_config().size_dram_bulk() (8) != 0 (0)"},
      {0, 0, "size_dram_bulk of the target configuration is 0, so offset_in_bytes (0) cannot be "
             "aligned to it"},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so each case is checked under its own bulk size.
    const config::ScopedConfigOverride config(with_bulk(c.bulk));
    // The rule takes the kind alone, without a tensor map, so tensors 1 and 2 need not exist here.
    EXPECT_EQ(outcome(verify_view(kind::View{vt(1), vt(2), c.offset})), c.expected)
        << c.bulk << " " << c.offset;
  }
  // Through the dispatch, after the lowered-operand pre-check.
  const config::ScopedConfigOverride config(with_bulk(8));
  // The dispatch wants lowered operands for this kind, so both tensors are lowered and the offset
  // is left as the one thing wrong: 9 % 8 = 1.
  EXPECT_EQ(verify_text(tensors_at({{1, lowered()}, {2, lowered()}}), kind::View{vt(1), vt(2), 9}),
            "offset_in_bytes % config::global_config().size_dram_bulk() (1) != 0 (0)");
}

TEST(GraphLevelRules, Conv2dQuantisationStep) {
  // The filter has one scale for each of its 16 output channels along axis 0; a bias with 8 scales
  // cannot be paired with them.
  std::vector<ir_common::QuantizationParameter> sixteen(16, {-1.0, 1.0});
  std::vector<ir_common::QuantizationParameter> eight(8, {-1.0, 1.0});
  const TensorLike input = typed(plain({1, 3, 8, 8}), quantized(ElementKind::Int8, {{-1.0, 1.0}}));
  const TensorLike filter = typed(plain({16, 3, 3, 3}), quantized(ElementKind::Int8, sixteen, {0}));
  const auto conv2d = kind::Conv2d{vt(1), vt(2), vt(3), vt(4), {}, {1, 1}, {1, 1}, {}, 1};
  struct Case {
    const char* what;
    TensorLike bias;
    std::string expected;
  };
  // Each row has one thing wrong: the first has the right bias type with too few scales, the
  // second has enough scales but an Int8 bias. The second message thus shows that equal counts let
  // the check go on.
  const std::vector<Case> cases = {
      {"8 bias scales for 16 filter scales",
       typed(plain({16}), quantized(ElementKind::Int32, eight, {0})),
       "the numbers of quantization parameters of filter and bias should match"},
      {"matching counts reach the bias rule",
       typed(plain({16}), quantized(ElementKind::Int8, sixteen, {0})), "bias should be a type of i32"},
  };
  for (const Case& c : cases) {
    const TensorLikeMap tensors =
        tensors_at({{1, input}, {2, filter}, {3, c.bias}, {4, plain({1, 16, 6, 6})}});
    EXPECT_EQ(outcome(verify_conv2d_quantization(tensors, conv2d)), c.expected) << c.what;
  }
  // Filter 2 and output 4 are both absent, and the filter is the one reported.
  EXPECT_EQ(outcome(verify_conv2d_quantization(tensors_at({{1, input}, {3, plain({16})}}), conv2d)),
            "no tensor exists for 2");
}

}  // namespace
}  // namespace npu::ir::verify_testing
