#include "ir/ops/sync.h"

#include "base/check.h"

namespace npu::ir {

SyncKind SyncCommandKind::kind() const {
  return std::visit([](const auto& direction) { return direction.kind; }, value);
}

base::Status check_sync_kind(const SyncCommandKind& command) {
  const SyncKind kind = command.kind();
  NPU_ENSURE_TEXT(kind != SyncKind::CoreCluster, "*kind != SyncKind::CoreCluster");
  return {};
}

}  // namespace npu::ir
