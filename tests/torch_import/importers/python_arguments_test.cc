// The converters that read Python objects, and the importers on graphs traced from real models,
// in an embedded interpreter; a stop inside an importer reaches Python as PanicException.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <cstring>
#include <map>

#include "aten/aten.h"
#include "base/debug.h"
#include "pyutil/boundary.h"
#include "tests/fx/fx_python.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/arguments.h"
#include "torch_import/importers/dispatch.h"
#include "torch_import/importers/py_values.h"
#include "torch_import/importers/tensor_arguments.h"
#include "torch_import/tensors/populate.h"

namespace py = pybind11;

namespace npu::torch_import {
namespace {

// An in-place addition with the given alpha, imported inside the boundary guard; with a target
// that is no torch operator the dispatch's invariant breaks and the call stops.
void import_inplace_add(std::int64_t alpha, bool torch_op) {
  // Each call builds its own table, so the script's two calls share no tensors and a call that
  // stops part-way leaves nothing behind for the next.
  TensorTable table = testing::operand_table();
  fx::Node node =
      testing::call_node("aten::add_.Tensor", {testing::arg_node("x"), testing::arg_node("y")},
                         {{"alpha", testing::arg_int(alpha)}});
  // Only the kind of target changes: the text stays aten::add_.Tensor but is now held as a plain
  // string. The stop is thus caused by the kind and not by an unknown operator name.
  if (!torch_op) node.target = fx::Target{fx::TargetStr{"aten::add_.Tensor"}};
  pyutil::unwrap(import_aten(node, node.name, table));
}

}  // namespace
}  // namespace npu::torch_import

// The macro registers the module during static initialization, because pybind11 needs an embedded
// module to be known before the interpreter starts. The body runs later, at the script's first
// import of importer_probe, so the boundary is installed before Python can call the function.
PYBIND11_EMBEDDED_MODULE(importer_probe, m) {
  npu::pyutil::install_boundary();
  m.def("import_inplace_add", &npu::torch_import::import_inplace_add);
}

