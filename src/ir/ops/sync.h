#pragma once
// The synchronisation attributes of the SyncCommand kind: the scope of a synchronisation
// (SyncKind) and whether the command sends or receives in that scope (SyncCommandKind).

#include <array>
#include <variant>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"

namespace npu::ir {

enum class SyncKind { Cluster, Core, CoreCluster };
constexpr auto enum_names(SyncKind) { return std::array{"Cluster", "Core", "CoreCluster"}; }

namespace sync_command {
struct Send {
  SyncKind kind = SyncKind::Cluster;
  bool operator==(const Send&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Send>("Send", field("0", &Send::kind));
  }
};
struct Recv {
  SyncKind kind = SyncKind::Cluster;
  bool operator==(const Recv&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Recv>("Recv", field("0", &Recv::kind));
  }
};
}  // namespace sync_command

// Debug form Send(Cluster), Recv(CoreCluster).
struct SyncCommandKind {
  std::variant<sync_command::Send, sync_command::Recv> value;

  static SyncCommandKind send(SyncKind kind) { return {sync_command::Send{kind}}; }
  static SyncCommandKind recv(SyncKind kind) { return {sync_command::Recv{kind}}; }
  // The scope, whichever the direction.
  SyncKind kind() const;

  bool operator==(const SyncCommandKind&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<SyncCommandKind>(field("value", &SyncCommandKind::value));
  }
};

// Debug form, JSON form ({"Send":"Cluster"}) and reader, compiled once (sync.cc): the key "Send"
// is tried before "Recv"; a bare "Send" or "Recv" lacks its content.
NPU_DECLARE_FORMS(SyncCommandKind)

// Only cluster and core synchronisations can be carried out; a CoreCluster one is refused with
// "Condition failed: `*kind != SyncKind::CoreCluster`".
base::Status check_sync_kind(const SyncCommandKind& command);

}  // namespace npu::ir
