// The packet and flit arithmetic, dim-0 chunk sizes, broadcast modes, slice
// source masks and buffer shapes of fetch networks under the test
// configuration, with the error results of records the derivations cannot
// interpret.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/debug.h"
#include "tests/tu/fetch_network/fetch_network_fixtures.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu {
namespace {

using namespace fn_fixtures;
using ir_common::ElementKind;
using ir_common::ElementType;
namespace bk = broadcast_kind;

// Largest 64-bit count, fed into the tables below so that products of volumes, channels or strides
// pass 64 bits and the checked arithmetic has to answer with an error.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// The value in decimal, or the error's message.
template <class T>
std::string fn_outcome(const base::Result<T> &result) {
  // Values and errors collapse into one string, so each table needs a single expected column and a
  // row moves between success and failure by changing its text alone.
  if (!result.has_value()) return result.error().message();
  // The choice has to be made at compile time: std::to_string has no overload for BroadcastMode,
  // so the other branch would not compile for it. A mode prints as code, first, second, as in "0 8
  // 1".
  if constexpr (std::is_same_v<T, BroadcastMode>) {
    return std::to_string(result->code) + " " + std::to_string(result->first) + " " +
           std::to_string(result->second);
  } else {
    return std::to_string(*result);
  }
}

// The packet volume is a count of elements of the given kind, not bytes: 8 Float32 and 64 RawInt4
// both make one 32-byte word. Only the type and channel count are replaced; the shapes stay those
// of the fixture.
FetchNetwork typed_network(ElementKind kind, std::uint64_t packet_volume,
                           std::uint64_t num_channels = 1) {
  FetchNetwork network = fn_network({bk::Direct{}}, packet_volume);
  network.element_type = ElementType(kind);
  network.num_channels = num_channels;
  return network;
}

class FetchNetworkQuantities : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so the override is in place before a
  // test body starts and lasts until that body has ended. Tests that need other widths put a
  // second override on top.
  config::ScopedConfigOverride scope_{fn_test_config()};
};

// A packet is converted to bytes and divided by the 32-byte word. 6 Float32 are 24 bytes and 62
// RawInt4 are 31 bytes, so neither fills whole words. The count itself must lie in 1 to 65535, and
// both neighbours of that range, 0 and 65536, are refused.
TEST_F(FetchNetworkQuantities, WordsPerPacket) {
  struct Case {
    ElementKind kind;
    std::uint64_t packet_volume;
    std::string expected;
  };
  // The two Float64 rows straddle the 64-bit limit. kMaxU64 / 8 - 3 is 2^61 - 4 elements, or 2^64
  // - 32 bytes, which still fits and gives 2^59 - 1 words, refused only for its size. kMaxU64 / 8
  // + 1 is 2^61 elements, whose 2^64 bytes no longer fit.
  const Case cases[] = {
      {ElementKind::Float32, 8, "1"},
      {ElementKind::Float32, 6,
       "aligned_tail_shape_volume should be multiples of sram_access_width"},
      {ElementKind::RawInt4, 64, "1"},
      {ElementKind::RawInt4, 62,
       "aligned_tail_shape_volume should be multiples of sram_access_width"},
      {ElementKind::RawInt8, 32 * 65535, "65535"},
      {ElementKind::RawInt8, 32 * 65536, "unsupported broadcast kind, words_per_packet = 65536"},
      {ElementKind::Float32, 0, "unsupported broadcast kind, words_per_packet = 0"},
      {ElementKind::Float64, kMaxU64 / 8 - 3,
       "unsupported broadcast kind, words_per_packet = "
       "576460752303423487"},
      {ElementKind::Float64, kMaxU64 / 8 + 1,
       "fetch network: the packet's byte count overflows 64 bits"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fn_outcome(typed_network(c.kind, c.packet_volume).words_per_packet()), c.expected)
        << c.packet_volume;
  }
}

