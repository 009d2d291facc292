// Copies of IR values beside the operator kinds' own copy tests: a tensor's buffer shared and taken
// out of the copy alone, checkpoint layers rolled back in a copy, the next indices carried over,
// NaN quantisation parameters copied bit for bit, and empty members staying empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "ir/graph/graph.h"
#include "tests/ir/graph/graph_fixtures.h"

namespace npu::ir::catalogue_testing {
namespace {

using graph_testing::graph_of;
using graph_testing::oid;
using graph_testing::single;
using graph_testing::small_tensor;
using graph_testing::tid;
using ir_common::Buffer;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::QuantizationInfo;
using ir_common::QuantizationParameter;
using ir_common::TensorIndex;
using ir_common::TensorLike;

// Every member but the buffer, which compares by its bytes.
bool copy_rules_same_tensor(const TensorLike& a, const TensorLike& b) {
  return a.shape == b.shape && a.element_type == b.element_type && a.name == b.name &&
         a.source == b.source && a.buffer_type == b.buffer_type &&
         std::ranges::equal(a.buffer.as_bytes(), b.buffer.as_bytes());
}

TEST(CopyRules, TensorCopySharesItsBufferAndTakingItLeavesTheSource) {
  auto source =
      TensorLike::from_sizes_with_buffer({4}, ElementType(ElementKind::RawUint8),
                                         Buffer::from_vec(std::vector<std::uint8_t>{9, 8, 7, 6}));
  ASSERT_TRUE(source.has_value());
  source->name = "weight";
  TensorLike copy = *source;
  EXPECT_TRUE(copy_rules_same_tensor(copy, *source));
  EXPECT_TRUE(copy.buffer.shares_storage_with(source->buffer));
  EXPECT_EQ(copy.buffer.as_bytes().data(), source->buffer.as_bytes().data());

  copy.buffer.take();
  copy.name = "renamed";
  EXPECT_TRUE(copy.buffer.as_bytes().empty());
  ASSERT_EQ(source->buffer.as_bytes().size(), 4u);
  EXPECT_EQ(std::to_integer<int>(source->buffer.as_bytes()[3]), 6);
  EXPECT_EQ(source->name, "weight");
}

// Two layers: the copy's rollback drops its own top layer and the changes above it; the source's
// layers, operators and tensors are as they were.
TEST(CopyRules, GraphCopyRollsBackWithoutTouchingTheSourceLayers) {
  Graph source = graph_of(2, {0}, {1});
  ASSERT_TRUE(source.add_operator(single({0}, 1)).has_value());
  source.checkpoint();
  const TensorIndex middle = source.add_tensor(small_tensor());
  ASSERT_TRUE(source.add_operator(single({1}, middle.value)).has_value());
  source.checkpoint();
  const TensorIndex top = source.add_tensor(small_tensor());
  ASSERT_TRUE(source.add_operator(single({middle.value}, top.value)).has_value());
  const Graph before = source;

  Graph copy = source;
  ASSERT_EQ(copy.checkpoints, source.checkpoints);
  copy.rollback();
  EXPECT_EQ(copy.checkpoints.size(), 1u);
  EXPECT_EQ(copy.operators.size(), 2u);
  EXPECT_EQ(copy.tensors.size(), 3u);
  copy.rollback();
  EXPECT_FALSE(copy.checkpointed());
  EXPECT_EQ(copy.operators.size(), 1u);

  EXPECT_EQ(source, before);
  ASSERT_EQ(source.checkpoints.size(), 2u);
  EXPECT_EQ(source.checkpoints, before.checkpoints);
  EXPECT_EQ(source.operators.size(), 3u);
  EXPECT_EQ(source.producer(top), std::optional<OperatorIndex>(oid(2)));
}

// Indices are not reused: after a removal the next operator and tensor indices lie past the
// live ones, and a copy continues from the source's counters.
TEST(CopyRules, CopyGivesTheIndicesTheSourceWouldGive) {
  Graph source = graph_of(3, {0}, {1});
  ASSERT_TRUE(source.add_operator(single({0}, 1)).has_value());
  ASSERT_TRUE(source.add_operator(single({1}, 2)).has_value());
  source.remove_unused();  // the second operator's output feeds nothing
  ASSERT_EQ(source.operators.size(), 1u);
  ASSERT_EQ(source.operators.next_operator_index, 2u);

  Graph copy = source;
  const TensorIndex copy_tensor = copy.add_tensor(small_tensor());
  const TensorIndex source_tensor = source.add_tensor(small_tensor());
  EXPECT_EQ(copy_tensor, source_tensor);
  auto copy_op = copy.add_operator(single({0}, copy_tensor.value));
  auto source_op = source.add_operator(single({0}, source_tensor.value));
  ASSERT_TRUE(copy_op.has_value());
  ASSERT_TRUE(source_op.has_value());
  EXPECT_EQ(*copy_op, *source_op);
}

TEST(CopyRules, NanQuantisationParametersCopyBitForBit) {
  const double nan = std::bit_cast<double>(std::uint64_t{0xfff8000000000123});
  const ElementType source = ElementType::quantized(
      ElementKind::Int8, QuantizationInfo{{QuantizationParameter{nan, 1.0}}, {}});
  const ElementType copy = source;
  const auto& source_min = source.quantization_info()->quantization_parameters[0].min;
  const auto& copy_min = copy.quantization_info()->quantization_parameters[0].min;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(copy_min), std::bit_cast<std::uint64_t>(source_min));
  EXPECT_NE(&copy_min, &source_min);
  EXPECT_NE(copy, source);
  EXPECT_NE(source, source);
}

TEST(CopyRules, EmptyMembersCopyEmpty) {
  const Graph graph;
  const Graph graph_copy = graph;
  EXPECT_EQ(graph_copy, graph);
  EXPECT_TRUE(graph_copy.tensors.empty() && graph_copy.operators.empty() &&
              graph_copy.inputs.empty() && graph_copy.producer_map.empty() &&
              graph_copy.consumer_map.empty() && graph_copy.checkpoints.empty());
  const Operator op{"", kind::Einsum{}};
  const Operator op_copy = op;
  EXPECT_EQ(op_copy, op);
  EXPECT_TRUE(op_copy.name.empty());
  const auto& einsum = *op_copy.option.get_if<kind::Einsum>();
  EXPECT_TRUE(einsum.inputs.empty() && einsum.input_equations.empty() &&
              einsum.output_equation.empty() && !einsum.bias_opt.has_value());
  const TensorLike tensor;
  const TensorLike tensor_copy = tensor;
  EXPECT_TRUE(copy_rules_same_tensor(tensor_copy, tensor));
  EXPECT_TRUE(tensor_copy.buffer.as_bytes().empty() && tensor_copy.name.empty());
}

}  // namespace
}  // namespace npu::ir::catalogue_testing
