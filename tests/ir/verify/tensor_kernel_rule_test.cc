// The TensorKernel rule through the dispatch: operand lookups first, then the kernel against the
// operator's tensors, then the kernel's own check; its detail table; and a DFG holding such an
// operator through the container bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/velmora_ir.h"
#include "ir/graph/stored_form.h"
#include "ir/kernels/tensor_kernel.h"
#include "tests/ir/kernels/tensor_kernel_fixtures.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using kernel_fixtures::ls_shape;
using tensor_kernel_fixtures::bare_read;
using tensor_kernel_fixtures::copy_kernel;
using tensor_kernel_fixtures::descriptor;
using tensor_kernel_fixtures::et;

// One Float32 read of [4, 6] written unchanged.
TensorKernel tk_rule_kernel() {
  // The kernel stays free of strides and vector operations, so that a failing case can be put down
  // to the one thing it changes.
  TensorKernel kernel;
  kernel.reads = {bare_read(ls_shape({{"H", 4}, {"W", 6}}))};
  // One descriptor fills both places of the write, so its shapes and element types agree from the
  // start. Cases that need a disagreement edit a copy afterwards.
  const TensorDescriptor out = descriptor(ls_shape({{"H", 4}, {"W", 6}}), et(ElementKind::Float32));
  kernel.write = Write{out, out};
  return kernel;
}

// The kernel and the ids are taken by value and moved on, so a caller can pass the same kernel to
// several operators and keep its own copy intact.
OperatorKind tk_rule_operator(TensorKernel kernel, std::vector<std::uint64_t> inputs,
                              std::uint64_t output) {
  return OperatorKind(kind::TensorKernel{vts(std::move(inputs)), vt(output), std::move(kernel)});
}

// The innermost message: the kernel's own check puts its table above the cause.
std::string tk_rule_cause(const ir_common::TensorLookup& tensors, OperatorKind op_kind) {
  auto status = verify_operator_kind(tensors, Operator{"", std::move(op_kind)});
  // An empty string stands for success, which lets the table hold one text for each case. On
  // failure the chain runs from the outermost message to the innermost, so back() is the cause.
  return status ? std::string() : status.error().chain().back();
}

TEST(TensorKernelRule, ThroughTheDispatch) {
  struct Case {
    const char* what;
    TensorLikeMap tensors;
    OperatorKind op;
    std::string expected;
  };
  // Operands are matched by element count, not by shape: 4 * 6 = 24 agrees with [24] and with [2,
  // 12], whereas [25] and [4, 5] with its 20 elements do not.
  const TensorLike f32_24 = plain({24});
  TensorKernel two_reads = tk_rule_kernel();
  // Appending a vector's own front element is well defined even if the vector has to grow, so no
  // temporary is needed.
  two_reads.reads.push_back(two_reads.reads.front());
  TensorKernel broken = tk_rule_kernel();
  // The Float64 edit is paired with a Float64 tensor 2 in the last case. The output comparison
  // then agrees, and the kernel's own check is the first thing left to fail.
  broken.write.output.element_type = et(ElementKind::Float64);
  // Several rows fix the order of the checks. An empty kernel with a missing input reports the
  // lookup, so lookups precede the kernel. The read count must equal the input count in both
  // directions. A dynamic input passes once its sizes are determined, and a symbolic output is
  // refused because it has no volume.
  const std::vector<Case> cases = {
      {"a [4, 6] read of a tensor of 24 elements", tensors_at({{1, f32_24}, {2, plain({2, 12})}}),
       tk_rule_operator(tk_rule_kernel(), {1}, 2), ""},
      {"missing input before the kernel is looked at", tensors_at({{2, f32_24}}),
       tk_rule_operator(TensorKernel{}, {1}, 2), "no tensor exists for 1"},
      {"missing output", tensors_at({{1, f32_24}}), tk_rule_operator(tk_rule_kernel(), {1}, 2),
       "no tensor exists for 2"},
      {"Float32 read of a Bfloat16 tensor",
       tensors_at({{1, plain({24}, ElementKind::Bfloat16)}, {2, f32_24}}),
       tk_rule_operator(tk_rule_kernel(), {1}, 2), "Input tensor mismatch"},
      {"read volume differs", tensors_at({{1, plain({25})}, {2, f32_24}}),
       tk_rule_operator(tk_rule_kernel(), {1}, 2), "Input tensor mismatch"},
      {"wrong output", tensors_at({{1, f32_24}, {2, plain({4, 5})}}),
       tk_rule_operator(tk_rule_kernel(), {1}, 2), "Output tensor mismatch"},
      {"fewer reads than inputs", tensors_at({{1, f32_24}, {2, f32_24}, {3, f32_24}}),
       tk_rule_operator(tk_rule_kernel(), {1, 2}, 3),
       "the kernel has 1 reads but the operator has 2 input tensors"},
      {"more reads than inputs", tensors_at({{1, f32_24}, {3, f32_24}}),
       tk_rule_operator(two_reads, {1}, 3),
       "the kernel has 2 reads but the operator has 1 input tensors"},
      {"undetermined dynamic input",
       tensors_at({{1, typed(undetermined(2), ElementType(ElementKind::Float32))}, {2, f32_24}}),
       tk_rule_operator(tk_rule_kernel(), {1}, 2),
       "the volume of input tensor 0 (\"\") cannot be determined from its shape " +
           ir_common::to_string(undetermined(2).shape)},
      {"symbolic output", tensors_at({{1, f32_24}, {2, symbolic({ir_common::SymExpr::var("s")})}}),
       tk_rule_operator(tk_rule_kernel(), {1}, 2),
       "the volume of output tensor (\"\") cannot be determined from its shape " +
           ir_common::to_string(symbolic({ir_common::SymExpr::var("s")}).shape)},
      {"determined dynamic input",
       tensors_at({{1, determined({4, 6})}, {2, f32_24}}),
       tk_rule_operator(tk_rule_kernel(), {1}, 2), ""},
      {"kernel's own check after its tensors", tensors_at({{1, f32_24}, {2, plain({24}, ElementKind::Float64)}}),
       tk_rule_operator(broken, {1}, 2), "unsupported type: f64"},
  };
  // The cause is compared in full, so extra wording or a different failure cannot slip through.
  for (const Case& c : cases) EXPECT_EQ(tk_rule_cause(c.tensors, c.op), c.expected) << c.what;
}

