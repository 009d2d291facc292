#pragma once
// The rules of the NPU command operators. A CorvaneCommand must agree with the tensors it names
// (shared output memory, SRAM input counts and volumes, scalar operand types, output volumes,
// slice volumes of a copy), then its command passes the command model's own check, whose failure
// carries the command record's alternate debug form. A CorvaneCommandSpec verifies its wrapped
// command as a whole operator, then the tensor register file capacity its trf_mode grants.
// Commands come from stored containers: what the records cannot answer is an error report.

#include <optional>

#include "base/result.h"
#include "ir/ops/command/command.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"
#include "isa/params.h"
#include "tu/records/command_context.h"
#include "tu/records/command_outputs.h"

namespace npu::ir {

base::Status verify_corvane_command(const ir_common::TensorLookup& tensors, const Command& command,
                                    const tu::CommandContext& context,
                                    const tu::CommandOutputs& outputs);

// `inner` must be a CorvaneCommand; an unnamed copy of it goes through the whole verification
// entry, and a failure comes back under its own "verification of operator failed:" context.
base::Status verify_corvane_command_spec(const ir_common::TensorLookup& tensors,
                                         std::optional<isa::HalfKind> trf_mode,
                                         const OperatorKind& inner);

}  // namespace npu::ir
