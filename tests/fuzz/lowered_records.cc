// Fuzz target of the JSON readers of what the external compiler returns: the first byte picks
// the EDF graph, an LIR program of either level, one resource instruction, a tensor-unit record,
// an NPU command or a vector-engine pass program (single or multi-pass), the rest is the text.
// A text that reads must write a text that reads back to an equal value, and writing that again
// must give the same text. Then the record goes where the compiler's reply goes: the tensor-unit
// and command checks, operator verification against the program's tensors and the printed forms
// (record_uses.h).

#include "container/edf/edf_graph.h"
#include "container/lir/lir_program.h"
#include "container/lir/resource_instruction.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "ir/ops/command/command.h"
#include "tests/fuzz/record_selectors.h"
#include "tests/fuzz/record_uses.h"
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
      if (auto graph = json_text_round_trip<container::EdfGraph>(kTarget, text)) {
        use_ir_value(kTarget, container::VelmoraIR{std::move(*graph)});
      }
      return;
    case LoweredRecord::Lir:
      if (auto lir = json_text_round_trip<container::Lir>(kTarget, text)) {
        use_ir_value(kTarget, container::VelmoraIR{std::move(*lir)});
      }
      return;
    case LoweredRecord::ResourceLir:
      if (auto lir = json_text_round_trip<container::ResourceLir>(kTarget, text)) {
        use_ir_value(kTarget, container::VelmoraIR{std::move(*lir)});
      }
      return;
    case LoweredRecord::ResourceInstruction:
      if (auto instruction = json_text_round_trip<container::ResourceInstruction>(kTarget, text)) {
        use_printed_form(kTarget, *instruction);
      }
      return;
    case LoweredRecord::TensorUnit:
      if (auto unit = json_text_round_trip<tu::TensorUnit>(kTarget, text)) {
        use_tensor_unit(kTarget, *unit);
      }
      return;
    case LoweredRecord::Command:
      if (auto command = json_text_round_trip<ir::Command>(kTarget, text)) {
        use_command(kTarget, *command);
      }
      return;
    case LoweredRecord::VePass:
      if (auto pass = json_text_round_trip<ir::VePass>(kTarget, text)) {
        use_printed_form(kTarget, *pass);
      }
      return;
    default:
      if (auto pass = json_text_round_trip<ir::VeMultiPass>(kTarget, text)) {
        use_printed_form(kTarget, *pass);
      }
      return;
  }
}

}  // namespace npu::fuzz
