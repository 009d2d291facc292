/*
 * Maps kinds to printed names and back through one table, indexed by the kind's value.
 */
#include "bridge/ir_kind.h"

#include <array>
#include <string>

#include "bridge/messages.h"

namespace npu::bridge {

namespace {
// Each entry adds 1; unchecked, a list shorter than kIrKindCount would leave empty names in the
// table.
#define NPU_IR_KIND_COUNT(name, text) +1
static_assert(0 NPU_IR_KINDS(NPU_IR_KIND_COUNT) == kIrKindCount);
#undef NPU_IR_KIND_COUNT
constexpr std::array<std::string_view, kIrKindCount> kIrKindNames = {
#define NPU_IR_KIND_NAME(name, text) text,
    NPU_IR_KINDS(NPU_IR_KIND_NAME)
#undef NPU_IR_KIND_NAME
};
}  // namespace

std::string_view ir_kind_name(IrKind kind) {
  // A value cast from outside the list makes at() throw std::out_of_range.
  return kIrKindNames.at(static_cast<std::size_t>(kind));
}

base::Result<IrKind> ir_kind_from_str(std::string_view text) {
  for (std::size_t i = 0; i < kIrKindNames.size(); ++i) {
    if (kIrKindNames[i] == text) return static_cast<IrKind>(i);
  }
  return base::ErrorReport(std::string(messages::kIrKindNotFound));
}

}  // namespace npu::bridge
