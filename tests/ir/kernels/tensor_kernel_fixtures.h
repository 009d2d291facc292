#pragma once
// Shared helpers of the read and tensor-kernel tests: descriptors, reads and small kernels built
// from tagged shapes, and the verdict text of a check.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir/kernels/tensor_kernel.h"
#include "tests/ir/kernels/kernel_fixtures.h"

namespace npu::ir::tensor_kernel_fixtures {

using ir_common::ElementKind;
using ir_common::ElementType;
using kernel_fixtures::ls_shape;
using kernel_fixtures::ls_tag;

inline ElementType et(ElementKind kind) { return ElementType(kind); }

inline ElementType quantized_int8(double min, double max) {
  return ElementType::quantized(ElementKind::Int8, ir_common::QuantizationInfo{{{min, max}}, {}});
}

inline TensorDescriptor descriptor(ir_common::TaggedShape shape, ElementType type) {
  return TensorDescriptor{std::move(shape), std::move(type)};
}

// A read of `shape` doing nothing to it.
inline Read bare_read(ir_common::TaggedShape shape, ElementKind kind = ElementKind::Float32) {
  Read read;
  read.input = descriptor(std::move(shape), et(kind));
  return read;
}

inline Read with_subtraction(Read read, Subtraction::Value subtraction) {
  read.subtraction.value = std::move(subtraction);
  return read;
}

// "ok", or the innermost message of the failure (below any table context).
template <class R>
std::string verdict(const R& result) {
  return result.is_error() ? result.error().chain().back() : std::string("ok");
}

// An einsum stage reducing [C_1=64, W_1=8] of `type` over C_1.
inline EinOps reduce_over_c(ElementKind type = ElementKind::Float32) {
  return EinOps{Reduce{descriptor(ls_shape({{"C", 64}, {"W", 8}}), et(type)), {ls_tag("C")},
                       ReduceMode::Add, ""},
                ""};
}

// Two [C_1=64, W_1=8] Float32 reads, reduced over C_1, written as [W_1=8] Float32.
inline TensorKernel einsum_kernel() {
  TensorKernel kernel;
  kernel.reads = {bare_read(ls_shape({{"C", 64}, {"W", 8}})),
                  bare_read(ls_shape({{"C", 64}, {"W", 8}}))};
  kernel.ein_ops = reduce_over_c();
  const TensorDescriptor out = descriptor(ls_shape({{"W", 8}}), et(ElementKind::Float32));
  kernel.write = Write{out, out};
  return kernel;
}

// One Bfloat16 read of [W_1=4, C_1=8], written from Float32 back to Bfloat16 with the axes
// swapped.
inline TensorKernel copy_kernel() {
  TensorKernel kernel;
  kernel.reads = {bare_read(ls_shape({{"W", 4}, {"C", 8}}), ElementKind::Bfloat16)};
  kernel.write = Write{descriptor(ls_shape({{"W", 4}, {"C", 8}}), et(ElementKind::Float32)),
                       descriptor(ls_shape({{"C", 8}, {"W", 4}}), et(ElementKind::Bfloat16))};
  return kernel;
}

// %2 = %1 * %1 over the program's one input.
inline VectorOps square_program() {
  return VectorOps{{DefId{1}},
                   {Instruction{DefId{2},
                                {expr::Binary{VeBinaryOp::MulF, Operand::of_tensor(1),
                                              Operand::of_tensor(1)}},
                                ""}}};
}

}  // namespace npu::ir::tensor_kernel_fixtures
