/*
 * Checks that sizes and strides given outermost first are stored innermost first in eight fixed
 * entries, and that values which do not fit are refused with an exact message. The create
 * functions hand back either a config or an error, so each test looks at the result before reading
 * fields from it. Alignment is then tested on a config filled in by hand, changed step by step so
 * that one fault at a time decides the message. The printed error forms come last.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/panic.h"
#include "isa/sequencer_config.h"

namespace npu::isa {
namespace {

TEST(IterationConfig, ReversesAndPadsWithOne) {
  std::vector<std::uint64_t> sizes{2, 3, 4};
  auto config = IterationConfig::create(sizes);
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->limits, (std::array<std::uint16_t, 8>{4, 3, 2, 1, 1, 1, 1, 1}));
}

TEST(IterationConfig, RefusesWhatDoesNotFit) {
  struct Case {
    std::vector<std::uint64_t> sizes;
    const char* message;
  };
  // Limits are 16 bits wide, so 65535 is the largest that fits. In {65536, 65535} the inner 65535
  // passes and the outer 65536 is the one named.
  for (const auto& c : std::vector<Case>{
           {{1, 1, 1, 1, 1, 1, 1, 1, 1}, "insufficient sequencer entries: required 9"},
           {{70000}, "70000 is too large for Limit"},
           {{65536, 65535}, "65536 is too large for Limit"},
           {{70000, 80000}, "80000 is too large for Limit"},  // innermost checked first
       }) {
    auto config = IterationConfig::create(c.sizes);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().message(), c.message);
  }
  // Eight sizes fill every entry with no padding. Reversal puts the outermost size, 65535, in
  // limits[7].
  auto full = IterationConfig::create(std::vector<std::uint64_t>{65535, 1, 1, 1, 1, 1, 1, 1});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->limits[7], 65535);
}

TEST(IndexerConfig, ReversesAndPadsWithZero) {
  std::vector<std::int64_t> strides{12, 4, 1};
  auto config = IndexerConfig<std::uint64_t>::create(7, strides);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->strides, (std::array<std::int32_t, 8>{1, 4, 12, 0, 0, 0, 0, 0}));
  EXPECT_EQ(config->base, 7u);
}

TEST(IndexerConfig, RefusesWhatDoesNotFit) {
  struct Case {
    std::vector<std::int64_t> strides;
    const char* message;
  };
  for (const auto& c : std::vector<Case>{
           {{std::int64_t{1} << 31}, "out of range integral type conversion attempted"},
           {{-(std::int64_t{1} << 31) - 1}, "out of range integral type conversion attempted"},
           {std::vector<std::int64_t>(9, 1), "insufficient sequencer entries: required 9"},
       }) {
    auto config = IndexerConfig<std::uint32_t>::create(0, c.strides);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().message(), c.message);
  }
  // Strides are signed 32-bit values: -2^31 is the lowest one and is accepted, while the cases
  // above lie one step outside either end.
  EXPECT_TRUE(IndexerConfig<std::uint32_t>::create(0, std::vector<std::int64_t>{-(std::int64_t{1} << 31)}));
}

TEST(IndexerConfig, AlignmentOfBaseAndStrides) {
  IndexerConfig<std::uint64_t> config{{8, 64, 0, 0, 0, 0, 0, 0}, 64};
  EXPECT_TRUE(config.check_alignment(8));
  // The base, 64, is a multiple of 32, so the stride 8 alone causes the refusal, and the message
  // prints the whole stride array.
  EXPECT_EQ(config.check_alignment(32).error().message(),
            "strides([8, 64, 0, 0, 0, 0, 0, 0]) is not aligned by 32");
  config.base = 12;
  EXPECT_EQ(config.check_alignment(8).error().message(), "base(12) is not aligned by 8");
  // Zero is a multiple of every alignment, so the base cannot fail first. The error comes from
  // 2^31 itself, which a signed 32-bit value cannot hold.
  config.base = 0;
  EXPECT_EQ(config.check_alignment(std::uint64_t{1} << 31).error().message(),
            "out of range integral type conversion attempted");
  config.strides[1] = -64;
  EXPECT_TRUE(config.check_alignment(8));
  EXPECT_THROW((void)config.check_alignment(0), base::Panic);
}

TEST(SequencerErrors, PrintedForms) {
  EXPECT_EQ(InsufficientSequencerEntries{9}.to_string(),
            "insufficient sequencer entries: required 9");
  EXPECT_EQ(HangByBlockingFlits{5}.to_string(),
            "large continuous flits (5) which are not broadcasted to next slice will cause "
            "TensorUnit hang");
}

}  // namespace
}  // namespace npu::isa