// One flit carries num_channels x 2 words, and the flit count is rounded up: 70 words over 2 per
// flit give 35, over 4 per flit 17.5 and so 18, and a single word still takes a whole flit.
TEST_F(FetchNetworkQuantities, FlitsPerPacketAndFlitLength) {
  struct Case {
    std::uint64_t packet_volume;  // RawInt8: 32 elements per word
    std::uint64_t num_channels;
    std::string flits;
    std::string flit_length;
  };
  // The two results fail independently. Zero channels would make the flit count divide by zero, so
  // that is an error, while the flit length is simply 0. The last row's packet is one element too
  // long for whole words, yet its flit length is still 64 because the packet volume plays no part
  // in it.
  const Case cases[] = {
      {70 * 32, 1, "35", "64"},
      {70 * 32, 2, "18", "128"},
      {1 * 32, 2, "1", "128"},
      {70 * 32, 0,
       "fetch network: num_channels (0) x fetch_network_width_in_sram_accesses (2) is 0", "0"},
      {70 * 32, kMaxU64, "fetch network: the words of one flit overflows 64 bits",
       "fetch network: flit_length overflows 64 bits"},
      {70 * 32 + 1, 1, "aligned_tail_shape_volume should be multiples of sram_access_width", "64"},
  };
  for (const Case &c : cases) {
    FetchNetwork network = typed_network(ElementKind::RawInt8, c.packet_volume, c.num_channels);
    EXPECT_EQ(fn_outcome(network.flits_per_packet()), c.flits) << c.packet_volume;
    EXPECT_EQ(fn_outcome(network.flit_length()), c.flit_length) << c.num_channels;
  }

  // A one-byte type on a 32-byte fetch network with two channels.
  config::Config narrow = fn_test_config();
  // Halving the width to 32 bytes shows that flit_length counts elements, not bytes. Two channels
  // of RawInt8 give 64 bytes and 64 elements; one channel of RawInt4 is only 32 bytes but also
  // holds 64 elements.
  narrow.fetch_network_width = 32;
  // This must stay below the table loop, whose expected numbers assume the 64-byte width.
  config::ScopedConfigOverride scope(narrow);
  EXPECT_EQ(fn_outcome(typed_network(ElementKind::RawInt8, 32, 2).flit_length()), "64");
  EXPECT_EQ(fn_outcome(typed_network(ElementKind::RawInt4, 64, 1).flit_length()), "64");
}

// DIM2 and DIM1 in the partitioning, the InSliceDIM0Chunk of 3 and a packet
// of five words (three flits) in the slice.
ir_common::MultiShape inter_transpose_packed(std::uint64_t dim1_size, bool with_chunk,
                                             bool dim1_in_slice) {
  // DIM2 is the outer partitioning axis in both layouts, with stride 4 and size 2. The flags
  // decide where DIM1 goes and whether the chunk label exists at all.
  ir_common::AxisList partitioning{fn_labelled("P", 4, 2, "DIM2")};
  ir_common::AxisList in_slice;
  if (dim1_in_slice) {
    // With DIM1 moved into the slice, an unlabelled axis of four takes its place, so the
    // partitioning still spans 2 x 4 = 8 slices.
    partitioning.push_back(fn_axis("P", 1, 4));
    in_slice.push_back(fn_labelled("D", 1, dim1_size, "DIM1"));
  } else {
    partitioning.push_back(fn_labelled("P", 1, dim1_size, "DIM1"));
  }
  // Leaving this axis out is how the caller provokes the lookup error for the chunk label.
  if (with_chunk) in_slice.push_back(fn_labelled("C", 1, 3, "InSliceDIM0Chunk"));
  in_slice.push_back(fn_packet_axis(40));
  return fn_shape(std::move(partitioning), std::move(in_slice));
}

// The stored chunk volume counts only where the kind really spreads data. For Dim0Broadcast and
// Dim1Broadcast a dim1_volume of 1 gives 1 whatever chunk is stored; for TransposedDim1Broadcast
// dim0_volume decides instead. CustomDim1Broadcast needs at least one axis, and the kinds without
// a chunk field give 1.
TEST_F(FetchNetworkQuantities, Dim0ChunkSizeByKind) {
  struct Case {
    BroadcastKind kind;
    std::string expected;
  };
  const Case cases[] = {
      {{bk::Dim0Broadcast{4, 1, 5, std::nullopt}}, "1"},
      {{bk::Dim0Broadcast{4, 2, 5, std::nullopt}}, "5"},
      {{bk::Dim1Broadcast{4, 1, 5, std::nullopt}}, "1"},
      {{bk::Dim1Broadcast{1, 3, 5, std::nullopt}}, "5"},
      {{bk::TransposedDim1Broadcast{1, 4, 5, std::nullopt}}, "1"},
      {{bk::TransposedDim1Broadcast{2, 1, 5, std::nullopt}}, "5"},
      {{bk::CustomDim1Broadcast{{}, 7}}, "1"},
      {{bk::CustomDim1Broadcast{{{1, 4, 1}}, 7}}, "7"},
      {{bk::Direct{}}, "1"},
      {{bk::Transpose{2, 4}}, "1"},
      {{bk::Dim1Rightward{2, 4}}, "1"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fn_outcome(fn_network(c.kind).dim0_chunk_size()), c.expected)
        << base::debug_string(c.kind);
  }
}

