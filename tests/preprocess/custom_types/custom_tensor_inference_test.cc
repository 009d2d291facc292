// The custom tensor inference on small graphs: which tensors the search reaches from the seeds
// (and which it must leave alone), the rewritten types and shapes, and the first failure of each
// kind with the graph it leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir/ops/model_compression_op.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/buffer.h"
#include "preprocess/custom_types/custom_tensor_inference.h"

namespace npu::preprocess {
namespace {

using ir::Graph;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;
using ir_common::TensorLike;
namespace cop = ir::model_compression_op;
namespace op = aten::op;

TensorLike of_kind(std::vector<std::uint64_t> sizes, ElementKind kind) {
  return TensorLike::from_sizes(std::move(sizes), ElementType(kind));
}

// Holds one byte per element, each set to 7. The product starts at 1, so an empty size list still
// gets one byte. The attached buffer is what makes the tensor static, which the inference accepts
// in place of a graph input.
TensorLike static_weight(std::vector<std::uint64_t> sizes) {
  std::uint64_t bytes = 1;
  for (const std::uint64_t s : sizes) bytes *= s;
  return TensorLike::from_sizes_with_buffer(std::move(sizes), ElementType(ElementKind::RawInt8),
                                            ir_common::Buffer::from_values(std::vector<std::uint8_t>(bytes, 7)))
      .value();
}

// Takes the strides from the caller instead of deriving them from the sizes, so a test can build
// layouts that are not row-major.
TensorLike strided_of(std::vector<std::int64_t> sizes, std::vector<std::int64_t> strides,
                      ElementKind kind) {
  return TensorLike::from_shape(ir_common::StridedShape::from_sizes_strides(sizes, strides).value(),
                                ElementType(kind));
}

ir::OperatorKind compression(TensorIndex in, TensorIndex out, ir::ModelCompressionOp inner) {
  return ir::kind::ModelCompression{{in}, out, std::move(inner)};
}
ir::ModelCompressionOp cast_in(ElementKind kind) {
  return ir::ModelCompressionOp{cop::TypeEmulationCastIn{ElementType(kind), std::nullopt}};
}
const ir::ModelCompressionOp kToFp8{cop::Fp32ToFp8e4{}};

ir::OperatorKind aten_op(std::vector<TensorIndex> in, TensorIndex out, aten::Aten a) {
  return ir::kind::Aten{std::move(in), {out}, std::move(a)};
}

// Adds the operators, each verified; a refused fixture is a broken test.
void add_all(Graph& graph, std::vector<ir::OperatorKind> kinds) {
  // Operators go in one by one in list order. A failed ASSERT_TRUE returns from this helper only,
  // which is why it returns void; the calling test carries on after it.
  for (ir::OperatorKind& k : kinds) {
    auto added = graph.add_operator(std::move(k));
    ASSERT_TRUE(added.has_value()) << added.error().to_string();
  }
}

// Lists every tensor in the graph, not just the converted ones, so one comparison also shows which
// tensors were left alone. Each entry ends in a space, so expected strings need the trailing space
// too.
std::string types_of(const Graph& graph) {
  std::string text;
  for (const auto& [index, tensor] : graph.tensors.inner.map) {
    text += std::to_string(index.value) + ":" + std::string(tensor.element_type.name()) + " ";
  }
  return text;
}

// Runs the inference on the caller's graph in place and turns the outcome into one string, "ok" or
// the error message. The graph may be changed even when a message comes back, so tests inspect it
// after this call.
std::string failure_of(Graph& graph) {
  const base::Status status = custom_tensor_inference(graph);
  return status ? std::string("ok") : status.error().message();
}

// 0 (input, f32) -Fp32ToFp8e4-> 1 (raw_i8) -View-> 2 (raw_i8) -cast in f8-> 3 (f32, output);
// beside it 4 (input, raw_i8) -Clone-> 5 (raw_i8, output), which no seed reaches.
TEST(CustomTensorInference, Fp8DataThroughAViewBecomesFloat8) {
  // Tensors get their indices from the order in which they are added, so the list below must keep
  // the order of the picture above.
  Graph graph;
  for (const TensorLike& t : {of_kind({2, 3}, ElementKind::Float32), of_kind({2, 3}, ElementKind::RawInt8),
                              of_kind({6}, ElementKind::RawInt8), of_kind({6}, ElementKind::Float32),
                              of_kind({4}, ElementKind::RawInt8), of_kind({4}, ElementKind::RawInt8)}) {
    graph.add_tensor(t);
  }
  graph.inputs = {TensorIndex{0}, TensorIndex{4}};
  graph.outputs = {TensorIndex{3}, TensorIndex{5}};
  add_all(graph, {compression(TensorIndex{0}, TensorIndex{1}, kToFp8),
                  aten_op({TensorIndex{1}}, TensorIndex{2}, op::View{{6}}),
                  compression(TensorIndex{2}, TensorIndex{3}, cast_in(ElementKind::Float8e4m3)),
                  aten_op({TensorIndex{4}}, TensorIndex{5}, op::Clone{})});
  // Copied before the run because raw_i8 and f8_e4 both take one byte per element: the conversion
  // must change the type of the view's result and leave its shape as it was.
  const auto shapes_before = graph.tensors.inner.map.at(TensorIndex{2}).shape;
  ASSERT_EQ(failure_of(graph), "ok");
  EXPECT_EQ(types_of(graph), "0:f32 1:f8_e4 2:f8_e4 3:f32 4:raw_i8 5:raw_i8 ");
  EXPECT_EQ(graph.tensors.inner.map.at(TensorIndex{2}).shape, shapes_before);
  // A second run finds its seeds converted already and changes nothing.
  const Graph after = graph;
  ASSERT_EQ(failure_of(graph), "ok");
  EXPECT_TRUE(graph == after);
}

// 0 (static raw_i8 weight) -cast in int4-> 1 (f32, output); 2 (input) for the graph's sake.
Graph int4_weight_graph(std::vector<std::uint64_t> weight, std::vector<std::uint64_t> output) {
  // Adds no operator, so a caller can add the cast with verification or insert it without. The
  // weight is tensor 0 and the output tensor 1; later tensors start at 2.
  Graph graph;
  graph.add_tensor(static_weight(std::move(weight)));
  graph.add_tensor(of_kind(std::move(output), ElementKind::Float32));
  graph.outputs = {TensorIndex{1}};
  return graph;
}

// Two 4-bit values share each byte, so the same data holds twice as many elements. The weight's 16
// * 32 = 512 bytes become 16 * 64 = 1024 elements of half a byte, still 512 bytes. Only type and
// shape change; the buffer keeps its size, and the cast's output already has the doubled shape.
TEST(CustomTensorInference, Int4WeightGetsItsLastDimensionDoubled) {
  Graph graph = int4_weight_graph({16, 32}, {16, 64});
  add_all(graph, {compression(TensorIndex{0}, TensorIndex{1}, cast_in(ElementKind::RawInt4))});
  // Read before the run, since the inference rewrites this tensor in place.
  const auto bytes = graph.tensors.inner.map.at(TensorIndex{0}).buffer.as_bytes().size();
  ASSERT_EQ(failure_of(graph), "ok");
  const TensorLike& weight = graph.tensors.inner.map.at(TensorIndex{0});
  EXPECT_EQ(types_of(graph), "0:raw_i4 1:f32 ");
  EXPECT_EQ(base::debug_string(weight.shape), "UnlabeledShape { inner: [16, 64] }");
  EXPECT_EQ(weight.buffer.as_bytes().size(), bytes);
  EXPECT_EQ(base::debug_string(graph.tensors.inner.map.at(TensorIndex{1}).shape),
            "UnlabeledShape { inner: [16, 64] }");
}

// Raw_i8 tensors alone do not start a search. Seeds come from compression operators, and with none
// present the whole graph must compare equal afterwards.
TEST(CustomTensorInference, GraphWithoutCompressionOperatorsIsUnchanged) {
  Graph graph;
  graph.add_tensor(of_kind({2, 3}, ElementKind::RawInt8));
  graph.add_tensor(of_kind({2, 3}, ElementKind::RawInt8));
  graph.inputs = {TensorIndex{0}};
  graph.outputs = {TensorIndex{1}};
  add_all(graph, {aten_op({TensorIndex{0}}, TensorIndex{1}, op::Relu{})});
  const Graph before = graph;
  ASSERT_EQ(failure_of(graph), "ok");
  EXPECT_TRUE(graph == before);
}

// Each row builds its own graph, runs the inference once and checks both the message and the types
// left behind. The row with RawInt8 throughout is the one that succeeds; it stands beside the
// mixed Cat to show that the differing element type, not the Cat itself, causes the refusal.
TEST(CustomTensorInference, FailuresAndTheGraphTheyLeave) {
  struct Case {
    const char* what;
    std::vector<TensorLike> tensors;
    std::vector<std::uint64_t> inputs;
    std::vector<std::uint64_t> outputs;
    // Factories instead of finished operators; the loop calls them in order, each one just before
    // its operator is added to the graph.
    std::vector<std::function<ir::OperatorKind()>> operators;
    std::string expected;  // the whole message, or its start when it ends in "..."
    // In the failing rows these are the types the tensors started with: the search reports its
    // error before any tensor is rewritten, even where a valid seed such as tensor 1 was already
    // found.
    std::string types_after;
  };
  // These match the positions in each row's tensor list, because the tensors are added in that
  // order to an empty graph.
  const TensorIndex t0{0}, t1{1}, t2{2}, t3{3}, t4{4};
  const auto f32 = [](std::vector<std::uint64_t> s) { return of_kind(std::move(s), ElementKind::Float32); };
  const auto i8 = [](std::vector<std::uint64_t> s) { return of_kind(std::move(s), ElementKind::RawInt8); };
  // The rows fail at different stages. A seed can itself have the wrong type, as the f32 tensor 3
  // does. The search can run into an operator that computes instead of moving data, such as the
  // addition, or into a Cat whose types differ. It can also end at a tensor that nothing writes
  // and that is neither a graph input nor static, like tensor 2 in the last row. The RawInt4 row
  // is refused because a Clone computes the tensor being cast.
  const std::vector<Case> cases = {
      {"a Float32 seed",
       {f32({2}), f32({2}), f32({2}), f32({2}), f32({2})}, {3}, {4},
       {[&] { return compression(t3, t4, cast_in(ElementKind::Float8e4m3)); }},
       "The tensor(TensorIndex(3):f32) is not supported for converting fake type raw_i8 to real "
       "type f8_e4",
       "0:f32 1:f32 2:f32 3:f32 4:f32 "},
      {"fake data reaching an addition",
       {f32({2}), i8({2}), i8({2}), i8({2})}, {0, 2}, {3},
       {[&] { return compression(t0, t1, kToFp8); },
        [&] { return aten_op({t1, t2}, t3, op::AddTensor{aten::Scalar::of_int(1)}); }},
       "The operator(Aten { inputs: [TensorIndex(1), TensorIndex(2)], outputs: [TensorIndex(3)], "
       "inner: AddTensor { alpha: Int(1) } }) is found during searching memory operations for "
       "converting fake type(RawInt8) to real type(Float8e4m3)",
       "0:f32 1:raw_i8 2:raw_i8 3:raw_i8 "},
      // A join PyTorch computes in float32; the data reached is fake, the other input not.
      {"a Cat of two RawInt8 inputs and a Float32 one",
       {f32({2}), i8({2}), i8({2}), f32({2}), f32({6})}, {0, 2, 3}, {4},
       {[&] { return compression(t0, t1, kToFp8); },
        [&] { return ir::OperatorKind(ir::kind::Aten{{}, {t4}, aten::Aten(op::Cat{{t1, t2, t3}, 0})}); }},
       "The operator(Aten { inputs: [], outputs: [TensorIndex(4)], inner: Cat { tensors: "
       "[TensorIndex(1), TensorIndex(2), TensorIndex(3)], dim: 0 } }) is expected as cat operation "
       "but the inputs([TensorIndex(1), TensorIndex(2), TensorIndex(3)]) and data "
       "destination(TensorIndex(4)) have different element type",
       "0:f32 1:raw_i8 2:raw_i8 3:f32 4:f32 "},
      {"a Cat of RawInt8 tensors throughout",
       {f32({2}), i8({2}), i8({2}), i8({2}), i8({6})}, {0, 2, 3}, {4},
       {[&] { return compression(t0, t1, kToFp8); },
        [&] { return ir::OperatorKind(ir::kind::Aten{{}, {t4}, aten::Aten(op::Cat{{t1, t2, t3}, 0})}); }},
       "ok", "0:f32 1:f8_e4 2:f8_e4 3:f8_e4 4:f8_e4 "},
      {"a cast in to RawInt4 from a computed tensor",
       {i8({2, 4}), i8({2, 4}), f32({2, 8})}, {0}, {2},
       {[&] { return aten_op({t0}, t1, op::Clone{}); },
        [&] { return compression(t1, t2, cast_in(ElementKind::RawInt4)); }},
       "TypeEmulationCastIn for RawInt4 is only supported for input or static tensor now",
       "0:raw_i8 1:raw_i8 2:f32 "},
      {"a fake tensor with no producer that is neither input nor static",
       {f32({2}), i8({2}), i8({2}), f32({2})}, {0}, {1, 3},
       {[&] { return compression(t2, t3, cast_in(ElementKind::Float8e4m3)); }},
       "The tensor(TensorIndex(2)) is not supported for converting fake type(RawInt8) to real "
       "type(Float8e4m3) and it is not input tensor or static tensor",
       "0:f32 1:raw_i8 2:raw_i8 3:f32 "},
  };
  for (const Case& c : cases) {
    Graph graph;
    for (const TensorLike& t : c.tensors) graph.add_tensor(t);
    for (const std::uint64_t i : c.inputs) graph.inputs.push_back(TensorIndex{i});
    for (const std::uint64_t o : c.outputs) graph.outputs.push_back(TensorIndex{o});
    for (const auto& make : c.operators) {
      // Added directly and not through add_all, so that a refused operator is reported with the
      // name of its row and ends the whole test.
      auto added = graph.add_operator(make());
      ASSERT_TRUE(added.has_value()) << c.what << ": " << added.error().to_string();
    }
    // Must come before the type check, because this call is what runs the inference and changes
    // the graph.
    EXPECT_EQ(failure_of(graph), c.expected) << c.what;
    EXPECT_EQ(types_of(graph), c.types_after) << c.what;
  }
}

TEST(CustomTensorInference, Int4ShapeFailures) {
  // The cast's shapes are refused where the seed is picked.
  Graph mismatch = int4_weight_graph({16, 32}, {16, 63});
  mismatch.tensors.inner.map.at(TensorIndex{1}) = of_kind({16, 63}, ElementKind::Float32);
  // Verification refuses this cast as well, so it enters without it, as a stored graph might.
  mismatch.operators.insert(ir::OperatorIndex{0},
                            ir::Operator{"", compression(TensorIndex{0}, TensorIndex{1}, cast_in(ElementKind::RawInt4))});
  // The cast was inserted straight into the operator list, so the lookup maps are rebuilt before
  // the inference follows links between tensors and operators.
  mismatch.rebuild_producer_map();
  mismatch.rebuild_maps();
  // The output's last dimension would have to be 2 * 32 = 64, and 63 misses it by one.
  EXPECT_EQ(failure_of(mismatch),
            "The operator(ModelCompression { inputs: [TensorIndex(0)], output: TensorIndex(1), "
            "inner: TypeEmulationCastIn { cast_type: RawInt4, scope: None } }) is not supported for "
            "converting fake type to real type: the last dimension of output shape([16, 63]) should "
            "be twice of the last dimension of input shape([16, 32]) for type_emulation_in with "
            "cast_type RawInt4");
  // The refusal comes before any rewriting, so the weight is still raw_i8.
  EXPECT_EQ(types_of(mismatch), "0:raw_i8 1:f32 ");

  // A permuted copy of the weight is reached through the permutation: the weight (index 0) is
  // rewritten before the permuted tensor (index 2) is refused.
  Graph permuted = int4_weight_graph({16, 32}, {16, 64});
  // This is the layout of the 16 by 32 weight with its axes swapped: strides {32, 1} become {1,
  // 32}. Neighbours along the last dimension lie 32 elements apart, so two 4-bit values from one
  // byte cannot become neighbours there, and the dimension cannot be doubled.
  permuted.add_tensor(strided_of({32, 16}, {1, 32}, ElementKind::RawInt8));
  permuted.outputs.push_back(TensorIndex{2});
  add_all(permuted, {compression(TensorIndex{0}, TensorIndex{1}, cast_in(ElementKind::RawInt4)),
                     aten_op({TensorIndex{0}}, TensorIndex{2}, op::Permute{{1, 0}})});
  const std::string message = failure_of(permuted);
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the message and leaves the printed shape open.
  EXPECT_EQ(message.rfind("raw int4 for non standard layout is not supported: StridedShape {", 0), 0u)
      << message;
  EXPECT_EQ(types_of(permuted), "0:raw_i4 1:f32 2:raw_i8 ");
}

// Stored graphs may hold operators verification would refuse: they enter unverified here.
Graph stored_graph(std::vector<TensorLike> tensors, std::vector<TensorIndex> inputs,
                   std::vector<TensorIndex> outputs, std::vector<ir::OperatorKind> kinds) {
  Graph graph;
  for (TensorLike& t : tensors) graph.add_tensor(std::move(t));
  graph.inputs = std::move(inputs);
  graph.outputs = std::move(outputs);
  // Operators are numbered from 0 in list order, the way the tests count their tensors.
  std::uint64_t next = 0;
  for (ir::OperatorKind& k : kinds) graph.operators.insert(ir::OperatorIndex{next++}, ir::Operator{"", std::move(k)});
  // Direct insertion skips add_operator, so the links between tensors and operators are derived
  // here, once all operators are in place.
  graph.rebuild_producer_map();
  graph.rebuild_maps();
  return graph;
}

TEST(CustomTensorInference, DoubleInt4SeedsAndScatters) {
  const TensorIndex t0{0}, t1{1}, t2{2}, t3{3};
  const ElementType double_int4 =
      ElementType::quantized(ElementKind::DoubleInt4, ir_common::QuantizationInfo{{{-1.0, 1.0}}, {}});
  TensorLike weight = static_weight({16, 32});
  // Replaces just the element type; the sizes and the 512-byte buffer of the raw_i8 weight stay as
  // they were built.
  weight.element_type = double_int4;
  // A DoubleInt4 seed is taken as fake data and doubled like RawInt8.
  Graph seeded = stored_graph({weight, of_kind({16, 64}, ElementKind::Float32)}, {}, {t1},
                              {compression(t0, t1, cast_in(ElementKind::RawInt4))});
  // The last dimension goes from 32 to 64, the same result as for a raw_i8 weight of this shape.
  ASSERT_EQ(failure_of(seeded), "ok");
  EXPECT_EQ(types_of(seeded), "0:raw_i4 1:f32 ");
  EXPECT_EQ(base::debug_string(seeded.tensors.inner.map.at(t0).shape), "UnlabeledShape { inner: [16, 64] }");

  // A DoubleInt4 seed is accepted, but DoubleInt4 reached from it through a view is refused.
  TensorLike source = of_kind({6}, ElementKind::RawInt8);
  source.element_type = double_int4;
  TensorLike viewed = of_kind({2, 3}, ElementKind::RawInt8);
  viewed.element_type = double_int4;
  // The cast makes tensor 1 the seed. The search then goes back through the View to tensor 0,
  // which is why the message names tensor 0 although both tensors have the same type.
  Graph reached = stored_graph({source, viewed, of_kind({2, 3}, ElementKind::Float32)}, {t0}, {t2},
                               {aten_op({t0}, t1, op::View{{2, 3}}),
                                compression(t1, t2, cast_in(ElementKind::Float8e4m3))});
  const std::string message = failure_of(reached);
  // The message is checked in two pieces because the printed quantization lies between them and is
  // not fixed here.
  EXPECT_EQ(message.rfind("The tensor(TensorIndex(0)) is not supported for converting fake type(DoubleInt4 {", 0), 0u)
      << message;
  EXPECT_NE(message.find("to real type(Float8e4m3)"), std::string::npos) << message;
  // The refusal in the search also keeps the accepted seed, tensor 1, from being converted.
  EXPECT_EQ(types_of(reached), "0:double_i4 1:double_i4 2:f32 ");

  // An IndexPut reached with two operands: the error is its operand list.
  Graph scatter = stored_graph(
      {of_kind({4}, ElementKind::Float32), of_kind({4}, ElementKind::RawInt8), of_kind({4}, ElementKind::RawInt8),
       of_kind({4}, ElementKind::RawInt8)},
      {t0, t2}, {t3},
      {compression(t0, t1, kToFp8),
       aten_op({t1, t2}, t3, op::IndexPut{std::nullopt, false})});
  EXPECT_EQ(failure_of(scatter), "[TensorIndex(1), TensorIndex(2)]");
  // Tensor 1 is a valid seed, but the scatter fails during the search, so it is not converted
  // either.
  EXPECT_EQ(types_of(scatter), "0:f32 1:raw_i8 2:raw_i8 3:raw_i8 ");
}

// Calls the shape function directly, without a graph, to cover every kind of shape it
// distinguishes, including ones the graph tests do not produce.
TEST(CustomTensorInference, DoubleLastDimension) {
  const auto strided = [](std::vector<std::int64_t> sizes, std::vector<std::int64_t> strides) {
    return strided_of(std::move(sizes), std::move(strides), ElementKind::RawInt8).shape;
  };
  struct Case {
    const char* what;
    ir_common::TensorShape shape;
    std::string expected;
  };
  // Doubling the last size also doubles the strides outside it: sizes {4, 8} with strides {8, 1}
  // become {4, 16} with {16, 1}. A shape without dimensions holds one element and becomes a single
  // dimension of 2. With strides {1, 4} the last dimension is not the densest one, so the shape is
  // refused, and labeled shapes are refused altogether.
  const std::vector<Case> cases = {
      {"unlabeled", of_kind({4, 8}, ElementKind::RawInt8).shape, "UnlabeledShape { inner: [4, 16] }"},
      {"unlabeled without sizes", of_kind({}, ElementKind::RawInt8).shape, "UnlabeledShape { inner: [2] }"},
      {"strided", strided({4, 8}, {8, 1}),
       "StridedShape { inner: offset: 0, [None=(size: 4, stride: 16), None=(size: 16, stride: 1)] }"},
      {"strided without axes", strided({}, {}),
       "StridedShape { inner: offset: 0, [None=(size: 2, stride: 1)] }"},
      {"strided, not contiguous", strided({4, 8}, {1, 4}),
       "raw int4 for non standard layout is not supported: StridedShape { inner: offset: 0, "
       "[None=(size: 4, stride: 1), None=(size: 8, stride: 4)] }"},
      {"labeled", TensorLike::from_shape(ir_common::LabeledShape{{{ir_common::Axis::Batch, 2}}},
                                         ElementType(ElementKind::RawInt8)).shape,
       "unimplemented for LabeledShape { inner: LabeledShape { axis_size_map: AxisSizeMap { inner: "
       "{Batch: 2} }, filter_hw_broadcasted: false, filter_diag_broadcasted: false } }"},
  };
  for (const Case& c : cases) {
    auto result = double_last_dimension(c.shape);
    // A shape prints as debug text and a failure gives its message, so one expected string serves
    // both outcomes.
    EXPECT_EQ(result ? base::debug_string(result.value()) : result.error().message(), c.expected)
        << c.what;
  }
}

}  // namespace
}  // namespace npu::preprocess
