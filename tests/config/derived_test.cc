#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/panic.h"
#include "config/global_config.h"

namespace npu::config {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(DerivedQuantities, DefaultTargetValues) {
  const Config& c = global_config();
  EXPECT_EQ(c.sram_page_size(), 2097152u);
  EXPECT_EQ(c.num_slices_per_dmn(), 32u);
  EXPECT_EQ(c.aligned_fetch_network_width(), 32u);
  EXPECT_EQ(c.alignment(), 16384u);
  EXPECT_EQ(c.tensor_alignment(), 512u);
  EXPECT_EQ(c.num_pe_per_cluster(), 8u);
  EXPECT_TRUE(c.is_corvane_s());
}

TEST(ScopedConfigOverride, ReplacesAndRestores) {
  const Config& before = global_config();
  Config changed = before;
  changed.num_slices = 128;
  {
    ScopedConfigOverride override(changed);
    EXPECT_EQ(global_config().num_slices, 128u);
  }
  EXPECT_EQ(&global_config(), &before);
}

}  // namespace
}  // namespace npu::config