// For InterTranspose the size comes from the labelled axes of the packed input shape and not from
// the kind's own numbers. 40 elements fill five words, hence three flits, and the chunk axis of 3
// makes 3 x 3 = 9. DIM1 may sit in the partitioning or in the slice without changing the result.
TEST_F(FetchNetworkQuantities, InterTransposeChunkIsChunkAxisTimesFlits) {
  struct Case {
    std::uint64_t dim1_size;
    bool with_chunk;
    bool dim1_in_slice;
    std::string expected;
  };
  const Case cases[] = {
      {4, true, false, "9"},
      {4, true, true, "9"},
      {0, true, true, "fetch network: the axis DIM1 has size 0"},
      {4, false, false, "cannot find InSliceDIM0Chunk"},
  };
  for (const Case &c : cases) {
    // The packet volume of 40 has to agree with the packet axis of 40 that the helper puts into
    // the packed shape, since the three flits are counted from it.
    FetchNetwork network = fn_network({bk::InterTranspose{4, 2, 3}}, 40);
    network.packed_input_shape.shape =
        inter_transpose_packed(c.dim1_size, c.with_chunk, c.dim1_in_slice);
    EXPECT_EQ(fn_outcome(network.dim0_chunk_size()), c.expected) << c.dim1_size;
  }
  // Keeps the fixture's packed shape, in which no axis is labelled DIM1, so the lookup fails by
  // name instead of falling back to a default size.
  FetchNetwork unlabelled = fn_network({bk::InterTranspose{4, 2, 3}}, 40);
  EXPECT_EQ(fn_outcome(unlabelled.dim0_chunk_size()), "cannot find DIM1");
}

// Each kind has its own code, followed for most kinds by dim0_volume and dim1_volume as stored.
// Direct holds no volumes and reports the eight slices and 1 instead.
TEST_F(FetchNetworkQuantities, BroadcastModeTable) {
  struct Case {
    BroadcastKind kind;
    std::string expected;
  };
  // CustomDim1Broadcast reports the innermost class stride, then the outermost stride times its
  // size, divided by that innermost stride: for strides 8 and 2 with an outer size of 2 this is 2
  // and 16 / 2 = 8. An empty list, a zero innermost stride and an extent past 64 bits therefore
  // have no mode.
  const Case cases[] = {
      {{bk::Direct{}}, "0 8 1"},
      {{bk::Dim0Broadcast{2, 4, 1, std::nullopt}}, "1 2 4"},
      {{bk::Dim1Broadcast{4, 2, 1, std::nullopt}}, "2 4 2"},
      {{bk::Dim1Leftward{2, 4}}, "3 2 4"},
      {{bk::Dim1Rightward{4, 2}}, "4 4 2"},
      {{bk::Transpose{1, 8}}, "5 1 8"},
      {{bk::InterTranspose{8, 1, 2}}, "6 8 1"},
      {{bk::TransposedDim1Broadcast{2, 2, 1, std::nullopt}}, "9 2 2"},
      {{bk::CustomDim1Broadcast{{{4, 2, 1}, {1, 4, 1}}, 1}}, "8 1 8"},
      {{bk::CustomDim1Broadcast{{{8, 2, 1}, {2, 4, 2}}, 1}}, "8 2 8"},
      {{bk::CustomDim1Broadcast{{}, 1}},
       "fetch network: a CustomDim1Broadcast without axes has no broadcast mode"},
      {{bk::CustomDim1Broadcast{{{4, 2, 1}, {0, 4, 1}}, 1}},
       "fetch network: the innermost CustomDim1Broadcast axis has class_stride 0"},
      {{bk::CustomDim1Broadcast{{{kMaxU64, 2, 1}, {1, 4, 1}}, 1}},
       "fetch network: the CustomDim1Broadcast extent overflows 64 bits"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fn_outcome(fn_network(c.kind).broadcast_mode()), c.expected)
        << base::debug_string(c.kind);
  }
}

