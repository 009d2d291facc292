// Reading torch.fx nodes: fields, targets, metadata and the failures that end the reading.
#include <memory>

#include "base/trace.h"
#include "fx/graph.h"
#include "fx_python.h"

namespace npu::fx {
namespace {

using testing::PythonTest;
namespace py = pybind11;

class NodeReaderTest : public PythonTest {
 protected:
  // Goes through the same entry a graph uses for its nodes, so failures arrive as Python
  // exceptions.
  static Node read(const std::string& code) { return Node::extract(eval(code)); }
};

TEST_F(NodeReaderTest, ReadsEveryField) {
  // The single TensorMetadata is given bare, not in a tuple, and users holds a node object of
  // which only the name is to be read.
  exec(R"PY(
x = Node('x', op='placeholder', target='x')
user = Node('user')
n = Node('add', target=OpOverload('aten::add.Tensor'), args=(x, 2), kwargs={'alpha': 1.5},
         meta={'tensor_meta': TensorMetadata(), 'stack': 'here'}, users=[user],
         stack_trace='file.py:1')
)PY");
  // Kept in a local so that the address compared with origin belongs to a live object.
  py::object n = eval("n");
  Node node = Node::extract(n);
  EXPECT_EQ(node.origin.get(), n.ptr());
  EXPECT_EQ(node.name, "add");
  EXPECT_EQ(node.op, NodeOp::CallFunction);
  ASSERT_TRUE(std::holds_alternative<TargetTorchOp>(node.target.value));
  EXPECT_EQ(std::get<TargetTorchOp>(node.target.value).name, "aten::add.Tensor");
  // A node among the arguments is stored by name, not as a nested Node.
  EXPECT_EQ(node.args, (std::vector<Argument>{{ArgNode{"x"}}, {ArgInt{2}}}));
  ASSERT_EQ(node.kwargs.size(), 1u);
  EXPECT_EQ(node.kwargs.at("alpha"), Argument{ArgFloat{1.5}});
  ASSERT_TRUE(node.stack_trace);
  EXPECT_EQ(node.stack_trace->get(), eval("n.stack_trace").ptr());  // held, not copied
  EXPECT_EQ(node.meta.size(), 2u);  // tensor_meta stays in meta too
  ASSERT_TRUE(node.tensor_meta);
  // A bare TensorMetadata reads as a list of one entry.
  ASSERT_EQ(node.tensor_meta->size(), 1u);
  const TensorMeta& meta = node.tensor_meta->front();
  // The concrete shape (2, 3) and stride (3, 1) become constant sizes, the same type that symbolic
  // ones use.
  EXPECT_EQ(meta.shape, (std::vector<SymExpr>{SymExpr::constant(2), SymExpr::constant(3)}));
  EXPECT_EQ(meta.stride, (std::vector<SymExpr>{SymExpr::constant(3), SymExpr::constant(1)}));
  EXPECT_EQ(meta.dtype, Dtype::Float32);
  EXPECT_FALSE(meta.memory_format);
  EXPECT_EQ(node.users, std::vector<std::string>{"user"});
  // The literal 2 and the keyword value 1.5 refer to no node and add no name.
  EXPECT_EQ(node.input_nodes(), std::vector<std::string>{"x"});
}

TEST_F(NodeReaderTest, OpsAndTargets) {
  EXPECT_EQ(read("Node('m', op='call_method')").op, NodeOp::CallMethod);
  EXPECT_EQ(read("Node('m', op='call_module')").op, NodeOp::CallModule);
  EXPECT_EQ(read("Node('a', op='get_attr')").op, NodeOp::GetAttr);
  EXPECT_EQ(read("Node('o', op='output')").op, NodeOp::Output);
  expect_raises([] { read("Node('m', op='call')"); }, PyExc_TypeError, "unsupported op type, call");

  EXPECT_EQ(Target::extract(eval("'relu'")), Target{TargetStr{"relu"}});
  // operator.getitem is a built-in function and is recorded by its name, whereas the lambda below
  // falls through to the general callable kind.
  Target getitem = Target::extract(eval("operator.getitem"));
  ASSERT_TRUE(std::holds_alternative<TargetBuiltinFn>(getitem.value));
  EXPECT_EQ(std::get<TargetBuiltinFn>(getitem.value).name, "getitem");
  EXPECT_TRUE(std::holds_alternative<TargetCallable>(Target::extract(eval("lambda: 0")).value));
  // Only a value that is neither a string nor callable is refused, and the message gives its
  // class.
  expect_raises([] { Target::extract(eval("3")); }, PyExc_TypeError,
                "Unsupported class of target, and not callable, cls: int");
}

TEST_F(NodeReaderTest, RefusedFields) {
  struct Case {
    const char* code;
    PyObject* type;
    const char* prefix;
  };
  // The string 'ab' is a sequence in Python, but it is refused rather than split into two
  // one-letter arguments. The last case puts the key 3 into the users dict, and an integer has no
  // name attribute to read. Its prefix is empty, so only the exception type is compared.
  const Case cases[] = {
      {"Node(3)", PyExc_TypeError, "'int' object cannot be converted to 'PyString'"},
      {"Node('n', args='ab')", PyExc_TypeError, "Can't extract `str` to `Vec`"},
      {"Node('n', args=5)", PyExc_TypeError, "'int' object cannot be converted to 'Sequence'"},
      {"Node('n', args=((1, 2),))", PyExc_TypeError, "PyTuple, but none of"},
      {"Node('n', kwargs=[1])", PyExc_TypeError, "'list' object cannot be converted to 'PyDict'"},
      {"Node('n', kwargs={1: 2})", PyExc_TypeError, "'int' object cannot be converted"},
      {"Node('n', meta=[('tensor_meta', 1)])", PyExc_TypeError,
       "'list' object cannot be converted to 'PyDict'"},
      {"Node('n', users=[3])", PyExc_AttributeError, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    expect_raises([&] { read(k.code); }, k.type, k.prefix);
  }
}

// An output node's value that no DFG output binds to is refused as a RuntimeError naming the
// returned element to change; the same value elsewhere keeps the classification's TypeError.
TEST_F(NodeReaderTest, AnOutputThatDoesNotBindNamesTheElement) {
  // The rows pass name, op and target by position. The last row leaves out op, so the same nested
  // tuple sits on a call_function node.
  struct Case {
    const char* code;
    PyObject* type;
    std::string message;  // the whole text, or its start for the TypeError
  } cases[] = {
      {"Node('output', 'output', 'output', args=((Node('a'), (1, 2)),))", PyExc_RuntimeError,
       "output 1 of the model is a nested tuple, (1, 2): a nested tuple output does not bind to "
       "the DFG's outputs; return its tensors in one flat tuple"},
      {"Node('output', 'output', 'output', args=([Node('a'), None, [3]],))", PyExc_RuntimeError,
       "output 2 of the model is a nested list, [3]: a nested list output does not bind to the "
       "DFG's outputs; return its tensors in one flat tuple"},
      {"Node('output', 'output', 'output', args=((Node('a'), 3),))", PyExc_RuntimeError,
       "output 1 of the model is 3, a value of type int: only a tensor, or a tuple or list of "
       "tensors, binds to the DFG's outputs"},
      {"Node('n', args=((Node('a'), (1, 2)),))", PyExc_TypeError, "PyTuple, but none of"},
  };
  // Written out instead of using expect_raises because the RuntimeError texts must match to their
  // last character, not only at the start.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    try {
      read(c.code);
      ADD_FAILURE() << "no exception";
    } catch (py::error_already_set& error) {
      EXPECT_TRUE(error.matches(c.type)) << error.what();
      const std::string text = py::str(error.value());
      if (c.type == PyExc_RuntimeError) {
        // The number in the message counts the returned elements from 0. In [a, None, [3]] the
        // None is accepted and still takes position 1, so the nested list is output 2.
        EXPECT_EQ(text, c.message);
      } else {
        EXPECT_TRUE(text.starts_with(c.message)) << text;
      }
    }
  }
}

TEST_F(NodeReaderTest, TensorMetaForms) {
  auto capture = std::make_shared<base::CapturingTraceReceiver>();
  // The receiver is shared by the whole program, so the previous one is kept and put back at the
  // end. Events pile up in capture over the test, which is why the counts below grow from 0 to 1
  // to 2.
  auto previous = base::set_trace_receiver(capture);

  // Without a meta attribute the node still reads, with an empty meta and no tensor_meta. A meta
  // that lacks only the tensor_meta key behaves the same way and leaves no trace event.
  Node no_meta = read("Node('n')");
  EXPECT_TRUE(no_meta.meta.empty());
  EXPECT_FALSE(no_meta.tensor_meta);
  EXPECT_FALSE(read("Node('n', meta={'val': 1})").tensor_meta);
  EXPECT_TRUE(capture->events.empty());  // a graph before shape propagation is no fault

  // A tuple gives one entry per output, in order.
  EXPECT_EQ(read("Node('n', meta={'tensor_meta': (TensorMetadata(), TensorMetadata((5,)))})")
                .tensor_meta->at(1)
                .shape,
            std::vector<SymExpr>{SymExpr::constant(5)});

  // The unreadable None is dropped and the node still reads. It costs one warning, and the
  // readable entry keeps position 0.
  Node partial = read("Node('n', meta={'tensor_meta': [TensorMetadata(), None]})");
  EXPECT_EQ(partial.tensor_meta->size(), 1u);
  EXPECT_EQ(partial.tensor_meta_position(0), 0u);
  ASSERT_EQ(capture->events.size(), 1u);
  EXPECT_EQ(capture->events[0].level, base::TraceLevel::Warn);
  EXPECT_EQ(capture->events[0].target, "torch_gm_rs::fx::gm");
  EXPECT_TRUE(capture->events[0].message.starts_with("Failed to extract TensorMeta with error "));

  // Here the whole value is None rather than one entry of a sequence, so no list results at all,
  // and the event has the lower Debug level.
  EXPECT_FALSE(read("Node('n', meta={'tensor_meta': None})").tensor_meta);
  ASSERT_EQ(capture->events.size(), 2u);
  EXPECT_EQ(capture->events[1].level, base::TraceLevel::Debug);
  EXPECT_TRUE(capture->events[1].message.starts_with(
      "Failed to extract tensor_meta, probably it is gm before 'shape_prop' called., "));
  // The cause stands somewhere after the fixed beginning, so it is searched for and not compared
  // as a prefix.
  EXPECT_NE(capture->events[1].message.find("Unknown format of tensor meta: NoneType"),
            std::string::npos);

  // The entries after an unreadable one keep their output positions.
  Node gapped = read(
      "Node('n', meta={'tensor_meta': (None, TensorMetadata((5,)), TensorMetadata((6,)))})");
  // The list is compact: two readable entries out of three. tensor_meta_position leads back to the
  // output, so index 0 gives 1 and index 1 gives 2. Code that pairs entries with outputs has to
  // use it instead of the index.
  ASSERT_EQ(gapped.tensor_meta->size(), 2u);
  EXPECT_EQ(gapped.tensor_meta->at(0).shape, std::vector<SymExpr>{SymExpr::constant(5)});
  EXPECT_EQ(gapped.tensor_meta_position(0), 1u);
  EXPECT_EQ(gapped.tensor_meta_position(1), 2u);

  EXPECT_EQ(read("Node('n', meta={'tensor_meta': TensorMetadata(memory_format=channels_last)})")
                .tensor_meta->front()
                .memory_format,
            MemoryFormat::ChannelsLast);
  // Later tests in this program would otherwise go on writing their events into this capture.
  base::set_trace_receiver(previous);
}

TEST_F(NodeReaderTest, TensorMetaFieldFailuresNameTheField) {
  // Caught by hand because the reason is not in the main text: the outer message names only the
  // field, and the original error hangs on __cause__.
  try {
    TensorMeta::extract(eval("TensorMetadata(dtype=complex32)"));
    ADD_FAILURE() << "no exception";
  } catch (py::error_already_set& error) {
    EXPECT_EQ(std::string(py::str(error.value())), "failed to extract field TensorMeta.dtype");
    EXPECT_EQ(std::string(py::str(error.value().attr("__cause__"))),
              "Unknown type of tensor, torch.complex32");
  }
  // As with a node's args, a string does not pass for a sequence, and the error names shape.
  expect_raises([] { TensorMeta::extract(eval("TensorMetadata(shape='ab')")); }, PyExc_TypeError,
                "failed to extract field TensorMeta.shape");
  expect_raises([] { TensorMeta::extract(eval("Node('n')")); }, PyExc_AttributeError, "");
}

}  // namespace
}  // namespace npu::fx
