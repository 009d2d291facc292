#pragma once
// PyTorch's type promotion over the DFG's element types, for the operators the import rewrites:
// the element type an elementwise operator of two operands computes in, and whether PyTorch
// writes a result of one type in place into a tensor of another.

#include <optional>

#include "aten/value_types.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/element_type.h"

namespace npu::torch_import {

// The element type PyTorch's elementwise operators compute in for these two operands. Operands
// of more dimensions decide before 0-dimensional ones, and those before wrapped Python numbers
// (a WrappedScalarShape constant, whose float counts as float32), unless a later one is of a
// higher category (integer over bool, floating over both). None for an element type PyTorch
// has no counterpart of.
std::optional<ir_common::ElementKind> elementwise_result_kind(const ir_common::TensorLike& self,
                                                              const ir_common::TensorLike& other);

// Whether PyTorch writes a result of `from` into a tensor of `to` in place: never a floating
// result into an integer or boolean tensor, nor an integer result into a boolean one.
bool casts_in_place(ir_common::ElementKind from, ir_common::ElementKind to);

// The aten element type of a DFG element kind; none for the kinds aten has no name for.
std::optional<aten::ScalarType> aten_scalar_type(ir_common::ElementKind kind);

}  // namespace npu::torch_import
