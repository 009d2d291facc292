// The rule of the CorvaneCommand kind: the shared output's memory, then the operands of the
// command's variant against its record, then the command model's check of the record.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/checked.h"
#include "base/debug.h"
#include "ir/verify/command_messages.h"
#include "ir/verify/command_rules.h"
#include "ir/verify/debug_form_context.h"
#include "ir/verify/rule_error.h"
#include "ir/verify/shape_answers.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/types/display.h"

namespace npu::ir {

namespace {

namespace cmd_msg = command_messages;
using ir_common::MemoryKind;
using ir_common::TensorIndex;
using ir_common::TensorLike;
using ir_common::TensorLookup;

// Dram and Sram stand for each other; any other memory must match exactly.
bool cmd_same_memory(MemoryKind declared, MemoryKind actual) {
  // A shared output declared in Dram therefore accepts a tensor in Sram and the reverse, while a
  // third kind paired with either of them fails.
  auto dram_or_sram = [](MemoryKind kind) {
    return kind == MemoryKind::Dram || kind == MemoryKind::Sram;
  };
  return declared == actual || (dram_or_sram(declared) && dram_or_sram(actual));
}

// A command without a shared output has nothing to compare and passes.
base::Status cmd_check_shared_output(const TensorLookup& tensors,
                                     const tu::CommandContext& context) {
  if (!context.shared_output) return {};
  const TensorLike* tensor = NPU_TRY(tensors.try_get(context.shared_output->inner));
  if (cmd_same_memory(context.shared_output->buffer_type, tensor->buffer_type)) return {};
  return rule_error(cmd_msg::kSharedOutputBufferType);
}

// The index travels with the shape into answer_volume, and a tensor that is not found or a volume
// that cannot be answered comes back as an error instead of a number.
base::Result<std::uint64_t> cmd_volume(const TensorLookup& tensors, TensorIndex index) {
  const TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  return answer_volume(index, tensor->shape);
}

// ---- TuExec ----

// One SRAM input, two for an interleaving fetch.
base::Status cmd_check_sram_input_count(const tu::FetchSequencer& fetch,
                                        const tu::CommandContext& context) {
  // Both counts are exact, so an empty input list fails in either mode. This runs before the
  // volume check, which accepts a list of any length.
  if (fetch.interleave && context.sram_inputs.size() != 2) {
    return rule_error(cmd_msg::kInterleavingSramInputs);
  }
  if (!fetch.interleave && context.sram_inputs.size() != 1) {
    return rule_error(cmd_msg::kNonInterleavingSramInputs);
  }
  return {};
}

// Each SRAM input holds one fetch or num_exec of them.
base::Status cmd_check_sram_input_volumes(const TensorLookup& tensors,
                                          const tu::FetchSequencer& fetch, std::uint64_t num_exec,
                                          const tu::CommandContext& context) {
  const ir_common::BufferShape fetch_shape = NPU_TRY(fetch.output_shape());
  // The volume is counted with an overflow check before it is used, since the comparisons below
  // rest on it.
  const std::optional<std::uint64_t> counted_fetch_volume = ir_common::try_volume(fetch_shape);
  if (!counted_fetch_volume) {
    return rule_error(cmd_msg::kFetchVolumeOverflow, base::dbg(fetch_shape));
  }
  const std::uint64_t fetch_volume = *counted_fetch_volume;
  // With num_exec 4 and a fetch volume of 256, an input may hold 256 or 1024 elements. A product
  // past 64 bits is refused here, because its wrapped value could match an input that is far too
  // small.
  const std::optional<std::uint64_t> broadcast_volume = base::try_mul(num_exec, fetch_volume);
  if (!broadcast_volume) {
    return rule_error(cmd_msg::kBroadcastVolumeOverflow, num_exec, fetch_volume);
  }
  // Each input is judged alone: of two interleaved inputs, one may hold a single fetch and the
  // other the broadcast volume.
  for (const TensorIndex index : context.sram_inputs) {
    const std::uint64_t volume = NPU_TRY(cmd_volume(tensors, index));
    if (volume != fetch_volume && volume != *broadcast_volume) {
      return rule_error(cmd_msg::kSramInputVolume);
    }
  }
  return {};
}

// Only the element kind is looked at, not the shape. Both Int32 and RawInt32 pass as the i32 of
// the message, and an empty list passes.
base::Status cmd_check_scalar_registers(const TensorLookup& tensors,
                                        const tu::CommandContext& context) {
  for (const TensorIndex index : context.ve_rhs_scalar_reg_srams) {
    const TensorLike* tensor = NPU_TRY(tensors.try_get(index));
    const ir_common::ElementKind kind = tensor->element_type.kind();
    if (kind != ir_common::ElementKind::Float32 && kind != ir_common::ElementKind::RawInt32 &&
        kind != ir_common::ElementKind::Int32) {
      return rule_error(cmd_msg::kScalarRegisterType);
    }
  }
  return {};
}

// Compares element counts, not shapes: a declared 4x4 tensor accepts a produced 2x8 one. The
// shapes appear only in the message.
base::Status cmd_check_output_volume(const TensorLookup& tensors, TensorIndex declared,
                                     const TensorLike& produced) {
  const TensorLike* tensor = NPU_TRY(tensors.try_get(declared));
  const std::uint64_t declared_volume = NPU_TRY(answer_volume(declared, tensor->shape));
  // The produced tensor comes from the command and not from the lookup, so the declared index is
  // passed for it as well.
  const std::uint64_t produced_volume = NPU_TRY(answer_volume(declared, produced.shape));
  if (declared_volume == produced_volume) return {};
  return rule_error(cmd_msg::kTuExecOutputShapes, ir_common::to_string(produced.shape),
                    ir_common::to_string(tensor->shape));
}

// Declared and produced outputs are paired by role: main with main, vacc outputs by position,
// branch log with branch log; a role present on one side only is not compared.
base::Status cmd_check_outputs(const TensorLookup& tensors, const tu::CommandOutputs& declared,
                               const TuExecOutputTensors& produced) {
  if (declared.main_output && produced.main_output) {
    NPU_TRY(cmd_check_output_volume(tensors, *declared.main_output, *produced.main_output));
  }
  // The shorter list sets the number of pairs: with three declared and two produced, the third
  // declared output is not compared. The bound also keeps both subscripts in range.
  const std::size_t vacc_pairs =
      std::min(declared.vacc_outputs.size(), produced.vacc_outputs.size());
  for (std::size_t i = 0; i < vacc_pairs; ++i) {
    NPU_TRY(cmd_check_output_volume(tensors, declared.vacc_outputs[i], produced.vacc_outputs[i]));
  }
  if (declared.branch_log_output && produced.branch_log_output) {
    NPU_TRY(
        cmd_check_output_volume(tensors, *declared.branch_log_output, *produced.branch_log_output));
  }
  return {};
}

// The operands are checked against the record first and the record's own verify runs last. Only
// that last failure gains the debug form of the whole record; the earlier ones return with their
// own message.
base::Status cmd_check_tu_exec(const TensorLookup& tensors, const CommandTuExec& exec,
                               const tu::CommandContext& context,
                               const tu::CommandOutputs& outputs) {
  // Only the base fetch sequencer carries the interleave flag the inputs are counted by.
  const auto* fetch =
      std::get_if<tu::fetch_sequencer_kind::Base>(&exec.fetch_unit.fetch_sequencer.value);
  // The pointer is null for any other sequencer kind, so this return must stay ahead of the uses
  // of fetch->inner below.
  if (fetch == nullptr) return rule_error(cmd_msg::kMultiShapeInterleave);
  NPU_TRY(cmd_check_sram_input_count(fetch->inner, context));
  NPU_TRY(cmd_check_sram_input_volumes(tensors, fetch->inner, exec.num_exec, context));
  NPU_TRY(cmd_check_scalar_registers(tensors, context));
  // The expected outputs are computed from the record only after the inputs have passed, so an
  // input error is reported ahead of a failure to compute them.
  const TuExecOutputTensors produced = NPU_TRY(exec.output_tensors());
  NPU_TRY(cmd_check_outputs(tensors, outputs, produced));
  return wrap_with_debug_form(exec.verify(), exec);
}

// ---- ParallelCopy ----

// Both slice volumes are counted with checked arithmetic: a wrapped count could match.
base::Status cmd_check_copy_slice(const ir_common::BufferShape& command_shape, TensorIndex index,
                                  const TensorLike& tensor, std::string_view text) {
  // Two outcomes are kept apart here. An error while counting returns at once with the tensor
  // index as context, while an empty optional goes on and ends in the mismatch report below.
  const std::optional<std::uint64_t> tensor_slice =
      NPU_TRY(ir_common::checked_in_slice_volume(tensor.shape).with_context([&] {
        return fmt::format(fmt::runtime(cmd_msg::kCopyTensorSliceUncounted), index);
      }));
  const std::optional<std::uint64_t> command_slice = ir_common::try_slice_volume(command_shape);
  if (!command_slice) {
    return rule_error(cmd_msg::kCopyShapeSliceOverflow, base::dbg(command_shape));
  }
  // An empty tensor_slice never matches, whatever the command's slice volume is. The caller's text
  // says whether the input or the output was at fault.
  if (tensor_slice && *tensor_slice == *command_slice) return {};
  return rule_error(text, base::dbg(command_shape), base::dbg(tensor.shape));
}

// The slice volumes of both operands are checked before the record's own verify, whose arguments
// depend on whether the copy works in place.
base::Status cmd_check_parallel_copy(const TensorLookup& tensors, const CommandParallelCopy& copy,
                                     const tu::CommandContext& context,
                                     const tu::CommandOutputs& outputs) {
  // Past this line front() and the dereference of main_output are valid, so the test must stay
  // first.
  if (context.sram_inputs.size() != 1 || !outputs.main_output) {
    return rule_error(cmd_msg::kParallelCopyOperands);
  }
  const TensorIndex input = context.sram_inputs.front();
  const TensorLike* input_tensor = NPU_TRY(tensors.try_get(input));
  const TensorLike* output_tensor = NPU_TRY(tensors.try_get(*outputs.main_output));
  NPU_TRY(cmd_check_copy_slice(copy.input_shape, input, *input_tensor,
                               cmd_msg::kParallelCopyInputSlice));
  NPU_TRY(cmd_check_copy_slice(copy.output_shape, *outputs.main_output, *output_tensor,
                               cmd_msg::kParallelCopyOutputSlice));
  // The input shares the output's SRAM buffer: the copy must not overwrite what it still reads.
  const std::optional<tu::SharedOutput>& shared = context.shared_output;
  // All three conditions are needed: a shared output exists, it names the very tensor being read,
  // and it lies in Sram. This is an exact test, so Dram does not stand in for Sram as it does in
  // the shared output check.
  if (shared && shared->inner == input && shared->buffer_type == MemoryKind::Sram) {
    // The offset is asked for only when the copy shares its buffer, so a failure to compute it
    // cannot reject another copy. The other path passes false and 0.
    const std::int64_t offset = NPU_TRY(shared->offset_per_slice());
    return wrap_with_debug_form(copy.verify(true, offset), copy);
  }
  return wrap_with_debug_form(copy.verify(false, 0), copy);
}

// ---- ParallelMemSet and Concat ----

base::Status cmd_check_parallel_memset(const command::ParallelMemSet& memset,
                                       const tu::CommandContext& context) {
  if (!context.sram_inputs.empty()) return rule_error(cmd_msg::kMemsetSramInput);
  // A memset has no input to name its memory, so it must carry a shared output, and that output
  // must be declared as Sram exactly.
  if (!context.shared_output || context.shared_output->buffer_type != MemoryKind::Sram) {
    return rule_error(cmd_msg::kMemsetSharedOutput);
  }
  // Empty entries are skipped, and the first entry that fails ends the loop with that entry's
  // debug form, not the form of the whole list. A list with no filled entry passes.
  for (const std::optional<CommandParallelMemSet>& entry : memset.inner) {
    if (entry) NPU_TRY(wrap_with_debug_form(entry->verify(), *entry));
  }
  return {};
}

// Compares volumes only: inputs of 64, 64 and 128 elements need a main output of 256, whatever the
// shapes are. With no inputs the total is 0, and only an output of volume 0 passes.
base::Status cmd_check_concat(const TensorLookup& tensors, const tu::CommandContext& context,
                              const tu::CommandOutputs& outputs) {
  std::uint64_t total = 0;
  for (const TensorIndex index : context.sram_inputs) {
    // The sum is checked because a total that wrapped past 64 bits could equal a small output
    // volume.
    const std::optional<std::uint64_t> sum =
        base::try_add(total, NPU_TRY(cmd_volume(tensors, index)));
    if (!sum) return rule_error(cmd_msg::kConcatVolumeOverflow);
    total = *sum;
  }
  // Guards the dereference on the next line. It follows the loop, so a bad input is reported ahead
  // of a missing main output.
  if (!outputs.main_output) return rule_error(cmd_msg::kConcatNoMainOutput);
  if (NPU_TRY(cmd_volume(tensors, *outputs.main_output)) == total) return {};
  return rule_error(cmd_msg::kConcatVolume);
}

}  // namespace

base::Status verify_corvane_command(const TensorLookup& tensors, const Command& command,
                                    const tu::CommandContext& context,
                                    const tu::CommandOutputs& outputs) {
  // This runs ahead of the dispatch and so applies to every variant, Void included.
  NPU_TRY(cmd_check_shared_output(tensors, context));
  // The branches are chosen at compile time by the variant's type. A command kind without a branch
  // of its own lands in the last one, so it must have an inner record with a verify method, and
  // its operands are not compared with the tensors. Add a branch when they need to be.
  return std::visit(
      [&]<class C>(const C& variant) -> base::Status {
        if constexpr (std::is_same_v<C, command::TuExec>) {
          return cmd_check_tu_exec(tensors, variant.inner, context, outputs);
        } else if constexpr (std::is_same_v<C, command::ParallelCopy>) {
          return cmd_check_parallel_copy(tensors, variant.inner, context, outputs);
        } else if constexpr (std::is_same_v<C, command::ParallelMemSet>) {
          return cmd_check_parallel_memset(variant, context);
        } else if constexpr (std::is_same_v<C, command::Concat>) {
          return cmd_check_concat(tensors, context, outputs);
        } else if constexpr (std::is_same_v<C, command::Void>) {
          return {};
        } else {
          // The register-file and table stores are the command model's own checks alone.
          return wrap_with_debug_form(variant.inner.verify(), variant.inner);
        }
      },
      command.value);
}

}  // namespace npu::ir
