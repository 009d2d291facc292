// What a fetch network build refuses, each as an error report (kinds come from
// compiler replies and stored operators), the broadcast check run last, and
// the trace events of a build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/trace.h"
#include "tests/tu/fetch_network/build_fixtures.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu {
namespace {

using namespace fn_fixtures;
namespace bk = broadcast_kind;
namespace fl = fetch_network_axis_label;

// Runs tables of broadcast kinds and buffers through the build and compares the whole error text,
// with "<built>" standing for success so that a limit can be shown from both sides. Label lookup
// is tested apart, by calling layout_by_labels on a hand-made shape. The trace tests derive from
// this fixture to get the same configuration, then swap the process's trace receiver around one
// build and read what it captured.
class FetchNetworkBuildRefusal : public ::testing::Test {
 protected:
  // Built before the test body and destroyed after it, so the eight slices and 32-byte words that
  // the expected texts rely on hold for the whole test.
  config::ScopedConfigOverride scope_{fn_test_config()};
};

// Rows are filled by position, so the order of the fields matters. Two tests share this type.
struct RefusalCase {
  const char *name;
  BroadcastKind kind;
  ir_common::BufferShape buffer;
  std::string expected;
};

// Rows come in pairs around a limit where there is one. Transpose{4, 4} needs 16 slices of 8 and
// is refused, while {4, 2} needs exactly 8 and builds.
TEST_F(FetchNetworkBuildRefusal, KindTheInputCannotCarry) {
  const std::string invalid = "Invalid BroadcastKind: ";
  const std::string divide_by_zero = "attempt to divide by zero";
  // InterTranspose{2, 2, 2} needs 8 x 2 x 2 = 32 elements in the slice, so an in-slice size of 2 x
  // 8 = 16 is refused and 4 x 8 = 32 builds. The last row's tail is 2^64 - 1, and the next
  // multiple of 8 is 2^64, which no longer fits.
  const RefusalCase cases[] = {
      // d0 x d1 = 16 over eight slices.
      {"groups beyond the slices",
       {bk::Transpose{4, 4}},
       fn_small_buffer(),
       invalid + "Transpose { dim0_volume: 4, dim1_volume: 4 }"},
      {"groups exactly the slices", {bk::Transpose{4, 2}}, fn_small_buffer(), "<built>"},
      // In-slice 2 x 8 below the packet of 8 times the chunk of 4.
      {"chunk beyond the slice",
       {bk::Dim1Broadcast{2, 2, 4, std::nullopt}},
       fn_small_buffer(2),
       invalid +
           "Dim1Broadcast { dim0_volume: 2, dim1_volume: 2, dim0_chunk_volume: 4, tile_label: None "
           "}"},
      // InterTranspose also needs dim1_volume chunks: 2 x 8 x 2 = 32 > 16.
      {"chunks beyond the slice",
       {bk::InterTranspose{2, 2, 2}},
       fn_small_buffer(2),
       invalid + "InterTranspose { dim0_volume: 2, dim1_volume: 2, dim0_chunk_volume: 2 }"},
      {"chunks exactly the slice", {bk::InterTranspose{2, 2, 2}}, fn_small_buffer(4), "<built>"},
      // A group the partitioning has no boundary for: the packing's own report.
      {"group across an axis",
       {bk::Transpose{1, 3}},
       fn_small_buffer(),
       "not_supported yet: align_up_required (true) != false (false)"},
      {"zero dim0", {bk::Transpose{0, 2}}, fn_small_buffer(), divide_by_zero},
      {"zero dim1", {bk::Dim1Leftward{4, 0}}, fn_small_buffer(), divide_by_zero},
      {"zero chunk", {bk::Dim0Broadcast{2, 2, 0, std::nullopt}}, fn_small_buffer(), divide_by_zero},
      {"DIM1 of two to the left",
       {bk::Dim1Leftward{2, 2}},
       fn_small_buffer(),
       "assertion failed: output_dim1_size > 1"},
      {"DIM1 of two to the right",
       {bk::Dim1Rightward{2, 2}},
       fn_small_buffer(),
       "assertion failed: output_dim1_size > 1"},
      {"DIM1 of one",
       {bk::Dim1Leftward{8, 1}},
       fn_small_buffer(),
       "assertion failed: output_dim1_size > 1"},
      {"DIM1 of four", {bk::Dim1Rightward{1, 4}}, fn_small_buffer(), "<built>"},
      {"two custom groups",
       {bk::CustomDim1Broadcast{{{4, 2, 1}, {2, 2, 1}}, 1}},
       fn_small_buffer(),
       "not yet implemented"},
      {"custom group of class stride 0",
       {bk::CustomDim1Broadcast{{{0, 2, 1}}, 1}},
       fn_small_buffer(),
       divide_by_zero},
      {"custom group of no position",
       {bk::CustomDim1Broadcast{{{2, 0, 1}}, 1}},
       fn_small_buffer(),
       divide_by_zero},
      {"packet of nothing",
       {bk::Direct{}},
       fn_buffer({{"P", 8}}, {}, {{"X", 0}}, 8),
       "unsupported broadcast kind, words_per_packet = 0"},
      // A buffer shape read from a record whose tail cannot be rounded up to its alignment.
      {"tail beyond 64 bits once aligned",
       {bk::Direct{}},
       fn_buffer({{"P", 8}}, {}, {{"X", ~std::uint64_t{0}}}, 8),
       "fetch network: the aligned tail volume overflows 64 bits"},
  };
  for (const RefusalCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the full message, not a part of it, so a row also pins which refusal wins when a
    // kind breaks several rules.
    EXPECT_EQ(fn_build_error(c.kind, c.buffer), c.expected);
  }
}

TEST_F(FetchNetworkBuildRefusal, NoFlitWithoutChannels) {
  // The flit length grows with the number of channels (16 Float32 for each in this configuration),
  // so zero channels give a flit of 0 and the build reports a division by zero.
  base::Result<FetchNetwork> network = FetchNetwork::build(
      fn_small_buffer(), ir_common::ElementType(ir_common::ElementKind::Float32), {bk::Direct{}}, 0,
      true);
  // An assertion, because error() is read next and a result that holds a network has no error to
  // read.
  ASSERT_FALSE(network.has_value());
  EXPECT_EQ(network.error().message(), "attempt to divide by zero");
}

// A label layout whose label names no axis of the shape.
TEST_F(FetchNetworkBuildRefusal, LabelNamingNoAxis) {
  const ir_common::MultiShape shape =
      fn_shape({fn_labelled("P", 1, 8, "DIM0")}, {fn_packet_axis(8)});
  struct Case {
    std::vector<FetchNetworkAxisLabel> partitioning;
    std::vector<FetchNetworkAxisLabel> in_slice;
    std::string expected;
  };
  // Labels inside Tiled are looked up one by one: with DIM0 present and DIM1 absent, the message
  // names DIM1 and not the tile. The InSliceHead row shows that in-slice labels are resolved too,
  // after a partitioning that does lay out.
  const Case cases[] = {
      {{{fl::DIM0{}}}, {}, "<laid out>"},
      {{{fl::DIM2{}}}, {}, "Cannot find packed_axes: DIM2"},
      {{{fl::DIM0{}}}, {{fl::InSliceHead{}}}, "Cannot find packed_axes: InSliceHead"},
      {{{fl::Tiled{{{fl::DIM0{}}, {fl::DIM1{}}}, ir_common::AxisTagLabel("T")}}},
       {},
       "Cannot find packed_axes: DIM1"},
      {{{fl::Tiled{{{fl::DIM1{}}}, std::nullopt}}}, {}, "Cannot find packed_axes: DIM1"},
  };
  for (const Case &c : cases) {
    base::Result<ir_common::MultiShape> laid_out =
        FetchNetwork::layout_by_labels(shape, c.partitioning, c.in_slice);
    // The error is read just when there is one; "<laid out>" marks success, as "<built>" does for
    // builds.
    EXPECT_EQ(laid_out.has_value() ? "<laid out>" : laid_out.error().message(), c.expected);
  }
}

// Every layout is built first; the broadcast check then decides.
TEST_F(FetchNetworkBuildRefusal, BroadcastCheckRunsLast) {
  // Six Float32 are 24 bytes, less than one 32-byte word. Of the custom targets, P_1=4 alone
  // covers 4 slices and fails on the product. The other two multiply to 8, as in 4 x 2, and so get
  // as far as the rules on in-slice axes.
  const RefusalCase cases[] = {
      {"packet of six Float32",
       {bk::Direct{}},
       fn_buffer({{"P", 8}}, {}, {{"X", 6}}, 1),
       "aligned_tail_shape_volume should be multiples of sram_access_width"},
      {"custom broadcast without groups",
       {bk::CustomDim1Broadcast{{}, 1}},
       fn_small_buffer(),
       "CustomDim1Broadcast should have at least one axis"},
      {"broadcast axes out of order",
       BroadcastKind::custom_broadcast({fn_tile_axis(4), fn_axis("P", 1, 2)},
                                       {fn_axis("P", 2, 2), fn_axis("P", 4, 2)}),
       fn_small_buffer(),
       "in_slice_broadcast_axes should be in the same order of input partitioning axis"},
      {"target of four slices", BroadcastKind::custom_broadcast({fn_axis("P", 1, 4)}, {}),
       fn_small_buffer(),
       "Condition failed: `target_partitioning_shape.iter_axes().map(|axis|\naxis.size())"
       ".product::<usize>() == global_config().num_slices()`"},
      {"broadcast axis from nowhere",
       BroadcastKind::custom_broadcast({fn_tile_axis(8)}, {fn_tile_axis(2)}), fn_small_buffer(),
       "in_slice_broadcast_axes should all come from input_partitioning_shape"},
  };
  for (const RefusalCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fn_build_error(c.kind, c.buffer), c.expected);
  }
}

