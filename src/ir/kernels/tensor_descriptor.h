#pragma once
// The (shape, element type) descriptor of one value flowing through a tensor kernel: a read's
// input and output, the einsum stage's input and output, the vector-operation program's inputs
// and both sides of the write.

#include <string>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

struct TensorDescriptor {
  ir_common::TaggedShape shape;
  ir_common::ElementType element_type;

  static base::Result<TensorDescriptor, base::FromValueError> from_value(
      const base::JsonValue& value);

  // Same axes (tag and size) in the same order, and equal element types, quantisation included.
  bool operator==(const TensorDescriptor&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorDescriptor>("TensorDescriptor", field("shape", &TensorDescriptor::shape),
                                    field("element_type", &TensorDescriptor::element_type));
  }
};
NPU_DECLARE_FORMS(TensorDescriptor)
// "shape: " shape ", element_type: " element type.
void display(std::string& out, const TensorDescriptor& descriptor);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::TensorDescriptor);
