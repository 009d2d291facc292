// Debug forms of the FX model, as print_torch_gm and the import's messages show them.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "fx/graph_module.h"

namespace npu::fx {
namespace {

using base::debug_string;

// Plain TEST cases suffice, as these values are built in C++ and hold no Python object; no
// interpreter is started for them.
TEST(FxDebugFormTest, ArgumentsTargetsAndSizes) {
  // Covers a large float, which prints with an exponent, a kind without a payload, which prints as
  // its bare name, and a device without an index, which prints None.
  std::vector<Argument> args{{ArgNode{"x"}}, {ArgInt{1}}, {ArgNoneTuple{2}}, {ArgFloat{1e16}},
                             {ArgOptionalNodeList{{"a", std::nullopt}}}, {ArgEmptyList{}},
                             {ArgDevice{{DeviceCuda{0}}}}, {ArgDevice{{DeviceCpu{}}}}};
  EXPECT_EQ(debug_string(args),
            "[Node(\"x\"), Int(1), NoneTuple(2), Float(1e16), "
            "OptionalNodeList([Some(\"a\"), None]), EmptyList, Device(Cuda(Some(0))), "
            "Device(Cpu(None))]");

  auto s0 = SymExpr::var("s0");
  // The operands print in the order the node stores them, here the constant before the variable.
  EXPECT_EQ(debug_string(SymExpr::binop_sorted(SymExprOp::Mul, SymExpr::constant(2), s0)),
            "BinOp { op: Mul, args: (Const(2), Var(\"s0\")) }");

  // The empty callable is enough because printing shows the name and does not call it.
  CustomFn fn{"my_op", std::make_shared<const CustomFn::Callable>()};
  EXPECT_EQ(debug_string(Target{TargetCustomFn{fn}}), "CustomFn(CustomFn(my_op))");
  EXPECT_EQ(debug_string(Target{TargetStr{"relu"}}), "Str(\"relu\")");
}

TEST(FxDebugFormTest, RecordsListEveryFieldInOrder) {
  // dtype and the two flags are left at their defaults and must still appear in the text, since
  // the whole string is compared. A new, renamed or moved field changes the expected text here.
  TensorMeta meta;
  meta.shape = {SymExpr::constant(2)};
  meta.stride = {SymExpr::constant(1)};
  meta.memory_format = MemoryFormat::ChannelsLast;
  EXPECT_EQ(debug_string(meta),
            "TensorMeta { shape: [Const(2)], dtype: Float32, requires_grad: false, "
            "stride: [Const(1)], memory_format: Some(ChannelsLast), is_quantized: false, "
            "qparams: {} }");

  Node node;
  node.name = "out";
  node.op = NodeOp::Output;
  node.target = {TargetStr{"output"}};
  GraphModule module;
  module.graph.named_nodes.insert({"out", node});
  // The module gets a parameter so that the comparison shows it is left out of the printed form.
  module.parameters.insert({"w", TensorBytes{16, 4}});
  // A module prints as its graph; a null reference prints as address 0.
  EXPECT_EQ(debug_string(module),
            "Graph { origin: Py(0x0), named_nodes: {\"out\": Node { origin: Py(0x0), name: "
            "\"out\", op: Output, target: Str(\"output\"), args: [], kwargs: {}, stack_trace: "
            "None, meta: {}, tensor_meta: None, users: [] }} }");
}

}  // namespace
}  // namespace npu::fx
