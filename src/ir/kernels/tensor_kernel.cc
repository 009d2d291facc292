// Tensor kernels: forms and reader, the logical inputs and the descriptors handed from stage to
// stage, and the printed table. The checks are tensor_kernel_verify.cc.
#include "ir/kernels/tensor_kernel.h"

#include <fmt/format.h>

#include "base/forms_impl.h"
#include "ir/kernels/messages.h"

namespace npu::ir {

NPU_DEFINE_FORMS(TensorKernel)

base::Result<TensorKernel, base::FromValueError> TensorKernel::from_value(
    const base::JsonValue& value) {
  return base::from_value<TensorKernel>(value);
}

base::Result<std::vector<NamedRead>> TensorKernel::named_reads() const {
  std::vector<NamedRead> named;
  std::size_t i = 0;
  while (i < reads.size()) {
    if (reads[i].has_subtraction_tensor()) {
      if (i + 1 == reads.size()) {
        return base::ErrorReport(std::string(kernel_message::kSubtractionTensorMissing));
      }
      named.emplace_back(i, i + 1);
      i += 2;
    } else {
      named.emplace_back(i, std::nullopt);
      i += 1;
    }
  }
  return named;
}

base::Result<std::vector<TensorDescriptor>> TensorKernel::read_output_descriptors() const {
  const std::vector<NamedRead> named = NPU_TRY(named_reads());
  std::vector<TensorDescriptor> descriptors;
  descriptors.reserve(named.size());
  for (const auto& [read, subtraction_tensor] : named) {
    descriptors.push_back(NPU_TRY(reads[read].output_descriptor()));
  }
  return descriptors;
}

base::Result<std::vector<TensorDescriptor>> TensorKernel::vector_ops_input_descriptors() const {
  std::vector<TensorDescriptor> read_outputs = NPU_TRY(read_output_descriptors());
  const std::size_t needed = ein_ops ? 2 : 1;
  if (read_outputs.size() < needed) {
    return base::ErrorReport(std::string(kernel_message::kProgramInputsUnchecked));
  }
  if (!ein_ops) return read_outputs;
  std::vector<TensorDescriptor> descriptors;
  descriptors.push_back(NPU_TRY(ein_ops->output_descriptor()));
  for (std::size_t i = 2; i < read_outputs.size(); ++i) descriptors.push_back(read_outputs[i]);
  return descriptors;
}

std::vector<TensorDescriptor> TensorKernel::input_descriptors() const {
  std::vector<TensorDescriptor> descriptors;
  descriptors.reserve(reads.size());
  for (const Read& read : reads) descriptors.push_back(read.input);
  return descriptors;
}

base::TextTable TensorKernel::to_table() const {
  base::TextTable table;
  table.style = base::TableStyle::simple();
  auto append = [&table](std::vector<base::TableRow> rows) {
    for (base::TableRow& row : rows) table.rows.push_back(std::move(row));
  };
  for (std::size_t i = 0; i < reads.size(); ++i) {
    append(reads[i].to_rows(fmt::format("INPUT[{}]", i)));
  }
  if (ein_ops) append(ein_ops->to_rows());
  if (vector_ops) append(vector_ops->to_rows());
  append(write.to_rows());
  return table;
}

void display(std::string& out, const TensorKernel& kernel) { out += kernel.to_table().render(); }

}  // namespace npu::ir
