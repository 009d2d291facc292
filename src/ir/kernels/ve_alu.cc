/*
 * Turns raw ALU ids into named ALUs and sorts element types into floating or integer, with an
 * error report for whatever fits neither.
 */
#include "ir/kernels/ve_alu.h"

#include <fmt/format.h>

#include "base/debug.h"
#include "ir/kernels/messages.h"

namespace npu::ir {

base::Result<VeAlu> from_alu_id(AluId id) {
  // The name table's size is the bound, so 30 passes and 31 is refused before the cast.
  if (id.inner >= enum_names(VeAlu{}).size()) {
    return base::ErrorReport(
        fmt::format(fmt::runtime(kernel_message::kNotAluId), base::debug_string(id)));
  }
  return static_cast<VeAlu>(id.inner);
}

base::Result<bool> is_float_element_type(const ir_common::ElementType& element_type) {
  switch (element_type.kind()) {
    case ir_common::ElementKind::Float32:
      return true;
    case ir_common::ElementKind::RawInt32:
    case ir_common::ElementKind::Int32:
      return false;
    default:
      return base::ErrorReport(std::string(kernel_message::kNotSupported));
  }
}

}  // namespace npu::ir
