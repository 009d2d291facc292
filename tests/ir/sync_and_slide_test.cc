// The operator model's own attribute types: the sync-kind check and the slide arithmetic.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "ir/ops/lowered_slide.h"
#include "ir/ops/sync.h"

namespace npu::ir {
namespace {

// The direction makes no difference: send and recv are refused alike for CoreCluster and accepted
// for the other two kinds.
TEST(SyncKindCheck, OnlyClusterAndCoreAreCarriedOut) {
  // The message quotes the checked condition literally, so rewording that condition in the code
  // changes this text as well.
  const std::string refused = "Condition failed: `*kind != SyncKind::CoreCluster`";
  const std::vector<std::pair<SyncCommandKind, std::optional<std::string>>> cases = {
      {SyncCommandKind::send(SyncKind::Cluster), std::nullopt},
      {SyncCommandKind::send(SyncKind::Core), std::nullopt},
      {SyncCommandKind::recv(SyncKind::Cluster), std::nullopt},
      {SyncCommandKind::recv(SyncKind::Core), std::nullopt},
      {SyncCommandKind::send(SyncKind::CoreCluster), refused},
      {SyncCommandKind::recv(SyncKind::CoreCluster), refused},
  };
  for (const auto& [command, failure] : cases) {
    const base::Status status = check_sync_kind(command);
    if (failure) {
      // An assertion, not an expectation, because the next line reads the error, which exists only
      // on failure.
      ASSERT_TRUE(status.is_error());
      EXPECT_EQ(status.error().message(), *failure);
    } else {
      EXPECT_TRUE(status.has_value()) << status.error().to_string();
    }
  }
}

// Unwraps a result so that arithmetic checks fit on one line. A failure is recorded and 0
// returned, so the remaining checks still run. The error is read only when the expectation fails,
// since gtest evaluates the streamed part only then.
std::uint64_t ok(const base::Result<std::uint64_t>& r) {
  EXPECT_TRUE(r.has_value()) << r.error().to_string();
  return r.has_value() ? *r : 0;
}

// The initialisers are, in order, frames per partition, stride, window, dilation and the two pads.
TEST(LoweredSlide, ArithmeticOfTheWorkedExamples) {
  // N = 10, pads 1 and 1, window 3, stride 1, dilation 1, 4 partitions.
  const LoweredSlide slide{3, 1, 3, 1, 1, 1};
  // The axis grows to 10 + 1 + 1 = 12, a frame covers (3 - 1) * 1 + 1 = 3 elements, and (12 - 3) /
  // 1 + 1 = 10 frames fit.
  EXPECT_EQ(ok(slide.padded_length(10)), 12u);
  EXPECT_EQ(ok(slide.frame_extent()), 3u);
  EXPECT_EQ(ok(slide.frame_count(10)), 10u);
  EXPECT_EQ(ok(slide.compact_share(10, 4)), 3u);  // 3 is consistent, 2 is not
  // Three frames at stride 1 span (3 - 1) * 1 + 3 = 5 elements and the next partition starts 3 * 1
  // = 3 further on, so neighbours share 5 - 3 = 2.
  EXPECT_EQ(ok(slide.partition_span()), 5u);
  EXPECT_EQ(ok(slide.span_step()), 3u);
  EXPECT_EQ(ok(slide.shared_span()), 2u);
  // Window 3, dilation 2, stride 2 over L = 9: E = 5, F = 3.
  const LoweredSlide dilated{2, 2, 3, 2, 0, 0};
  EXPECT_EQ(ok(dilated.frame_extent()), 5u);
  EXPECT_EQ(ok(dilated.frame_count(9)), 3u);
  EXPECT_EQ(ok(dilated.compact_share(9, 1)), 3u);
  EXPECT_EQ(ok(dilated.compact_share(9, 3)), 1u);
  // Stride 5 with window 5: neighbouring spans share nothing.
  EXPECT_EQ(ok(LoweredSlide{1, 5, 5, 1, 0, 0}.shared_span()), 0u);
  // A frame exactly as long as the axis: one frame.
  EXPECT_EQ(ok(LoweredSlide{1, 7, 5, 1, 0, 0}.frame_count(5)), 1u);
}

TEST(LoweredSlide, RefusesWhatItHasNoValueFor) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    // Labels the row in failure output, as several rows expect the same message.
    const char* what;
    base::Result<std::uint64_t> result;
    std::string message;
  };
  // The refused axis has 3 + 1 = 4 padded elements against a frame of (3 - 1) * 2 + 1 = 5. The
  // overflow rows use the largest 64-bit value as a pad, a dilation and a stride, so the sum and
  // both products are checked.
  const std::vector<Case> cases = {
      {"window 0 extent", LoweredSlide{1, 1, 0, 1, 0, 0}.frame_extent(),
       "lowered slide has window 0: a frame reads no element"},
      {"window 0 count", LoweredSlide{1, 1, 0, 1, 0, 0}.frame_count(10),
       "lowered slide has window 0: a frame reads no element"},
      {"stride 0", LoweredSlide{1, 0, 3, 1, 0, 0}.frame_count(10),
       "lowered slide has stride 0: its frames do not advance"},
      {"axis shorter than a frame", LoweredSlide{1, 1, 3, 2, 0, 1}.frame_count(3),
       "padded axis length 4 is shorter than one frame of 5 elements"},
      {"no partitions", LoweredSlide{1, 1, 3, 1, 1, 1}.compact_share(10, 0),
       "an axis of 0 partitions has no frame share"},
      {"no frame per partition", LoweredSlide{0, 1, 3, 1, 0, 0}.partition_span(),
       "lowered slide has frame_per_partition 0: a partition computes no frame"},
      {"padding overflows", LoweredSlide{1, 1, 1, 1, max, 1}.padded_length(0),
       "lowered slide arithmetic overflows 64 bits"},
      {"extent overflows", LoweredSlide{1, 1, 3, max, 0, 0}.frame_extent(),
       "lowered slide arithmetic overflows 64 bits"},
      {"span overflows", LoweredSlide{3, max, 1, 1, 0, 0}.partition_span(),
       "lowered slide arithmetic overflows 64 bits"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.result.is_error()) << c.what;
    EXPECT_EQ(c.result.error().message(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace npu::ir
