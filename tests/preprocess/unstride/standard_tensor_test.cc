// Rebuilding one strided boundary tensor as a standard tensor and a chain of copies.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/trace.h"
#include "preprocess/unstride/standard_tensor.h"
#include "tests/preprocess/unstride/unstride_fixtures.h"

namespace npu::preprocess::unstride_testing {
namespace {

using aten::Aten;
namespace op = aten::op;

struct RebuildCase {
  std::string what;
  ir_common::TensorLike tensor;  // tensor 0 of an otherwise empty graph
  bool is_input;
  // The standard shape of tensor 0 and the chain's operators, or none: the graph unchanged.
  std::optional<ir_common::TensorShape> standard;
  std::vector<ir::Operator> chain;
  std::vector<ir_common::TensorShape> chain_tensors;  // tensors 1.. in order
};

TEST(StandardTensor, RebuildsBoundaryTensors) {
  const RebuildCase cases[] = {
      {"a transposed input reads the permutation from the standard tensor",
       strided({4, 5}, {1, 4}), true, unlabeled({5, 4}),
       {aten_op("", Aten(op::PermuteCopy{{1, 0}}), {ut(0)}, {ut(1)})}, {unlabeled({4, 5})}},
      {"a transposed output is written through the reversed chain", strided({4, 5}, {1, 4}), false,
       unlabeled({5, 4}), {aten_op("", Aten(op::PermuteCopy{{1, 0}}), {ut(1)}, {ut(0)})},
       {unlabeled({4, 5})}},
      {"every second element of rows of 20", strided({3, 5}, {20, 2}), true, unlabeled({3, 20}),
       {aten_op("", Aten(op::SliceCopyTensor{1, std::nullopt, 10, 2}), {ut(0)}, {ut(1)})},
       {unlabeled({3, 5})}},
      {"a broadcast column: view, unsqueeze, expand", strided({3, 1}, {0, 1}), true,
       unlabeled({1}),
       {aten_op("", Aten(op::ViewCopy{{1}}), {ut(0)}, {ut(1)}),
        aten_op("", Aten(op::UnsqueezeCopy{0}), {ut(1)}, {ut(2)}),
        aten_op("", Aten(op::ExpandCopy{{3, 1}, false}), {ut(2)}, {ut(3)})},
       {unlabeled({1}), unlabeled({1, 1}), unlabeled({3, 1})}},
      {"the attention head split of an input", strided({8, 10, 16}, {16, 128, 1}), true,
       unlabeled({10, 8, 16}),
       {aten_op("", Aten(op::PermuteCopy{{1, 0, 2}}), {ut(0)}, {ut(1)})},
       {unlabeled({8, 10, 16})}},
      {"an input at offset 3 needing a permutation is rebuilt as at offset 0",
       strided({4, 5}, {1, 4}, 3), true, unlabeled({5, 4}),
       {aten_op("", Aten(op::PermuteCopy{{1, 0}}), {ut(0)}, {ut(1)})}, {unlabeled({4, 5})}},
      {"rows as far apart as their strides say", strided({4, 5}, {10, 2}), true, std::nullopt, {},
       {}},
      {"an output with a broadcast axis", strided({3, 4}, {0, 1}), false, std::nullopt, {}, {}},
      {"a parameter at offset 4 needing a permutation",
       with_data(strided({4, 5}, {1, 4}, 4), 24 * 4), true, std::nullopt, {}, {}},
  };
  for (const RebuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    ir::Graph graph;
    graph.add_tensor(c.tensor);
    const ir::Graph before = graph;
    const auto rebuilt = get_standard_shape_and_reverse_operators(graph, ut(0), c.is_input);
    ASSERT_TRUE(rebuilt) << rebuilt.error().to_string();
    if (!c.standard) {
      EXPECT_EQ(*rebuilt, std::nullopt);
      EXPECT_TRUE(graph == before);
      continue;
    }
    EXPECT_EQ(*rebuilt, ut(c.chain_tensors.size()));
    EXPECT_EQ(graph.get(ut(0)).shape, *c.standard);
    EXPECT_EQ(graph.get(ut(0)).buffer.size(), c.tensor.buffer.size());
    ASSERT_EQ(graph.tensors.size(), c.chain_tensors.size() + 1);
    for (std::size_t i = 0; i < c.chain_tensors.size(); ++i) {
      EXPECT_EQ(graph.get(ut(i + 1)).shape, c.chain_tensors[i]) << i + 1;
    }
    EXPECT_EQ(base::debug_string(graph_operators(graph)), base::debug_string(c.chain));
  }
}

TEST(StandardTensor, TracesItsStepsAndTheUnexpectedLayout) {
  auto receiver = std::make_shared<base::CapturingTraceReceiver>(base::TraceLevel::Debug);
  base::set_trace_receiver(receiver);
  ir::Graph graph;
  graph.add_tensor(strided({2, 3}, {1, 1}));
  const auto rebuilt = get_standard_shape_and_reverse_operators(graph, ut(0), true);
  base::set_trace_receiver(nullptr);

  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(*rebuilt, std::nullopt);
  std::vector<std::string> spans;
  for (const auto& span : receiver->spans) {
    EXPECT_EQ(span.target, "npu_compiler_preprocess::unstride");
    spans.push_back(span.name);
  }
  EXPECT_EQ(spans, (std::vector<std::string>{
                       "get_standard_shape_and_reverse_operators",
                       "get_expand_op_and_shape_for_standard_layout",
                       "get_permutation_slice_op_and_shape_for_standard_layout",
                       "get_slice_op_and_shape_for_standard_layout"}));
  EXPECT_EQ(receiver->spans_left, 4u);
  ASSERT_EQ(receiver->events.size(), 2u);
  EXPECT_EQ(receiver->events[0].message.rfind(
                "unexpected stride and size for permutation:\noriginal shape: ", 0),
            0u);
  EXPECT_NE(receiver->events[0].message.find("\nstride: [1, 1]\nsize: [2, 3]\n"),
            std::string::npos);
  EXPECT_EQ(receiver->events[1].message,
            "reverse shape and operator for TensorIndex(0)\nshapes and operators: \n[]\n");
}

}  // namespace
}  // namespace npu::preprocess::unstride_testing
