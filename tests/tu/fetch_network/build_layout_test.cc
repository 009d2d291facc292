// The layouts a fetch network is built with, kind by kind: the packed input
// shape with its labelled groups, the broadcasted shape and the output padded
// to whole flits; the custom kinds' own axes; the flit arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "ir_common/multi_shape/class_ops.h"
#include "tests/tu/fetch_network/build_fixtures.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu {
namespace {

using namespace fn_fixtures;
namespace bk = broadcast_kind;
using ir_common::AxisClass;

// Partitioning P of the eight slices, in-slice C of 4, packets of 8 Float32
// elements; a flit holds 16.
constexpr const char *kFnBuildInput =
    "[Partitioning: [P_1=8] | InSlice: [C_1=4, <fn_packet>X_1=8<fn_packet>]] (8)";
// P cut into DIM2, DIM1, DIM0 of two slices each.
constexpr const char *kFnPackedTwoByTwo =
    "[Partitioning: [<DIM2>P_4=2<DIM2>, <DIM1>P_2=2<DIM1>, <DIM0>P_1=2<DIM0>] | InSlice: "
    "[<InSliceHead>C_2=2<InSliceHead>, <InSliceDIM0Chunk>C_1=2<InSliceDIM0Chunk>, "
    "<fn_packet>X_1=8<fn_packet>]] (8)";

// In the texts P_4=2 is the axis P with stride 4 and size 2, a name in angle brackets on both
// sides marks a group, # marks a tile axis, [[X_1=8]+8]=16 is an axis padded by 8 to 16, and the
// number in the last brackets is the tail alignment.
struct LayoutCase {
  const char *name;
  BroadcastKind kind;
  // The input cut into the groups the kind works on, still in the input's order and with the same
  // data in each slice.
  std::string packed;
  // The groups after the kind has moved them, with the packet still at its own size of 8.
  std::string broadcasted;
  // The broadcasted layout with the packet padded to a whole flit and, in the merging builds here,
  // without its marker.
  std::string output;
};

std::vector<LayoutCase> layout_cases() {
  const ir_common::AxisTagLabel tile("T");
  // Each kind starts from 8 slices of 4 x 8 = 32 elements. Transpose only swaps DIM1 and DIM0, so
  // P_2, P_1 becomes P_1, P_2. Dim0Broadcast brings both into the slice, which then holds 2 x 2 x
  // 2 x 2 x 8 = 128 elements, and a tile of 4 takes their place among the slices. Dim1Broadcast
  // brings in P_2 alone: 64 elements and a tile of 2. InterTranspose exchanges P_2 with the chunk
  // C_2, so a slice keeps its 32. The partitioning sizes multiply to 8 in every row.
  return {
      {"Direct",
       {bk::Direct{}},
       kFnBuildInput,
       kFnBuildInput,
       "[Partitioning: [P_1=8] | InSlice: [C_1=4, [[X_1=8]+8]=16]] (16)"},
      {"Transpose",
       {bk::Transpose{2, 2}},
       "[Partitioning: [<DIM2>P_4=2<DIM2>, <DIM1>P_2=2<DIM1>, <DIM0>P_1=2<DIM0>] | InSlice: "
       "[<InSliceHead>C_1=4<InSliceHead>, <fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, P_1=2, P_2=2] | InSlice: [C_1=4, <fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, P_1=2, P_2=2] | InSlice: [C_1=4, [[X_1=8]+8]=16]] (16)"},
      {"Dim0Broadcast",
       {bk::Dim0Broadcast{2, 2, 2, tile}},
       kFnPackedTwoByTwo,
       "[Partitioning: [P_4=2, #T_1=4] | InSlice: [C_2=2, P_2=2, C_1=2, P_1=2, "
       "<fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, #T_1=4] | InSlice: [C_2=2, P_2=2, C_1=2, P_1=2, [[X_1=8]+8]=16]] "
       "(16)"},
      // Without a tile label the tiled groups are packed under their own names.
      {"Dim0Broadcast untitled",
       {bk::Dim0Broadcast{2, 2, 2, std::nullopt}},
       kFnPackedTwoByTwo,
       "[Partitioning: [P_4=2, P_1_1=2, P_2_1=2] | InSlice: [C_2=2, P_2=2, C_1=2, P_1=2, "
       "<fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, P_1_1=2, P_2_1=2] | InSlice: [C_2=2, P_2=2, C_1=2, P_1=2, "
       "[[X_1=8]+8]=16]] (16)"},
      {"Dim1Broadcast",
       {bk::Dim1Broadcast{2, 2, 2, tile}},
       kFnPackedTwoByTwo,
       "[Partitioning: [P_4=2, #T_1=2, P_1=2] | InSlice: [C_2=2, P_2=2, C_1=2, "
       "<fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, #T_1=2, P_1=2] | InSlice: [C_2=2, P_2=2, C_1=2, [[X_1=8]+8]=16]] "
       "(16)"},
      // The two chunks fill the in-slice class: the head is a new axis of one.
      {"InterTranspose",
       {bk::InterTranspose{2, 2, 2}},
       "[Partitioning: [<DIM2>P_4=2<DIM2>, <DIM1>P_2=2<DIM1>, <DIM0>P_1=2<DIM0>] | InSlice: "
       "[<InSliceHead>[]=1<InSliceHead>, <InSliceDIM1Chunk>C_2=2<InSliceDIM1Chunk>, "
       "<InSliceDIM0Chunk>C_1=2<InSliceDIM0Chunk>, <fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, C_2=2, P_1=2] | InSlice: [C_1=2, P_2=2, "
       "<fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, C_2=2, P_1=2] | InSlice: [C_1=2, P_2=2, [[X_1=8]+8]=16]] (16)"},
      {"TransposedDim1Broadcast",
       {bk::TransposedDim1Broadcast{2, 2, 2, tile}},
       kFnPackedTwoByTwo,
       "[Partitioning: [P_4=2, #T_1=2, P_2=2] | InSlice: [C_1=4, P_1=2, "
       "<fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, #T_1=2, P_2=2] | InSlice: [C_1=4, P_1=2, [[X_1=8]+8]=16]] (16)"},
      // DIM1 of four loses its first group and is padded back to four; DIM2
      // is a placeholder of one.
      {"Dim1Leftward",
       {bk::Dim1Leftward{2, 4}},
       "[Partitioning: [<DIM2>[]P_8=1<DIM2>, <DIM1>P_2=4<DIM1>, <DIM0>P_1=2<DIM0>] | InSlice: "
       "[<InSliceHead>C_1=4<InSliceHead>, <fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [<DIM2>[]P_8=1<DIM2>, [[<DIM1>P_2=(1,3)<DIM1>]+1]=4, <DIM0>P_1=2<DIM0>] | "
       "InSlice: [<InSliceHead>C_1=4<InSliceHead>, <fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [<DIM2>[]P_8=1<DIM2>, [[<DIM1>P_2=(1,3)<DIM1>]+1]=4, <DIM0>P_1=2<DIM0>] | "
       "InSlice: [<InSliceHead>C_1=4<InSliceHead>, [[X_1=8]+8]=16]] (16)"},
      // ... or its last, with one position of padding.
      {"Dim1Rightward",
       {bk::Dim1Rightward{2, 4}},
       "[Partitioning: [<DIM2>[]P_8=1<DIM2>, <DIM1>P_2=4<DIM1>, <DIM0>P_1=2<DIM0>] | InSlice: "
       "[<InSliceHead>C_1=4<InSliceHead>, <fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [<DIM2>[]P_8=1<DIM2>, [[<DIM1>P_2=3<DIM1>]+1]=4, <DIM0>P_1=2<DIM0>] | "
       "InSlice: [<InSliceHead>C_1=4<InSliceHead>, <fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [<DIM2>[]P_8=1<DIM2>, [[<DIM1>P_2=3<DIM1>]+1]=4, <DIM0>P_1=2<DIM0>] | "
       "InSlice: [<InSliceHead>C_1=4<InSliceHead>, [[X_1=8]+8]=16]] (16)"},
      // The group of stride 2 becomes a tile axis named after it, and a copy
      // of its two positions stands just outside the packet.
      {"CustomDim1Broadcast",
       {bk::CustomDim1Broadcast{{{2, 2, 2}}, 2}},
       kFnBuildInput,
       "[Partitioning: [P_4=2, #P_2_1=2, P_1=2] | InSlice: [C_1=4, "
       "<custom_br_axis>P_2=2<custom_br_axis>, <fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [P_4=2, #P_2_1=2, P_1=2] | InSlice: [C_1=4, "
       "<custom_br_axis>P_2=2<custom_br_axis>, [[X_1=8]+8]=16]] (16)"},
      // The target's axes replace P; the broadcast axis stands outside the packet.
      {"CustomBroadcast",
       BroadcastKind::custom_broadcast({fn_tile_axis(2), fn_axis("P", 1, 4)}, {fn_axis("P", 4, 2)}),
       kFnBuildInput,
       "[Partitioning: [<>#T_1=2, <>P_1=4] | InSlice: [C_1=4, <>P_4=2, "
       "<fn_packet>X_1=8<fn_packet>]] (8)",
       "[Partitioning: [<>#T_1=2, <>P_1=4] | InSlice: [C_1=4, <>P_4=2, [[X_1=8]+8]=16]] (16)"},
  };
}

class FetchNetworkBuild : public ::testing::Test {
 protected:
  // Being a member, the override is in place before a test body starts and lasts until it ends,
  // which covers the build and all checks after it.
  config::ScopedConfigOverride scope_{fn_test_config()};
};

TEST_F(FetchNetworkBuild, LaysOutEveryKind) {
  for (const LayoutCase &c : layout_cases()) {
    SCOPED_TRACE(c.name);
    // Leaves the other arguments at their defaults: the small buffer with C of 4, and merging on.
    base::Result<FetchNetwork> network = fn_build(c.kind);
    ASSERT_TRUE(network.has_value()) << network.error().to_string();
    // The same for every kind: packing yields a shape of its own and leaves the input as it was
    // converted.
    EXPECT_EQ(ir_common::to_string(network->input_shape), kFnBuildInput);
    EXPECT_EQ(ir_common::to_string(network->packed_input_shape.shape), c.packed);
    EXPECT_EQ(ir_common::to_string(network->broadcasted_shape), c.broadcasted);
    EXPECT_EQ(ir_common::to_string(network->output_shape), c.output);
    EXPECT_EQ(network->broadcast_kind, c.kind);
    EXPECT_EQ(network->packet_volume, 8u);
    // The packet of 8 elements is rounded up to one flit of 16, which is the padded last axis of
    // each output text.
    EXPECT_EQ(network->flit_aligned_packet_volume, 16u);
    EXPECT_EQ(network->num_channels, 1u);
    EXPECT_TRUE(network->auto_merge);
  }
}

// A direct network has no groups to mark and nothing to move, so its packed and broadcasted shapes
// equal the input whether or not axes are merged.
TEST_F(FetchNetworkBuild, DirectKeepsItsInput) {
  for (bool auto_merge : {true, false}) {
    SCOPED_TRACE(auto_merge);
    base::Result<FetchNetwork> network = fn_build({bk::Direct{}}, fn_small_buffer(), auto_merge);
    ASSERT_TRUE(network.has_value()) << network.error().to_string();
    EXPECT_EQ(network->broadcasted_shape, network->input_shape);
    EXPECT_EQ(network->packed_input_shape.shape, network->input_shape);
    EXPECT_EQ(network->auto_merge, auto_merge);
  }
  // Without merging every converted axis keeps its marker, the packet too.
  base::Result<FetchNetwork> unmerged = fn_build({bk::Direct{}}, fn_small_buffer(), false);
  ASSERT_TRUE(unmerged.has_value());
  EXPECT_EQ(ir_common::to_string(unmerged->input_shape),
            "[Partitioning: [<>P_1=8] | InSlice: [<>C_1=4, <fn_packet>[<>X_1=8]=8<fn_packet>]] "
            "(8)");
}

// The head outside the packet (and its chunk) is a new axis of one when
// nothing else is left in the slice.
TEST_F(FetchNetworkBuild, InSliceHeadOfOneWhenThePacketFillsTheSlice) {
  struct Case {
    BroadcastKind kind;
    // Zero makes fn_small_buffer leave out the C axis, so the packet is all the slice holds.
    std::uint64_t in_slice;
    std::string in_slice_class;
  };
  // The head is what remains of the slice outside the packet and the chunk. With C of 2 and a
  // chunk of 2, 2 / 2 = 1 is left and the head is a new axis; with a chunk of 1 the head takes all
  // of C and the chunk becomes the new axis instead.
  const Case cases[] = {
      {{bk::Transpose{2, 2}}, 0, "[<InSliceHead>[]=1<InSliceHead>, <fn_packet>X_1=8<fn_packet>]"},
      {{bk::Transpose{2, 2}}, 2, "[<InSliceHead>C_1=2<InSliceHead>, <fn_packet>X_1=8<fn_packet>]"},
      {{bk::Dim1Broadcast{2, 2, 2, std::nullopt}},
       2,
       "[<InSliceHead>[]=1<InSliceHead>, <InSliceDIM0Chunk>C_1=2<InSliceDIM0Chunk>, "
       "<fn_packet>X_1=8<fn_packet>]"},
      {{bk::Dim1Broadcast{2, 2, 1, std::nullopt}},
       2,
       "[<InSliceHead>C_1=2<InSliceHead>, <InSliceDIM0Chunk>[]=1<InSliceDIM0Chunk>, "
       "<fn_packet>X_1=8<fn_packet>]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(base::debug_string(c.kind) + " in-slice " + std::to_string(c.in_slice));
    base::Result<FetchNetwork> network = fn_build(c.kind, fn_small_buffer(c.in_slice));
    ASSERT_TRUE(network.has_value()) << network.error().to_string();
    // Rebuilds the text of the in-slice class alone, so a case need not spell out the
    // partitioning. The opening bracket comes with the first axis and the closing one at the
    // comparison; a class without axes would give only "]" and fail.
    std::string in_slice;
    for (const ir_common::MultiShapeAxis &axis :
         ir_common::axes(network->packed_input_shape.shape, AxisClass::InSlice)) {
      in_slice += in_slice.empty() ? "[" : ", ";
      in_slice += ir_common::to_string(axis);
    }
    EXPECT_EQ(in_slice + "]", c.in_slice_class);
  }
}

// The group has stride 2 and size 4, so the 8 slices split into P_2=4 and P_1=2. P_2 turns into
// the tile axis #P_2_1=4 for every slice size; only the size of the copy inside the slice changes.
TEST_F(FetchNetworkBuild, CustomDim1BroadcastCopiesTheGroupIntoTheSlice) {
  struct Case {
    std::uint64_t slice_size;
    std::string in_slice;
  };
  // A copy of one position adds no axis at all, while larger ones stand between C and the packet
  // under the custom_br_axis marker.
  const Case cases[] = {
      {1, "[C_1=4, <fn_packet>X_1=8<fn_packet>]"},
      {2, "[C_1=4, <custom_br_axis>P_2=2<custom_br_axis>, <fn_packet>X_1=8<fn_packet>]"},
      {4, "[C_1=4, <custom_br_axis>P_2=4<custom_br_axis>, <fn_packet>X_1=8<fn_packet>]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.slice_size);
    base::Result<FetchNetwork> network =
        fn_build({bk::CustomDim1Broadcast{{{2, 4, c.slice_size}}, 1}});
    ASSERT_TRUE(network.has_value()) << network.error().to_string();
    EXPECT_EQ(ir_common::to_string(network->broadcasted_shape),
              "[Partitioning: [#P_2_1=4, P_1=2] | InSlice: " + c.in_slice + "] (8)");
  }
}

// Checks the kind by itself, before any network is built: the first argument becomes a shape with
// only a partitioning class, the second one with only an in-slice class.
TEST_F(FetchNetworkBuild, CustomBroadcastKindHoldsOneClassEach) {
  const BroadcastKind kind = BroadcastKind::custom_broadcast(
      {fn_tile_axis(2), fn_axis("P", 1, 4)}, {fn_axis("P", 4, 2), fn_axis("P", 2, 2)});
  // The reference leads into kind, which therefore has to stay alive; std::get throws if another
  // kind is held.
  const auto &custom = std::get<bk::CustomBroadcast>(kind.value);
  EXPECT_EQ(ir_common::classes(custom.target_partitioning_shape),
            std::vector<AxisClass>{AxisClass::Partitioning});
  EXPECT_EQ(ir_common::classes(custom.in_slice_broadcast_axes),
            std::vector<AxisClass>{AxisClass::InSlice});
  // Not merged: P_4 and P_2 stay two axes.
  EXPECT_EQ(ir_common::to_string(custom.target_partitioning_shape),
            "[Partitioning: [<>#T_1=2, <>P_1=4]] (1)");
  EXPECT_EQ(ir_common::to_string(custom.in_slice_broadcast_axes),
            "[InSlice: [<>P_4=2, <>P_2=2]] (1)");
  // Pins the number of this kind, counted from zero, so that a reordering of the kinds shows up
  // here.
  EXPECT_EQ(kind.index(), 9u);
}

// A one-byte type in a 32-byte fetch network over two channels: flits of 64.
TEST(FetchNetworkBuildFlits, PacketPaddedToWholeFlits) {
  // A test of its own outside the fixture, because it needs a different configuration: 32 bytes of
  // one-byte elements over 2 channels make a flit of 64 elements.
  config::Config config = fn_test_config();
  config.fetch_network_width = 32;
  // Every packet below is a whole number of these 4-byte words.
  config.sram_access_width = 4;
  // Made only after the fields above are set, and kept for all the builds in the loop.
  config::ScopedConfigOverride scope{config};
  struct Case {
    std::uint64_t packet;
    std::uint64_t flit_aligned;
  };
  // 100 needs two flits, 2 x 64 = 128; 64 fills one exactly and gets no padding; 4 still takes a
  // whole flit; 132 is 4 past two flits and takes three, 192.
  for (const Case &c : {Case{100, 128}, Case{64, 64}, Case{4, 64}, Case{132, 192}}) {
    SCOPED_TRACE(c.packet);
    base::Result<FetchNetwork> network = FetchNetwork::build(
        fn_buffer({{"P", 8}}, {}, {{"X", c.packet}}, 1),
        ir_common::ElementType(ir_common::ElementKind::RawInt8), {bk::Direct{}}, 2, true);
    ASSERT_TRUE(network.has_value()) << network.error().to_string();
    EXPECT_EQ(network->flit_length().value(), 64u);
    EXPECT_EQ(network->packet_volume, c.packet);
    EXPECT_EQ(network->flit_aligned_packet_volume, c.flit_aligned);
    // The padding shows in the output's alignment alone, which is the flit length; the input keeps
    // the alignment of 1 that its buffer was given.
    EXPECT_EQ(network->output_shape.tail_alignment, 64u);
    EXPECT_EQ(network->input_shape.tail_alignment, 1u);
  }
}

}  // namespace
}  // namespace npu::tu
