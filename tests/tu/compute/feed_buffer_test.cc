// The feed buffer's derivations: the length a row occupies, the output walk (window, step,
// frames, tilings, alignment), the fetch count, and every refusal, after which the record still
// prints.
#include "tu/compute/feed_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "tests/tu/compute/compute_fixtures.h"

namespace npu::tu {
namespace {

using namespace compute_fixtures;
using ir_common::AxesBase;
using ir_common::ElementKind;

TEST(FeedLength, TakesTheLongestRowOrWindowSpan) {
  struct Case {
    const char *name;
    std::vector<FeedBufferOperation> operations;
    Sliding sliding;
    std::uint64_t expected;
  };
  // The length is the larger of the longest operation's row and the window span, (positions - 1) *
  // step + window. Padding gives 30 + 2 = 32, and 30 + 5 is capped at 32. Four positions stepping
  // 10 span 3 * 10 + 3 = 33, so the cap does not apply to the span. Without frames there is one
  // position, so the step of 7 adds nothing.
  const Case cases[] = {
      {"worked example", {zero_pad_left(2)}, {3, {2, 15}, 1}, 32},
      {"padding capped by the width", {zero_pad_left(5)}, {3, {}, 1}, 32},
      {"slice at 0 keeps the row", {slice_at(0)}, {3, {}, 1}, 30},
      {"slice shortens the row", {slice_at(10)}, {3, {}, 1}, 20},
      {"longest operation", {slice_at(10), zero_pad_left(1)}, {3, {}, 1}, 31},
      {"window span beyond the row", {slice_at(0)}, {3, {4}, 10}, 33},
      {"no frames: the window alone", {slice_at(0)}, {40, {}, 7}, 40},
  };
  config::ScopedConfigOverride config(compute_config());
  for (const Case &c : cases) {
    FeedBuffer feed = worked_feed_buffer();
    feed.operations = c.operations;
    feed.sliding = c.sliding;
    auto length = feed.feed_length();
    ASSERT_TRUE(length.has_value()) << c.name << ": " << length.error().message();
    EXPECT_EQ(*length, c.expected) << c.name;
  }
}

TEST(FeedOutput, WorkedExampleSplitsTheWindowPositionsIntoFrames) {
  config::ScopedConfigOverride config(compute_config());
  auto projection = worked_feed_buffer().output_projection();
  ASSERT_TRUE(projection.has_value()) << projection.error().message();
  // Strides count elements from the innermost axis outwards. The row widened to the feed length of
  // 32 gives H a stride of 32, and four of those give P a stride of 128.
  EXPECT_EQ(projection->partitioning_shape, (AxesBase{{axs("P", 2, 128)}, 0}));
  // The 30 window positions step by 1. The frames [2, 15] split them, so the outer axis strides 15
  // and the inner one 1.
  EXPECT_EQ(projection->in_slice_shape,
            (AxesBase{{axs("H", 4, 32), axs("T/f/o", 2, 15), axs("T/f/i", 15, 1)}, 0}));
  EXPECT_EQ(projection->tail_shape, (AxesBase{{axs("T/w", 3, 1)}, 0}));
  EXPECT_EQ(projection->tail_shape_alignment, 32u);

  // The shape keeps the projection's tags, sizes and alignment and drops the strides.
  auto shape = worked_feed_buffer().output_shape();
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(*shape,
            sliced_shape({ax("H", 4), ax("T/f/o", 2), ax("T/f/i", 15)}, {ax("T/w", 3)}, 32));
}

TEST(FeedOutput, SlidingShapesTheWindowPositions) {
  struct Case {
    const char *name;
    Sliding sliding;
    std::vector<std::uint64_t> tilings;
    AxesBase in_slice;
    AxesBase tail;
  };
  // The padding by 2 stays in force and the spans here do not exceed 32, so H keeps its stride of
  // 32 throughout. A step of 2 appears as the stride of the position axis. Tilings are untagged
  // with stride 0, since repeating a window does not move through the input.
  const Case cases[] = {
      {"step multiplies the stride",
       {2, {15}, 2},
       {},
       {{axs("H", 4, 32), axs("T/f", 15, 2)}, 0},
       {{axs("T/w", 2, 1)}, 0}},
      {"no frames: one position, no split",
       {3, {}, 1},
       {},
       {{axs("H", 4, 32), axs("T/f", 1, 1)}, 0},
       {{axs("T/w", 3, 1)}, 0}},
      // Were the frame of 1 looked at, H would be split by it.
      {"a first frame equal to the axis ends the split",
       {3, {1, 30}, 1},
       {},
       {{axs("H", 4, 32), axs("T/f", 30, 1)}, 0},
       {{axs("T/w", 3, 1)}, 0}},
      {"tilings follow the frames in order",
       {3, {2, 15}, 1},
       {4, 2},
       {{axs("H", 4, 32), axs("T/f/o", 2, 15), axs("T/f/i", 15, 1), untagged(4, 0),
         untagged(2, 0)},
        0},
       {{axs("T/w", 3, 1)}, 0}},
  };
  config::ScopedConfigOverride config(compute_config());
  for (const Case &c : cases) {
    FeedBuffer feed = worked_feed_buffer();
    feed.sliding = c.sliding;
    feed.tilings = c.tilings;
    auto projection = feed.output_projection();
    ASSERT_TRUE(projection.has_value()) << c.name << ": " << projection.error().message();
    EXPECT_EQ(projection->in_slice_shape, c.in_slice) << c.name;
    EXPECT_EQ(projection->tail_shape, c.tail) << c.name;
  }
}

TEST(FeedOutput, UnlabelledRowKeepsItsTagAndAlignsToTheTypesMacWidth) {
  config::ScopedConfigOverride config(compute_config());
  FeedBuffer feed = worked_feed_buffer();
  // With no slice axis and no label, the derived axes have no name to extend, so they stay
  // untagged instead of gaining "/f" and "/w". No frames still leaves a position axis of size 1.
  feed.input_shape = sliced_shape({}, {{ir_common::AxisTag::none(), 8}}, 8);
  feed.element_type = ty(ElementKind::RawInt4);
  feed.operations = {slice_at(0)};
  feed.sliding = Sliding{2, {}, 1};
  auto projection = feed.output_projection();
  ASSERT_TRUE(projection.has_value()) << projection.error().message();
  EXPECT_EQ(projection->in_slice_shape, (AxesBase{{untagged(1, 1)}, 0}));
  EXPECT_EQ(projection->tail_shape, (AxesBase{{untagged(2, 1)}, 0}));
  EXPECT_EQ(projection->tail_shape_alignment, 64u);  // twice the MAC width for 4-bit types
}

TEST(FetchCount, CountsFetchesOfAllChannels) {
  struct Case {
    const char *name;
    ElementKind kind;
    std::uint64_t tail;
    std::uint64_t channels;
    std::uint8_t expected;
  };
  // A fetch carries two 32-byte words per channel. For two channels, 256 bytes are 8 words at 4
  // per fetch, giving 2; 96 bytes are 3 words, rounded up to 1 fetch. RawInt4 halves 256 elements
  // to 128 bytes, and Float32 makes 64 elements 256 bytes. The last case reaches 255, the largest
  // value the 8-bit result can hold.
  const Case cases[] = {
      {"two channels of two words", ElementKind::Int8, 256, 2, 2},
      {"one channel", ElementKind::Int8, 256, 1, 4},
      {"rounded up", ElementKind::Int8, 96, 2, 1},
      {"4-bit elements take half a byte", ElementKind::RawInt4, 256, 2, 1},
      {"wide elements", ElementKind::Float32, 64, 1, 4},
      {"largest count", ElementKind::Int8, 255 * 64, 1, 255},
  };
  config::ScopedConfigOverride config(compute_config());
  for (const Case &c : cases) {
    FeedBuffer feed = worked_feed_buffer();
    feed.input_shape = sliced_shape({}, {ax("T", c.tail)}, 1);
    // Float32 has no feed buffer width and its feed length is refused elsewhere in these tests,
    // yet its fetches are counted, so the count does not depend on the length.
    feed.element_type = ty(c.kind);
    feed.num_channels = c.channels;
    auto count = feed.fetch_count();
    ASSERT_TRUE(count.has_value()) << c.name << ": " << count.error().message();
    EXPECT_EQ(*count, c.expected) << c.name;
  }
}

// Each refusal names its cause; the record still prints, the output shape as the placeholder
// where it is the output shape that fails.
TEST(FeedBufferRefusals, ReportErrorsAndStillPrint) {
  // The value names the first derivation expected to fail. A failing length also fails the output
  // shape, an Output case must still have a length, and a Fetches case leaves the output shape
  // intact.
  enum class Derivation { Length, Output, Fetches };
  struct Case {
    const char *name;
    void (*edit)(FeedBuffer &);
    Derivation derivation;
    std::string message;
  };
  // A step of 0 passes the length derivation, because its span is just the window of 3, and is
  // refused when the positions are laid out. The frames {2, 0} likewise fail only at the output.
  const Case cases[] = {
      {"empty input tail", [](FeedBuffer &f) { f.input_shape.tail_shape.inner.clear(); },
       Derivation::Length, "feed buffer input shape [] | [P=2] | [H=4] | [](1) has no tail axis"},
      {"no operation", [](FeedBuffer &f) { f.operations.clear(); }, Derivation::Length,
       "feed buffer has no row operation"},
      {"slice beyond the row", [](FeedBuffer &f) { f.operations = {slice_at(31)}; },
       Derivation::Length, "cannot slice a row of 30 elements at offset 31"},
      {"no feed buffer width", [](FeedBuffer &f) { f.element_type = ty(ElementKind::Float32); },
       Derivation::Length, "feed_buffer_width is not defined for Float32"},
      {"no MAC width",
       [](FeedBuffer &f) {
         f.element_type = ty(ElementKind::Float16);
         // The padding is replaced because it is capped by the feed buffer width; a slice at 0
         // gives the plain row of 30, so the length succeeds and the missing MAC width is what
         // refuses.
         f.operations = {slice_at(0)};
       },
       Derivation::Output, "mac_width is not defined for Float16"},
      {"frames multiplying to 0", [](FeedBuffer &f) { f.sliding.frame_sizes = {2, 0}; },
       Derivation::Output, "cannot slice T/f=(size: 30, stride: 1) by 0..0"},
      {"step 0", [](FeedBuffer &f) { f.sliding.step = 0; }, Derivation::Output,
       "sliding step 0 is 0 or beyond the signed range"},
      {"frames beyond 64 bits",
       [](FeedBuffer &f) { f.sliding.frame_sizes = {1ull << 32, 1ull << 32}; },
       Derivation::Length, "sliding frame sizes [4294967296, 4294967296] multiply beyond 64 bits"},
      // A window of (2^64 - 1) / 3 widens the tail [3, 1] to 2^64 - 1 elements, which its
      // alignment of 16 cannot round up within 64 bits.
      {"widened tail beyond 64 bits",
       [](FeedBuffer &f) {
         // The feed length replaces the size of the last axis, T, while A=3 multiplies it in the
         // tail volume.
         f.input_shape = sliced_shape({ax("H", 4)}, {ax("A", 3), ax("T", 1)}, 16);
         f.operations = {slice_at(0)};
         f.sliding = {6148914691236517205u, {}, 1};
       },
       Derivation::Output,
       "feed buffer shape [] | [P=2] | [H=4] | [A=3, T=6148914691236517205](16) widened to the "
       "feed length has an aligned tail volume beyond 64 bits"},
      {"tail of no whole words", [](FeedBuffer &) {}, Derivation::Fetches,
       "feed buffer tail of 30 bytes is not a multiple of sram_access_width 32"},
      {"no channel",
       [](FeedBuffer &f) {
         // The fixture's tail of 30 bytes would be refused for not filling whole words, so a tail
         // of 64 bytes is needed to reach the check on channels.
         f.input_shape.tail_shape.inner = {ax("T", 64)};
         f.num_channels = 0;
       },
       Derivation::Fetches,
       "a fetch of num_channels 0 x fetch_network_width 64 carries no word of sram_access_width "
       "32"},
      {"256 fetches",
       [](FeedBuffer &f) { f.input_shape.tail_shape.inner = {ax("T", 256 * 64)}; },
       Derivation::Fetches, "feed buffer fetch count 256 is not below 256"},
  };
  config::ScopedConfigOverride config(compute_config());
  for (const Case &c : cases) {
    FeedBuffer feed = worked_feed_buffer();
    c.edit(feed);
    std::string message;
    switch (c.derivation) {
      case Derivation::Length: {
        auto length = feed.feed_length();
        ASSERT_TRUE(length.is_error()) << c.name;
        message = length.error().message();
        break;
      }
      case Derivation::Output: {
        // The length must succeed first, which shows that the refusal arises in the output walk
        // and is not passed up from the length.
        ASSERT_TRUE(feed.feed_length().has_value()) << c.name;
        break;
      }
      case Derivation::Fetches: {
        auto count = feed.fetch_count();
        ASSERT_TRUE(count.is_error()) << c.name;
        message = count.error().message();
        break;
      }
    }
    // The output shape is derived for each case, including the fetch failures, where it must still
    // succeed.
    auto shape = feed.output_shape();
    if (c.derivation == Derivation::Fetches) {
      ASSERT_TRUE(shape.has_value()) << c.name;
    } else {
      ASSERT_TRUE(shape.is_error()) << c.name;
      EXPECT_EQ(shape.error().message(), c.message) << c.name;
      message = shape.error().message();
    }
    EXPECT_EQ(message, c.message) << c.name;
    const std::string printed = base::debug_string(feed);
    const bool placeholder =
        printed.find("output_shape: <error: " + c.message + ">") != std::string::npos;
    // The comparison works in both directions: the placeholder must appear when the output shape
    // fails, and must be absent when just the fetch count does.
    EXPECT_EQ(placeholder, c.derivation != Derivation::Fetches) << c.name << ": " << printed;
  }
}

}  // namespace
}  // namespace npu::tu
