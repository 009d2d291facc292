// Copies of operators and graphs: everything duplicated but tensor data buffers and the logger's
// state, nested graphs to any depth.
#include <gtest/gtest.h>

#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "tests/ir/kind_samples.h"

namespace npu::ir::testing {
namespace {

using ir_common::Buffer;
using ir_common::TensorLike;

// A graph whose one tensor holds data.
Graph graph_with_data() {
  Graph g;
  TensorLike tensor;
  tensor.name = "w";
  EXPECT_TRUE(tensor.set_buffer(Buffer::from_vec(std::vector<std::uint8_t>{1, 2, 3})).has_value());
  g.tensors.push(std::move(tensor));
  return g;
}

const Graph& nested(const OperatorKind& k) {
  if (const auto* sub = k.get_if<kind::SubGraph>()) return *sub->inner;
  return *k.get_if<kind::Repeat>()->inner;
}

TEST(Copy, NestedGraphsAreNewAndShareTheirBuffers) {
  Graph middle;
  middle.operators.add_operator(
      Operator{"repeat", kind::Repeat{{t(0)}, {t(1)}, graph_with_data(), 2}});
  const Operator source{"outer", kind::SubGraph{{t(0)}, {t(1)}, std::move(middle)}};

  const Operator copy = source;
  EXPECT_EQ(copy, source);
  const Graph& source_middle = nested(source.option);
  const Graph& copy_middle = nested(copy.option);
  EXPECT_NE(&source_middle, &copy_middle);
  const Graph& source_inner = nested(source_middle.operators.get(OperatorIndex{0}).option);
  const Graph& copy_inner = nested(copy_middle.operators.get(OperatorIndex{0}).option);
  EXPECT_NE(&source_inner, &copy_inner);
  const TensorLike& source_tensor = source_inner.tensors.get(t(0));
  const TensorLike& copy_tensor = copy_inner.tensors.get(t(0));
  EXPECT_NE(&source_tensor, &copy_tensor);
  EXPECT_TRUE(copy_tensor.buffer.shares_storage_with(source_tensor.buffer));
  EXPECT_EQ(copy_tensor.buffer.as_bytes().data(), source_tensor.buffer.as_bytes().data());

  // Changing the copy's nested graphs leaves the source's as they were.
  Operator changed = copy;
  auto& changed_middle = *changed.option.get_if<kind::SubGraph>()->inner;
  auto& changed_repeat = *changed_middle.operators.get_mut(OperatorIndex{0}).option.get_if<kind::Repeat>();
  changed_repeat.inner->tensors.get_mut(t(0)).buffer.take();
  changed_repeat.repeat_count = 3;
  EXPECT_NE(changed, source);
  EXPECT_EQ(source_tensor.buffer.as_bytes().size(), 3u);
  EXPECT_EQ(nested(source.option).operators.get(OperatorIndex{0}).option.get_if<kind::Repeat>()->repeat_count, 2u);
}

TEST(Copy, GraphCopySharesTheLoggerState) {
  Graph source;  // a disabled logger: it has no file to write
  source.checkpoints.push_back(Checkpoint{1, 0, {t(0)}, {}, {}, {{t(0), OperatorIndex{0}}}, {}});
  Graph copy = source;
  EXPECT_EQ(copy, source);
  {
    auto state = copy.logger.lock();
    state->graph_index = 41;
  }
  EXPECT_EQ(source.logger.lock()->graph_index, 41u);
  // Equality ignores the logger: a graph with a logger of its own compares by its contents.
  Graph other = source;
  other.logger = utils::GraphLogger();
  EXPECT_EQ(other, source);
  copy.checkpoints.clear();
  EXPECT_NE(copy, source);
  EXPECT_EQ(source.checkpoints.size(), 1u);
}

TEST(Copy, ReleasingASpecLeavesItsCopysInnerKind) {
  auto source = std::make_unique<OperatorKind>(kind::CorvaneCommandSpec{
      isa::HalfKind::SecondHalf,
      OperatorKind(kind::CorvaneCommandSpec{std::nullopt, OperatorKind(kind::Noop{t(2), t(3)})})});
  const OperatorKind copy = *source;
  source.reset();
  const auto* outer = copy.get_if<kind::CorvaneCommandSpec>();
  ASSERT_NE(outer, nullptr);
  const auto* inner = outer->inner->get_if<kind::CorvaneCommandSpec>();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(*inner->inner, OperatorKind(kind::Noop{t(2), t(3)}));
}

TEST(Copy, GraphEqualityComparesTensorsAndMaps) {
  const Graph a = graph_with_data();
  Graph b = graph_with_data();  // equal data in a buffer of its own
  EXPECT_EQ(a, b);
  b.tensors.get_mut(t(0)).buffer.as_mut_slice<std::uint8_t>().set(0, 9);
  EXPECT_NE(a, b);
  Graph c = a;
  c.producer_map[t(4)] = OperatorIndex{1};
  EXPECT_NE(a, c);
  Graph d = a;
  d.consumer_map[t(4)] = {};
  EXPECT_NE(a, d);
}

}  // namespace
}  // namespace npu::ir::testing
