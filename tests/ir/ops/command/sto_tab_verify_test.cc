// The lookup-table store's check: the fetch network's broadcast rules, then the commit unit's
// check, each failure passed on unchanged.
#include <gtest/gtest.h>

#include "ir/ops/command/store_commands.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/tu/commit/commit_fixtures.h"

namespace npu::ir {
namespace {

// Breaks the lookup-table store one part at a time and expects verify to return the error that the
// part's own check gives. The expected texts are taken from those checks at run time, so they are
// not repeated here.
TEST(CommandStoTab, VerifyRunsTheNetworkThenTheCommitChecks) {
  config::Config config = command_fixtures::command_config();
  config.architecture_id = tu::cu_fixtures::cu_config().architecture_id;
  config::ScopedConfigOverride scope(config);
  const CommandStoTab valid = command_fixtures::sto_tab();
  const base::Status passed = valid.verify();
  EXPECT_TRUE(passed.has_value()) << passed.error().to_string();

  CommandStoTab bad_network = valid;
  bad_network.fetch_network.packet_volume = 3;
  // The commit unit is broken as well, so that the network's error can only come out if the
  // network is checked first.
  bad_network.commit_unit.commit_in_size = 0;
  const base::Status network_error = bad_network.fetch_network.check_broadcast();
  ASSERT_FALSE(network_error.has_value());
  const base::Status first = bad_network.verify();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().to_string(), network_error.error().to_string());

  // Starts again from the valid command, which leaves the network intact and lets verify get as
  // far as the commit unit.
  CommandStoTab bad_commit = valid;
  bad_commit.commit_unit.commit_in_size = 0;
  const base::Status commit_error = bad_commit.commit_unit.check();
  ASSERT_FALSE(commit_error.has_value());
  const base::Status second = bad_commit.verify();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().to_string(), commit_error.error().to_string());
}

}  // namespace
}  // namespace npu::ir
