#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tu/common/sequencer_params.h"

namespace npu::tu {
namespace {

using ir_common::AxesBase;
using ir_common::AxisTag;
using ir_common::TagSizeStride;

AxesBase walk(std::int64_t base, std::vector<std::pair<std::uint64_t, std::int64_t>> axes) {
  AxesBase result{{}, base};
  for (auto [size, stride] : axes) result.axes.push_back(TagSizeStride{AxisTag::dummy(), size, stride});
  return result;
}

template <class Base>
std::string params_failure(const AxesBase& w) {
  auto params = to_sequencer_params<Base>(w);
  return params ? "" : params.error().message();
}

TEST(SequencerParams, EntriesInnermostFirst) {
  auto params = to_sequencer_params<std::uint64_t>(walk(4096, {{3, 512}, {4, -64}, {1, 8}}));
  ASSERT_TRUE(params);
  EXPECT_EQ(params->iteration_config.limits, (std::array<std::uint16_t, 8>{1, 4, 3, 1, 1, 1, 1, 1}));
  EXPECT_EQ(params->indexer_config.strides, (std::array<std::int32_t, 8>{8, -64, 512, 0, 0, 0, 0, 0}));
  EXPECT_EQ(params->indexer_config.base, 4096u);

  auto endpoint = to_dma_endpoint(walk(16, {{2, 8}}));
  ASSERT_TRUE(endpoint);
  EXPECT_EQ(endpoint->iteration_config.limits[0], 2);
  EXPECT_EQ(endpoint->indexer_config.strides[0], 8);
  EXPECT_EQ(endpoint->indexer_config.base, 16u);
}

TEST(SequencerParams, FirstFailureInOrder) {
  constexpr std::int64_t k2pow32 = std::int64_t{1} << 32;
  const std::vector<std::pair<std::uint64_t, std::int64_t>> nine(9, {1, 0});
  struct ParamsCase {
    const char* what;
    AxesBase walk;
    const char* wide;    // the 64-bit base form
    const char* narrow;  // the 32-bit base form
  };
  for (const ParamsCase& c : std::vector<ParamsCase>{
           {"nine axes", walk(-1, nine), "insufficient sequencer entries: required 9",
            "insufficient sequencer entries: required 9"},
           // The limits come before the base, the base before the strides.
           {"a size above 65535", walk(-1, {{65536, std::int64_t{1} << 40}}),
            "65536 is too large for Limit", "65536 is too large for Limit"},
           {"65535", walk(0, {{65535, 1}}), "", ""},
           {"a negative base", walk(-1, {{2, std::int64_t{1} << 40}}),
            "out of range integral type conversion attempted",
            "out of range integral type conversion attempted"},
           {"a base of 2^32", walk(k2pow32, {{2, 1}}), "",
            "out of range integral type conversion attempted"},
           {"a base below 2^32", walk(k2pow32 - 1, {{2, 1}}), "", ""},
           {"a stride of 2^31", walk(0, {{2, std::int64_t{1} << 31}}),
            "out of range integral type conversion attempted",
            "out of range integral type conversion attempted"},
           {"a stride of -2^31", walk(0, {{2, -(std::int64_t{1} << 31)}}), "", ""},
       }) {
    EXPECT_EQ(params_failure<std::uint64_t>(c.walk), c.wide) << c.what;
    EXPECT_EQ(params_failure<std::uint32_t>(c.walk), c.narrow) << c.what;
  }
}

}  // namespace
}  // namespace npu::tu
