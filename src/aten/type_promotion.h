#pragma once
// PyTorch's type promotion over the DFG's element types: the element type an operator computes
// in for its tensor and number operands, whether PyTorch writes a result of one type in place
// into a tensor of another, and the element types' aten names. The DFG kinds PyTorch has no
// counterpart of (the narrow and quantised ones) take part in no promotion.

#include <optional>

#include "aten/value_types.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/element_type.h"

namespace npu::aten {

// Whether PyTorch has an element type of this kind (bool, the integers it has, the floats).
bool has_torch_type(ir_common::ElementKind kind);

// PyTorch's result-type state over the operands of one operator. Operands of more dimensions
// decide before 0-dimensional ones, and those before wrapped Python numbers (a
// WrappedScalarShape tensor, or a number attribute; a floating one counts as float32), unless a
// later one is of a higher category (integer over bool, floating over both).
class ResultType {
 public:
  // False, and the operand left out, for a tensor whose element type PyTorch has no
  // counterpart of.
  bool add(const ir_common::TensorLike& tensor);
  // A number attribute: a Float as float32, an Int as int64, and a Bool as int64 too, as
  // PyTorch's Scalar overloads wrap it (a bool tensor and True add to int64 there).
  void add(const Scalar& number);
  // The promoted kind; none before any operand.
  std::optional<ir_common::ElementKind> kind() const;

 private:
  std::optional<ir_common::ElementKind> dimensioned_;
  std::optional<ir_common::ElementKind> zero_dimensional_;
  std::optional<ir_common::ElementKind> wrapped_;
};

// The element type PyTorch's elementwise operators compute in for these two operands; none for
// an element type PyTorch has no counterpart of.
std::optional<ir_common::ElementKind> elementwise_result_kind(const ir_common::TensorLike& self,
                                                              const ir_common::TensorLike& other);

// Whether PyTorch writes a result of `from` into a tensor of `to` in place: never a floating
// result into an integer or boolean tensor, nor an integer result into a boolean one.
bool casts_in_place(ir_common::ElementKind from, ir_common::ElementKind to);

// Whether the kind is bool or an integer: what PyTorch's floating operators compute in float32.
bool is_integral_or_bool(ir_common::ElementKind kind);

// The aten element type of a DFG element kind; none for the kinds aten has no name for.
std::optional<ScalarType> aten_scalar_type(ir_common::ElementKind kind);
// The DFG element kind of an aten element type; none for the complex and quantised ones.
std::optional<ir_common::ElementKind> element_kind_of(ScalarType type);

}  // namespace npu::aten
