/*
 * Reads the scope out of whichever direction a command holds and refuses the `CoreCluster` scope,
 * for a send and a receive alike.
 */
#include "ir/ops/sync.h"

#include "base/check.h"
#include "base/forms_impl.h"

namespace npu::ir {

SyncKind SyncCommandKind::kind() const {
  return std::visit([](const auto& direction) { return direction.kind; }, value);
}

base::Status check_sync_kind(const SyncCommandKind& command) {
  const SyncKind kind = command.kind();
  NPU_ENSURE_TEXT(kind != SyncKind::CoreCluster, "*kind != SyncKind::CoreCluster");
  return {};
}

NPU_DEFINE_FORMS(SyncCommandKind)

}  // namespace npu::ir
