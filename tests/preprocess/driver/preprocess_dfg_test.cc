// The preprocessing driver: what the pinning of IndexPut results keeps and leaves pinned, the
// order of the steps as seen from a failing step and from the final check, and a masked
// division arriving rewritten.

#include "preprocess/driver/preprocess_dfg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/ops/model_compression_op.h"
#include "preprocess/custom_types/custom_tensor_inference.h"
#include "preprocess/rewrite/pattern_walks.h"
#include "tests/preprocess/rewrite/masked_division_fixture.h"

namespace npu::preprocess {
namespace {

using namespace rewrite_testing;

// Inputs a (float [2,3]), values (float [2,3]) and indices (int64 [2]); the output o.
struct DriverGraph {
  ir::Graph graph;
  TensorIndex a, values, indices, o;

  // The output o is declared but nothing writes it yet. Each test has to add an operator that
  // does, because the whole-graph check at the end of the driver refuses an output without a
  // source.
  DriverGraph() {
    a = graph.add_tensor(plain(ElementKind::Float32));
    values = graph.add_tensor(plain(ElementKind::Float32));
    indices = graph.add_tensor(plain(ElementKind::RawInt64, {2}));
    o = graph.add_tensor(plain(ElementKind::Float32));
    graph.inputs = {a, values, indices};
    graph.outputs = {o};
  }
  // The new tensor is neither input nor output, so it survives the driver only if an operator that
  // is kept uses it.
  TensorIndex tensor() { return graph.add_tensor(plain(ElementKind::Float32)); }
  ir::OperatorIndex neg(TensorIndex in, TensorIndex out) {
    return add(graph, aten_op(aten::op::Neg{}, {in}, {out}), "neg");
  }
  // The index tensor travels inside the operator, while self and values are its operands. Its two
  // entries select two rows of three along the first dimension, which matches the [2,3] shape of
  // values. The result is a separate tensor, so it can be left unread.
  ir::OperatorIndex index_put(TensorIndex self, TensorIndex out) {
    const aten::op::IndexPut put{std::vector<std::optional<TensorIndex>>{indices}, false};
    return add(graph, aten_op(put, {self, values}, {out}), "index_put");
  }
};

ir::OperatorKind to_fp8(TensorIndex in, TensorIndex out) {
  return ir::kind::ModelCompression{{in}, out, ir::ModelCompressionOp{ir::model_compression_op::Fp32ToFp8e4{}}};
}

bool has_operator(const ir::Graph& graph, ir::OperatorIndex index) {
  return graph.operators.contains(index);
}

TEST(PreprocessDfg, WithoutIndexPutWhatTheOutputsDoNotReachGoes) {
  DriverGraph d;
  const ir::OperatorIndex kept = d.neg(d.a, d.o);
  // Nothing reads this tensor, so both it and the operator writing it must disappear, while the
  // sibling reading the same input stays.
  const TensorIndex dead = d.tensor();
  const ir::OperatorIndex unused = d.neg(d.a, dead);
  ASSERT_TRUE(preprocess_dfg(d.graph).has_value());
  EXPECT_TRUE(has_operator(d.graph, kept));
  EXPECT_FALSE(has_operator(d.graph, unused));
  EXPECT_FALSE(d.graph.tensors.inner.map.contains(dead));
  EXPECT_TRUE(d.graph.hidden_outputs.empty());
}

// Nothing leads from o to the scatter, so ordinary removal of unreachable operators would drop it.
// Pinning its result as a hidden output keeps it, and through it the operator that computes its
// self operand. The pin remains afterwards because no other operator reads the result.
TEST(PreprocessDfg, UnreadIndexPutSurvivesWithItsFeedersAsHiddenOutput) {
  DriverGraph d;
  d.neg(d.a, d.o);
  const TensorIndex fed = d.tensor();
  const ir::OperatorIndex feeder = d.neg(d.a, fed);
  const TensorIndex written = d.tensor();
  const ir::OperatorIndex put = d.index_put(fed, written);
  ASSERT_TRUE(preprocess_dfg(d.graph).has_value());
  EXPECT_TRUE(has_operator(d.graph, feeder));
  EXPECT_TRUE(has_operator(d.graph, put));
  EXPECT_EQ(d.graph.hidden_outputs, std::vector<TensorIndex>{written});
}

TEST(PreprocessDfg, ReadIndexPutIsUnpinnedAndKeptByItsReader) {
  DriverGraph d;
  const TensorIndex written = d.tensor();
  const ir::OperatorIndex put = d.index_put(d.a, written);
  // This reader connects the scatter to o, so the pin is no longer needed to keep it and must be
  // gone when the driver returns.
  d.neg(written, d.o);
  ASSERT_TRUE(preprocess_dfg(d.graph).has_value());
  EXPECT_TRUE(has_operator(d.graph, put));
  EXPECT_TRUE(d.graph.hidden_outputs.empty());
}

TEST(PreprocessDfg, TwoIndexPutsArePinnedInOperatorOrder) {
  DriverGraph d;
  d.neg(d.a, d.o);
  const TensorIndex lower = d.tensor();
  const TensorIndex higher = d.tensor();
  // The first operator writes the tensor of the higher index.
  d.index_put(d.a, higher);
  d.index_put(d.a, lower);
  ASSERT_TRUE(preprocess_dfg(d.graph).has_value());
  // Ordering by tensor index would give lower first, so this result can only come from following
  // the operators.
  EXPECT_EQ(d.graph.hidden_outputs, (std::vector<TensorIndex>{higher, lower}));
}

TEST(PreprocessDfg, UnstrideFailureEndsTheDriverBeforeTheLaterSteps) {
  // A masked division that the aten rewriter would rewrite, and an operator unstride refuses.
  MaskedDivision f = masked_division();
  const TensorIndex row = f.graph.add_tensor(plain(ElementKind::Float32, {1, 3}));
  const TensorIndex squeezed = f.graph.add_tensor(plain(ElementKind::Float32, {3}));
  f.graph.inputs.push_back(row);
  f.graph.outputs.push_back(squeezed);
  add(f.graph, aten_op(aten::op::SqueezeDims{{0}}, {row}, {squeezed}), "squeeze");
  const base::Status status = preprocess_dfg(f.graph);
  ASSERT_TRUE(status.is_error());
  // The chain holds exactly one entry, so the driver passes the error on without adding context of
  // its own.
  EXPECT_EQ(status.error().chain(), std::vector<std::string>{"unimplemented"});
  // An addition still writes the sum. After a complete run a division writes it, as the last test
  // shows, so this proves that the rewriter did not run.
  EXPECT_TRUE(is_aten<aten::op::AddTensor>(f.graph.operator_at(*f.graph.producer(f.sum))));
}

TEST(PreprocessDfg, EmulatedFloat8DataGetsItsRealType) {
  DriverGraph d;
  // Declared raw_i8 although it carries float8 data: it lies between the conversion and the cast,
  // and both make it a seed.
  const TensorIndex fake = d.graph.add_tensor(plain(ElementKind::RawInt8));
  add(d.graph, to_fp8(d.a, fake), "to_fp8");
  const ir::ModelCompressionOp cast_in{
      ir::model_compression_op::TypeEmulationCastIn{ElementType(ElementKind::Float8e4m3), std::nullopt}};
  add(d.graph, ir::kind::ModelCompression{{fake}, d.o, cast_in}, "cast_in");
  ASSERT_TRUE(preprocess_dfg(d.graph).has_value());
  EXPECT_EQ(d.graph.get(fake).element_type, ElementType(ElementKind::Float8e4m3));
}

TEST(PreprocessDfg, CustomTensorInferenceFailureEndsTheDriverBeforeTheLaterSteps) {
  // A masked division that the aten rewriter would rewrite, and emulated float8 data reaching
  // an addition, which the custom tensor inference refuses.
  MaskedDivision f = masked_division();
  const TensorIndex source = f.graph.add_tensor(plain(ElementKind::Float32));
  const TensorIndex fake = f.graph.add_tensor(plain(ElementKind::RawInt8));
  const TensorIndex other = f.graph.add_tensor(plain(ElementKind::RawInt8));
  const TensorIndex sum = f.graph.add_tensor(plain(ElementKind::RawInt8));
  f.graph.inputs.insert(f.graph.inputs.end(), {source, other});
  f.graph.outputs.push_back(sum);
  add(f.graph, to_fp8(source, fake), "to_fp8");
  add(f.graph, aten_op(aten::op::AddTensor{aten::Scalar::of_int(1)}, {fake, other}, {sum}), "add8");
  // The inference works in place, so the expected error is taken from a copy and the driver still
  // receives the untouched graph.
  ir::Graph alone = f.graph;
  const base::Status expected = custom_tensor_inference(alone);
  ASSERT_TRUE(expected.is_error());

  const base::Status status = preprocess_dfg(f.graph);
  ASSERT_TRUE(status.is_error());
  // Equal chains show that the error reaches the caller unchanged, and that the earlier steps did
  // not alter the operators it names.
  EXPECT_EQ(status.error().chain(), expected.error().chain());
  EXPECT_TRUE(is_aten<aten::op::AddTensor>(f.graph.operator_at(*f.graph.producer(f.sum))));
}

TEST(PreprocessDfg, AGraphNoPassChangesEndsWithTheWholeGraphCheck) {
  DriverGraph d;
  d.neg(d.a, d.o);
  // No operator writes this tensor and it is not an input, so making it an output breaks the graph
  // in a way that no rewriting step repairs.
  const TensorIndex unfed = d.tensor();
  d.graph.outputs.push_back(unfed);
  // Taken before the driver runs, so that the driver's error can be compared with that of a direct
  // check.
  const base::Status expected = d.graph.verify();
  ASSERT_TRUE(expected.is_error());
  const base::Status status = preprocess_dfg(d.graph);
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(status.error().chain(), expected.error().chain());
}

TEST(PreprocessDfg, EmptyInputsOfACatAreDropped) {
  DriverGraph d;
  // With zero rows it adds nothing along dimension 0: 2 + 0 rows is the [2,3] shape of o. Once it
  // is dropped, the Cat has one input left and becomes a Noop from a to o.
  const TensorIndex empty = d.graph.add_tensor(plain(ElementKind::Float32, {0, 3}));
  d.graph.inputs.push_back(empty);
  add(d.graph, aten_op(aten::op::Cat{{d.a, empty}, 0}, {}, {d.o}), "cat");
  ASSERT_TRUE(preprocess_dfg(d.graph).has_value());
  // The operator is looked up again through its output, since the one that was added may have been
  // replaced.
  const ir::Operator& connector = d.graph.operator_at(*d.graph.producer(d.o));
  EXPECT_EQ(connector.option, ir::OperatorKind(ir::kind::Noop{d.a, d.o}));
  EXPECT_EQ(d.graph.operators.size(), 1u);
}

TEST(PreprocessDfg, MaskedDivisionArrivesRewritten) {
  MaskedDivision f = masked_division();
  ASSERT_TRUE(preprocess_dfg(f.graph).has_value());
  // The tensor index of the sum survives the rewriting, so the new division is found as the
  // producer of the same tensor.
  const ir::Operator& div = f.graph.operator_at(*f.graph.producer(f.sum));
  EXPECT_TRUE(is_aten<aten::op::DivTensor>(div));
  EXPECT_EQ(f.graph.operators.size(), 3u);
}

}  // namespace
}  // namespace npu::preprocess