// The target walked from its innermost axis: the running volume at each
// stride that breaks the contiguous chain, the largest kept; the code is 8
// exactly when some output slice reads another slice than its own.
TEST_F(FetchNetworkQuantities, CustomBroadcastModeWalksTheTargetProjection) {
  struct Case {
    BroadcastKind kind;
    std::string expected;
  };
  // Axes are listed outermost first. In the fourth row the walk starts at P_2=2, bringing the
  // volume to 2; P_1=2 brings it to 4 but has stride 1 where 2 would continue the chain, so 4 is
  // kept; P_4=2 then fits at volume 4. The result is "8 4 1". The last row keeps the chain whole,
  // but its extra broadcast axis makes slices read others, so the code is still 8.
  const Case cases[] = {
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)}), "0 1 1"},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 2, 2), fn_axis("P", 1, 2)}), "0 1 1"},
      {fn_custom({fn_axis("P", 1, 4), fn_axis("P", 4, 2)}), "8 8 1"},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 2), fn_axis("P", 2, 2)}), "8 4 1"},
      {fn_custom({fn_axis("P", 2, 2), fn_axis("P", 4, 2), fn_axis("P", 1, 2)}), "8 8 1"},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("B", 1, 4)}), "8 4 1"},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)}, {fn_axis("P", 1, 4)}), "8 1 1"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fn_outcome(fn_network(c.kind).broadcast_mode()), c.expected)
        << base::debug_string(c.kind);
  }
  // A target reaching past the input's partitioning has no projection.
  auto past = fn_network(fn_custom({fn_axis("P", 1, 16)})).broadcast_mode();
  // P_1=16 asks for sixteen positions where the fixture's partitioning has eight. Only the start
  // of the message is compared, so the rest of its wording may change freely.
  ASSERT_FALSE(past.has_value());
  EXPECT_TRUE(past.error().message().starts_with("info: ")) << past.error().message();
}

// Member slices of a mask below 16.
std::vector<std::size_t> fn_members(const isa::SliceBitmap &mask) {
  std::vector<std::size_t> members;
  // The bound must stay above the highest slice in the expected lists, which is 11. A mask with
  // bits from 16 up would compare equal without them, so raise it along with the expectations.
  for (std::size_t i = 0; i < 16; ++i) {
    if (mask.is_set(i)) members.push_back(i);
  }
  return members;
}

// The outer list is indexed by the output slice and each inner list names the slices it reads.
// Having no list is a successful answer, given by kinds other than the two custom ones, by a
// CustomDim1Broadcast without axes and by a target that leaves every slice in place.
TEST_F(FetchNetworkQuantities, SliceSourceMasks) {
  using Members = std::vector<std::vector<std::size_t>>;
  struct Case {
    BroadcastKind kind;
    std::optional<Members> expected;  // absent: no list
  };
  // With P_1=4 outside P_4=2, output slice 1 has digits 0 and 1 and reads slice 4, while slice 2
  // has digits 1 and 0 and reads slice 1. An axis absent from the input, such as B, adds nothing,
  // so slices 0 to 3 all read 0. The last row adds 0 or 4 to each slice's own index, so slice 7
  // reads 7 and 11.
  const Case cases[] = {
      {{bk::Direct{}}, std::nullopt},
      {{bk::Dim1Broadcast{4, 2, 1, std::nullopt}}, std::nullopt},
      {{bk::CustomDim1Broadcast{{}, 1}}, std::nullopt},
      // The group of stride 1 spreads over P_1's four slices; P_4 picks the group.
      {{bk::CustomDim1Broadcast{{{1, 4, 1}}, 1}},
       Members{{0, 1, 2, 3},
               {0, 1, 2, 3},
               {0, 1, 2, 3},
               {0, 1, 2, 3},
               {4, 5, 6, 7},
               {4, 5, 6, 7},
               {4, 5, 6, 7},
               {4, 5, 6, 7}}},
      // An entry matching no axis spreads over nothing but the axes' own slice.
      {{bk::CustomDim1Broadcast{{{2, 4, 1}}, 1}}, Members{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)}), std::nullopt},
      {fn_custom({fn_axis("P", 1, 4), fn_axis("P", 4, 2)}),
       Members{{0}, {4}, {1}, {5}, {2}, {6}, {3}, {7}}},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("B", 1, 4)}),
       Members{{0}, {0}, {0}, {0}, {4}, {4}, {4}, {4}}},
      {fn_custom({fn_axis("P", 4, 2), fn_axis("P", 1, 4)}, {fn_axis("P", 4, 2)}),
       Members{{0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 10}, {7, 11}}},
  };
  for (const Case &c : cases) {
    auto masks = fn_network(c.kind).slice_source_masks();
    ASSERT_TRUE(masks.has_value()) << masks.error().message();
    // Presence is compared before contents, so a list that appears or vanishes is reported with
    // its kind.
    ASSERT_EQ(masks->has_value(), c.expected.has_value()) << base::debug_string(c.kind);
    // Rows without a list end here; the unwrapping below needs both the result and the optional
    // inside it to hold a value.
    if (!c.expected) continue;
    Members members;
    for (const isa::SliceBitmap &mask : **masks) members.push_back(fn_members(mask));
    EXPECT_EQ(members, *c.expected) << base::debug_string(c.kind);
  }
}

