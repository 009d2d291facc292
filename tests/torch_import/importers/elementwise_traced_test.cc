// The elementwise, activation, single-operand and constant-producing importers on graphs that the
// stand-in tracer makes from small models: each node imports to the operator its call means,
// over the tensors of its arguments and its own output, and the operator's shape inference
// gives back the traced output sizes.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/fx/fx_python.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/dispatch.h"
#include "torch_import/importers/tensor_arguments.h"
#include "torch_import/tensors/populate.h"

namespace py = pybind11;

namespace npu::torch_import {
namespace {

namespace op = aten::op;
using aten::Scalar;

// Gives these tests a suite name over the shared fixture, whose SetUpTestSuite imports torch, F
// and the tracer before the first test, so the model sources below use torch and F without
// importing them. TEST_F bodies derive from this class, which is how they reach the protected
// expect_traced_imports.
class TracedElementwiseTest : public testing::TracedImportTest {};

// The literal in the model decides which helper a row needs: `torch.remainder(a, 3)` carries an
// Int, `b != 2.5` a Float.
Scalar traced_int(std::int64_t v) { return Scalar::of_int(v); }
Scalar traced_float(double v) { return Scalar::of_float(v); }

// relu6 traces to hardtanh with Int bounds, F.hardtanh with Float ones; gelu's approximation
// arrives as a Python str.
TEST_F(TracedElementwiseTest, ActivationsAndAComparisonOfATracedModule) {
  // Rows follow the order in which Python evaluates the calls, innermost first: relu before
  // sigmoid, and relu6 before the leaky_relu around it. A row is matched by position and node
  // name, and the first wrong name ends the check. The bounds -1 and 1 and the slope 0.01 are the
  // defaults of F.hardtanh and F.leaky_relu, which the model does not write out.
  expect_traced_imports(R"PY(
class M(torch.nn.Module):
    def forward(self, x):
        a = torch.sigmoid(torch.relu(x))
        b = F.hardtanh(F.gelu(a, approximate="tanh"))
        return F.leaky_relu(F.relu6(b)) > 0.5
)PY",
                        "[torch.randn(2, 3, 4)]",
                        {
                            {"relu", op::Relu{}},
                            {"sigmoid", op::Sigmoid{}},
                            {"gelu", op::Gelu{"tanh"}},
                            {"hardtanh", op::Hardtanh{traced_float(-1), traced_float(1)}},
                            {"hardtanh_1", op::Hardtanh{traced_int(0), traced_int(6)}},
                            {"leaky_relu", op::LeakyRelu{traced_float(0.01)}},
                            {"gt", op::GtScalar{traced_float(0.5)}},
                        });
}

// The kind of the second argument picks the overload: pow with the number 2 keeps it as an
// attribute of PowTensorScalar, pow with y becomes PowTensorTensor over two operands. pow, round,
// max, min and any are Python builtins, so even their first node gets a suffix (pow_1, max_1),
// while the first add stays bare.
TEST_F(TracedElementwiseTest, BinarySingleOperandAndConstantCallsOfATracedModule) {
  // The model names no dtype for rand, randn and scalar_tensor, so their rows expect PyTorch's
  // default, float32; randperm defaults to int64 instead.
  const aten::TensorOptions f32{aten::ScalarType::Float, aten::Device::cpu()};
  const aten::TensorOptions i64{aten::ScalarType::Int64, aten::Device::cpu()};
  const aten::TensorOptions bf16{aten::ScalarType::BFloat16, aten::Device::cpu()};
  // The constant producers take no tensors, so their operand lists must come out empty. Ranks
  // differ here: scalar_tensor, max, min and any give tensors without dimensions, and add_4 must
  // broadcast {2, 3} with such a tensor back to {2, 3}. A call added to the model needs its row
  // where Python evaluates it, and can renumber later nodes of the same name.
  expect_traced_imports(R"PY(
class M(torch.nn.Module):
    def forward(self, x, y):
        a = torch.pow(torch.maximum(x, y), 2) + torch.pow(torch.minimum(x, y), y)
        b = torch.remainder(a, 3) + torch.fmod(a, y)
        c = ((b == y) | (b != 2.5)).to(torch.bfloat16)
        d = torch.tanh(torch.rsqrt(torch.sqrt(torch.sign(x).clone())))
        e = torch.sin(x).neg().reciprocal().round() + torch.isinf(y)
        f = torch.rand(2, 3) + torch.randn(2, 3) + torch.scalar_tensor(3.0)
        return c, d, e, f, torch.randperm(4), x.max(), y.min(), (x > 0).any()
)PY",
                        "[torch.randn(2, 3), torch.randn(2, 3)]",
                        {
                            {"maximum", op::Maximum{}},
                            {"pow_1", op::PowTensorScalar{traced_int(2)}},
                            {"minimum", op::Minimum{}},
                            {"pow_2", op::PowTensorTensor{}},
                            {"add", op::AddTensor{traced_int(1)}},
                            {"remainder", op::RemainderScalar{traced_int(3)}},
                            {"fmod", op::FmodTensor{}},
                            {"add_1", op::AddTensor{traced_int(1)}},
                            {"eq", op::EqTensor{}},
                            {"ne", op::NeScalar{traced_float(2.5)}},
                            {"bitwise_or", op::BitwiseOrTensor{}},
                            {"_to_copy", op::ToCopy{bf16, false}},
                            {"sign", op::Sign{}},
                            {"clone", op::Clone{}},
                            {"sqrt", op::Sqrt{}},
                            {"rsqrt", op::Rsqrt{}},
                            {"tanh", op::Tanh{}},
                            {"sin", op::Sin{}},
                            {"neg", op::Neg{}},
                            {"reciprocal", op::Reciprocal{}},
                            {"round_1", op::Round{}},
                            {"isinf", op::Isinf{}},
                            {"add_2", op::AddTensor{traced_int(1)}},
                            {"rand", op::Rand{{2, 3}, f32}},
                            {"randn", op::Randn{{2, 3}, f32}},
                            {"add_3", op::AddTensor{traced_int(1)}},
                            {"scalar_tensor", op::ScalarTensor{traced_float(3), f32}},
                            {"add_4", op::AddTensor{traced_int(1)}},
                            {"randperm", op::Randperm{4, i64}},
                            {"max_1", op::Max{}},
                            {"min_1", op::Min{}},
                            {"gt", op::GtScalar{traced_int(0)}},
                            {"any_1", op::Any{}},
                        });
}

}  // namespace
}  // namespace npu::torch_import
