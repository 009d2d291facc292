// Reading graphs and graph modules: node order, name queries, and parameter byte ranges.
#include "base/panic.h"
#include "fx/graph_module.h"
#include "fx_python.h"

namespace npu::fx {
namespace {

using testing::PythonTest;
namespace py = pybind11;
using Names = std::vector<std::string>;

class GraphReaderTest : public PythonTest {};

TEST_F(GraphReaderTest, NodesInOrderAndNameQueries) {
  // One node for each role the name queries must tell apart. The outputs hold a nested None, and x
  // is both an input and an output.
  exec(R"PY(
x = Node('x', op='placeholder', target='x')
w = Node('w', op='get_attr', target='w')
relu = Node('relu', args=(x,))
out1 = Node('output', op='output', target='output', args=((relu, None),))
out2 = Node('output2', op='output', target='output', args=([w, x],))
graph = Graph([x, w, relu, out1, out2])
)PY");
  Graph graph = Graph::extract(eval("graph"));
  EXPECT_EQ(graph.origin.get(), eval("graph").ptr());
  Names order;
  // Iterates the map itself, since the order of the graph's node list must survive in named_nodes.
  for (const auto& [name, node] : graph.named_nodes) order.push_back(name);
  EXPECT_EQ(order, (Names{"x", "w", "relu", "output", "output2"}));
  // Only placeholders count as inputs; the get_attr node w does not.
  EXPECT_EQ(graph.input_names(), Names{"x"});
  // Follows the output nodes in graph order and their arguments from left to right. The None
  // beside relu adds no name.
  EXPECT_EQ(graph.output_names(), (Names{"relu", "w", "x"}));

  // A graph without an output node answers both queries with an empty list.
  Graph empty = Graph::extract(eval("Graph([])"));
  EXPECT_TRUE(empty.named_nodes.empty());
  EXPECT_TRUE(empty.input_names().empty() && empty.output_names().empty());
}

TEST_F(GraphReaderTest, RepeatedNameKeepsFirstPositionAndLastNode) {
  // Three nodes with two names. The second a replaces the stored node, so its argument is 2, but
  // the entry stays ahead of b.
  Graph graph =
      Graph::extract(eval("Graph([Node('a', args=(1,)), Node('b'), Node('a', args=(2,))])"));
  ASSERT_EQ(graph.named_nodes.size(), 2u);
  EXPECT_EQ(graph.named_nodes.begin()->first, "a");
  EXPECT_EQ(graph.named_nodes.begin()->second.args, std::vector<Argument>{{ArgInt{2}}});
}

TEST_F(GraphReaderTest, AFailingNodeFailsTheGraph) {
  // The first node is valid, yet no partial graph comes back: the error from the second one ends
  // the reading.
  expect_raises([] { Graph::extract(eval("Graph([Node('a'), Node('b', op='bad')])")); },
                PyExc_TypeError, "unsupported op type, bad");
  // The integer 5 cannot be iterated. The wording is left open and only the type is checked.
  expect_raises([] { Graph::extract(eval("Graph(5)")); }, PyExc_TypeError, "");
}

TEST_F(GraphReaderTest, ParameterRangesAreReadInPlace) {
  // The addresses are made up and no memory stands behind them, so the reader may only compute
  // ranges and must not touch the bytes.
  exec(R"PY(
module = Module([Node('x', op='placeholder')],
                parameters={'weight': Tensor(ptr=4096, nbytes=64),
                            'slice': Tensor(ptr=8192, nbytes=40, offset=4, size=(2, 3), stride=(3, 1))},
                buffers={'running_mean': Tensor(ptr=1 << 40, nbytes=8, size=(2,), element_size=4)})
)PY");
  // For the view named slice, the offset of 4 elements is 16 bytes, which leaves 40 - 16 = 24
  // bytes. Its last element lies 1 * 3 + 2 * 1 = 5 elements further on, so the six elements fill
  // exactly that rest.
  GraphModule module = GraphModule::extract(eval("module"));
  EXPECT_EQ(module.origin.get(), eval("module").ptr());
  EXPECT_EQ(module.parameters.at("weight"), (TensorBytes{4096, 64}));
  // A view starts at its offset and runs to the end of the whole storage.
  EXPECT_EQ(module.parameters.at("slice"), (TensorBytes{8192 + 16, 24}));
  // An address above 32 bits must come through whole.
  EXPECT_EQ(module.buffers.at("running_mean"), (TensorBytes{1ull << 40, 8}));
  EXPECT_EQ(module.graph.named_nodes.size(), 1u);

  GraphModule bare = GraphModule::extract(eval("Module([])"));
  EXPECT_TRUE(bare.parameters.empty() && bare.buffers.empty());
}

TEST_F(GraphReaderTest, RangesPastTheStorageAreRefused) {
  // Elements have 4 bytes. In the second case the end is (15 + 2) * 4 = 68, past 64. In the third
  // the last element has index 16 + 1 = 17, so the end is 18 * 4 = 72. An offset of 2**62 elements
  // is 2**64 bytes, one more than 64 bits can hold. The last tensor has no elements, but its start
  // at 17 * 4 = 68 is already outside.
  const char* cases[] = {
      "Tensor(nbytes=16, size=(5,))",                    // 20 bytes in a 16-byte storage
      "Tensor(nbytes=64, offset=15, size=(2,))",         // starts inside, ends outside
      "Tensor(nbytes=64, size=(2, 2), stride=(16, 1))",  // the strides reach past the end
      "Tensor(nbytes=64, offset=2**62, size=(1,))",      // offset in bytes overflows
      "Tensor(nbytes=64, size=(2**40, 2**40), stride=(2**40, 1))",  // extent overflows
      "Tensor(ptr=2**64 - 8, nbytes=64, offset=4, size=(1,))",      // address overflows
      "Tensor(nbytes=64, offset=17, size=(0,))",  // empty, yet offset past the end
  };
  for (const char* tensor : cases) {
    SCOPED_TRACE(tensor);
    // Overflow and plain overrun must end in the same ValueError, which names the dict key p.
    expect_raises(
        [&] { GraphModule::extract(eval(std::string("Module([], {'p': ") + tensor + "})")); },
        PyExc_ValueError, "tensor `p` lies outside its storage");
  }
  // An empty tensor at the end of its storage occupies nothing and is fine.
  EXPECT_EQ(read_tensor_dict(eval("{'e': Tensor(nbytes=64, offset=16, size=(0,))}"), "d").at("e"),
            (TensorBytes{4096 + 64, 0}));
}

TEST_F(GraphReaderTest, ModuleFailures) {
  // A bare object has none of the attributes that a module is read through.
  expect_raises([] { GraphModule::extract(eval("object()")); }, PyExc_AttributeError, "");
  expect_raises([] { GraphModule::extract(eval("Module([], {'p': None})")); }, PyExc_AttributeError,
                "");
  // The constructor would accept a list too, but replacing the attribute afterwards leaves the
  // rest of the module valid, so that only _buffers can be at fault.
  exec("listed = Module([])\nlisted._buffers = []\n");
  expect_raises([] { GraphModule::extract(eval("listed")); }, PyExc_TypeError,
                "'list' object cannot be converted to 'PyDict'");
  expect_raises([] { GraphModule::extract(eval("Module([], {1: Tensor()})")); }, PyExc_TypeError,
                "'int' object cannot be converted to 'PyString'");
  // A negative offset fails as an integer conversion, before any range is compared with the
  // storage.
  expect_raises([] { GraphModule::extract(eval("Module([], {'p': Tensor(offset=-1)})")); },
                PyExc_OverflowError, "");
}

// Python code a tensor runs may change the dict being read: an ordinary error naming the dict.
TEST_F(GraphReaderTest, ADictChangedWhileReadIsRefused) {
  // Reading p inserts a second key, which Python's dict iteration detects by the changed size.
  // grown holds the same dict object as params, so both reads below go through it.
  exec(R"PY(
class Growing(Tensor):
    def storage_offset(self):
        params['extra'] = Tensor()
        return 0
params = {'p': Growing()}
grown = Module([], params)
)PY");
  expect_raises([] { read_tensor_dict(eval("params"), "the parameters"); }, PyExc_RuntimeError,
                "the parameters changed while it was read: dictionary changed size during "
                "iteration");
  // Needed for the second read: with extra still present, storing it again would not change the
  // size and no error would be raised.
  exec("del params['extra']");
  expect_raises([] { GraphModule::extract(eval("grown")); },
                PyExc_RuntimeError,
                "the graph module's _parameters changed while it was read: dictionary changed "
                "size during iteration");
}

}  // namespace
}  // namespace npu::fx
