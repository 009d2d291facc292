/*
 * Supplies the register-file address unit, read from the global configuration on each call, and
 * the table store's check.
 */
#include "ir/ops/command/store_commands.h"

#include "base/forms_impl.h"
#include "config/global_config.h"

namespace npu::ir {

std::uint64_t VrfAddressAlignment::alignment() {
  return config::global_config().aligned_fetch_network_width();
}

base::Status CommandStoTab::verify() const {
  // A broadcast failure is returned before the commit unit is looked at.
  NPU_TRY(fetch_network.check_broadcast());
  return commit_unit.check();
}

NPU_DEFINE_FORMS(CommandStoTrf)
NPU_DEFINE_FORMS(CommandStoVrf)
NPU_DEFINE_FORMS(CommandStoTab)

}  // namespace npu::ir
