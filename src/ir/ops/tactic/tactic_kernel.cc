// Tactic kernels: forms, reader and printed form. The check is tactic_kernel_verify.cc.
#include "ir/ops/tactic/tactic_kernel.h"

#include "base/forms_impl.h"

namespace npu::ir {

NPU_DEFINE_FORMS(TacticKernel)

void display(std::string& out, TacticKind kind) {
  // The enumerator's value is the index, so `enum_names` must list the names in declaration order.
  out += enum_names(kind)[static_cast<std::size_t>(kind)];
}

base::Result<TacticKernel, base::FromValueError> TacticKernel::from_value(
    const base::JsonValue& value) {
  return base::from_value<TacticKernel>(value);
}

void display(std::string& out, const TacticKernel& kernel) {
  out += "kind: ";
  display(out, kernel.kind);
  out += '\n';
  // An empty map leaves out the whole line, so the text then ends after the kind.
  if (!kernel.sparse_axes.inner.empty()) {
    out += "sparse_axes: ";
    ir_common::display(out, kernel.sparse_axes);
    out += '\n';
  }
}

void display_alternate(std::string& out, const TacticKernel& kernel) {
  display(out, kernel);
  // No separator is added, because the display form already ends in a newline.
  out += kernel.inner.to_table().render();
}

}  // namespace npu::ir