namespace npu::torch_import {
namespace {

class PythonArgumentsTest : public testing::TracedImportTest {
 protected:
  static fx::Argument value_of(const std::string& expression) {
    py::object object = eval(expression);
    // The local object gives up its reference on return, and a value such as 2**31 has no other
    // owner, so the argument depends on PyRef holding a reference of its own.
    return fx::Argument{fx::ArgValue{fx::PyRef::borrow(object.ptr())}};
  }
  template <class T>
  static std::string read_text(const base::Result<T>& result) {
    // Success and failure are both turned into text, with "ok " in front of a value, so one string
    // comparison checks the outcome together with the value or the whole message.
    return result.is_error() ? result.error().message() : "ok " + base::debug_string(*result);
  }
};

TEST_F(PythonArgumentsTest, PythonValueReadersCheckKindAndRange) {
  // 2**31 - 1 = 2147483647 is the largest 32-bit signed value. One more must overflow the i32
  // reader and still fit the u64 reader, while -1 must fail in the u64 reader.
  const fx::Argument largest = value_of("2**31 - 1"), too_large = value_of("2**31"),
                     text = value_of("'fp8-E4M3'"), none_value = value_of("None"),
                     negative = value_of("-1"), none = testing::arg_none(),
                     number = testing::arg_int(3);
  const std::string too_large_form = base::debug_string(too_large);
  EXPECT_EQ(read_text(extract_py_i32(largest)), "ok 2147483647");
  EXPECT_EQ(read_text(extract_py_i32(too_large)),
            "can't extract value from " + too_large_form +
                " : OverflowError: out of range integral type conversion attempted");
  EXPECT_EQ(read_text(extract_py_u64(too_large)), "ok 2147483648");
  // Only the start of this message is fixed, up to the exception's type; the rest is Python's
  // wording, and the full text is printed if the check fails.
  EXPECT_TRUE(read_text(extract_py_u64(negative))
                  .starts_with("can't extract value from " + base::debug_string(negative) +
                               " : OverflowError: "))
      << read_text(extract_py_u64(negative));
  EXPECT_EQ(read_text(extract_py_string(text)), "ok \"fp8-E4M3\"");
  EXPECT_EQ(read_text(extract_py_string(largest)),
            "can't extract value from " + base::debug_string(largest) +
                " : TypeError: 'int' object cannot be converted to 'PyString'");
  EXPECT_EQ(read_text(extract_py_optional_string(none_value)), "ok None");
  EXPECT_EQ(read_text(extract_py_optional_string(text)), "ok Some(\"fp8-E4M3\")");
  // Python's None inside a Python value reads as an empty optional, but the graph's own None
  // argument holds no Python object and is an error.
  EXPECT_EQ(read_text(extract_py_optional_string(none)), "Argument None is not Py value");
  EXPECT_EQ(read_text(extract_py_i32(number)), "Argument Int(3) is not Py value");
}

TEST_F(PythonArgumentsTest, TextAttributesAcceptAPythonString) {
  const fx::Argument tanh = value_of("'tanh'"), three = value_of("3");
  EXPECT_EQ(read_text(convert_argument<std::string>(tanh)), "ok \"tanh\"");
  EXPECT_EQ(read_text(convert_argument<std::string>(three)),
            "incompatible argument type for String, input is " + base::debug_string(three));
  TensorTable table;
  auto operand = arg_to_tensor(&tanh, table);
  // Two layers are checked: the outer result says that reading raised no error, the inner optional
  // that no tensor was found.
  ASSERT_TRUE(operand.has_value());
  EXPECT_FALSE(operand->has_value()) << "a Python object is no tensor";
}

TEST_F(PythonArgumentsTest, EveryAdditionOfATracedResnetImportsItsTwoOperands) {
  exec("import torch, torchvision, velmora_torch_ext\n"
       "torch.manual_seed(0)\n"
       "gm = velmora_torch_ext.trace_module(torchvision.models.resnet18().eval(),\n"
       "                                    [torch.randn(1, 3, 32, 32)], {})\n");
  const fx::Graph graph = traced_graph();
  auto table = traced_tensors(graph);
  ASSERT_TRUE(table.has_value()) << table.error().to_string();

  std::map<std::string, int> counts;
  for (const auto& [name, node] : graph.named_nodes) {
    const auto* target = std::get_if<fx::TargetTorchOp>(&node.target.value);
    if (target == nullptr || (target->name != "aten::add.Tensor" && target->name != "aten::add_.Tensor")) {
      continue;
    }
    SCOPED_TRACE(name);
    ++counts[target->name];
    // The index a new constant will get is the last key plus one, e.g. 41 after 40. It must be
    // read before the import, which may add that constant, and again for each node because the
    // table keeps growing.
    const ir_common::TensorIndex next{table->tensors.inner.map.last()->first.value + 1};
    auto imported = import_aten(node, name, *table);
    ASSERT_TRUE(imported.has_value()) << imported.error().to_string();
    ASSERT_EQ(node.args.size(), 2u);
    // A node operand is that node's tensor; a number (batch norm's epsilon) a new constant.
    std::vector<ir_common::TensorIndex> operands;
    for (const fx::Argument& argument : node.args) {
      if (const auto* operand = std::get_if<fx::ArgNode>(&argument.value)) {
        operands.push_back(*get_tensor(*table, operand->name, 0));
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<fx::ArgFloat>(argument.value)) << base::debug_string(argument);
      // The same index would be pushed for a second number, so this expects at most one number per
      // addition.
      operands.push_back(next);
      const ir_common::TensorLike& constant = table->tensors.get(next);
      EXPECT_EQ(constant.element_type, ir_common::ElementType(ir_common::ElementKind::Float64));
      double value = 0;
      // The size is asserted first because the copy below reads exactly eight bytes from an
      // untyped buffer.
      ASSERT_EQ(constant.buffer.as_bytes().size(), sizeof value);
      std::memcpy(&value, constant.buffer.as_bytes().data(), sizeof value);
      EXPECT_EQ(value, std::get<fx::ArgFloat>(argument.value).value);
    }
    EXPECT_EQ(imported->inputs, operands);
    EXPECT_EQ(imported->outputs, std::vector{*get_tensor(*table, name, 0)});
    const aten::Aten expected = target->name == "aten::add.Tensor"
                                    ? aten::Aten(aten::op::AddTensor{aten::Scalar::of_int(1)})
                                    : aten::Aten(aten::op::Add_Tensor{aten::Scalar::of_int(1)});
    EXPECT_EQ(imported->op, expected);
  }
  // ResNet-18 has four stages of two blocks, hence 8. It has 1 + 16 + 3 = 20 batch norms, so the
  // next check asks for more than one addition per batch norm on average. A name that was not met
  // counts as 0 and fails.
  EXPECT_EQ(counts["aten::add_.Tensor"], 8) << "one residual addition per basic block";
  EXPECT_GT(counts["aten::add.Tensor"], 20) << "batch norm's additions";
}

TEST_F(PythonArgumentsTest, AStopInsideTheDispatchRaisesPanicException) {
  exec(R"PY(
import importer_probe
from native_compiler_runtime import PanicException
try:
    importer_probe.import_inplace_add(2, False)
    outcome = "no exception"
except PanicException as e:
    outcome = str(e)
importer_probe.import_inplace_add(2, True)
alive = sum(range(4))
)PY");
  // The failing call comes first in the script, so the good call and the sum 0 + 1 + 2 + 3 = 6
  // show that the interpreter and the importer still work after a stop.
  EXPECT_EQ(eval("outcome").cast<std::string>(),
            "assertion failed: import_aten needs a TorchOp target");
  EXPECT_EQ(eval("alive").cast<int>(), 6);
}

}  // namespace
}  // namespace npu::torch_import
