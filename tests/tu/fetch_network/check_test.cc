// The broadcast check, rule by rule in its order: the packet's words first,
// then the rules of Dim1Leftward, CustomDim1Broadcast and CustomBroadcast.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "tests/tu/fetch_network/fetch_network_fixtures.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu {
namespace {

using namespace fn_fixtures;
namespace bk = broadcast_kind;

// Runs check_broadcast on networks filled in by hand instead of built, so each rule can meet
// shapes chosen to break it. Every outcome is folded into one string, with this marker for
// success, and compared whole. Rows that break two rules at once pin the order of the rules by the
// message that comes out. The configuration override must be in force during the check, since the
// word size and the number of slices come from it.
constexpr const char *kPassed = "<passed>";

// Turns a status into text, so passing and failing rows can share one table and one comparison.
std::string check_outcome(const FetchNetwork &network) {
  base::Status status = network.check_broadcast();
  return status.has_value() ? kPassed : status.error().message();
}

// Splits the eight slices into DIM2 of 8 / dim1_size and DIM1 of dim1_size, so dim1_size must be a
// nonzero divisor of 8.
FetchNetwork leftward_network(std::uint64_t dim1_size) {
  FetchNetwork network = fn_network({bk::Dim1Leftward{4, dim1_size}});
  // Just the packed shape is replaced, because that is where the check looks for DIM1. The one
  // from fn_network carries no DIM labels.
  network.packed_input_shape.shape =
      fn_shape({fn_labelled("P", 4, 8 / dim1_size, "DIM2"), fn_labelled("P", 1, dim1_size, "DIM1")},
               {fn_packet_axis(8)});
  return network;
}

class FetchNetworkCheck : public ::testing::Test {
 protected:
  config::ScopedConfigOverride scope_{fn_test_config()};
};

// Eight Float32 are 32 bytes, one whole word, and pass. Six are 24 bytes and fail before the kind
// is looked at: the custom broadcast without axes gets the packet's message, not its own.
TEST_F(FetchNetworkCheck, PacketWordsComeFirst) {
  EXPECT_EQ(check_outcome(fn_network({bk::Direct{}})), kPassed);
  EXPECT_EQ(check_outcome(fn_network({bk::Transpose{2, 4}})), kPassed);
  EXPECT_EQ(check_outcome(fn_network({bk::Direct{}}, 6)),
            "aligned_tail_shape_volume should be multiples of sram_access_width");
  EXPECT_EQ(check_outcome(fn_network({bk::CustomDim1Broadcast{{}, 1}}, 6)),
            "aligned_tail_shape_volume should be multiples of sram_access_width");
  // 8 x 65536 Float32 are a whole number of words, so the division succeeds and it is the count of
  // 65536 that is refused.
  EXPECT_EQ(check_outcome(fn_network({bk::Direct{}}, 8 * 65536)),
            "unsupported broadcast kind, words_per_packet = 65536");
}

TEST_F(FetchNetworkCheck, Dim1LeftwardNeedsMoreThanTwoGroups) {
  const char *too_small =
      "This is not HW restriction. BufferShape cannot express non-2's power axis with size 1";
  EXPECT_EQ(check_outcome(leftward_network(2)), too_small);
  EXPECT_EQ(check_outcome(leftward_network(1)), too_small);
  EXPECT_EQ(check_outcome(leftward_network(4)), kPassed);
  // Without labels in the packed shape the lookup itself fails, before any size can be compared.
  EXPECT_EQ(check_outcome(fn_network({bk::Dim1Leftward{4, 2}})), "cannot find DIM1");
  // The same shape with DIM1 of two passes as Dim1Rightward, so this rule of the check is for the
  // leftward kind alone. The build has its own assertion that refuses both directions at two.
  FetchNetwork rightward = leftward_network(2);
  rightward.broadcast_kind = {bk::Dim1Rightward{4, 2}};
  EXPECT_EQ(check_outcome(rightward), kPassed);
}

TEST_F(FetchNetworkCheck, CustomDim1BroadcastRules) {
  const char *consecutive = "CustomDim1Broadcast should have consecutive axes";
  const char *power_of_two =
      "Condition failed: `broadcast_axes.iter().all(|axis| axis.size.is_power_of_two())`";
  struct Case {
    std::vector<CustomBroadcastAxisInfo> entries;
    std::string expected;
  };
  // Two neighbours are consecutive when the first stride equals the second stride times its size:
  // {8, 2} after {2, 4} fits as 8 = 2 x 4, but with {1, 4} it is 8 against 4. Sizes must be powers
  // of two, which lets 1 pass and refuses 0 and 3. The stride is free, as {3, 1} shows.
  const Case cases[] = {
      {{{4, 2, 1}, {1, 4, 1}}, kPassed},
      {{{1, 4, 1}, {4, 2, 1}}, consecutive},
      {{{8, 2, 1}, {2, 4, 1}}, kPassed},
      {{{8, 2, 1}, {1, 4, 1}}, consecutive},
      {{{3, 1, 1}}, kPassed},
      {{{1, 3, 1}}, power_of_two},
      {{{1, 0, 1}}, power_of_two},
      // Consecutive is checked over every pair before any size.
      {{{4, 3, 1}, {2, 4, 1}}, consecutive},
      {{{12, 2, 1}, {4, 3, 1}}, power_of_two},
      {{}, "CustomDim1Broadcast should have at least one axis"},
  };
  for (const Case &c : cases) {
    // The entries are printed on failure because the rows have no names.
    EXPECT_EQ(check_outcome(fn_network({bk::CustomDim1Broadcast{c.entries, 1}})), c.expected)
        << base::debug_string(c.entries);
  }
}

TEST_F(FetchNetworkCheck, CustomBroadcastRulesInOrder) {
  const char *power_of_two =
      "Condition failed: `target_partitioning_shape.iter_axes().all(|axis|\n"
      "axis.size().is_power_of_two())`";
  const char *all_slices =
      "Condition failed: `target_partitioning_shape.iter_axes().map(|axis|\n"
      "axis.size()).product::<usize>() == global_config().num_slices()`";
  const char *outside = "in_slice_broadcast_axes should all come from input_partitioning_shape";
  const char *order =
      "in_slice_broadcast_axes should be in the same order of input partitioning axis";
  const char *transposes =
      "target partitioning shape should be either broadcast or come from input partitioning "
      "shape (do not allow InterTranspose)";
  struct Case {
    BroadcastKind kind;
    std::string expected;
  };
  // The rules run as power of two, product, origin of the in-slice axes, their order, then
  // transposes. An empty target has the product 1, not 8, so it fails on the slices. Target axes
  // may be reordered, as the second row shows, but in-slice axes must keep the input's order of
  // P_4 before P_1. An axis unknown to the input, such as B, is accepted in the target as a
  // broadcast.
  const Case cases[] = {
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)}), kPassed},
      {fn_custom({fn_axis("P", 1, 4), fn_axis("P", 4, 2)}), kPassed},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("B", 1, 4)},
                 {fn_axis("P", 4, 2), fn_axis("P", 1, 4)}),
       kPassed},
      // The power of two before the product, the product before the in-slice axes.
      {fn_custom({fn_axis("P", 1, 3)}, {fn_axis("Q", 1, 2)}), power_of_two},
      {fn_custom({fn_axis("P", 1, 4), fn_axis("B", 1, 0)}), power_of_two},
      {fn_custom({fn_axis("P", 1, 4)}, {fn_axis("Q", 1, 2)}), all_slices},
      {fn_custom({}), all_slices},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)}, {fn_axis("Q", 1, 2)}), outside},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)},
                 {fn_axis("P", 1, 4), fn_axis("P", 4, 2)}),
       order},
      // The in-slice C moved across slices.
      {fn_custom({fn_axis("C", 1, 2), fn_axis("P", 1, 4)}), transposes},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 2, 2), fn_axis("C", 1, 2)}), transposes},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(check_outcome(fn_network(c.kind)), c.expected) << base::debug_string(c.kind);
  }
  // In-slice axes reaching past the input's partitioning: the projection's error.
  EXPECT_TRUE(check_outcome(fn_network(fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)},
                                                 {fn_axis("P", 1, 16)})))
                  .starts_with("info: "));
}

