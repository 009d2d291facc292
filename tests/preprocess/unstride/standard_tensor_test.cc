// Rebuilding one strided boundary tensor as a standard tensor and a chain of copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/strided_extent.h"
#include "base/trace.h"
#include "ir_common/tensor/shape_queries.h"
#include "preprocess/unstride/standard_tensor.h"
#include "tests/preprocess/unstride/unstride_fixtures.h"

namespace npu::preprocess::unstride_testing {
namespace {

using aten::Aten;
namespace op = aten::op;

// Checks the rebuilding of a strided tensor at the graph's boundary in two ways. One test compares
// the new shape, the added tensors and the operators with a table; the other follows the copy
// chain by arithmetic and checks that it finds the view's elements within the memory given. For
// the second, dense_layout gives the starting strides, through_copy applies one copy to them, and
// layout_through_chain walks from tensor 0 to the tensor that has the view's shape. A last test
// checks the trace of a layout that cannot be rebuilt.
struct RebuildCase {
  std::string what;
  ir_common::TensorLike tensor;  // tensor 0 of an otherwise empty graph
  // Gives the chain's direction: for an input, copies lead from tensor 0 to the view; for an
  // output, from the view into tensor 0.
  bool is_input;
  // The standard shape of tensor 0 and the chain's operators, or none: the graph unchanged.
  std::optional<ir_common::TensorShape> standard;
  std::vector<ir::Operator> chain;
  // The last entry has the shape of the original view, and its tensor is the one the call returns.
  std::vector<ir_common::TensorShape> chain_tensors;  // tensors 1.. in order
};

// A slice needs the standard tensor to be larger than the stretch the view touches. For sizes [4,
// 3] with strides [2, 8] the last element is at 3 * 2 + 2 * 8 = 22, so the view touches 23
// elements, but the standard shape [3, 8] holds 24. The parameter's 24 * 4 bytes are just enough.
TEST(StandardTensor, RebuildsBoundaryTensors) {
  // The row with strides [10, 2] shows the refusal: the view ends after 3 * 10 + 4 * 2 + 1 = 39
  // elements, while [4, 10] would need 40, and without data nothing vouches for the last one. At
  // an offset, the tensor without data is rebuilt, but the parameter is left as it is.
  const RebuildCase cases[] = {
      {"a transposed input reads the permutation from the standard tensor",
       strided({4, 5}, {1, 4}), true, unlabeled({5, 4}),
       {aten_op("", Aten(op::PermuteCopy{{1, 0}}), {ut(0)}, {ut(1)})}, {unlabeled({4, 5})}},
      {"a transposed output is written through the reversed chain", strided({4, 5}, {1, 4}), false,
       unlabeled({5, 4}), {aten_op("", Aten(op::PermuteCopy{{1, 0}}), {ut(1)}, {ut(0)})},
       {unlabeled({4, 5})}},
      // Slices widen the standard tensor past the view's last element: only data that holds
      // the wider block takes them.
      {"a parameter of every second element of rows of 20, its data holding the block",
       with_data(strided({3, 5}, {20, 2}), 60 * 4), true, unlabeled({3, 20}),
       {aten_op("", Aten(op::SliceCopyTensor{1, std::nullopt, 10, 2}), {ut(0)}, {ut(1)})},
       {unlabeled({3, 5})}},
      {"a transposed parameter of every second element, its data holding the block",
       with_data(strided({4, 3}, {2, 8}), 24 * 4), true, unlabeled({3, 8}),
       {aten_op("", Aten(op::SliceCopyTensor{1, std::nullopt, 8, 2}), {ut(0)}, {ut(1)}),
        aten_op("", Aten(op::PermuteCopy{{1, 0}}), {ut(1)}, {ut(2)})},
       {unlabeled({3, 4}), unlabeled({4, 3})}},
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
    // Leaving a tensor as it is counts as success without a value, not as an error, and must add
    // neither tensors nor operators.
    if (!c.standard) {
      EXPECT_EQ(*rebuilt, std::nullopt);
      EXPECT_TRUE(graph == before);
      continue;
    }
    // Tensor 0 keeps its number and new ones follow it, so the returned index equals the number of
    // tensors added: 3 for the broadcast column.
    EXPECT_EQ(*rebuilt, ut(c.chain_tensors.size()));
    EXPECT_EQ(graph.get(ut(0)).shape, *c.standard);
    // The data keeps its length: rebuilding gives the same bytes another shape and does not repack
    // them.
    EXPECT_EQ(graph.get(ut(0)).buffer.size(), c.tensor.buffer.size());
    // Must hold before the loop, which reads tensors up to this count.
    ASSERT_EQ(graph.tensors.size(), c.chain_tensors.size() + 1);
    for (std::size_t i = 0; i < c.chain_tensors.size(); ++i) {
      EXPECT_EQ(graph.get(ut(i + 1)).shape, c.chain_tensors[i]) << i + 1;
    }
    EXPECT_EQ(base::debug_string(graph_operators(graph)), base::debug_string(c.chain));
  }
}

// Where the copy chain of a rebuilt tensor finds the view's elements: the sizes of the tensor at
// each link and, per axis, the distance in elements of the standard tensor between neighbours.
struct ChainLayout {
  std::vector<std::uint64_t> sizes;
  // A stride of 0 means that the axis repeats the same elements.
  std::vector<std::uint64_t> strides;
};

// Row-major strides, built from the innermost axis outwards: sizes [5, 4] give strides [4, 1].
ChainLayout dense_layout(std::vector<std::uint64_t> sizes) {
  std::vector<std::uint64_t> strides(sizes.size());
  std::uint64_t stride = 1;
  // The test comes before the decrement, so the body sees the last axis down to axis 0 without the
  // unsigned counter wrapping inside it, and does not run for a tensor without axes.
  for (std::size_t axis = sizes.size(); axis-- > 0;) {
    strides[axis] = stride;
    stride *= sizes[axis];
  }
  return {std::move(sizes), std::move(strides)};
}

// The layout one copy leaves, from the standard side (`towards_view`) or back towards it.
ChainLayout through_copy(const aten::Aten& copy, ChainLayout in, bool towards_view) {
  // Axes a copy does not touch keep their layout, and reading from `in` while writing to `out`
  // keeps a permutation from overwriting values it still needs.
  ChainLayout out = in;
  if (const auto* permute = copy.get_if<op::PermuteCopy>()) {
    for (std::size_t i = 0; i < permute->dims.size(); ++i) {
      const auto dim = static_cast<std::size_t>(permute->dims[i]);
      // Axis i of a permutation's result is axis dims[i] of its operand. Towards the view the
      // operand is known, so it is read at dims[i]; in an output's chain the result is known, so
      // it is written back at dims[i]. With dims [2, 0, 1], a standard [4, 2, 3] leads back to the
      // view [2, 3, 4].
      if (towards_view) {
        out.sizes[i] = in.sizes[dim];
        out.strides[i] = in.strides[dim];
      } else {
        out.sizes[dim] = in.sizes[i];
        out.strides[dim] = in.strides[i];
      }
    }
  } else if (const auto* view = copy.get_if<op::ViewCopy>()) {
    // A view is followed only for a tensor of one element, whose sizes are all 1 or absent.
    // Regrouping larger axes could not be expressed by carrying strides over, whereas here fresh
    // dense strides are enough.
    EXPECT_EQ(in.sizes, std::vector<std::uint64_t>(in.sizes.size(), 1)) << "a view of elements";
    out = dense_layout(std::vector<std::uint64_t>(view->size.begin(), view->size.end()));
  } else if (towards_view) {
    if (const auto* slice = copy.get_if<op::SliceCopyTensor>()) {
      const auto dim = static_cast<std::size_t>(slice->dim);
      EXPECT_FALSE(slice->start.has_value());
      // An end beyond the axis is cut to its size. The count below rounds up, since a last partial
      // step still holds an element: end 8 with step 2 gives 4, and so would end 7.
      const auto end =
          std::min<std::uint64_t>(static_cast<std::uint64_t>(*slice->end), in.sizes[dim]);
      const auto step = static_cast<std::uint64_t>(slice->step);
      out.sizes[dim] = (end + step - 1) / step;
      // Neighbours in the result lie `step` elements of the operand apart, so the stride grows by
      // that factor.
      out.strides[dim] *= step;
    } else if (const auto* unsqueeze = copy.get_if<op::UnsqueezeCopy>()) {
      const auto at = static_cast<std::ptrdiff_t>(unsqueeze->dim);
      out.sizes.insert(out.sizes.begin() + at, 1);
      // The new axis has one element, so its stride places nothing; 0 also fits if an expand
      // follows.
      out.strides.insert(out.strides.begin() + at, 0);
    } else if (const auto* expand = copy.get_if<op::ExpandCopy>()) {
      for (std::size_t axis = 0; axis < expand->size.size(); ++axis) {
        const auto size = static_cast<std::uint64_t>(expand->size[axis]);
        // Only an axis that changes its size repeats elements and gets stride 0. Expanding [1, 3]
        // to [3, 3] clears the first stride and keeps the second.
        if (size != in.sizes[axis]) out.strides[axis] = 0;
        out.sizes[axis] = size;
      }
    } else {
      ADD_FAILURE() << "unexpected copy " << base::debug_string(copy);
    }
  } else {
    ADD_FAILURE() << "an output's chain holds only permutations: " << base::debug_string(copy);
  }
  return out;
}

// The layout in which the chain from the rebuilt tensor 0 finds the elements of `view_end`.
ChainLayout layout_through_chain(const ir::Graph& graph, TensorIndex view_end, bool is_input) {
  // Tensor 0 already has its standard shape here, so its elements are dense in row-major order.
  ChainLayout layout = dense_layout(ir_common::sizes(graph.get(ut(0)).shape));
  TensorIndex current = ut(0);
  while (current != view_end) {
    const ir::kind::Aten* next = nullptr;
    for (const auto& [index, op] : graph.operators) {
      const auto* copy = op.option.get_if<ir::kind::Aten>();
      // The side facing tensor 0 is a copy's input in an input's chain and its output in an
      // output's chain.
      if (copy != nullptr && (is_input ? copy->inputs : copy->outputs).front() == current) {
        next = copy;
      }
    }
    // Without this exit a broken chain would dereference a null pointer below.
    if (next == nullptr) {
      ADD_FAILURE() << "the chain breaks at tensor " << current.value;
      return layout;
    }
    layout = through_copy(*next->inner, layout, is_input);
    // Moves to the far side of the copy, which for an output means walking against the flow of
    // data.
    current = (is_input ? next->outputs : next->inputs).front();
  }
  return layout;
}

TEST(StandardTensor, RebuiltTensorsHoldTheViewWithinItsMemory) {
  // A rebuilt tensor starts at the view's first element; its copy chain must find every element
  // where the view's strides put it, and the standard tensor must end within the memory given:
  // the tensor's data, or for a tensor without data the view's last element.
  struct Case {
    std::string what;
    ir_common::TensorLike tensor;
    // For a tensor with data the output flag is not read, because the loop skips that direction.
    bool rebuilt_as_input, rebuilt_as_output;
  };
  // Three rows show the limit on memory with sizes [3, 3] and strides [4, 1]. The last element is
  // at 2 * 4 + 2 = 10, so the view touches 11 elements, while the standard shape [3, 4] needs 12.
  // It is refused without data and with 11 * 4 bytes, and accepted with 12 * 4.
  const Case cases[] = {
      {"a transposed view", strided({4, 5}, {1, 4}), true, true},
      {"a transposed view at offset 3", strided({4, 5}, {1, 4}, 3), true, true},
      {"the attention head split", strided({8, 10, 16}, {16, 128, 1}), true, true},
      {"a broadcast row", strided({3, 4}, {0, 1}), true, false},
      {"a broadcast column", strided({3, 1}, {0, 1}), true, false},
      {"one element", strided({1, 1}, {1, 7}), true, true},
      {"rows sliced at their end", strided({3, 3}, {4, 1}), false, false},
      {"a middle axis sliced", strided({2, 3, 3}, {12, 3, 1}), false, false},
      {"a transposed view sliced", strided({3, 4}, {1, 4}), false, false},
      {"every second element of rows of 20", strided({3, 5}, {20, 2}), false, false},
      {"every second element, transposed", strided({4, 3}, {2, 8}), false, false},
      {"a column of every second element, transposed", strided({4, 1}, {2, 100}), false, false},
      {"a rotated view sliced", strided({2, 3, 4}, {4, 1, 8}), false, false},
      {"no elements, sliced", strided({3, 0}, {4, 1}), false, false},
      {"no elements, transposed", strided({0, 3}, {1, 1}), false, true},
      {"a transposed parameter", with_data(strided({4, 5}, {1, 4}), 20 * 4), true, false},
      {"a parameter sliced at its end", with_data(strided({3, 3}, {4, 1}), 11 * 4), false, false},
      {"a parameter sliced, its data holding the block", with_data(strided({3, 3}, {4, 1}), 12 * 4),
       true, false},
      {"a parameter of every second element, transposed",
       with_data(strided({4, 3}, {2, 8}), 23 * 4), false, false},
  };
  for (const Case& c : cases) {
    for (const bool is_input : {true, false}) {
      if (!is_input && c.tensor.buffer.checked_len() != 0) continue;
      SCOPED_TRACE(c.what + (is_input ? " as an input" : " as an output"));
      ir::Graph graph;
      graph.add_tensor(c.tensor);
      const auto rebuilt = get_standard_shape_and_reverse_operators(graph, ut(0), is_input);
      ASSERT_TRUE(rebuilt) << rebuilt.error().to_string();
      EXPECT_EQ(rebuilt->has_value(), is_input ? c.rebuilt_as_input : c.rebuilt_as_output);
      if (!*rebuilt) continue;

      // Taken from the row, since tensor 0 in the graph has its standard shape by now.
      const std::vector<std::uint64_t> view_sizes = ir_common::sizes(c.tensor.shape);
      const std::vector<std::uint64_t> view_strides = ir_common::strides(c.tensor.shape).value();
      const ChainLayout found = layout_through_chain(graph, **rebuilt, is_input);
      EXPECT_EQ(found.sizes, view_sizes);
      // The strides are compared by the view's axes, which could run past the found list if the
      // sizes differ.
      if (found.sizes != view_sizes) continue;
      // Strides place elements only along axes of more than one, and only in a view that has any.
      const bool has_elements = ir_common::num_elements(c.tensor.shape) != 0;
      for (std::size_t axis = 0; axis < view_sizes.size(); ++axis) {
        if (has_elements && view_sizes[axis] != 1) {
          EXPECT_EQ(found.strides[axis], view_strides[axis]) << axis;
        }
      }
      const std::uint64_t standard = ir_common::volume(graph.get(ut(0)).shape);
      if (c.tensor.buffer.checked_len() != 0) {
        // The buffer is measured in bytes, with four to an element in these rows.
        EXPECT_LE(standard * 4, c.tensor.buffer.checked_len());
      } else {
        // Offset 0 and an element size of 1 turn the byte extent into a count of elements from the
        // view's first one. For sizes [4, 5] with strides [1, 4] that is 3 + 16 + 1 = 20, exactly
        // the standard 5 * 4.
        EXPECT_LE(standard, base::strided_extent_bytes(0, view_sizes, view_strides, 1).value());
      }
    }
  }
}

// Strides [1, 1] make the two axes overlap, so no permutation or slice describes the tensor. The
// call still succeeds without a value, and the trace must show both the steps tried and the
// reason.
TEST(StandardTensor, TracesItsStepsAndTheUnexpectedLayout) {
  auto receiver = std::make_shared<base::CapturingTraceReceiver>(base::TraceLevel::Debug);
  base::set_trace_receiver(receiver);
  ir::Graph graph;
  graph.add_tensor(strided({2, 3}, {1, 1}));
  const auto rebuilt = get_standard_shape_and_reverse_operators(graph, ut(0), true);
  // The receiver is global. It is removed before the first assertion, because a failing ASSERT
  // leaves the test at once and would keep it installed for later tests.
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
  // The four spans must also be closed on the path that ends without a result.
  EXPECT_EQ(receiver->spans_left, 4u);
  ASSERT_EQ(receiver->events.size(), 2u);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(receiver->events[0].message.rfind(
                "unexpected stride and size for permutation:\noriginal shape: ", 0),
            0u);
  EXPECT_NE(receiver->events[0].message.find("\nstride: [1, 1]\nsize: [2, 3]\n"),
            std::string::npos);
  // The closing event is sent even when nothing was rebuilt, with an empty list of pairs.
  EXPECT_EQ(receiver->events[1].message,
            "reverse shape and operator for TensorIndex(0)\nshapes and operators: \n[]\n");
}

}  // namespace
}  // namespace npu::preprocess::unstride_testing
