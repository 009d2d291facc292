// The common transformers: empty Cat inputs, no-op bypassing, redundancy
// folding, debug forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "preprocess/transform/empty_tensor_remover.h"
#include "preprocess/transform/noop_remover.h"
#include "preprocess/transform/redundancy_remover.h"
#include "tests/preprocess/transform/transform_fixtures.h"

namespace npu::preprocess::transform_testing {
namespace {

using Sizes = std::vector<std::uint64_t>;

// Runs three graph transformers on small hand-built graphs and compares the operators left with an
// expected list, as debug text. A row of the Cat table becomes a graph through cat_graph and goes
// through a runner; whether its error chain is empty then decides if success or failure is
// checked. The no-op and reshape tests build their graphs from lists of sizes and also verify the
// result. Tensors are numbered in the order they are added, so tx(n) in an expected operator
// relies on inputs being added before outputs, with tensors made by a transformer after both.
struct EmptyCatCase {
  std::string what;
  std::vector<Sizes> inputs;           // tensors 0..k-1, graph inputs
  std::vector<Sizes> outputs;          // the Cat's outputs, tensors k.., graph outputs
  std::vector<ir::Operator> expected;  // the operators left after the run, or
  // An empty chain selects the success checks, so a row for a failing run must list at least one
  // message.
  std::vector<std::string> error;      // the run's error chain, the graph then unchanged
  std::string origin = "";             // the FX node the Cat's output names as its source
  // The element types of the inputs, then of the outputs; all float32 when empty.
  std::vector<ir_common::ElementKind> kinds = {};
};

// Looks up the type by tensor number, inputs first and outputs after them. With two inputs and
// kinds {Float32, RawInt64, Float32}, tensor 1 is the RawInt64 input and tensor 2 the output. A
// number past the end of the list falls back to Float32, which is how rows without kinds work.
ir_common::ElementType type_of(const EmptyCatCase& c, std::size_t tensor) {
  return ir_common::ElementType(tensor < c.kinds.size() ? c.kinds[tensor]
                                                        : ir_common::ElementKind::Float32);
}

// Turns a row into a graph with a single Cat along dimension 0 that reads the inputs in order and
// writes the listed outputs.
ir::Graph cat_graph(const EmptyCatCase& c) {
  ir::Graph graph;
  std::vector<TensorIndex> inputs;
  std::vector<TensorIndex> outputs;
  for (const Sizes& s : c.inputs) {
    // The size is read before push_back grows the list, so it equals the number of the tensor
    // being added.
    inputs.push_back(graph.add_tensor(ir_common::TensorLike::from_sizes(s, type_of(c, inputs.size()))));
  }
  for (const Sizes& s : c.outputs) {
    // Output numbers carry on from the inputs: with three inputs the first output takes its type
    // from entry 3.
    ir_common::TensorLike output = ir_common::TensorLike::from_sizes(s, type_of(c, c.inputs.size() + outputs.size()));
    // Without an origin the output keeps its default source, and the error is expected to name the
    // operator "cat" instead of an FX node.
    if (!c.origin.empty()) {
      output.source = ir_common::TensorSource{ir_common::tensor_source::Some{
          {ir_common::TensorUid{ir_common::tensor_uid::PyTorch{c.origin, 0}}}}};
    }
    outputs.push_back(graph.add_tensor(std::move(output)));
  }
  graph.inputs = inputs;
  graph.outputs = outputs;
  // Stored unverified: the transformer must also refuse Cats that a check would
  // (a stored graph is read before it is checked).
  graph.register_operator(
      graph.operators.add_operator(ir::Operator{"cat", cat_kind(inputs, outputs, 0)}));
  return graph;
}

// A cast of tensor `input` into tensor `output`, of float32, as the remover names it.
ir::Operator cast_to_float(std::uint64_t input, std::uint64_t output) {
  const aten::op::ToCopy cast{aten::TensorOptions{aten::ScalarType::Float, aten::Device::cpu()}, false};
  return ir::Operator{"cat", ir::kind::Aten{{tx(input)}, {tx(output)}, aten::Aten(cast)}};
}

TEST(EmptyTensorRemover, DropsEmptyCatInputs) {
  using K = ir_common::ElementKind;
  // The Cat that cat_graph builds for two inputs and one output. Its dimension comes from
  // cat_kind's default, which must print like the 0 given there for the texts to match.
  const ir::Operator left_alone{"cat", cat_kind({tx(0), tx(1)}, {tx(2)})};
  // The common tail of the two all-empty rows; they differ in the name put before it, "cat" or
  // "stack_1".
  const std::string join_nothing =
      " (aten::cat) joins only empty tensors: leave the cat out, or give it a tensor with "
      "elements";
  // Dropping an empty input leaves the joined size as it was: 2 + 0 + 1 and 2 + 1 both give 3.
  // Where a cast comes before a new Cat, its result is tensor 4, the first number free after three
  // inputs and one output (0 to 3). With one input left no Cat is needed, so the connector or the
  // cast writes straight into output tensor 2.
  const EmptyCatCase cases[] = {
      {"non-empty inputs are left alone", {{2, 3}, {2, 3}}, {{4, 3}}, {left_alone}, {}},
      {"one input left of the output's shape becomes a connector",
       {{0, 3}, {2, 3}},
       {{2, 3}},
       {ir::Operator{"connector", ir::kind::Noop{tx(1), tx(2)}}},
       {}},
      {"an empty middle input leaves a new Cat of the others, same dim and "
       "output",
       {{2, 3}, {0, 3}, {1, 3}},
       {{3, 3}},
       {ir::Operator{"cat", cat_kind({tx(0), tx(2)}, {tx(3)}, 0)}},
       {}},
      // The dropped input's type won PyTorch's promotion: the output keeps it.
      {"a kept input of another type is cast before the new Cat",
       {{0, 3}, {2, 3}, {1, 3}},
       {{3, 3}},
       {cast_to_float(1, 4), ir::Operator{"cat", cat_kind({tx(4), tx(2)}, {tx(3)}, 0)}},
       {},
       "",
       {K::Float32, K::RawInt64, K::Float32, K::Float32}},
      {"one input left of another type is cast into the output",
       {{0, 3}, {2, 3}},
       {{2, 3}},
       {cast_to_float(1, 2)},
       {},
       "",
       {K::Float32, K::RawInt64, K::Float32}},
      {"one input left, the output of a type aten has no name for",
       {{0, 3}, {2, 3}},
       {{2, 3}},
       {},
       {"the kept inputs of a cat cannot be cast to its output's type Float8e4m3, which has no "
        "aten name"},
       "",
       {K::Float32, K::RawInt8, K::Float8e4m3}},
      // The cause names the FX node the output came from, else the operator.
      {"all inputs empty", {{0, 3}, {0, 3}}, {{0, 3}}, {},
       {"Unexpected: all tensors are empty", "the model's node cat" + join_nothing}},
      {"all inputs empty, the output from an FX node", {{0, 3}}, {{0, 3}}, {},
       {"Unexpected: all tensors are empty", "the model's node stack_1" + join_nothing},
       "stack_1"},
      {"one input left of another shape",
       {{0, 3}, {2, 3}},
       {{3, 3}},
       {},
       {"Different input and output shape"}},
      {"two outputs", {{0, 3}, {2, 3}}, {{2, 3}, {2, 3}}, {}, {"Outputs of cat should be one"}},
  };
  for (const EmptyCatCase& c : cases) {
    SCOPED_TRACE(c.what);
    ir::Graph graph = cat_graph(c);
    // Kept to show that a failing run leaves the graph as it was, since run works on the graph in
    // place.
    const ir::Graph before = graph;
    const base::Status status = runner_of(true, std::make_unique<EmptyTensorRemover>()).run(graph);
    if (c.error.empty()) {
      ASSERT_TRUE(status) << status.error().to_string();
      EXPECT_EQ(base::debug_string(operators_of(graph)), base::debug_string(c.expected));
      EXPECT_TRUE(graph.verify());
    } else {
      // Stops the test before error() is read from a status that holds none; the remaining rows
      // are then not run.
      ASSERT_FALSE(status);
      // The whole chain is compared, so both the messages and their order must match.
      EXPECT_EQ(status.error().chain(), c.error);
      EXPECT_TRUE(graph == before);
    }
  }
}

// Builds a float32 tensor whose sizes and strides may be symbols. The shape is unwrapped straight
// from the result, so callers must pass lists that from_sym_sizes_strides accepts.
ir_common::TensorLike dynamic_tensor(std::vector<ir_common::SymExpr> sizes,
                                     std::vector<ir_common::SymExpr> strides) {
  auto shape =
      ir_common::DynamicStridedShape::from_sym_sizes_strides(std::move(sizes), std::move(strides));
  return ir_common::TensorLike::from_shape(ir_common::TensorShape(std::move(shape).value()),
                                           ir_common::ElementType(ir_common::ElementKind::Float32));
}

// One constant size of 0 makes a tensor empty, whatever its other sizes are: [s0, 0] is empty. A
// symbol alone does not, so [s0, s1] counts as non-empty although the values are unknown.
TEST(EmptyTensorRemover, EmptinessOfTensors) {
  using ir_common::SymExpr;
  const SymExpr s0 = SymExpr::var("s0");
  const SymExpr s1 = SymExpr::var("s1");
  struct Case {
    std::string what;
    ir_common::TensorLike tensor;
    bool non_empty;
  };
  const Case cases[] = {
      {"sizes without 0", float_tensor({2, 3}), true},
      {"a size 0", float_tensor({2, 0}), false},
      {"symbolic sizes", dynamic_tensor({s0, s1}, {s1, SymExpr::constant(1)}), true},
      {"a symbolic and a constant size 0",
       dynamic_tensor({s0, SymExpr::constant(0)}, {SymExpr::constant(1), SymExpr::constant(1)}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_non_empty_tensor(c.tensor), c.non_empty);
  }
}

// Tensor 1 has two uses, as a graph output and as the reader's input, and both must move to tensor
// 0 once the no-op is gone. The outputs go from [1, 2] to [0, 2] and the reader from tensor 1 to
// tensor 0. Tensor 0 ends up as graph input and graph output at once, which verify has to accept.
TEST(NoopRemover, NoopOutputThatIsGraphOutputPassesToItsInput) {
  // t0 -> noop -> t1 (graph output) -> reshape -> t2 (graph output)
  ir::Graph graph = graph_of_sizes({{2, 3}, {2, 3}, {3, 2}}, {0}, {1, 2});
  graph.add_operator(ir::Operator{"noop", ir::kind::Noop{tx(0), tx(1)}}).value();
  graph.add_operator(reshape_op("reader", 1, 2)).value();
  ASSERT_TRUE(runner_of(true, std::make_unique<NoopRemover>()).run(graph));
  EXPECT_EQ(graph.outputs, (std::vector<TensorIndex>{tx(0), tx(2)}));
  EXPECT_EQ(base::debug_string(operators_of(graph)),
            base::debug_string(std::vector<ir::Operator>{reshape_op("reader", 0, 2)}));
  EXPECT_TRUE(graph.verify());
}

// A reshape depends only on the elements and the final shape, so a run of them can be replaced by
// the last one reading the first one's input. In the chain, c takes over tensor 0 from a, and both
// a and b disappear; c keeps its name and its output, so graph output 3 stays valid. Folding needs
// a producer that satisfies is_reshape too, which a graph input and a no-op do not offer.
TEST(RedundancyRemover, FoldsReshapesOfReshapes) {
  struct Case {
    std::string what;
    ir::Graph graph;
    std::vector<ir::Operator> expected;
  };
  // t0 [2,3] -> a -> t1 [3,2] -> b -> t2 [6] -> c -> t3 [1,6]
  ir::Graph chain = graph_of_sizes({{2, 3}, {3, 2}, {6}, {1, 6}}, {0}, {3});
  for (const auto& op : {reshape_op("a", 0, 1), reshape_op("b", 1, 2), reshape_op("c", 2, 3)}) {
    chain.add_operator(op).value();
  }
  ir::Graph single = graph_of_sizes({{2, 3}, {3, 2}}, {0}, {1});
  single.add_operator(reshape_op("a", 0, 1)).value();
  // A reshape of a no-op: the producer does not satisfy the predicate.
  ir::Graph after_noop = graph_of_sizes({{2, 3}, {2, 3}, {3, 2}}, {0}, {2});
  after_noop.add_operator(ir::Operator{"n", ir::kind::Noop{tx(0), tx(1)}}).value();
  after_noop.add_operator(reshape_op("a", 1, 2)).value();

  Case cases[] = {
      {"a chain of three becomes one reshape from the first input to the last "
       "output",
       chain,
       {reshape_op("c", 0, 3)}},
      {"a reshape of a graph input is left alone", single, {reshape_op("a", 0, 1)}},
      {"a reshape of another kind's output is left alone",
       after_noop,
       {ir::Operator{"n", ir::kind::Noop{tx(0), tx(1)}}, reshape_op("a", 1, 2)}},
  };
  // The rows are taken by non-const reference because the run rewrites the graph stored in them.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(runner_of(true, std::make_unique<RedundancyRemover>(is_reshape)).run(c.graph));
    EXPECT_EQ(base::debug_string(operators_of(c.graph)), base::debug_string(c.expected));
    EXPECT_TRUE(c.graph.verify());
  }
}

// The transformers are reached through pointers to their base class, so both the debug form and
// name() must find the concrete type. RedundancyRemover's text shows nothing of the predicate it
// was built with.
TEST(GraphTransformer, DebugFormsAndNamesAreTheTransformerNames) {
  const NoopRemover noop;
  const EmptyTensorRemover empty;
  const RedundancyRemover redundancy(is_reshape);
  const std::pair<const GraphTransformer*, std::string> cases[] = {
      {&noop, "NoopRemover"},
      {&empty, "EmptyTensorRemover"},
      {&redundancy, "RedundancyRemover"},
  };
  for (const auto& [transformer, text] : cases) {
    EXPECT_EQ(base::debug_string(*transformer), text);
    EXPECT_EQ(transformer->name(), text);
  }
}

}  // namespace
}  // namespace npu::preprocess::transform_testing
