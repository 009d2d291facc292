// The unstride pass on a graph shaped as the import makes it: every tensor strided, parameters
// with data, and the aten views of a linear layer, a slice, a broadcast, a split and a squeeze.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "preprocess/unstride/unstride.h"
#include "tests/preprocess/unstride/unstride_fixtures.h"

namespace npu::preprocess::unstride_testing {
namespace {

using aten::Aten;
namespace op = aten::op;

ir::Graph imported_graph() {
  ir::Graph graph;
  graph.add_tensor(strided({2, 3}, {3, 1}));                      // 0 x
  graph.add_tensor(with_data(strided({4, 3}, {3, 1}), 12 * 4));   // 1 weight
  graph.add_tensor(strided({3, 4}, {1, 3}));                      // 2 weight transposed
  graph.add_tensor(strided({2, 4}, {4, 1}));                      // 3 y = x @ weight^T
  graph.add_tensor(strided({2, 2}, {4, 1}));                      // 4 y[:, :2]
  graph.add_tensor(with_data(strided({4}, {1}), 4 * 4));          // 5 bias
  graph.add_tensor(strided({2, 4}, {0, 1}));                      // 6 bias expanded
  graph.add_tensor(strided({2, 4}, {4, 1}));                      // 7 z = y + bias
  graph.add_tensor(strided({8}, {1}));                            // 8 z viewed flat
  graph.add_tensor(strided({4}, {1}, 4));                         // 9 y[1]
  graph.add_tensor(strided({1, 4}, {4, 1}));                      // 10 z split, first row
  graph.add_tensor(strided({1, 4}, {4, 1}, 4));                   // 11 z split, second row
  graph.add_tensor(strided({4}, {1}));                            // 12 first row squeezed
  graph.inputs = {ut(0)};
  graph.outputs = {ut(4), ut(8), ut(9), ut(11), ut(12)};
  const auto add = [&graph](std::string name, Aten inner, std::vector<TensorIndex> inputs,
                            std::vector<TensorIndex> outputs) {
    graph.add_operator(aten_op(std::move(name), std::move(inner), std::move(inputs), std::move(outputs)))
        .value();
  };
  add("t", Aten(op::Permute{{1, 0}}), {ut(1)}, {ut(2)});
  add("mm", Aten(op::Mm{}), {ut(0), ut(2)}, {ut(3)});
  add("slice", Aten(op::SliceTensor{1, 0, 2, 1}), {ut(3)}, {ut(4)});
  add("expand", Aten(op::Expand{{2, 4}, false}), {ut(5)}, {ut(6)});
  add("add", Aten(op::AddTensor{aten::Scalar::of_int(1)}), {ut(3), ut(6)}, {ut(7)});
  add("view", Aten(op::View{{8}}), {ut(7)}, {ut(8)});
  add("select", Aten(op::SelectInt{0, 1}), {ut(3)}, {ut(9)});
  add("split", Aten(op::SplitWithSizes{{1, 1}, 0}), {ut(7)}, {ut(10), ut(11)});
  add("squeeze", Aten(op::SqueezeDim{0}), {ut(10)}, {ut(12)});
  return graph;
}

bool is_aten_view(const ir::OperatorKind& kind) {
  const auto* a = kind.get_if<ir::kind::Aten>();
  if (a == nullptr) return false;
  static const std::set<std::string_view> views = {"Expand",     "Permute",        "SelectInt",
                                                   "SliceTensor", "SplitWithSizes", "SqueezeDim",
                                                   "View"};
  return views.contains(a->inner->name());
}

TEST(Unstride, ImportShapedGraphKeepsNoViewAndStridesOnlyAtReshapesAndBoundaries) {
  ir::Graph graph = imported_graph();
  ASSERT_TRUE(unstride_graph(graph));

  std::set<TensorIndex> boundary(graph.inputs.begin(), graph.inputs.end());
  boundary.insert(graph.outputs.begin(), graph.outputs.end());
  for (const auto& [index, tensor] : graph.tensors.inner.map) {
    if (tensor.buffer.size() != 0) boundary.insert(index);
  }
  std::set<std::string> names;
  for (const auto& [index, op] : graph.operators) {
    names.insert(op.name);
    EXPECT_FALSE(is_aten_view(op.option)) << op.name;
    for (const auto& list : {op.option.inputs(), op.option.outputs()}) {
      for (const TensorIndex t : list) {
        const bool is_strided = graph.get(t).shape.get_if<ir_common::StridedShape>() != nullptr;
        EXPECT_FALSE(is_strided && !boundary.contains(t) && !op.option.is<ir::kind::Reshape>())
            << op.name << " reads or writes the strided tensor " << t.value;
      }
    }
  }
  // Every imported operator is still there, as itself or its copying twin.
  for (const char* name : {"t", "mm", "slice", "expand", "add", "view", "select", "split",
                           "squeeze"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
  // The contiguous parameter, input and outputs are plain; the transposed weight is gone.
  EXPECT_EQ(graph.get(ut(0)).shape, unlabeled({2, 3}));
  EXPECT_EQ(graph.get(ut(1)).shape, unlabeled({4, 3}));
  EXPECT_EQ(graph.get(ut(8)).shape, unlabeled({8}));
  EXPECT_FALSE(graph.tensors.inner.map.contains(ut(2)));
  const base::Status verified = graph.verify();
  EXPECT_TRUE(verified) << verified.error().to_string();
}

}  // namespace
}  // namespace npu::preprocess::unstride_testing
