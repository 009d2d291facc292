/*
 * Reads a Command from JSON and prints it by visiting its variant: first the kind's name from its
 * describe record, then payload lines for some kinds.
 */
#include "ir/ops/command/command.h"

#include "base/forms_impl.h"

namespace npu::ir {

base::Result<Command, base::FromValueError> Command::from_value(const base::JsonValue& value) {
  return base::from_value<Command>(value);
}

void display(std::string& out, const Command& command) {
  std::visit(
      [&out](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        out += Kind::describe().name;
        // The branches must stay constexpr, since only StoTrf's payload is known to have the
        // member read below. A kind outside both, such as Void, prints its bare name without a
        // line break.
        if constexpr (std::is_same_v<Kind, command::TuExec> ||
                      std::is_same_v<Kind, command::ParallelCopy> ||
                      std::is_same_v<Kind, command::Concat>) {
          out += '\n';
          display(out, kind.inner);
        } else if constexpr (std::is_same_v<Kind, command::StoTrf>) {
          // The register-file write of the load and the load's own output shape.
          const tu::LoadTensorRegisterFile& load = kind.inner.load_tensor_register_file;
          out += '\n';
          tu::display_trf_write_lines(out, load.load_register_file.write_to_rf, load.output_shape);
        }
      },
      command.value);
}

NPU_DEFINE_FORMS(Command)

}  // namespace npu::ir
