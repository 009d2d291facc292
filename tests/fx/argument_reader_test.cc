// Sorting Python argument values into the 22 argument kinds.
#include "fx/argument.h"

#include "fx_python.h"

namespace npu::fx {
namespace {

using testing::PythonTest;
namespace py = pybind11;

// Tests define their nodes with exec and then classify one expression at a time through read.
class ArgumentReaderTest : public PythonTest {
 protected:
  // A refused value leaves here as the Python exception that extract raised, which is what
  // expect_raises waits for.
  static Argument read(const std::string& code) { return Argument::extract(eval(code)); }
};

TEST_F(ArgumentReaderTest, ScalarsAndNodes) {
  // The two nodes differ only in what meta['val'] holds. A float leaves x a node reference, while
  // a SymInt turns sym into the size it computes, so its name does not appear in the argument.
  exec("x = Node('x', meta={'val': 1.0})\nsym = Node('sym', meta={'val': SymInt(s0)})\n");
  struct Case {
    const char* code;
    Argument expected;
  };
  const Case cases[] = {
      {"3", {ArgInt{3}}},
      {"True", {ArgBool{true}}},  // bool is tested before int
      {"2.5", {ArgFloat{2.5}}},
      {"None", {ArgNone{}}},
      {"x", {ArgNode{"x"}}},
      {"sym", {ArgSymExpr{SymExpr::var("s0")}}},  // a node computing a SymInt
      {"SymInt(s1)", {ArgSymExpr{SymExpr::var("s1")}}},
      {"float32", {ArgDtype{Dtype::Float32}}},
      {"strided", {ArgLayout{Layout::Strided}}},
      {"Device('cuda', 0)", {ArgDevice{{DeviceCuda{0}}}}},
      {"Device('cpu')", {ArgDevice{{DeviceCpu{}}}}},
      {"channels_last", {ArgMemoryFormat{MemoryFormat::ChannelsLast}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(read(k.code), k.expected);
  }
}

TEST_F(ArgumentReaderTest, UnrecognisedValuesStayOpaque) {
  // These match no scalar kind. complex32 has the class name of a dtype but no Dtype value, and
  // the meta device has no Device form; as arguments both are kept, though the direct readers in
  // EnumerationReaders refuse them.
  for (const char* code : {"'text'", "{'a': 1}", "slice(1, 2)", "complex32", "Device('meta')"}) {
    SCOPED_TRACE(code);
    py::object value = eval(code);
    Argument argument = Argument::extract(value);
    ASSERT_TRUE(std::holds_alternative<ArgValue>(argument.value));
    // Compares addresses: the argument must refer to the very object that was passed in. The local
    // value keeps that object alive for the comparison.
    EXPECT_EQ(std::get<ArgValue>(argument.value).object.get(), value.ptr());
  }
}

TEST_F(ArgumentReaderTest, TuplesAndLists) {
  // x has an empty meta, y has no meta attribute at all, and a and b compute the sizes s0 and s1.
  // The first two must count as plain nodes alike.
  exec("x = Node('x', meta={})\ny = Node('y')\n"
       "a = Node('a', meta={'val': SymInt(s0)})\nb = Node('b', meta={'val': SymInt(s1)})\n");
  using Names = std::vector<std::string>;
  using Optionals = std::vector<std::optional<std::string>>;
  struct Case {
    const char* code;
    Argument expected;
  };
  // The kind depends on all the elements together. [a, b] is a list of sizes, but [a, x] falls
  // back to node names because x computes no size; [a, 4] stays a list of sizes with 4 as a
  // constant. One non-bool turns True into 1, and one float turns 1 into 1.0. An empty tuple is a
  // node tuple, while an empty list has a kind of its own.
  const Case cases[] = {
      {"(x, y)", {ArgNodeTuple{Names{"x", "y"}}}},
      {"()", {ArgNodeTuple{}}},
      {"(x, None)", {ArgOptionalNodeTuple{Optionals{"x", std::nullopt}}}},
      {"(None, None)", {ArgNoneTuple{2}}},
      {"[]", {ArgEmptyList{}}},
      {"[x, y]", {ArgNodeList{Names{"x", "y"}}}},
      {"[x, None]", {ArgOptionalNodeList{Optionals{"x", std::nullopt}}}},
      {"[None, None, None]", {ArgNoneList{3}}},
      {"[a, b]", {ArgVecSymExpr{{SymExpr::var("s0"), SymExpr::var("s1")}}}},
      {"[a, x]", {ArgNodeList{Names{"a", "x"}}}},
      {"[a, 4]", {ArgVecSymExpr{{SymExpr::var("s0"), SymExpr::constant(4)}}}},
      {"[True, False]", {ArgVecBool{{true, false}}}},
      {"[True, 2]", {ArgVecInt{{1, 2}}}},
      {"[1, 2]", {ArgVecInt{{1, 2}}}},
      {"[1, 2.5]", {ArgVecFloat{{1.0, 2.5}}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(read(k.code), k.expected);
  }
}

TEST_F(ArgumentReaderTest, RefusedValues) {
  // x computes no size, so [x, 4] below is neither a list of nodes nor a list of sizes.
  exec("x = Node('x', meta={})\n");
  // Tuples have kinds for nodes and None only, so two plain integers are refused here although the
  // list [2, 3] would be a VecInt.
  expect_raises([] { read("(2, 3)"); }, PyExc_TypeError,
                "PyTuple, but none of NodeTuple, OptionalNodeTuple, NoneTuple, (2, 3)");
  expect_raises([] { read("[[1], [2]]"); }, PyExc_TypeError,
                "PyList, but none of EmptyList, NodeList, OptionalNodeList, NoneList, VecBool, "
                "VecInt, VecFloat, VecSymExpr: [[1], [2]]");
  expect_raises([] { read("[x, 4]"); }, PyExc_TypeError, "PyList, but none of");
  // A long list is quoted by its first 200 characters and its length.
  std::string head = "[";
  while (head.size() < 200) head += "1, ";
  // The loop stops at 1 + 67 * 3 = 202 characters, so the text is cut back to exactly 200. The
  // full text has 1 + 100000 * 3 + 3 + 1 = 300005 characters: the opening bracket, the repeated
  // "1, ", the quoted s and the closing bracket.
  head.resize(200);
  expect_raises([] { read("[1] * 100000 + ['s']"); }, PyExc_TypeError,
                "PyList, but none of EmptyList, NodeList, OptionalNodeList, NoneList, VecBool, "
                "VecInt, VecFloat, VecSymExpr: " + head + "... (300005 characters)");
  // None combines with nodes or with other Nones, not with numbers.
  expect_raises([] { read("[None, 1]"); }, PyExc_TypeError, "PyList, but none of");
  // An integer too large for ArgInt raises instead of falling back to the opaque kind.
  expect_raises([] { read("2**70"); }, PyExc_OverflowError, "");
}

TEST_F(ArgumentReaderTest, InputNodeNames) {
  exec("x = Node('x')\ny = Node('y')\n");
  std::vector<std::string> names;
  // The names gather in one vector over all five calls. The number and the list of Nones add
  // nothing, and (x, x) adds x twice, so duplicates are kept.
  for (const char* code : {"x", "[y, None]", "2", "[None, None, None]", "(x, x)"}) {
    append_node_names(read(code), names);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "x", "x"}));
}

TEST_F(ArgumentReaderTest, EnumerationReaders) {
  // torch.long is another name for the 64-bit integer type, so both spellings must give the same
  // Dtype.
  EXPECT_EQ(extract_dtype(eval("torch_value('dtype', 'torch.long')")), Dtype::Int64);
  EXPECT_EQ(extract_memory_format(eval("torch_value('memory_format', 'torch.channels_last_3d')")),
            MemoryFormat::ChannelsLast3d);
  EXPECT_EQ(Device::extract(eval("Device('cuda', 1)")), Device{DeviceCuda{1}});
  // An unknown dtype and a value that is no dtype at all get different messages, and each ends
  // with the value's own text.
  expect_raises([] { extract_dtype(eval("complex32")); }, PyExc_TypeError,
                "Unknown type of tensor, torch.complex32");
  expect_raises([] { extract_dtype(eval("3")); }, PyExc_TypeError, "Not a torch.dtype type, 3");
  expect_raises([] { extract_memory_format(eval("odd_format")); }, PyExc_TypeError,
                "unsupported type ob memory format");
  expect_raises([] { extract_layout(eval("float32")); }, PyExc_TypeError,
                "Not a torch.layout type, torch.float32");
  expect_raises([] { Device::extract(eval("Device('meta')")); }, PyExc_TypeError,
                "Unknown device type, device(type='meta')");
  // A negative index is refused rather than wrapped to a large one.
  expect_raises([] { Device::extract(eval("Device('cuda', -1)")); }, PyExc_OverflowError, "");
}

}  // namespace
}  // namespace npu::fx
