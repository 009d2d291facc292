// The debug and display forms of fetch networks, broadcast kinds, axis labels
// and the unsupported-kind error; computed values that fail print the error
// placeholder.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/debug.h"
#include "config/builtin_targets.h"
#include "tests/tu/fetch_network/fetch_network_fixtures.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu {
namespace {

using namespace fn_fixtures;
namespace bk = broadcast_kind;
namespace label = fetch_network_axis_label;

// Compares printed networks, kinds, labels and errors with literal text. Flit length and words per
// packet are not stored but computed while printing, so the network tests need a configuration in
// force, and a failed computation appears in place of its value while the rest still prints. This
// constant is the printed form of fn_input_shape with its default packet and must change along
// with it.
constexpr const char *kShapeText =
    "[Partitioning: [P_4=2, P_1=4] | InSlice: [C_1=2, <fn_packet>[X_1=8]=8<fn_packet>]] (8)";

class FetchNetworkForms : public ::testing::Test {
 protected:
  config::ScopedConfigOverride scope_{fn_test_config()};
};

// Comparing the whole string shows that num_channels, auto_merge and the packet volumes are not
// printed. The channels show up indirectly: 64 bytes hold 16 Float32, and two channels make a
// flit_length of 32. The packet of 8 x 4 = 32 bytes is one word.
TEST_F(FetchNetworkForms, DebugFormHasExactlyItsEightFields) {
  FetchNetwork network = fn_network({bk::Transpose{2, 4}});
  network.num_channels = 2;
  network.auto_merge = true;
  const std::string shape = kShapeText;
  EXPECT_EQ(base::debug_string(network),
            "FetchNetwork { input_shape: " + shape +
                ", packed_input_shape: FetchNetworkInputShape { shape: " + shape +
                " }, broadcasted_shape: " + shape + ", output_shape: " + shape +
                ", flit_length: 32, element_type: Float32, words_per_packet: 1, "
                "broadcast_kind: Transpose { dim0_volume: 2, dim1_volume: 4 } }");
}

TEST_F(FetchNetworkForms, FailingComputedValuesPrintThePlaceholder) {
  // A packet of 24 bytes is no whole number of words. The searched text runs on through
  // broadcast_kind to the closing brace, to show that printing continues after the failed field.
  const std::string debug = base::debug_string(fn_network({bk::Direct{}}, 6));
  EXPECT_NE(debug.find("words_per_packet: <error: aligned_tail_shape_volume should be multiples "
                       "of sram_access_width>, broadcast_kind: Direct }"),
            std::string::npos)
      << debug;
  FetchNetwork wide = fn_network({bk::Direct{}}, 8 * 65536);
  // 16 elements for each channel times 2^64 - 1 channels does not fit 64 bits, so both computed
  // values of this network fail in the same string.
  wide.num_channels = std::numeric_limits<std::uint64_t>::max();
  const std::string wide_debug = base::debug_string(wide);
  EXPECT_NE(wide_debug.find("flit_length: <error: fetch network: flit_length overflows 64 bits>, "
                            "element_type: Float32, words_per_packet: <error: unsupported "
                            "broadcast kind, words_per_packet = 65536>"),
            std::string::npos)
      << wide_debug;
  std::string text;
  display(text, wide);
  // The display form ends with the channels and the flit length, so the placeholder has to sit
  // inside the last parentheses, before the newline.
  EXPECT_TRUE(
      text.ends_with(", (channels: 18446744073709551615 = flit_length: <error: fetch "
                     "network: flit_length overflows 64 bits>)\n"))
      << text;
}

// Uses no fixture, because this test needs its own widths in place of the shared ones.
TEST(FetchNetworkUnderAMalformedConfiguration, FlitLengthIsAReportTheFormsPrint) {
  // A configuration file may give a fetch network of 2 bytes, which passes validation but holds
  // no whole 32-bit element.
  config::Config narrow = *config::from_npu_id("corvane-s");
  narrow.sram_access_width = 2;
  narrow.fetch_network_width = 2;
  narrow.validate();
  // Must stay alive to the end of the test: flit_length is worked out anew for the direct call and
  // for each of the two forms.
  const config::ScopedConfigOverride scope{narrow};
  const FetchNetwork network = fn_network({bk::Direct{}});
  const std::string no_whole_element =
      "fetch network: fetch_network_width: 2 bytes are no whole number of f32 elements of 32 "
      "bits";
  // The 2 bytes are 16 bits, half of one Float32. The direct call gives the bare message, which
  // the forms then wrap as <error: ...>.
  EXPECT_EQ(network.flit_length().error().message(), no_whole_element);
  EXPECT_NE(base::debug_string(network).find("flit_length: <error: " + no_whole_element + ">"),
            std::string::npos);
  EXPECT_NE(ir_common::to_string(network).find("= flit_length: <error: " + no_whole_element),
            std::string::npos);
}

TEST_F(FetchNetworkForms, DisplayFormIsFourLines) {
  FetchNetwork network = fn_network({bk::Dim0Broadcast{2, 4, 1, ir_common::AxisTagLabel("t")}});
  network.num_channels = 2;
  // The broadcast and output shapes differ from the input and from each other, so a line printed
  // from the wrong field would show. The output also gets a tail alignment of 128, seen in its
  // parentheses.
  network.broadcasted_shape = fn_shape({fn_axis("P", 1, 8)}, {fn_packet_axis(8)});
  network.output_shape = fn_shape({fn_axis("P", 1, 8)}, {fn_axis("X", 1, 8)}, 128);
  const std::string shape = kShapeText;
  // The labels are padded so that their colons line up, and the last line ends with a newline;
  // both are part of the compared text.
  EXPECT_EQ(
      ir_common::to_string(network),
      "  broadcast_kind: Dim0Broadcast { dim0_volume: 2, dim1_volume: 4, dim0_chunk_volume: "
      "1, tile_label: Some(AxisTagLabel { inner: \"t\" }) }, f32\n          input: " +
          shape +
          "\n  broadcast: [Partitioning: [P_1=8] | InSlice: [<fn_packet>[X_1=8]=8<fn_packet>]] "
          "(8)\n        output: [Partitioning: [P_1=8] | InSlice: [X_1=8]] (128), (channels: 2 "
          "= flit_length: 32)\n");
  // Formatting through fmt has to give the same text as to_string.
  EXPECT_EQ(fmt::format("{}", network), ir_common::to_string(network));
}

// Needs no configuration, since labels compute nothing from it.
TEST(FetchNetworkLabelForms, DebugFormsAndAliasTexts) {
  struct Case {
    FetchNetworkAxisLabel label;
    const char *debug;
    const char *text;
  };
  // Debug form and alias text are the same word except for Tiled, whose debug form lists its
  // labels and tag while its text is just "Tiled". Two different tiles therefore share one axis
  // label.
  const Case cases[] = {
      {{label::DIM2{}}, "DIM2", "DIM2"},
      {{label::DIM1{}}, "DIM1", "DIM1"},
      {{label::DIM0{}}, "DIM0", "DIM0"},
      {{label::InSliceHead{}}, "InSliceHead", "InSliceHead"},
      {{label::InSliceDIM1Chunk{}}, "InSliceDIM1Chunk", "InSliceDIM1Chunk"},
      {{label::InSliceDIM0Chunk{}}, "InSliceDIM0Chunk", "InSliceDIM0Chunk"},
      {{label::Tiled{{{label::DIM0{}}, {label::DIM1{}}}, ir_common::AxisTagLabel("t")}},
       "Tiled([DIM0, DIM1], Some(AxisTagLabel { inner: \"t\" }))",
       "Tiled"},
      {{label::Tiled{{}, std::nullopt}}, "Tiled([], None)", "Tiled"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(base::debug_string(c.label), c.debug);
    EXPECT_EQ(c.label.text(), c.text);
    EXPECT_EQ(c.label.axis_label(), ir_common::AxisTagLabel(c.text));
  }
}

// A kind without fields prints as its bare name, and an absent tile label prints as None.
TEST(FetchNetworkLabelForms, KindsAndErrorInTheirDerivedForms) {
  EXPECT_EQ(base::debug_string(BroadcastKind{bk::Direct{}}), "Direct");
  EXPECT_EQ(base::debug_string(BroadcastKind{bk::CustomDim1Broadcast{{{4, 2, 1}}, 3}}),
            "CustomDim1Broadcast { broadcast_axes: [CustomBroadcastAxisInfo { class_stride: 4, "
            "size: 2, slice_size: 1 }], dim0_chunk_volume: 3 }");
  EXPECT_EQ(base::debug_string(BroadcastKind{bk::TransposedDim1Broadcast{1, 2, 3, std::nullopt}}),
            "TransposedDim1Broadcast { dim0_volume: 1, dim1_volume: 2, dim0_chunk_volume: 3, "
            "tile_label: None }");
  EXPECT_EQ(base::debug_string(UnsupportedBroadcastKind{65536}),
            "UnsupportedBroadcastKind { words_per_packet: 65536 }");
  // The display form is the message that the build and the check report for such a packet, while
  // the debug form above names the type and its field.
  EXPECT_EQ(fmt::format("{}", UnsupportedBroadcastKind{0}),
            "unsupported broadcast kind, words_per_packet = 0");
}

}  // namespace
}  // namespace npu::tu
