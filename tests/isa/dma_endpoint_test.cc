#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "isa/dma_endpoint.h"
#include "test_config.h"

namespace npu::isa {
namespace {

using Limits = std::array<std::uint16_t, 8>;
using Strides = std::array<std::int32_t, 8>;

DmaEndpoint endpoint(Limits limits, Strides strides, std::uint64_t base = 0) {
  return DmaEndpoint{IterationConfig{limits}, IndexerConfig<std::uint64_t>{strides, base}};
}

// A contiguous transfer of 64 rows of one element each, 8 bytes apart.
DmaEndpoint rows(std::uint64_t base = 0) {
  return endpoint({1, 64, 1, 1, 1, 1, 1, 1}, {8, 8, 0, 0, 0, 0, 0, 0}, base);
}

class DmaEndpointTest : public ::testing::Test {
 protected:
  std::string failure(const DmaEndpoint& source, const DmaEndpoint& destination,
                      bool source_in_sram, bool destination_in_sram) {
    auto status = verify_dma_endpoints(source, destination, source_in_sram, destination_in_sram);
    return status ? "" : status.error().message();
  }

  config::ScopedConfigOverride config_{testing::sram_test_config()};
};

TEST_F(DmaEndpointTest, CountIsTheProductOfLimits) {
  EXPECT_EQ(*endpoint({1, 16, 4, 1, 1, 1, 1, 1}, {}).count(), 64u);
  EXPECT_EQ(*endpoint({1, 16, 0, 1, 1, 1, 1, 1}, {}).count(), 0u);
  Limits huge;
  huge.fill(65535);
  EXPECT_FALSE(endpoint(huge, {}).count());
  huge[7] = 0;
  EXPECT_EQ(*endpoint(huge, {}).count(), 0u);
}

TEST_F(DmaEndpointTest, AddressRange) {
  // A negative stride moves the start below the base and leaves the end at the base.
  auto range = endpoint({1, 4, 1, 1, 1, 1, 1, 1}, {8, -16, 0, 0, 0, 0, 0, 0}, 100).address_range();
  ASSERT_TRUE(range);
  EXPECT_EQ(*range, (std::pair<std::uint64_t, std::uint64_t>{52, 100}));
  range = endpoint({2, 3, 0, 1, 1, 1, 1, 1}, {1, 10, -1000, 0, 0, 0, 0, 0}, 5).address_range();
  EXPECT_EQ(*range, (std::pair<std::uint64_t, std::uint64_t>{5, 26}));
  // Checked arithmetic: neither wraps below zero nor past 2^64 - 1.
  EXPECT_FALSE(endpoint({1, 4, 1, 1, 1, 1, 1, 1}, {8, -16, 0, 0, 0, 0, 0, 0}, 47).address_range());
  EXPECT_TRUE(endpoint({1, 4, 1, 1, 1, 1, 1, 1}, {8, -16, 0, 0, 0, 0, 0, 0}, 48).address_range());
  auto overflow = endpoint({1, 2, 1, 1, 1, 1, 1, 1}, {8, 1, 0, 0, 0, 0, 0, 0},
                           std::numeric_limits<std::uint64_t>::max())
                      .address_range();
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().message(),
            "DMA address range overflows 64 bits: base 18446744073709551615, limits [1, 2, 1, 1, "
            "1, 1, 1, 1], strides [8, 1, 0, 0, 0, 0, 0, 0]");
}

TEST_F(DmaEndpointTest, RulesInOrder) {
  DmaEndpoint split = endpoint({1, 16, 4, 1, 1, 1, 1, 1}, {8, 8, 128, 0, 0, 0, 0, 0});
  EXPECT_EQ(failure(split, rows(), false, false), "");
  EXPECT_EQ(failure(rows(), endpoint({1, 63, 1, 1, 1, 1, 1, 1}, {8}), false, false),
            "source.count() != destination.count()");
  EXPECT_EQ(failure(endpoint({1, 64, 1, 1, 1, 1, 1, 1}, {4}), endpoint({1, 64, 1, 1, 1, 1, 1, 1}, {2}),
                    false, false),
            "source stride0 != destination stride0: source.indexer_config.strides[0] (4) != "
            "destination.indexer_config.strides[0] (2)");

  struct Stride0Case {
    std::int32_t stride0;
    const char* message;
  };
  for (const auto& c : std::vector<Stride0Case>{
           {4097, "stride0(4097) is out of range"},
           {0, "stride0(0) is out of range"},
           {-8, "out of range integral type conversion attempted"},
           {4096, ""},
       }) {
    DmaEndpoint side = endpoint({1, 64, 1, 1, 1, 1, 1, 1}, {c.stride0});
    EXPECT_EQ(failure(side, side, false, false), c.message) << c.stride0;
  }

  DmaEndpoint wide = endpoint({2, 32, 1, 1, 1, 1, 1, 1}, {8});
  EXPECT_EQ(failure(wide, rows(), false, false), "source.iteration_config.limits[0] (2) != 1 (1)");
  EXPECT_EQ(failure(rows(), wide, false, false),
            "destination.iteration_config.limits[0] (2) != 1 (1)");
}

TEST_F(DmaEndpointTest, SramDestinationAlignment) {
  EXPECT_EQ(failure(rows(), rows(12), false, true), "base(12) is not aligned by 8");
  DmaEndpoint odd = endpoint({1, 64, 1, 1, 1, 1, 1, 1}, {4, 4, 0, 0, 0, 0, 0, 0}, 16);
  EXPECT_EQ(failure(odd, odd, true, true), "strides([4, 4, 0, 0, 0, 0, 0, 0]) is not aligned by 8");
  // From DRAM into SRAM the source must also follow the DRAM bulk size (64 here).
  EXPECT_EQ(failure(rows(8), rows(), false, true), "base(8) is not aligned by 64");
  EXPECT_EQ(failure(rows(8), rows(), true, true), "");
  // DRAM to DRAM checks no alignment.
  EXPECT_EQ(failure(rows(3), rows(5), false, false), "");
}

TEST_F(DmaEndpointTest, SramSideStaysWithinOnePe) {
  constexpr std::uint64_t kPeBytes = std::uint64_t{1} << 29;
  // The source's last byte is the last byte address of PE 0.
  std::uint64_t last_fitting = kPeBytes - 1 - 63 * 8;
  EXPECT_EQ(failure(rows(last_fitting), rows(), true, false), "");
  EXPECT_EQ(failure(rows(last_fitting + 8), rows(), true, false),
            "start.cluster_pe_id() (0) != end.cluster_pe_id() (1)");
  // Crossing into the next cluster: the address field of PE 7 of cluster 0 gives id 7 and
  // PE 0 of cluster 1 id 4 (4 PEs per cluster).
  std::uint64_t end_of_cluster0 = (std::uint64_t{1} << 32) - 8;
  EXPECT_EQ(failure(rows(), rows(end_of_cluster0), true, true),
            "start.cluster_pe_id() (7) != end.cluster_pe_id() (4)");
  // A DRAM side may span anything.
  EXPECT_EQ(failure(rows(end_of_cluster0), rows(), false, false), "");
}

}  // namespace
}  // namespace npu::isa
