// The whole-graph check: one small graph per failure, each failing at its own test with its own
// messages (outermost first), and graphs that pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ir/graph/graph_fixtures.h"

namespace npu::ir::graph_testing {
namespace {

// Builds one small graph per case, runs verify on it and compares the error's chain of messages
// with the expected one. Most cases start from a two-tensor chain that passes, then edit the
// graph's public lists and maps directly or place an operator without verification, which gives
// states that verify must judge by itself. The passing cases sit next to failing ones that differ
// in one detail, such as the quantisation axes or whether a tensor carries data.
ir_common::TensorLike quantised_tensor(std::size_t parameters, std::vector<std::uint8_t> axes) {
  ir_common::TensorLike tensor = small_tensor();
  ir_common::QuantizationInfo info;
  info.quantization_parameters.resize(parameters);
  info.axes = std::move(axes);
  tensor.element_type = ir_common::ElementType::quantized(ir_common::ElementKind::Int8, info);
  return tensor;
}

// 0 (input) -> op0 -> 1 (output).
Graph verified_chain() {
  // Tensors 0 and 1 exist from here on, so the first tensor a case adds to this chain gets index
  // 2.
  Graph graph = graph_of(2, {0}, {1});
  graph.add_operator(noop(0, 1)).value();
  return graph;
}

// An operator placed and registered without verification, as a graph read from bytes has it.
void place_unverified(Graph& graph, Operator op) {
  // The inner call puts the operator in the group and yields the index that register_operator
  // needs, so placing has to come first.
  graph.register_operator(graph.operators.add_operator(std::move(op)));
}

struct VerifyCase {
  std::string what;
  // Called twice for a failing case, so each builder must give an equal graph every time.
  std::function<Graph()> make;
  std::vector<std::string> chain;  // prefixes of the messages; empty when the graph passes
};

TEST(GraphVerify, ReportsTheFirstFailureWithItsMessages) {
  // The type's text is taken from to_string, so the expected message follows the printed form of
  // the type instead of repeating it here.
  const std::string per_tensor =
      "per-tensor quantization(" +
      quantised_tensor(2, {}).element_type.to_string() + ") should have a single parameter";
  const std::vector<VerifyCase> cases = {
      {"empty graph", [] { return Graph(); }, {}},
      {"output that is an input", [] { return graph_of(1, {0}, {0}); }, {}},
      {"verified chain", verified_chain, {}},
      {"per-axis quantised tensor with two parameters",
       [] {
         Graph g = verified_chain();
         // Axis 0 makes the tensor per-axis, where two parameters are accepted; the next case
         // keeps the two parameters, drops the axis and fails. No operator touches tensor 2, yet
         // it is still checked.
         g.add_tensor(quantised_tensor(2, {0}));
         return g;
       },
       {}},
      {"per-tensor quantised tensor with two parameters",
       [] {
         Graph g = verified_chain();
         g.add_tensor(quantised_tensor(2, {}));
         return g;
       },
       {"tensor 2 failed to pass the validity check", per_tensor}},
      {"missing input",
       [] {
         Graph g = verified_chain();
         // The chain holds only tensors 0 and 1, so index 7 names nothing.
         g.inputs.push_back(tid(7));
         return g;
       },
       {"input tensor 7 not contained in the graph."}},
      {"missing output",
       [] {
         Graph g = verified_chain();
         g.outputs.push_back(tid(7));
         return g;
       },
       {"output tensor 7 not contained in the graph."}},
      {"missing hidden output",
       [] {
         Graph g = verified_chain();
         g.hidden_outputs.push_back(tid(7));
         return g;
       },
       {"hidden_output tensor 7 not contained in the graph."}},
      {"output without producer, data or input role",
       [] {
         Graph g = verified_chain();
         g.add_tensor(small_tensor());
         g.outputs.push_back(tid(2));
         return g;
       },
       {"graph output tensor 2 should have a producer or a buffer, or should be a graph input "
        "itself."}},
      {"output that carries data",
       [] {
         Graph g = verified_chain();
         g.add_tensor(data_tensor());
         g.outputs.push_back(tid(2));
         return g;
       },
       {}},
      {"reachable operator whose second output another operator took over",
       [] {
         Graph g = graph_of(3, {0}, {1});
         // Operator 0 writes tensors 1 and 2, then operator 1 becomes the producer of 2. Operator
         // 0 stays reachable through graph output 1, so its second output now names a different
         // producer.
         g.add_operator(multi({0}, {1, 2})).value();
         g.add_operator(noop(0, 2)).value();
         return g;
       },
       {"tensor#2 has a invalid producer(Some(OperatorIndex(1)))."}},
      {"reachable operator missing from its input's consumers",
       [] {
         Graph g = verified_chain();
         g.consumer_map[tid(0)].clear();
         return g;
       },
       {"tensor#0 of operator#0 has a invalid consumer([])."}},
      {"stale consumer entry of a dead operator",
       [] {
         Graph g = graph_of(3, {0}, {1});
         g.add_operator(noop(0, 1)).value();
         g.add_operator(noop(0, 2)).value();
         // Operator 1 writes only tensor 2, which is no graph output, so it is dead. This push
         // lists it as a consumer of tensor 0 all the same, and the message shows both entries.
         g.consumer_map[tid(0)].push_back(oid(1));
         return g;
       },
       {"tensor#0 of operator#1 has a invalid consumer([OperatorIndex(0), OperatorIndex(1)])."}},
      {"dead operator without inputs",
       [] {
         Graph g = verified_chain();
         g.add_tensor(small_tensor());
         // With no inputs there is no consumer list that could give this dead operator away, so it
         // is reported through its own message.
         g.add_operator(multi({}, {2})).value();
         return g;
       },
       {"operator#1 should be invalid"}},
      {"source without data",
       [] {
         Graph g = graph_of(3, {0}, {1});
         // Tensor 2 is read but has no producer, is not a graph input and carries no data. The
         // next case reads a data tensor instead and passes even without graph inputs.
         g.add_operator(noop(2, 1)).value();
         return g;
       },
       {"graph source 2 is neither an input nor does it has a valid buffer."}},
      {"source that carries data",
       [] {
         Graph g = graph_of(2, {}, {1});
         g.add_tensor(data_tensor());
         g.add_operator(noop(2, 1)).value();
         return g;
       },
       {}},
      {"operator reading its own output",
       [] {
         Graph g = graph_of(2, {0}, {1});
         g.add_operator(noop(1, 1)).value();
         return g;
       },
       {"graph should be acyclic"}},
      {"reachable bridge whose input is missing",
       [] {
         Graph g = graph_of(2, {0}, {1});
         // Writing graph output 1 makes the bridge reachable, so its missing input 9 is reported,
         // as three nested messages.
         place_unverified(g, Operator{"bridge_a", kind::Bridge{tid(9), tid(1)}});
         return g;
       },
       {"operator 'bridge_a' at index 0 failed to pass the validity check",
        "verification of operator failed:", "no tensor exists for 9"}},
      {"unreachable bridge whose input is missing",
       [] {
         Graph g = verified_chain();
         g.add_tensor(small_tensor());
         // Tensor 2 is no graph output, so nothing reaches this bridge and its missing input 9
         // does not fail the graph.
         place_unverified(g, Operator{"bridge_b", kind::Bridge{tid(9), tid(2)}});
         return g;
       },
       {}},
  };
  for (const VerifyCase& c : cases) {
    const Graph graph = c.make();
    const base::Status result = graph.verify();
    if (c.chain.empty()) {
      // The streamed text is evaluated only when the expectation fails, so error() is not asked of
      // a result that holds a value.
      EXPECT_TRUE(result.has_value()) << c.what << ": " << result.error().to_string();
      continue;
    }
    ASSERT_FALSE(result.has_value()) << c.what;
    const std::vector<std::string> chain = result.error().chain();
    // An assertion rather than an expectation, because the loop below indexes c.chain by the
    // positions of chain.
    ASSERT_EQ(chain.size(), c.chain.size()) << c.what << ": " << result.error().to_string();
    for (std::size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(chain[i].substr(0, c.chain[i].size()), c.chain[i]) << c.what;
    }
    // Compares with a freshly built graph, since the verified one has no earlier copy.
    EXPECT_EQ(graph, c.make()) << c.what << ": verify changed the graph";
  }
}

}  // namespace
}  // namespace npu::ir::graph_testing
