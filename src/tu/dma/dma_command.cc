#include "tu/dma/dma_command.h"

#include <fmt/format.h>

#include <iterator>
#include <variant>

#include "base/check.h"
#include "base/checked.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "ir_common/tensor/checked_sizes.h"
#include "isa/dma_endpoint.h"
#include "isa/slice_address.h"
#include "tu/common/sequencer_params.h"
#include "tu/dma/messages.h"

namespace npu::tu {

namespace {

using ir_common::ElementKind;
using ir_common::MemoryKind;
using ir_common::TensorLike;

// The shape query stops for a shape without sizes and for element types without a byte size;
// a command read from a compiler reply is refused with a report naming the tensor instead.
base::Result<std::uint64_t> dma_tensor_bytes(std::string_view role, const TensorLike& tensor) {
  if (const auto* dynamic = tensor.shape.get_if<ir_common::DynamicShape>();
      dynamic != nullptr &&
      std::holds_alternative<ir_common::dynamic_shape::Undetermined>(dynamic->value)) {
    return base::make_error(fmt::format(fmt::runtime(dma_message::kUndeterminedShape), role,
                                        tensor.name, tensor.shape));
  }
  const ElementKind kind = tensor.element_type.kind();
  if (kind == ElementKind::RawInt5 || kind == ElementKind::RawInt9) {
    return base::make_error(fmt::format(fmt::runtime(dma_message::kNoByteSize), role, tensor.name,
                                        tensor.element_type.to_string()));
  }
  auto bytes = ir_common::checked_size_in_bytes(tensor.shape, tensor.element_type);
  if (bytes.is_error()) {
    return base::make_error(fmt::format(fmt::runtime(dma_message::kNoCheckedSize), role,
                                        tensor.name, bytes.error().message()));
  }
  return bytes;
}

// The address inside its PE: the slice address with the remote flag, cluster and PE cleared.
base::Result<std::uint64_t> in_pe_address(std::uint64_t address) {
  isa::SliceAddress local = isa::SliceAddress::from_address(address);
  local.remote = false;
  local.cluster = 0;
  local.pe = 0;
  const std::optional<std::int64_t> encoded = local.try_to_address();
  if (!encoded || *encoded < 0) {
    return base::make_error(fmt::format(fmt::runtime(dma_message::kNoInPeAddress), address));
  }
  return static_cast<std::uint64_t>(*encoded);
}

// The highest address a side visits (negative strides do not move it); the pair rules have
// already bounded its range.
base::Result<std::uint64_t> highest_in_pe_address(const isa::DmaEndpoint& side) {
  auto range = NPU_TRY(side.address_range());
  return in_pe_address(range.second);
}

}  // namespace

base::Result<std::uint64_t> tensor_range(std::uint64_t size, bool aligned) {
  const config::Config& config = config::global_config();
  const std::uint64_t alignment = aligned ? config.alignment() : 1;
  NPU_ASSERT_NE(alignment, std::uint64_t{0});
  auto padded = base::try_add(size, alignment - 1);
  if (!padded) return base::make_error(fmt::format(fmt::runtime(dma_message::kRangeOverflow), size));
  const std::uint64_t aligned_size = *padded - *padded % alignment;
  const std::uint64_t slices = config.num_slices;
  if (base::rem(aligned_size, slices) != 0) {
    return base::make_error(
        fmt::format(fmt::runtime(dma_message::kRangeNotSliced), size, slices));
  }
  const std::uint64_t per_slice = aligned_size / slices;
  const std::uint64_t slice_space = config.size_sram_slice_address_space;
  const std::uint64_t earlier_slices =
      base::mul(base::sub(std::uint64_t{config.num_slices_per_pe}, std::uint64_t{1}), slice_space);
  auto range = base::try_add(earlier_slices, per_slice);
  if (!range) return base::make_error(fmt::format(fmt::runtime(dma_message::kRangeOverflow), size));
  return *range;
}

base::Status DmaCommand::check(const TensorLike& input, const TensorLike* shared_output,
                               const TensorLike& output) const {
  if (config::global_config().num_clusters >= 2 &&
      (input_type == MemoryKind::Spm || output_type == MemoryKind::Spm)) {
    return base::make_error(std::string(dma_message::kSpmOnMultiCluster));
  }
  const std::uint64_t input_size = NPU_TRY(dma_tensor_bytes("input", input));
  const std::uint64_t output_size = NPU_TRY(dma_tensor_bytes("output", output));
  if (shared_output != nullptr) {
    const std::uint64_t shared_size = NPU_TRY(dma_tensor_bytes("shared output", *shared_output));
    if (shared_size != output_size) {
      return base::make_error(
          fmt::format(fmt::runtime(dma_message::kSharedOutputSize), shared_size, output_size));
    }
    if (output_type != MemoryKind::Sram) {
      return base::make_error(std::string(dma_message::kSharedOutputNotSram));
    }
  }
  const bool source_in_sram = input_type == MemoryKind::Sram;
  const bool destination_in_sram = output_type == MemoryKind::Sram;
  for (const ir_common::DmaBundle& bundle : bundles) {
    const isa::DmaEndpoint source = NPU_TRY(to_dma_endpoint(bundle.source()));
    const isa::DmaEndpoint destination = NPU_TRY(to_dma_endpoint(bundle.destination()));
    NPU_TRY(isa::verify_dma_endpoints(source, destination, source_in_sram, destination_in_sram));
    if (source_in_sram) {
      const std::uint64_t end = NPU_TRY(highest_in_pe_address(source));
      if (end > NPU_TRY(tensor_range(input_size, true))) {
        return base::make_error(std::string(dma_message::kSourceRange));
      }
    }
    if (destination_in_sram) {
      const std::uint64_t end = NPU_TRY(highest_in_pe_address(destination));
      if (end > NPU_TRY(tensor_range(output_size, false))) {
        return base::make_error(std::string(dma_message::kDestinationRange));
      }
    }
  }
  return {};
}

base::Result<DmaCommand, base::FromValueError> DmaCommand::from_value(
    const base::JsonValue& value) {
  return base::from_value<DmaCommand>(value);
}

void debug_fmt(base::DebugFormatter& f, const DmaCommand& value) {
  f.write(ir_common::to_string(value));
}

void write_json(base::JsonWriter& w, const DmaCommand& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<DmaCommand, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<DmaCommand>) {
  return base::json_read_detail::read_described<DmaCommand>(value);
}

void display(std::string& out, const DmaCommand& command) {
  auto to = std::back_inserter(out);
  fmt::format_to(to, fmt::runtime(dma_message::kTypeLine), command.input_type,
                 command.output_type);
  for (const ir_common::DmaBundle& bundle : command.bundles) {
    const ir_common::AxesBase source = bundle.source();
    const ir_common::AxesBase destination = bundle.destination();
    fmt::format_to(to, fmt::runtime(dma_message::kSourceLines),
                   isa::SliceAddress::from_address(static_cast<std::uint64_t>(source.base)).to_string(),
                   source);
    fmt::format_to(
        to, fmt::runtime(dma_message::kDestinationLines),
        isa::SliceAddress::from_address(static_cast<std::uint64_t>(destination.base)).to_string(),
        destination);
    out += dma_message::kBundleRule;
  }
}

}  // namespace npu::tu