// Walks are capped at 256 positions, and both custom kinds answer with an error beyond that
// instead of a partial result.
TEST_F(FetchNetworkQuantities, SliceWalksStayWithinTheSlices) {
  FetchNetwork wide = fn_network(fn_custom({fn_axis("P", 1, 512)}));
  // The input is widened along with the target. Otherwise the target would reach past the
  // partitioning and fail for having no projection, before the length of the walk mattered.
  wide.input_shape = fn_shape({fn_axis("P", 1, 512)}, {fn_packet_axis(8)});
  EXPECT_EQ(fn_outcome(wide.broadcast_mode()),
            "fetch network: a slice walk of 512 positions exceeds 256 slices");
  FetchNetwork wide_dim1 = fn_network({bk::CustomDim1Broadcast{{{1, 4, 1}}, 1}});
  wide_dim1.input_shape = wide.input_shape;
  // Mapping the optional list to a bool gives fn_outcome a type it can print, while an error
  // passes through map unchanged.
  EXPECT_EQ(
      fn_outcome(wide_dim1.slice_source_masks().map([](const auto &m) { return m.has_value(); })),
      "fetch network: a slice walk of 512 positions exceeds 256 slices");
  // Slice 256 and beyond exist in no mask.
  FetchNetwork far = fn_network({bk::CustomDim1Broadcast{{{1, 256, 1}}, 1}});
  // A walk of 256 positions is still allowed, so the index check is what fails here. P_2 places
  // the second group at slice 2, and 256 positions from there run to 257, making 256 the first
  // index outside.
  far.input_shape = fn_shape({fn_axis("P", 2, 2), fn_axis("P", 1, 2)}, {fn_packet_axis(8)});
  EXPECT_EQ(fn_outcome(far.slice_source_masks().map([](const auto &m) { return m.has_value(); })),
            "fetch network: slice index 256 is outside 0..256");
}

// The tail found with the packet volume in the input, the flit-aligned one in
// the output; a shape without a buffer form gives the conversion's error.
TEST_F(FetchNetworkQuantities, BufferShapes) {
  // The input's last axis must be split off using packet_volume, so 8 gives the tail [X_1=8](8).
  // P_4=2 and P_1=4 are contiguous and merge into P_1=8.
  FetchNetwork network = fn_network({bk::Direct{}}, 8);
  network.output_shape = fn_shape({fn_axis("P", 4, 2), fn_axis("P", 1, 4)},
                                  {fn_axis("C", 1, 2), fn_axis("X", 1, 16)}, 3);
  // The output's tail follows this value and not packet_volume, which is still 8. The 3 given with
  // the output shape does not surface in the expected form either, whose alignment reads 16.
  network.flit_aligned_packet_volume = 16;
  auto input = network.input_shape_as_buffer_shape();
  ASSERT_TRUE(input.has_value()) << input.error().message();
  EXPECT_EQ(base::debug_string(*input), "[] | [P_1=8] | [C_1=2] | [X_1=8](8)");
  auto output = network.output_shape_as_buffer_shape();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(base::debug_string(*output), "[] | [P_1=8] | [C_1=2] | [X_1=16](16)");

  // No tail can be found with a volume of 0. The message prints the shape in its middle, so only
  // its two ends are compared.
  network.packet_volume = 0;
  auto no_tail = network.input_shape_as_buffer_shape();
  ASSERT_FALSE(no_tail.has_value());
  EXPECT_TRUE(no_tail.error().message().starts_with("tail_alignment of "));
  EXPECT_TRUE(no_tail.error().message().ends_with(" must not be 0 to find its tail"));
  // Four slices where the configuration has eight: the buffer form needs a partitioning that
  // covers exactly the configured slices.
  network.output_shape = fn_shape({fn_axis("P", 1, 4)}, {fn_axis("X", 1, 16)});
  auto four_slices = network.output_shape_as_buffer_shape();
  ASSERT_FALSE(four_slices.has_value());
  EXPECT_EQ(four_slices.error().message(),
            "invalid partitioning shape volume: self.partitioning_volume() (4) != "
            "config::global_config().num_slices() (8)");
}

}  // namespace
}  // namespace npu::tu
