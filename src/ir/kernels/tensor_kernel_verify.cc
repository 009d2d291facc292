// The two checks of a tensor kernel: against the operator's tensors, and of the pipeline itself.
#include <fmt/format.h>

#include <optional>

#include "base/check.h"
#include "base/checked.h"
#include "ir/kernels/messages.h"
#include "ir/kernels/tensor_kernel.h"
#include "ir/kernels/type_checker.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

namespace msg = kernel_message;

// The volume of a tensor's shape; shapes whose sizes are not all known give a report naming the
// tensor instead of reaching the volume query, which stops on them.
base::Result<std::uint64_t> kernel_tensor_volume(const ir_common::TensorLike& tensor,
                                                 const std::string& role) {
  const ir_common::TensorShape& shape = tensor.shape;
  const auto* dynamic = shape.get_if<ir_common::DynamicShape>();
  const bool undetermined =
      dynamic != nullptr &&
      std::get_if<ir_common::dynamic_shape::Determined>(&dynamic->value) == nullptr;
  if (undetermined || shape.get_if<ir_common::DynamicStridedShape>() != nullptr) {
    return base::ErrorReport(fmt::format(fmt::runtime(msg::kVolumeUnknown), role, tensor.name, ir_common::to_string(shape)));
  }
  // Counted with checked arithmetic: a wrapped volume could match the descriptor's.
  base::Result<std::uint64_t> volume = ir_common::checked_volume(shape);
  if (!volume) {
    return base::ErrorReport(fmt::format(fmt::runtime(msg::kVolumeUncounted), role, tensor.name,
                                         volume.error().message()));
  }
  return volume;
}

// The product of a descriptor's sizes; none when it exceeds 64 bits (no tensor has that many).
std::optional<std::uint64_t> descriptor_volume(const TensorDescriptor& descriptor) {
  std::uint64_t n = 1;
  for (const ir_common::TagSize& entry : descriptor.shape.inner) {
    auto product = base::try_mul(n, entry.size);
    if (!product) return std::nullopt;
    n = *product;
  }
  return n;
}

base::Result<bool> descriptor_matches(const TensorDescriptor& descriptor,
                                      const ir_common::TensorLike& tensor, const std::string& role) {
  const std::uint64_t tensor_volume = NPU_TRY(kernel_tensor_volume(tensor, role));
  return descriptor.element_type == tensor.element_type &&
         descriptor_volume(descriptor) == std::optional<std::uint64_t>(tensor_volume);
}

base::ErrorReport kernel_failure(std::string_view message) {
  return base::ErrorReport(std::string(message));
}

std::vector<ir_common::AxisTag> non_trivial_tags(const ir_common::TaggedShape& shape) {
  std::vector<ir_common::AxisTag> tags;
  for (const ir_common::TagSize& entry : shape.inner) {
    if (entry.size > 1) tags.push_back(entry.tag);
  }
  return tags;
}

// The einsum stage with its two operands: their read output types, their reads (with their
// subtraction tensors), then the reduce check. Gives what the stage delivers.
base::Result<TensorDescriptor> verify_einsum_stage(const TensorKernel& kernel, const EinOps& ein_ops,
                                                   const std::vector<NamedRead>& named) {
  if (named.size() < 2) return kernel_failure(msg::kTwoInputs);
  for (std::size_t i = 2; i < named.size(); ++i) {
    if (!kernel.reads[named[i].first].subtraction.is<subtraction::None>()) {
      return kernel_failure(msg::kZeroPointOnlyEinOps);
    }
  }
  const ir_common::ElementType& einops_input_type = ein_ops.reduce.input.element_type;
  for (std::size_t i = 0; i < 2; ++i) {
    const Read& read = kernel.reads[named[i].first];
    const ir_common::ElementType read_output_type = read_output_element_type(read.input.element_type);
    if (read_output_type != einops_input_type) {
      return base::equality_failed(msg::kEinOpsTypeMismatch, msg::kReadOutputTypeText,
                                   read_output_type, msg::kEinOpsInputTypeText, einops_input_type);
    }
    const Read* subtraction_tensor =
        named[i].second ? &kernel.reads[*named[i].second] : nullptr;
    NPU_TRY(read.verify_with_subtraction_tensor(subtraction_tensor));
  }
  NPU_TRY(ein_ops.verify_reduce());
  return ein_ops.output_descriptor();
}