TEST(TensorKernelRule, TablesShown) {
  const OperatorKind op = tk_rule_operator(copy_kernel(), {1}, 2);
  const std::vector<base::TextTable> tables = op.detail_tables();
  // This has to stop the test, because the next line indexes the first table.
  ASSERT_EQ(tables.size(), 1u);
  // The operator is expected to show the kernel's own table unchanged, so comparing renderings
  // avoids repeating the layout here.
  EXPECT_EQ(tables[0].render(), copy_kernel().to_table().render());
}

TEST(TensorKernelRule, DfgRoundTripsThroughContainerBytes) {
  SerializedGraph stored;
  // Tensors take their ids from the push order: the [24] tensor becomes 0 and the [4, 6] tensor
  // becomes 1. The inputs, the outputs and the operator below refer to them by these numbers.
  stored.tensors.push(plain({24}));
  stored.tensors.push(plain({4, 6}));
  stored.inputs = {vt(0)};
  stored.outputs = {vt(1)};
  TensorKernel kernel = tk_rule_kernel();
  // Strides and a vector program are filled in so that the bytes have to carry these nested parts
  // too, not just empty lists.
  kernel.reads[0].strides = {{kernel_fixtures::ls_tag("W"), 2}};
  kernel.vector_ops = tensor_kernel_fixtures::square_program();
  stored.operators.add_operator(Operator{"kernel", tk_rule_operator(kernel, {0}, 1)});
  // `stored` is moved into the graph here, so anything to be added to it must come before this
  // line.
  const container::VelmoraIR ir{Graph::from_serialized(std::move(stored))};
  auto bytes = ir.to_bytes();
  // The assertions on both results guard the dereferences that follow; continuing after a failed
  // write or read would access a value that is not there.
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
  auto read = container::VelmoraIR::from_bytes(*bytes);
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  // get_if yields null when the container came back holding another kind of value. The pointer
  // refers into `read`, which must outlive it.
  const auto* graph = std::get_if<Graph>(&read->value);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(base::debug_string(*graph), base::debug_string(std::get<Graph>(ir.value)));
  // Equal debug texts prove little if the printer leaves strides out. This line shows that the
  // stride is part of the text, so losing it on the way would have been noticed.
  EXPECT_NE(base::debug_string(*graph).find("Stride { axis: "), std::string::npos);
}

}  // namespace
}  // namespace npu::ir::verify_testing