// Two target classes count together; a target of the input's partitioning
// and in-slice axes but no data in the slice besides the packet passes.
TEST_F(FetchNetworkCheck, CustomBroadcastCountsEveryTargetClass) {
  // The partitioning covers just 2 slices and would fail the product rule alone; the in-slice
  // class added below brings it to 2 x 4 = 8.
  BroadcastKind kind = fn_custom({fn_axis("P", 4, 2)});
  // std::get needs the kind to hold a CustomBroadcast, which fn_custom guarantees. The insert
  // takes effect because fn_custom gives the target a partitioning class and no other.
  std::get<bk::CustomBroadcast>(kind.value)
      .target_partitioning_shape.shape.insert(
          {ir_common::AxisClass::InSlice, {fn_axis("P", 1, 4)}});
  EXPECT_EQ(check_outcome(fn_network(kind)), kPassed);

  FetchNetwork packet_only = fn_network(fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)}));
  // Drops C from the input, leaving the packet alone in the slice. The target equals the input's
  // partitioning, so nothing moves between slices.
  packet_only.input_shape = fn_shape({fn_axis("P", 4, 2), fn_axis("P", 1, 4)}, {fn_packet_axis(8)});
  EXPECT_EQ(check_outcome(packet_only), kPassed);
}

}  // namespace
}  // namespace npu::tu
