// The rule of the CorvaneCommandSpec kind: the wrapped command is verified as an operator of its
// own, then the tensor register file capacity that the wrapper's trf_mode grants it.
#include <optional>
#include <string>
#include <variant>

#include "ir/graph/graph.h"
#include "ir/verify/command_messages.h"
#include "ir/verify/command_rules.h"
#include "ir/verify/rule_error.h"
#include "ir/verify/verify_operator.h"
#include "tu/records/register_file_commits.h"
#include "tu/trf/load_trf.h"

namespace npu::ir {

namespace {

namespace spec_msg = command_messages;

// The capacity check of the command's tensor register file use; commands that use none pass.
base::Status spec_check_trf_capacity(const Command& command,
                                     std::optional<isa::HalfKind> trf_mode) {
  if (const auto* store = std::get_if<command::StoTrf>(&command.value)) {
    if (!trf_mode) return rule_error(spec_msg::kSpecTrfModeMissing, "StoTrf");
    return store->inner.load_tensor_register_file.check_capacity(*trf_mode);
  }
  if (const auto* exec = std::get_if<command::TuExec>(&command.value)) {
    const auto* trf = std::get_if<commit_to::Trf>(&exec->inner.commit_to.value);
    if (trf == nullptr) return {};
    if (!trf_mode) return rule_error(spec_msg::kSpecTrfModeMissing, "TuExec committing to Trf");
    return trf->write_to_tensor_register_file.check_capacity(*trf_mode);
  }
  return {};
}

}  // namespace

base::Status verify_corvane_command_spec(const ir_common::TensorLookup& tensors,
                                         std::optional<isa::HalfKind> trf_mode,
                                         const OperatorKind& inner) {
  const auto* command = inner.get_if<kind::CorvaneCommand>();
  if (command == nullptr) return rule_error(spec_msg::kSpecInner);
  const Operator wrapped{"", inner};
  NPU_TRY(wrap_verification_error(verify_operator_kind(tensors, wrapped), tensors, wrapped));
  return spec_check_trf_capacity(command->inner.get(), trf_mode);
}

}  // namespace npu::ir