class FetchNetworkBuildTrace : public FetchNetworkBuildRefusal {
 protected:
  // Captures the events of one successful Transpose{2, 2} build at the given receiver level.
  std::vector<base::TraceEvent> events_of_build(base::TraceLevel receiver_level) {
    auto receiver = std::make_shared<base::CapturingTraceReceiver>(receiver_level);
    // The earlier receiver is kept so that it can be put back; otherwise later tests would go on
    // reporting into this one.
    std::shared_ptr<base::TraceReceiver> previous = base::set_trace_receiver(receiver);
    (void)fn_build({bk::Transpose{2, 2}});
    base::set_trace_receiver(previous);
    // Still readable after the swap, because the local shared pointer keeps the receiver alive.
    // The events are copied out before it goes.
    return receiver->events;
  }
};

TEST_F(FetchNetworkBuildTrace, ThreeDebugEvents) {
  const std::vector<base::TraceEvent> events = events_of_build(base::TraceLevel::Trace);
  // Stops here on a wrong count, since the checks below index the first three events.
  ASSERT_EQ(events.size(), 3u);
  for (const base::TraceEvent &event : events) {
    EXPECT_EQ(event.target, "tu_ops::corvane::fetch_network");
    EXPECT_EQ(event.level, base::TraceLevel::Debug);
    EXPECT_TRUE(event.fields.empty());
  }
  EXPECT_EQ(events[0].message, "FetchNetwork input_shape=" + base::debug_string(fn_small_buffer()));
  EXPECT_EQ(events[1].message,
            "FetchNetwork broadcast_kind=Transpose { dim0_volume: 2, dim1_volume: 2 }");
  // The eight slices split from the inside out: DIM0 takes 2 at stride 1, DIM1 takes 2 at stride
  // 2, and DIM2 gets the remaining 8 / (2 x 2) = 2 at stride 4. The in-slice C of 4 is left whole
  // as InSliceHead.
  EXPECT_EQ(events[2].message,
            "input_shape with fn_alias: [Partitioning: [<DIM2>P_4=2<DIM2>, <DIM1>P_2=2<DIM1>, "
            "<DIM0>P_1=2<DIM0>] | InSlice: [<InSliceHead>C_1=4<InSliceHead>, "
            "<fn_packet>X_1=8<fn_packet>]] (8)");
}

TEST_F(FetchNetworkBuildTrace, NothingAboveDebug) {
  // A receiver at Info gets none of the three Debug events, and this also shows that the build
  // reports nothing at Info or above.
  EXPECT_TRUE(events_of_build(base::TraceLevel::Info).empty());
}

}  // namespace
}  // namespace npu::tu
