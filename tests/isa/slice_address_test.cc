/*
 * Splits a flat SRAM address into its fields, joins them again, and records slices in a bitmap.
 * The field widths of slice and data-memory network depend on the global configuration, so a
 * configuration override must be in place before an address is decoded or encoded. Overflow has
 * two outcomes: to_address panics, while try_to_address gives no value.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/from_value.h"
#include "base/panic.h"
#include "isa/params.h"
#include "isa/slice_address.h"
#include "isa/slice_bitmap.h"
#include "test_config.h"

namespace npu::isa {
namespace {

class SliceAddressTest : public ::testing::Test {
 protected:
  // Held as a member so that the override is built before each test body and lasts until the
  // fixture is destroyed.
  config::ScopedConfigOverride config_{testing::sram_test_config()};
};

// Bit 39 is remote, 3 is the cluster from bit 32 and 5 the PE from bit 29. The 6 counts slices of
// 1 MiB: with 4 slices per network, 6 / 4 gives dmn 1 and 6 % 4 gives slice 2. The last 66 bytes
// are the offset in the slice.
constexpr std::uint64_t kExample = (std::uint64_t{1} << 39) + (std::uint64_t{3} << 32) +
                                   (std::uint64_t{5} << 29) + 1048576 * 6 + 66;

TEST_F(SliceAddressTest, DecodesPrintsAndEncodesBack) {
  ASSERT_EQ(config::global_config().num_slices_per_dmn(), 4u);
  SliceAddress address = SliceAddress::from_address(kExample);
  EXPECT_EQ(address, (SliceAddress{.remote = true, .cluster = 3, .pe = 5, .dmn = 1, .slice = 2,
                                   .inslice = 66}));
  EXPECT_EQ(address.to_string(), "remote=true cluster=3 pe=5 dmn=1 slice=2 inslice=66");
  EXPECT_EQ(address.to_address(), static_cast<std::int64_t>(kExample));
}

TEST_F(SliceAddressTest, IgnoresBitsFromFortyUp) {
  std::uint64_t high = ~((std::uint64_t{1} << 40) - 1);
  EXPECT_EQ(SliceAddress::from_address(kExample | high), SliceAddress::from_address(kExample));
  EXPECT_EQ(SliceAddress::from_address(high), SliceAddress{});
}

TEST_F(SliceAddressTest, ClusterPeIdCountsPesOfEarlierClusters) {
  // Eight PEs in two clusters make 4 per cluster, so cluster 1, PE 2 is 1 * 4 + 2 = 6.
  EXPECT_EQ((SliceAddress{.cluster = 1, .pe = 2}.cluster_pe_id()), 6);
}

// Uses no fixture, because it needs its own configuration with a slice size of zero, by which no
// address can be divided.
TEST(SliceAddress, EmptyAddressSpaceStops) {
  auto config = testing::sram_test_config();
  config.size_sram_slice_address_space = 0;
  config::ScopedConfigOverride scoped(config);
  EXPECT_THROW(SliceAddress::from_address(1), base::Panic);
}

TEST_F(SliceAddressTest, EncodingOverflowStops) {
  EXPECT_THROW((SliceAddress{.cluster = std::int64_t{1} << 40}.to_address()), base::Panic);
}

// Reading a record accepts any 64-bit field values, so the range only matters on encoding. For dmn
// 2^61, times 4 slices of 2^20 bytes, the result would be 2^83.
TEST_F(SliceAddressTest, AnAddressReadFromARecordEncodesOrHasNoAddress) {
  for (const char* parts : {R"("cluster":0,"pe":0,"dmn":2305843009213693952,"slice":0)",
                            R"("cluster":9223372036854775807,"pe":0,"dmn":0,"slice":0)",
                            R"("cluster":0,"pe":1,"dmn":0,"slice":9223372036854775807)"}) {
    auto read = base::from_json_text<SliceAddress>(
        fmt::format(R"({{"remote":true,{},"inslice":0}})", parts));
    ASSERT_TRUE(read.has_value()) << parts;
    EXPECT_EQ(read->try_to_address(), std::nullopt) << parts;
  }
  EXPECT_EQ(SliceAddress::from_address(kExample).try_to_address(),
            static_cast<std::int64_t>(kExample));
}

TEST_F(SliceAddressTest, BitmapHoldsTwoHundredFiftySixSlices) {
  SliceBitmap bitmap;
  bitmap.set(255);
  bitmap.set(33);
  bitmap.set(2);
  EXPECT_TRUE(bitmap.is_set(255));
  EXPECT_TRUE(bitmap.is_set(33));
  EXPECT_FALSE(bitmap.is_set(32));
  // Slices are kept in 32-bit words: 33 is word 1, bit 1, hence the value 2, and 255 is word 7,
  // bit 31.
  EXPECT_EQ(bitmap.bitmap[1], 2u);
  EXPECT_EQ(bitmap.bitmap[7], 0x80000000u);
  EXPECT_EQ(bitmap.count(), 1u);  // only slices 0..3 of the configuration count
  try {
    bitmap.set(256);
    FAIL();
  } catch (const base::Panic& panic) {
    EXPECT_EQ(panic.message(), "assertion failed: slice_idx < MAX_NUM_OF_SLICES");
  }
  EXPECT_THROW((void)bitmap.is_set(256), base::Panic);
}

}  // namespace
}  // namespace npu::isa
