#include "ir/kernels/tensor_descriptor.h"

#include "base/forms_impl.h"

namespace npu::ir {

base::Result<TensorDescriptor, base::FromValueError> TensorDescriptor::from_value(
    const base::JsonValue& value) {
  return base::from_value<TensorDescriptor>(value);
}

NPU_DEFINE_FORMS(TensorDescriptor)

void display(std::string& out, const TensorDescriptor& descriptor) {
  out += "shape: ";
  display(out, descriptor.shape);
  out += ", element_type: ";
  out += descriptor.element_type.to_string();
}

}  // namespace npu::ir
