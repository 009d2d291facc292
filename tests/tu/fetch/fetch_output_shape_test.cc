// The shape of the stream a fetch sequencer delivers (the target shape
// rescaled between DoubleInt4 and 4-bit elements, checked against and
// realigned to the SRAM access width) and the debug form that prints it.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "tests/tu/fetch/fetch_fixtures.h"

namespace npu::tu {
namespace {

using fetch_fixtures::fx_axis;
using fetch_fixtures::fx_fetch;
using ir_common::ElementKind;
using ir_common::ElementType;

FetchSequencer shape_custom(FetchSequencer fetch) {
  // A custom size switches from checking the tail to checking the whole slice. With words of 8,
  // A=2 by B=12 is 24 elements, or three words, and is accepted with all axes moved into a tail
  // aligned to 8; A=3 gives 36, which is no multiple of 8, and is refused.
  fetch.fetch_size_mode.value = fetch_size_mode::CustomFetchSize{8};
  return fetch;
}

FetchSequencer shape_converted(FetchSequencer fetch, ElementKind to) {
  // The target type decides both the word size and the rescaling. Eight Float8e4m3 elements
  // converted to Float32 fill 32 bytes, one full word. A DoubleInt4 source turns B=32 into B=64,
  // and a DoubleInt4 output turns B=64 into B=32, with the alignment scaled alike.
  fetch.conversion.value =
      fetch_conversion::DequantizePerTensor{ZeroPoint{zero_point::None{}}, ElementType(to)};
  return fetch;
}

struct ShapeCase {
  const char *what;
  FetchSequencer fetch;
  std::string expected;  // the shape's debug form, or the error message
};

class FetchOutputShapeTest : public ::testing::Test {
 protected:
  // The word size comes from the configured SRAM width, so the override has to be active whenever
  // a shape is derived.
  config::ScopedConfigOverride scoped_{fetch_fixtures::fx_derivation_config()};
};

// A tail of 16 is two words and passes unchanged, while 12 is one and a half and fails. When
// realigning, B=10 with alignment 12 counts as B=12, so the slice is 24 and not 20. Halving looks
// at the axis size itself: B=65 fails although its alignment of 66 is even. A zero alignment fails
// in the target shape, and that error is passed on as it is.
TEST_F(FetchOutputShapeTest, ChecksTheTailAgainstTheSramAccessWidth) {
  // Float32: a word of 8 elements in 32 bytes.
  const ShapeCase cases[] = {
      {"a tail of whole words is the target shape",
       fx_fetch(ElementKind::Float32, {fx_axis("A", 3, 16), fx_axis("B", 16, 1)}, 16),
       "[cl=2] | [P=4] | [A=3] | [B=16](16)"},
      {"a tail of 12 is not aligned",
       fx_fetch(ElementKind::Float32, {fx_axis("A", 2, 12), fx_axis("B", 12, 1)}, 12),
       "output_shape should be aligned to sram_access_width"},
      {"a custom fetch size realigns a slice of 24 to words",
       shape_custom(fx_fetch(ElementKind::Float32, {fx_axis("A", 2, 12), fx_axis("B", 12, 1)}, 12)),
       "[cl=2] | [P=4] | [] | [A=2, B=12](8)"},
      {"a custom fetch size refuses a slice of 36",
       shape_custom(fx_fetch(ElementKind::Float32, {fx_axis("A", 3, 12), fx_axis("B", 12, 1)}, 12)),
       "slice volume of output shape should be multiple of word size"},
      {"the padded tail is made explicit before realigning",
       shape_custom(fx_fetch(ElementKind::Float32, {fx_axis("A", 2, 12), fx_axis("B", 10, 1)}, 12)),
       "[cl=2] | [P=4] | [] | [A=2, B=12](8)"},
      {"the word counts output elements",
       shape_converted(
           fx_fetch(ElementKind::Float8e4m3, {fx_axis("A", 2, 8), fx_axis("B", 8, 1)}, 8),
           ElementKind::Float32),
       "[cl=2] | [P=4] | [A=2] | [B=8](8)"},
      {"a DoubleInt4 fetch doubles the last tail axis and the alignment",
       shape_converted(
           fx_fetch(ElementKind::DoubleInt4, {fx_axis("A", 2, 32), fx_axis("B", 32, 1)}, 32),
           ElementKind::RawInt5),
       "[cl=2] | [P=4] | [A=2] | [B=64](64)"},
      {"a DoubleInt4 output halves them",
       shape_converted(
           fx_fetch(ElementKind::RawInt4, {fx_axis("A", 2, 64), fx_axis("B", 64, 1)}, 64),
           ElementKind::DoubleInt4),
       "[cl=2] | [P=4] | [A=2] | [B=32](32)"},
      {"halving an odd tail fails",
       shape_converted(
           fx_fetch(ElementKind::RawInt4, {fx_axis("A", 2, 66), fx_axis("B", 65, 1)}, 66),
           ElementKind::DoubleInt4),
       "last_axis.size 65 should be multiple of scale factor 2"},
      {"the target shape's error", fx_fetch(ElementKind::Float32, {fx_axis("B", 16, 1)}, 0),
       "tail alignment must be at least 1"},
  };
  for (const ShapeCase &c : cases) {
    auto shape = c.fetch.output_shape();
    // The error is read only when no shape exists; a shape that was expected to fail prints its
    // debug form and so differs from the message.
    EXPECT_EQ(shape.has_value() ? base::debug_string(*shape) : shape.error().message(), c.expected)
        << c.what;
  }
}

TEST_F(FetchOutputShapeTest, NeedsAWordOfWholeElements) {
  config::Config narrow = fetch_fixtures::fx_derivation_config();
  // A Float32 takes 4 bytes, so 2 / 4 leaves no whole element in a word, and the error must come
  // before anything is divided by the word size.
  narrow.sram_access_width = 2;
  // This override is nested inside the fixture's and is destroyed first, at the end of the test
  // body.
  config::ScopedConfigOverride scoped(narrow);
  auto shape = fx_fetch(ElementKind::Float32, {fx_axis("B", 16, 1)}, 16).output_shape();
  ASSERT_TRUE(shape.is_error());
  EXPECT_EQ(shape.error().message(),
            "sram_access_width of 2B holds no positive whole number of Float32 elements");
}

TEST_F(FetchOutputShapeTest, DebugFormShowsTheDerivedStream) {
  // B=32 of a one-byte type fills exactly one 32-byte word, so the output shape derives without an
  // error and appears in the text.
  FetchSequencer fetch =
      fx_fetch(ElementKind::RawInt8, {fx_axis("A", 2, 32), fx_axis("B", 32, 1)}, 32);
  // The buffer, like the interleave and main-context flags set below, does not show in the
  // expected text. They are given values other than the defaults to prove that printing leaves
  // them out.
  fetch.buffer = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{9});
  fetch.fetch_mode.value = fetch_mode::IndirectLoop{fetch_fixtures::fx_tag("A"),
                                                    IndirectIndices{BroadcastBitmap{5}, {{1, 2}}}};
  fetch.interleave = true;
  fetch.is_main_context = false;
  // A list that is present prints inside Some, which sets it apart from an unset one.
  fetch.custom_bases = std::vector<std::int64_t>{-3};
  fetch.fetch_size_mode.value = fetch_size_mode::TargetTailAlignment{32};
  EXPECT_EQ(base::debug_string(fetch),
            "FetchSequencer { fetch_mode: IndirectLoop { indirect_axis: Label { inner: "
            "AxisTagLabel { inner: \"A\" } }, indirect_indices: IndirectIndices { "
            "broadcast_bitmap: BroadcastBitmap(5), indices_vec: [[1, 2]] } }, output_shape: "
            "[cl=2] | [P=4] | [A=2] | [B=32](32), output_element_type: RawInt8, sequencer: "
            "Sequencer { source_shape: [cl=2] | [P=4] | [] | [B=64](8), element_type: RawInt8, "
            "target_shape: [cl=2] | [P=4] | [A=2] | [B=32](32), target_tail_shape_alignment: 32, "
            "projection: 0:[A=2:32, B=32:1] }, padding: AllSlice(None), conversion: None, "
            "custom_bases: Some([-3]), fetch_size_mode: TargetTailAlignment { alignment: 32 } }");

  // A shape that cannot be derived prints as the placeholder; printing goes on.
  const FetchSequencer unaligned =
      fx_fetch(ElementKind::Float32, {fx_axis("A", 2, 12), fx_axis("B", 12, 1)}, 12);
  // The tail of 12 is no multiple of the 8 Float32 elements in a word, the same failure as in the
  // table above, here reached through printing.
  const std::string printed = base::debug_string(unaligned);
  // Only the part before the sequencer is compared. If that marker were missing, find would return
  // npos and substr would keep the whole text, so the comparison would fail instead of throwing.
  EXPECT_EQ(printed.substr(0, printed.find(", sequencer:")),
            "FetchSequencer { fetch_mode: TensorLoop, output_shape: <error: output_shape should be "
            "aligned to sram_access_width>, output_element_type: Float32");
}

}  // namespace
}  // namespace npu::tu
