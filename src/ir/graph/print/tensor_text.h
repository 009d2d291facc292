#pragma once
// How the DFG text describes one tensor: "BufferedTensor(LabeledShape(1, 3), f32)" for a tensor
// with data, "Tensor(...)" for one without; the shape as its kind's name around its sizes and
// the element type as its short name, with the quantisation of a quantised type.

#include <string>
#include <string_view>

#include "ir_common/tensor/shape.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

// "BufferedTensor" when the tensor's buffer holds bytes, else "Tensor".
std::string_view tensor_kind_name(const ir_common::TensorLike& tensor);
// The kind's name around the sizes: a projection's four parts and alignment quoted
// ("N=2 | C=4 | W=8 | H=16 [32]"), else the symbolic sizes where the shape has them, else the
// concrete sizes, joined by ", ".
std::string shape_text(const ir_common::TensorShape& shape);
// The short name ("f32"); for a quantised type "i8([AxisIndex(0)], (-1, 1), 1)": the axes, the
// first parameter's min and max, and the number of parameters. A quantised type without
// parameters prints "(none, none)" and 0, never reading past its list.
std::string element_type_text(const ir_common::ElementType& element_type);
// Tensor kind, then shape and element type in parentheses.
std::string tensor_description(const ir_common::TensorLike& tensor);

}  // namespace npu::ir
