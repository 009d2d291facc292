/*
 * Maps a position in the container's level order to a kind and a name through one table, and wraps
 * an IR value together with the kind found there. The row number is the variant index of the
 * value, so the rows must follow the order of the variant's alternatives.
 */
#include "bridge/runtime_ir.h"

#include <array>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "base/panic.h"
#include "bridge/messages.h"

namespace npu::bridge {

namespace {
struct RuntimeLevelRow {
  std::optional<IrKind> kind;  // none: a level the caller handles before
  std::string_view name;
};
// Rows in the container's level order.
constexpr std::array<RuntimeLevelRow, 6> kRuntimeLevels = {{
    {IrKind::Dfg, "dfg"},
    {std::nullopt, "ldfg"},
    {std::nullopt, "cdfg"},
    {IrKind::Lir, "lir"},
    {std::nullopt, "rlir"},
    {IrKind::Edf, "edf"},
}};
}  // namespace

IrKind runtime_kind_of_level(std::size_t level) {
  NPU_ASSERT(level < kRuntimeLevels.size());
  const RuntimeLevelRow& row = kRuntimeLevels[level];
  if (!row.kind) base::panic(fmt::format(fmt::runtime(messages::kLevelHandledBefore), row.name));
  return *row.kind;
}

bool is_runtime_level(std::size_t level) {
  NPU_ASSERT(level < kRuntimeLevels.size());
  return kRuntimeLevels[level].kind.has_value();
}

std::string_view ir_level_name(std::size_t level) {
  NPU_ASSERT(level < kRuntimeLevels.size());
  return kRuntimeLevels[level].name;
}

RuntimeIr RuntimeIr::from_ir(container::VelmoraIR ir) {
  // The index is read before the value is moved on, and a level without a kind stops here, so no
  // RuntimeIr is constructed for it.
  const IrKind kind = runtime_kind_of_level(ir.value.index());
  return RuntimeIr(kind, std::move(ir));
}

}  // namespace npu::bridge
