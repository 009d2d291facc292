#pragma once
// One transfer program of the DMA engine: strided bundles moving data from the source memory
// (`input_type`) to the destination memory (`output_type`), as the compiler's replies carry it
// in DmaCommand operators. Read, written, printed and checked against the operator's tensors and
// the DMA sequencer's limits; nothing here generates DMA code.

#include <cstdint>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/display.h"

namespace npu::tu {

struct DmaCommand {
  std::vector<ir_common::DmaBundle> bundles;
  ir_common::MemoryKind input_type = ir_common::MemoryKind::Dram;
  ir_common::MemoryKind output_type = ir_common::MemoryKind::Dram;

  // Checks the command against the operator's input, optional shared output and output, in
  // this order: the scratchpad on a multi-cluster target, the tensors' byte sizes, the shared
  // output, then each bundle's two sides in the sequencer's form, the pair rules, and the
  // highest in-PE address of every SRAM side against its tensor's range. The lowest address of
  // an SRAM side is bounded by the pair rules (same cluster and PE as the highest, never below
  // 0). The first failure is returned.
  base::Status check(const ir_common::TensorLike& input,
                     const ir_common::TensorLike* shared_output,
                     const ir_common::TensorLike& output) const;

  static base::Result<DmaCommand, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const DmaCommand&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DmaCommand>("DmaCommand", field("bundles", &DmaCommand::bundles),
                              field("input_type", &DmaCommand::input_type),
                              field("output_type", &DmaCommand::output_type));
  }
};

// JSON form and reader from the description; the debug form is the printed form.
NPU_DECLARE_FORMS(DmaCommand)

// "Type: {input} to {output}\n", then five lines per bundle: each side's base decoded as an SRAM
// slice address with the side's walk, and a rule of forty hyphens.
void display(std::string& out, const DmaCommand& command);

// The highest in-PE address a tensor of `size` bytes may reach: the size (aligned to the SRAM
// tensor alignment when `aligned`) spread over the slices, in the last slice of the PE. Without
// alignment a size that is no multiple of num_slices has no range and is refused.
base::Result<std::uint64_t> tensor_range(std::uint64_t size, bool aligned);

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::DmaCommand);
