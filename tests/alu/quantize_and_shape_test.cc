/*
 * Checks the arithmetic helpers under the numeric code: dequantization, sliding-window sizes,
 * shape broadcasting and the shortcuts that read the hardware configuration. Most cases compare a
 * returned value with one worked out by hand. Calls that must stop are wrapped in a lambda and
 * handed to panic_text_of, whose text is matched exactly, so rewording a panic breaks these tests.
 * The configuration cases copy the process-wide configuration, change the copy and install it with
 * a scoped override before calling the shortcuts, which take no arguments.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "alu/hw_shortcuts.h"
#include "alu/quantize.h"
#include "alu/shape_rules.h"
#include "config/global_config.h"
#include "tests/support/panic_text.h"

namespace npu::alu {
namespace {

using ::npu::testing::panic_text_of;

// The expected value is (code - zero point) * scale: (-8 - 3) * 0.5 = -5.5 and (255 - 128) * 2.0 =
// 254. The lowest codes of several widths show that sign extension keeps their value.
TEST(Dequantize, ScalesTheDifferenceFromTheZeroPoint) {
  EXPECT_EQ(dequantize(i4(-8), 3, 0.5), -5.5);
  EXPECT_EQ(dequantize(std::uint8_t{255}, 128, 2.0), 254.0);
  EXPECT_EQ(dequantize(std::int8_t{-128}, -128, 1.0), 0.0);
  EXPECT_EQ(dequantize(i9(-256), 0, 1.0), -256.0);
  EXPECT_EQ(dequantize(i5(15), 0, 1.0), 15.0);
  EXPECT_EQ(dequantize(std::int16_t{-32768}, 0, 1.0), -32768.0);
  // The smallest subnormal is still an accepted scale, unlike the zero, infinite and NaN scales
  // that stop.
  const double subnormal = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(dequantize(std::int32_t{2}, 0, subnormal), 2 * subnormal);
  // The 32-bit difference wraps for signed codes and stops for unsigned bytes.
  EXPECT_EQ(dequantize(std::int32_t{-2147483647 - 1}, 1, 1.0), 2147483647.0);
  // 1 - (-2147483647) is 2147483648, one more than a signed 32-bit integer holds.
  EXPECT_EQ(panic_text_of([] { dequantize(std::uint8_t{1}, -2147483647, 1.0); }),
            "attempt to subtract with overflow");
}

TEST(Dequantize, AbnormalScalesStop) {
  EXPECT_EQ(panic_text_of([] { dequantize(i4(1), 0, 0.0); }), "abnormal scale: 0");
  EXPECT_EQ(panic_text_of([] { dequantize(i4(1), 0, INFINITY); }), "abnormal scale: inf");
  EXPECT_EQ(panic_text_of([] { dequantize(std::uint8_t{1}, 0, NAN); }), "abnormal scale: NaN");
}

// The pair is (positions, leftover). For input 8, kernel 3 and stride 2, (8 - 3) / 2 is 2
// remainder 1, which gives 3 positions and 1 unused element. Dilation 2 widens a kernel of 3 to (3
// - 1) * 2 + 1 = 5, and that widened size is what the input is compared with.
TEST(SlidingWindow, CountsPositionsAndLeftover) {
  using P = std::pair<std::size_t, std::size_t>;
  EXPECT_EQ(sliding_window_output_size(7, 3, 2, 1), (P{3, 0}));
  EXPECT_EQ(sliding_window_output_size(8, 3, 2, 1), (P{3, 1}));
  EXPECT_EQ(sliding_window_output_size(5, 3, 1, 2), (P{1, 0}));
  EXPECT_EQ(dilated_kernel_size(3, 2), 5u);
  EXPECT_EQ(panic_text_of([] { sliding_window_output_size(4, 3, 1, 2); }), "input(4) >= kernel(5)");
  EXPECT_EQ(panic_text_of([] { sliding_window_output_size(4, 0, 1, 1); }), "kernel(0) > 0");
  EXPECT_EQ(panic_text_of([] { dilated_kernel_size(0, 1); }), "kernel(0) > 0");
  EXPECT_EQ(panic_text_of([] { sliding_window_output_size(4, 1, 0, 1); }), "attempt to divide by zero");
}

TEST(Broadcast, AlignsShapesAtTheirLastDimension) {
  using Shapes = std::vector<std::vector<std::uint64_t>>;
  using Shape = std::vector<std::uint64_t>;
  // An empty list of shapes has no result, while a list of rank-0 shapes gives the rank-0 shape.
  // Size 0 behaves like any other size: it stretches a 1 but clashes with 5.
  const std::vector<std::pair<Shapes, std::optional<Shape>>> cases = {
      {{{2, 1, 4}, {3, 1}, {1}}, Shape{2, 3, 4}},
      {{{2}, {3}}, std::nullopt},
      {{{0}, {1}}, Shape{0}},
      {{{0}, {5}}, std::nullopt},
      {{{}, {}}, Shape{}},
      {{}, std::nullopt},
      {{{1, 1}, {1}}, Shape{1, 1}},
      {{{6, 1, 1, 1, 2}, {5, 4, 3, 1}}, Shape{6, 5, 4, 3, 2}},
  };
  for (const auto& [shapes, expected] : cases) EXPECT_EQ(broadcast_all(shapes), expected);
}

TEST(Broadcast, KeepsRanksUpToFourInsideTheResult) {
  // Tells inline from heap storage by asking whether the data pointer falls within the bytes of
  // the shape object itself.
  const auto stored_inside = [](const BroadcastShape<std::uint64_t>& shape) {
    const auto at = reinterpret_cast<std::uintptr_t>(shape.data());
    const auto object = reinterpret_cast<std::uintptr_t>(&shape);
    return at >= object && at < object + sizeof shape;
  };
  const std::vector<std::uint64_t> sizes = {2, 3, 4, 5, 6, 7};
  for (std::size_t rank = 1; rank <= sizes.size(); ++rank) {
    const std::span<const std::uint64_t> shape(sizes.data(), rank);
    const std::span<const std::uint64_t> last_dim = shape.last(1);
    // Spans are read in place, with the same result as vectors.
    const std::array<std::span<const std::uint64_t>, 2> spans = {shape, last_dim};
    const auto result = broadcast_all(spans);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::vector<std::uint64_t>(shape.begin(), shape.end()));
    EXPECT_EQ(stored_inside(*result), rank <= 4) << "rank " << rank;
  }
}

TEST(HardwareShortcuts, ReadTheProcessWideConfiguration) {
  // With 8 slices the first shortcut gives 8 * clusters * 8 = 64 * clusters. The fetch width 200
  // is rounded down to a multiple of the SRAM width 64, hence 192.
  for (std::uint32_t clusters : {1u, 2u, 4u}) {
    config::Config cfg = config::global_config();
    cfg.num_slices = 8;
    cfg.num_clusters = clusters;
    cfg.sram_access_width = 64;
    cfg.fetch_network_width = 200;
    config::ScopedConfigOverride scoped(cfg);
    EXPECT_EQ(num_cluster_slices_x8(), 64u * clusters);
    EXPECT_EQ(sram_access_width(), 64u);
    EXPECT_EQ(aligned_fetch_network_width(), 192u);
  }
  config::Config cfg = config::global_config();
  cfg.sram_access_width = 0;
  // The override has to be a named object: a temporary would be destroyed before the call below
  // reads the configuration.
  config::ScopedConfigOverride scoped(cfg);
  EXPECT_EQ(panic_text_of([] { aligned_fetch_network_width(); }), "attempt to divide by zero");
}

TEST(HardwareShortcuts, CheckedU30RefusesThirtyBitsAndMore) {
  // The largest accepted value is 2^30 - 1 = 1073741823; the next one is returned as an error, not
  // a panic.
  EXPECT_EQ(*checked_u30((1u << 30) - 1), (1u << 30) - 1);
  EXPECT_EQ(checked_u30(1u << 30).error().message(), "1073741824 does not fit for u30");
}

}  // namespace
}  // namespace npu::alu