// The program typed with the descriptors bound to its inputs; gives its result as a descriptor.
base::Result<TensorDescriptor> verify_program_stage(const TensorKernel& kernel,
                                                    const VectorOps& program) {
  const std::vector<TensorDescriptor> descriptors = NPU_TRY(kernel.vector_ops_input_descriptors());
  if (descriptors.size() != program.inputs.size()) {
    return base::ErrorReport(fmt::format(fmt::runtime(msg::kProgramInputCount), descriptors.size(),
                                         program.inputs.size()));
  }
  NPU_TRY(program.verify());
  const ValueType result = NPU_TRY(program.type_check(descriptors));
  std::vector<ir_common::TagSize> axes = NPU_TRY(ir_common::to_original_shape(result.shape));
  return TensorDescriptor{ir_common::TaggedShape{std::move(axes)}, result.element_type};
}

base::Status verify_write_stage(const Write& write, const TensorDescriptor& output) {
  if (write.input.element_type != output.element_type) {
    return base::equality_failed("", msg::kWriteInputTypeLeft, write.input.element_type,
                                 msg::kWriteInputTypeRight, output.element_type);
  }
  const auto write_tags = non_trivial_tags(write.input.shape);
  const auto output_tags = non_trivial_tags(output.shape);
  if (write_tags != output_tags) {
    return base::equality_failed("", msg::kWriteTagsLeft, write_tags, msg::kWriteTagsRight,
                                 output_tags);
  }
  return write.verify();
}

base::Status verify_kernel_stages(const TensorKernel& kernel) {
  if (kernel.reads.empty()) return kernel_failure(msg::kNoReads);
  const std::vector<NamedRead> named = NPU_TRY(kernel.named_reads());
  // The value leaving the latest stage. Logical input 0's read output is asked for only where it
  // is used, so a bad read fails the einsum path with the read's own check first.
  std::optional<TensorDescriptor> current;
  if (kernel.ein_ops) {
    current = NPU_TRY(verify_einsum_stage(kernel, *kernel.ein_ops, named));
  } else {
    for (const auto& [read, subtraction_tensor] : named) {
      if (!kernel.reads[read].subtraction.is<subtraction::None>()) {
        return kernel_failure(msg::kZeroPointOnlyEinOps);
      }
    }
    current = NPU_TRY(kernel.reads[named.front().first].output_descriptor());
  }
  if (kernel.vector_ops) current = NPU_TRY(verify_program_stage(kernel, *kernel.vector_ops));
  return verify_write_stage(kernel.write, *current);
}

}  // namespace

base::Status TensorKernel::verify_io(std::span<const ir_common::TensorLike* const> inputs,
                                     const ir_common::TensorLike& output) const {
  if (reads.size() != inputs.size()) {
    return base::ErrorReport(
        fmt::format(fmt::runtime(msg::kReadCountMismatch), reads.size(), inputs.size()));
  }
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (!NPU_TRY(descriptor_matches(reads[i].input, *inputs[i], "input tensor " + std::to_string(i)))) {
      return kernel_failure(msg::kInputTensorMismatch);
    }
  }
  if (!NPU_TRY(descriptor_matches(write.output, output, "output tensor"))) {
    return kernel_failure(msg::kOutputTensorMismatch);
  }
  return {};
}

base::Status TensorKernel::verify() const {
  base::Status status = verify_kernel_stages(*this);
  if (status.is_error()) return std::move(status).error().context(to_table().render());
  return status;
}

}  // namespace npu::ir
