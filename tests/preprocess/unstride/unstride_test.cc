// The unstride pass on small graphs: boundary tensors, bridges, copying twins
// and clean-up.
#include "preprocess/unstride/unstride.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "tests/preprocess/unstride/unstride_fixtures.h"

namespace npu::preprocess::unstride_testing {
namespace {

using aten::Aten;
namespace op = aten::op;

// Builds small graphs by hand, runs unstride_graph on them in place and checks the shapes,
// operators and outputs that are left. Tensors are numbered in the order they are added, so ut(0)
// is the first one, and that order has to match the operands given to the operators. Since the
// pass may give an operator new operands, the tests find an operator again by its name, read its
// operand from there and follow producer() back to the operator that feeds it. Strides and offsets
// count elements, while the sizes given to with_data count bytes, four for each float32.
const ir::Operator& only_operator_named(const ir::Graph& graph, const std::string& name) {
  const ir::Operator* found = nullptr;
  for (const auto& [index, op] : graph.operators) {
    if (op.name == name) {
      EXPECT_EQ(found, nullptr) << "two operators named " << name;
      found = &op;
    }
  }
  EXPECT_NE(found, nullptr) << "no operator named " << name;
  return *found;
}

// Counts over the whole graph, so a result of 0 shows that no Reshape bridge was left anywhere,
// not just on the edge under test.
std::size_t count_reshapes(const ir::Graph& graph) {
  std::size_t n = 0;
  for (const auto& [index, op] : graph.operators) n += op.option.is<ir::kind::Reshape>() ? 1 : 0;
  return n;
}

// Strides {3, 1} are the row-major strides of [2, 3]: a step of one row skips 3 elements. The
// memory order is already the dense one, so a new shape label is enough and the reader keeps its
// operand.
TEST(Unstride, ContiguousInputIsRelabelledWithoutOperators) {
  ir::Graph graph;
  graph.add_tensor(strided({2, 3}, {3, 1}));
  graph.add_tensor(plain({2, 3}));
  graph.inputs = {ut(0)};
  graph.outputs = {ut(1)};
  graph.add_operator(aten_op("relu", Aten(op::Relu{}), {ut(0)}, {ut(1)})).value();
  ASSERT_TRUE(unstride_graph(graph));
  EXPECT_EQ(graph.get(ut(0)).shape, unlabeled({2, 3}));
  // Comparing the debug text of the complete operator list catches an added operator as well as a
  // changed operand of relu.
  EXPECT_EQ(base::debug_string(graph_operators(graph)),
            base::debug_string(
                std::vector<ir::Operator>{aten_op("relu", Aten(op::Relu{}), {ut(0)}, {ut(1)})}));
  EXPECT_TRUE(graph.verify());
}

TEST(Unstride, InputNotRebuiltGivesEachReaderItsOwnReshape) {
  ir::Graph graph;
  // Sizes and strides are the contiguous ones of the test above; only the offset differs. Element
  // [0, 0] now lies at position 5, so a dense [2, 3] label starting at position 0 would name the
  // wrong elements.
  graph.add_tensor(strided({2, 3}, {3, 1}, 5));
  graph.add_tensor(plain({2, 3}));
  graph.add_tensor(plain({2, 3}));
  graph.inputs = {ut(0)};
  graph.outputs = {ut(1), ut(2)};
  graph.add_operator(aten_op("a", Aten(op::Relu{}), {ut(0)}, {ut(1)})).value();
  graph.add_operator(aten_op("b", Aten(op::Relu{}), {ut(0)}, {ut(2)})).value();
  ASSERT_TRUE(unstride_graph(graph));

  EXPECT_TRUE(graph.get(ut(0)).shape.get_if<ir_common::StridedShape>() != nullptr);
  EXPECT_EQ(count_reshapes(graph), 2u);
  // The operand is looked up after the pass, because a and b no longer read ut(0) itself but the
  // output of a bridge.
  const TensorIndex read_by_a = only_operator_named(graph, "a").option.first_input();
  const TensorIndex read_by_b = only_operator_named(graph, "b").option.first_input();
  EXPECT_NE(read_by_a, read_by_b);
  for (const TensorIndex read : {read_by_a, read_by_b}) {
    EXPECT_EQ(graph.get(read).shape, unlabeled({2, 3}));
    const ir::Operator& bridge = graph.operator_at(*graph.producer(read));
    // Both bridges must start from ut(0) directly. A chain in which one reader's Reshape fed the
    // other would also give two Reshapes and two distinct operands, and this line tells them
    // apart.
    EXPECT_EQ(bridge.option, ir::OperatorKind(ir::kind::Reshape{ut(0), read}));
  }
  EXPECT_TRUE(graph.verify());
}

TEST(Unstride, RebuiltInputIsSharedByItsReaders) {
  ir::Graph graph;
  // Element [i, j] lies at i + 4j, so memory holds a row-major [5, 4] block in which the same
  // element is [j, i]. For example [1, 2] is at position 9, which is row 2, column 1 of that
  // block. Hence the input can be rebuilt as [5, 4], and a permutation {1, 0} gives its readers
  // [4, 5] again.
  graph.add_tensor(strided({4, 5}, {1, 4}));
  graph.add_tensor(plain({4, 5}));
  graph.add_tensor(plain({4, 5}));
  graph.inputs = {ut(0)};
  graph.outputs = {ut(1), ut(2)};
  graph.add_operator(aten_op("a", Aten(op::Relu{}), {ut(0)}, {ut(1)})).value();
  graph.add_operator(aten_op("b", Aten(op::Relu{}), {ut(0)}, {ut(2)})).value();
  ASSERT_TRUE(unstride_graph(graph));

  EXPECT_EQ(graph.get(ut(0)).shape, unlabeled({5, 4}));
  EXPECT_EQ(count_reshapes(graph), 0u);
  const TensorIndex read = only_operator_named(graph, "a").option.first_input();
  // In contrast to the Reshape bridges, the permuted copy is made once: both readers must name the
  // same tensor.
  EXPECT_EQ(only_operator_named(graph, "b").option.first_input(), read);
  EXPECT_EQ(graph.operator_at(*graph.producer(read)).option,
            ir::OperatorKind(aten_kind(Aten(op::PermuteCopy{{1, 0}}), {ut(0)}, {read})));
  EXPECT_TRUE(graph.verify());
}

// Both tensors are plain here, which shows that views are replaced by their twins even when no
// strided tensor gives the pass a reason to add bridges. The name and operands of the operator
// must survive the replacement.
TEST(Unstride, ViewsBecomeTheirCopyingTwins) {
  struct Case {
    std::string what;
    Aten inner;
    Aten expected;
  };
  const Case cases[] = {
      {"View", Aten(op::View{{3, 2}}), Aten(op::ViewCopy{{3, 2}})},
      {"Permute", Aten(op::Permute{{1, 0}}), Aten(op::PermuteCopy{{1, 0}})},
      {"an operator without a twin", Aten(op::TCopy{}), Aten(op::TCopy{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ir::Graph graph;
    graph.add_tensor(plain({2, 3}));
    graph.add_tensor(plain({3, 2}));
    graph.inputs = {ut(0)};
    graph.outputs = {ut(1)};
    graph.add_operator(aten_op("view", c.inner, {ut(0)}, {ut(1)})).value();
    ASSERT_TRUE(unstride_graph(graph));
    EXPECT_EQ(base::debug_string(graph_operators(graph)),
              base::debug_string(
                  std::vector<ir::Operator>{aten_op("view", c.expected, {ut(0)}, {ut(1)})}));
  }
}

TEST(Unstride, RefusedGraphs) {
  // A refusal can come from the operator or from the shape of its output, so a case varies both
  // while the input stays a plain [2, 3].
  struct Case {
    std::string what;
    ir_common::TensorLike output;
    Aten inner;
    std::string message;
  };
  const Case cases[] = {
      {"SqueezeDims, though no tensor is strided", plain({2, 3}), Aten(op::SqueezeDims{{0}}),
       "unimplemented"},
      {"a wrapped scalar output",
       ir_common::TensorLike::from_shape(ir_common::TensorShape::wrapped_scalar(), f32()),
       Aten(op::Relu{}), "output tensor with wrapped scalar shape is not expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ir::Graph graph;
    graph.add_tensor(plain({2, 3}));
    graph.add_tensor(c.output);
    graph.inputs = {ut(0)};
    graph.outputs = {ut(1)};
    // Stored unverified: the pass refuses these on its own, as for a graph read
    // from outside.
    graph.register_operator(graph.operators.add_operator(aten_op("op", c.inner, {ut(0)}, {ut(1)})));
    const base::Status status = unstride_graph(graph);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), c.message);
    EXPECT_EQ(status.error().depth(), 1u);
    // The refusal comes while operators are rewired: the graph gets its outputs back and the
    // operator they need is valid again.
    EXPECT_EQ(graph.outputs, std::vector<TensorIndex>{ut(1)});
    EXPECT_TRUE(graph.is_valid_operator(ir::OperatorIndex{0}));
  }
}

TEST(Unstride, StridedTensorBetweenTwoOperatorsEndsAsOneDirectEdge) {
  // t0 -> a -> t1 (a transposed view) -> b -> t2
  ir::Graph graph;
  graph.add_tensor(plain({4, 5}));
  // The tensor between a and b has its element [i, j] at i + 4j, the transposed layout. Neither
  // end of the graph sees it, so nothing outside depends on that layout being kept.
  graph.add_tensor(strided({4, 5}, {1, 4}));
  graph.add_tensor(plain({4, 5}));
  graph.inputs = {ut(0)};
  graph.outputs = {ut(2)};
  graph.add_operator(aten_op("a", Aten(op::Relu{}), {ut(0)}, {ut(1)})).value();
  graph.add_operator(aten_op("b", Aten(op::Relu{}), {ut(1)}, {ut(2)})).value();
  ASSERT_TRUE(unstride_graph(graph));

  // Two operators means that a and b are all that remains: no permutation, copy or Reshape may be
  // left on the edge between them.
  EXPECT_EQ(graph.operators.size(), 2u);
  EXPECT_EQ(count_reshapes(graph), 0u);
  // The tensor a writes is taken from the operator, not assumed to be ut(1): the strided tensor
  // must have left the graph, as the check on the tensor map below confirms.
  const TensorIndex written = only_operator_named(graph, "a").option.first_output();
  EXPECT_EQ(only_operator_named(graph, "b").option.first_input(), written);
  EXPECT_EQ(graph.get(written).shape, unlabeled({4, 5}));
  EXPECT_FALSE(graph.tensors.inner.map.contains(ut(1)));
  EXPECT_TRUE(graph.verify());
}

TEST(Unstride, TensorGivenAndReturnedIsRebuiltAsAnOutputFedFromItsData) {
  // A graph input (or a parameter) that is also an output: the graph returns its data unchanged,
  // so it takes an output's layout, a permutation, and feeds its readers through the copy chain;
  // a layout an output cannot take (a slice, an expand) leaves it strided.
  struct Case {
    std::string what;
    ir_common::TensorLike given;
    bool graph_input;
    // The dense sizes ut(0) takes when it can be rebuilt. With nullopt it keeps its strided shape
    // and its reader is fed through a Reshape instead of a PermuteCopy.
    std::optional<std::vector<std::uint64_t>> rebuilt;
  };
  // Strides {1, 4} only reorder 20 adjacent elements, which are the 80 bytes of the parameter.
  // Strides {20, 2} and {2, 20} leave gaps: their last elements lie at 3*20 + 4*2 = 68 and 3*2 +
  // 4*20 = 86. Strides {0, 1} make the four rows share the same 5 elements. No permutation of a
  // dense block describes the last three.
  const Case cases[] = {
      {"a transposed input", strided({4, 5}, {1, 4}), true, std::vector<std::uint64_t>{5, 4}},
      {"a transposed parameter", with_data(strided({4, 5}, {1, 4}), 80), false,
       std::vector<std::uint64_t>{5, 4}},
      {"an input of every second element", strided({4, 5}, {20, 2}), true, std::nullopt},
      {"a transposed input of every second element", strided({4, 5}, {2, 20}), true, std::nullopt},
      {"a broadcast input", strided({4, 5}, {0, 1}), true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ir::Graph graph;
    graph.add_tensor(c.given);
    graph.add_tensor(plain({4, 5}));
    // A parameter brings its own data and so is not listed among the graph's inputs; in that case
    // the graph has no inputs at all.
    if (c.graph_input) graph.inputs = {ut(0)};
    // ut(0) is returned and also read by relu, so one tensor has to serve both as an output and as
    // the source of the operand chain.
    graph.outputs = {ut(0), ut(1)};
    graph.add_operator(aten_op("relu", Aten(op::Relu{}), {ut(0)}, {ut(1)})).value();
    ASSERT_TRUE(unstride_graph(graph));
    ASSERT_TRUE(graph.verify());
    // The outputs must keep their indices and their order, whatever layout ut(0) ends with,
    // because callers bind results by position.
    EXPECT_EQ(graph.outputs, (std::vector<TensorIndex>{ut(0), ut(1)}));
    const TensorIndex read = only_operator_named(graph, "relu").option.first_input();
    EXPECT_EQ(graph.get(read).shape, unlabeled({4, 5}));
    const ir::Operator& feeding = graph.operator_at(*graph.producer(read));
    if (c.rebuilt) {
      EXPECT_EQ(graph.get(ut(0)).shape, unlabeled(*c.rebuilt));
      // Rebuilding changes the shape label alone: the buffer must have the same length as before.
      // For a graph input this compares the lengths of the buffer it was given with, which holds
      // no data set by the test.
      EXPECT_EQ(graph.get(ut(0)).buffer.checked_len(), c.given.buffer.checked_len());
      EXPECT_EQ(feeding.option, ir::OperatorKind(aten_kind(Aten(op::PermuteCopy{{1, 0}}), {ut(0)}, {read})));
    } else {
      EXPECT_EQ(graph.get(ut(0)).shape, c.given.shape);
      EXPECT_EQ(feeding.option, ir::OperatorKind(ir::kind::Reshape{ut(0), read}));
    }
    // The returned tensor must still be a source. If the pass had put an operator in front of it,
    // the graph would return a computed copy in place of the given data.
    EXPECT_FALSE(graph.producer(ut(0)).has_value());
  }
}

TEST(Unstride, GappedTensorsWhoseStandardBlockPassesTheirMemoryAreBridged) {
  // Rows sliced at their end: the standard [3, 4] would reach one element past the input's last
  // and the parameter's data. Both stay strided, their data untouched, and their reader gets a
  // dense copy of each through a Reshape.
  ir::Graph graph;
  graph.add_tensor(strided({3, 3}, {4, 1}));
  // Element [i, j] lies at 4i + j, so the last one is at 2*4 + 2 = 10 and the data holds exactly
  // 11 elements, 44 bytes. A dense [3, 4] block needs 12 elements, 48 bytes.
  graph.add_tensor(with_data(strided({3, 3}, {4, 1}), 11 * 4));
  graph.add_tensor(plain({3, 3}));
  graph.inputs = {ut(0)};
  graph.outputs = {ut(2)};
  graph
      .add_operator(
          aten_op("add", Aten(op::AddTensor{aten::Scalar::of_int(1)}), {ut(0), ut(1)}, {ut(2)}))
      .value();
  // The pass edits the graph in place, so a copy is kept to compare the shapes and buffer lengths
  // of both given tensors with.
  const ir::Graph before = graph;
  ASSERT_TRUE(unstride_graph(graph));

  const std::vector<TensorIndex> read = only_operator_named(graph, "add").option.inputs();
  for (const TensorIndex given : {ut(0), ut(1)}) {
    SCOPED_TRACE(given.value);
    EXPECT_EQ(graph.get(given).shape, before.get(given).shape);
    EXPECT_EQ(graph.get(given).buffer.checked_len(), before.get(given).buffer.checked_len());
    // The tensor's index doubles as its operand position: ut(0) is the first operand of add and
    // ut(1) the second. Changing the order of either breaks this lookup.
    const TensorIndex copy = read[given.value];
    EXPECT_EQ(graph.get(copy).shape, unlabeled({3, 3}));
    EXPECT_EQ(graph.operator_at(*graph.producer(copy)).option,
              ir::OperatorKind(ir::kind::Reshape{given, copy}));
  }
  const base::Status verified = graph.verify();
  EXPECT_TRUE(verified) << verified.error().to_string();
}

TEST(Unstride, ParameterAtAnOffsetIsNeverRebuilt) {
  // Relabelling the parameter's buffer from its first element would drop the
  // offset.
  struct Case {
    std::string what;
    std::uint64_t offset;
    bool rebuilt;
  };
  const Case cases[] = {{"offset 0", 0, true}, {"offset 4", 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ir::Graph graph;
    graph.add_tensor(plain({4, 5}));
    // At offset 4 the last element lies at 4 + 3*1 + 4*4 = 23, so the buffer needs 24 elements.
    // Offset 0 uses just the first 20 of them and is still rebuilt, which shows that spare data at
    // the end does not prevent it.
    graph.add_tensor(with_data(strided({4, 5}, {1, 4}, c.offset), 24 * 4));
    graph.add_tensor(plain({4, 5}));
    graph.inputs = {ut(0)};
    graph.outputs = {ut(2)};
    graph
        .add_operator(
            aten_op("add", Aten(op::AddTensor{aten::Scalar::of_int(1)}), {ut(0), ut(1)}, {ut(2)}))
        .value();
    ASSERT_TRUE(unstride_graph(graph));
    const ir::OperatorKind& add = only_operator_named(graph, "add").option;
    // Operand 1 of add is the parameter's; operand 0 is the plain graph input and plays no part in
    // what is checked.
    const ir::Operator& feeding = graph.operator_at(*graph.producer(add.inputs()[1]));
    if (c.rebuilt) {
      EXPECT_EQ(graph.get(ut(1)).shape, unlabeled({5, 4}));
      EXPECT_EQ(feeding.option, ir::OperatorKind(aten_kind(Aten(op::PermuteCopy{{1, 0}}), {ut(1)},
                                                           {add.inputs()[1]})));
    } else {
      // The strided shape, and with it the offset, must stay on the parameter, so that the Reshape
      // can still find its first element at position 4.
      EXPECT_NE(graph.get(ut(1)).shape.get_if<ir_common::StridedShape>(), nullptr);
      EXPECT_EQ(feeding.option, ir::OperatorKind(ir::kind::Reshape{ut(1), add.inputs()[1]}));
    }
    EXPECT_TRUE(graph.verify());
  }
}

// PyTorch sums the bags of a transposed float32 weight on its slow path, which fills offset2bag;
// the dense weight the pass gives the operator takes the fast path, which leaves it empty.
TEST(Unstride, AnEmbeddingBagOfATransposedWeightTakesTheFastPathOnItsDenseWeight) {
  struct Case {
    std::string what;
    // The graph's outputs for the case. Returning ut(4), which is offset2bag, makes its contents
    // visible outside, and that alone turns the accepted graph into a refused one.
    std::vector<TensorIndex> outputs;
    // The expected refusal; empty when the pass must succeed.
    std::string message;
  };
  const Case cases[] = {
      {"an offset2bag nothing reads becomes empty", {ut(3)}, ""},
      {"one the graph returns is refused", {ut(3), ut(4)},
       "operator 'bag' is an embedding bag whose weight or per-sample weights PyTorch read "
       "through strides (a transposed or gapped tensor), so its kernel filled offset2bag, which "
       "the model reads; the compiled graph holds them densely, where that kernel leaves "
       "offset2bag empty: make them contiguous (.contiguous()), or read only the summed bags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ir::Graph graph;
    // Element [i, j] of the weight lies at i + 10j, the last at 9 + 20 = 29, so 30 elements fill
    // the buffer without gaps. It is a transposed weight of 10 rows with 3 values each.
    graph.add_tensor(with_data(strided({10, 3}, {1, 10}), 30 * 4));
    // These become ut(1) to ut(6) in order: 6 indices, 3 offsets, the 3 summed bags of width 3,
    // offset2bag with one entry per index, and the two remaining outputs.
    for (const std::vector<std::uint64_t>& sizes :
         std::vector<std::vector<std::uint64_t>>{{6}, {3}, {3, 3}, {6}, {3}, {3}}) {
      graph.add_tensor(plain(sizes));
    }
    graph.inputs = {ut(1), ut(2)};
    graph.outputs = c.outputs;
    graph
        .add_operator(aten_op("bag",
                              Aten(op::EmbeddingBag{false, 0, false, std::nullopt, false, -1}),
                              {ut(0), ut(1), ut(2)}, {ut(3), ut(4), ut(5), ut(6)}))
        .value();
    // The graph must be valid before the pass, so that a refusal below is known to come from the
    // pass and not from a malformed operator.
    ASSERT_TRUE(graph.verify());
    const base::Status unstrided = unstride_graph(graph);
    if (!c.message.empty()) {
      ASSERT_FALSE(unstrided);
      EXPECT_EQ(unstrided.error().message(), c.message);
      continue;
    }
    ASSERT_TRUE(unstrided) << unstrided.error().to_string();
    const ir::OperatorKind& bag = only_operator_named(graph, "bag").option;
    // Output 1 is offset2bag. It had 6 entries before the pass and must now have none, to agree
    // with the kernel that runs on a dense weight.
    EXPECT_EQ(graph.get(bag.outputs()[1]).shape, unlabeled({0}));
    const base::Status verified = graph.verify();
    EXPECT_TRUE(verified) << verified.error().to_string();
  }
}

}  // namespace
}  // namespace npu::preprocess::unstride_testing
