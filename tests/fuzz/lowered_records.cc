// Fuzz target of the JSON readers of what the external compiler returns: the first byte picks
// the EDF graph, an LIR program of either level, one resource instruction, a tensor-unit record,
// an NPU command or a vector-engine pass program (single or multi-pass), the rest is the text.
// A text that reads must write a text that reads back to an equal value, and writing that again
// must give the same text.

#include "container/edf/edf_graph.h"
#include "container/lir/lir_program.h"
#include "container/lir/resource_instruction.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "ir/ops/command/command.h"
#include "tests/fuzz/record_selectors.h"
#include "tests/fuzz/round_trip.h"
#include "tu/unit/tensor_unit.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "lowered_records";

}  // namespace

void lowered_records(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string_view text = text_of(data + 1, size - 1);
  switch (record_of<LoweredRecord>(data[0])) {
    case LoweredRecord::EdfGraph:
      return json_text_round_trip<container::EdfGraph>(kTarget, text);
    case LoweredRecord::Lir:
      return json_text_round_trip<container::Lir>(kTarget, text);
    case LoweredRecord::ResourceLir:
      return json_text_round_trip<container::ResourceLir>(kTarget, text);
    case LoweredRecord::ResourceInstruction:
      return json_text_round_trip<container::ResourceInstruction>(kTarget, text);
    case LoweredRecord::TensorUnit:
      return json_text_round_trip<tu::TensorUnit>(kTarget, text);
    case LoweredRecord::Command:
      return json_text_round_trip<ir::Command>(kTarget, text);
    case LoweredRecord::VePass:
      return json_text_round_trip<ir::VePass>(kTarget, text);
    default:
      return json_text_round_trip<ir::VeMultiPass>(kTarget, text);
  }
}

}  // namespace npu::fuzz
