#pragma once
// One instruction of the NPU's command stream as the lowered IR stores it. Each kind holds its
// payload in `inner`; stored as {"TuExec": {"inner": ...}} and so on, never as a bare name.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir/ops/command/auxiliary_commands.h"
#include "ir/ops/command/command_tu_exec.h"
#include "ir/ops/command/parallel_copy.h"
#include "ir/ops/command/parallel_memset.h"
#include "ir/ops/command/store_commands.h"
#include "ir_common/types/display.h"

namespace npu::ir {

namespace command {
struct TuExec {
  CommandTuExec inner;
  bool operator==(const TuExec&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TuExec>("TuExec", field("inner", &TuExec::inner));
  }
};
struct StoTrf {
  CommandStoTrf inner;
  bool operator==(const StoTrf&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<StoTrf>("StoTrf", field("inner", &StoTrf::inner));
  }
};
struct StoVrf {
  CommandStoVrf inner;
  bool operator==(const StoVrf&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<StoVrf>("StoVrf", field("inner", &StoVrf::inner));
  }
};
struct StoTab {
  CommandStoTab inner;
  bool operator==(const StoTab&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<StoTab>("StoTab", field("inner", &StoTab::inner));
  }
};
struct ParallelCopy {
  CommandParallelCopy inner;
  bool operator==(const ParallelCopy&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ParallelCopy>("ParallelCopy", field("inner", &ParallelCopy::inner));
  }
};
// An absent entry stays in the list as absent.
struct ParallelMemSet {
  std::vector<std::optional<CommandParallelMemSet>> inner;
  bool operator==(const ParallelMemSet&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ParallelMemSet>("ParallelMemSet", field("inner", &ParallelMemSet::inner));
  }
};
struct Concat {
  CommandConcat inner;
  bool operator==(const Concat&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Concat>("Concat", field("inner", &Concat::inner));
  }
};
struct Void {
  CommandVoid inner;
  bool operator==(const Void&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Void>("Void", field("inner", &Void::inner));
  }
};
}  // namespace command

struct Command {
  std::variant<command::TuExec, command::StoTrf, command::StoVrf, command::StoTab,
               command::ParallelCopy, command::ParallelMemSet, command::Concat, command::Void>
      value;

  static base::Result<Command, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const Command&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Command>(field("value", &Command::value));
  }
};
NPU_DECLARE_FORMS(Command)
// The kind's name; then, for an execution, a register-file load, a copy and a concatenation,
// a line break and the payload's lines.
void display(std::string& out, const Command& command);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::Command);
