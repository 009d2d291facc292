// Kernel reads: the delivered shape and element type, the answers for reads the check refuses,
// the read check and the check with a subtraction tensor in their orders, table rows, the
// subtraction's printed form, debug forms and readers.
#include "ir/kernels/read.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_value.h"
#include "base/json_writer.h"
#include "tests/ir/kernels/tensor_kernel_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::AxisTag;
using ir_common::AxisTagLabel;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::PadValue;
using kernel_fixtures::kernel_read;
using kernel_fixtures::ls_shape;
using kernel_fixtures::ls_tag;
using kernel_fixtures::one_field_error;
using tensor_kernel_fixtures::bare_read;
using tensor_kernel_fixtures::et;
using tensor_kernel_fixtures::verdict;
using tensor_kernel_fixtures::with_subtraction;

// Adding anything to this size wraps around in 64 bits, which the overflow cases below rely on.
constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint64_t>::max();

// Replaces the four step lists as a whole and leaves the input descriptor and the subtraction
// alone, so it can wrap a read that already has a subtraction. The arguments stand in the order in
// which the steps take effect: padding, slide, stride, tile. The read is taken by value, so a
// shared base read is not changed.
Read read_with(Read read, std::vector<Padding> paddings, std::vector<Slide> slides,
               std::vector<Stride> strides, std::vector<Tile> tiles) {
  read.paddings = std::move(paddings);
  read.slides = std::move(slides);
  read.strides = std::move(strides);
  read.tiles = std::move(tiles);
  return read;
}

// [W_1=10, H_1=8] of the given type.
Read wh_read(ElementKind kind = ElementKind::Float32) {
  return bare_read(ls_shape({{"W", 10}, {"H", 8}}), kind);
}

// Folds both outcomes into one string, so a table can expect a shape or a report in the same
// column. The "error: " prefix keeps a report from being mistaken for a shape.
std::string read_shape_text(const Read& read) {
  auto shape = read.output_shape();
  return shape.has_value() ? ir_common::to_string(*shape) : "error: " + shape.error().message();
}

// The expected texts pin axis order as well as sizes, because a slide puts two axes in the place
// of one and a tile adds an axis at the end.
TEST(ReadOutputShape, TableOfReads) {
  struct Case {
    const char* what;
    Read read;
    std::string expected;
  };
  // Grows H from 8 to 1 + 8 + 1 = 10, so the slide of 3 that follows gives 10 - 3 + 1 = 8 frames,
  // where the unpadded slide gives 6.
  const Padding pad_h{ls_tag("H"), 1, 1, PadValue::zero()};
  // A slide of window w over size n leaves a frame axis (/f) of n - w + 1 and a window axis (/w)
  // of w. The new tags can be named by later steps: sliding H/w, of size 3, by 2 gives 3 - 2 + 1 =
  // 2 frames and a window of 2. A stride rounds up, so 5 with step 2 gives 3, and 10 with step 2
  // gives 5.
  const std::vector<Case> cases = {
      {"unchanged", wh_read(), "[W_1=10, H_1=8]"},
      {"pad, slide, stride, tile",
       read_with(wh_read(), {pad_h}, {{ls_tag("H"), 3}}, {{ls_tag("W"), 2}}, {{ls_tag("C"), 4}}),
       "[W_1=5, H/f_1=8, H/w_1=3, C_1=4]"},
      {"slide of 3 over 8", read_with(wh_read(), {}, {{ls_tag("H"), 3}}, {}, {}),
       "[W_1=10, H/f_1=6, H/w_1=3]"},
      {"stride 2 over 5", read_with(bare_read(ls_shape({{"W", 5}})), {}, {}, {{ls_tag("W"), 2}}, {}),
       "[W_1=3]"},
      {"stride 1", read_with(wh_read(), {}, {}, {{ls_tag("W"), 1}}, {}), "[W_1=10, H_1=8]"},
      {"second slide on the window axis",
       read_with(wh_read(), {}, {{ls_tag("H"), 3}, {ls_tag("H/w"), 2}}, {}, {}),
       "[W_1=10, H/f_1=6, H/w/f_1=2, H/w/w_1=2]"},
      {"two tiles in order", read_with(wh_read(), {}, {}, {}, {{ls_tag("C"), 4}, {ls_tag("N"), 2}}),
       "[W_1=10, H_1=8, C_1=4, N_1=2]"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_shape_text(c.read), c.expected) << c.what;
}

// Reads the check refuses still get an answer: a report, never a stop.
TEST(ReadOutputShape, RefusedReadsGiveReports) {
  struct Case {
    const char* what;
    Read read;
    std::string expected;
  };
  // The rows sit on the edges of the size arithmetic. Window 8 over 8 still gives one frame, while
  // 9 has no position to start from. The two padding overflows fail at different sums: left +
  // right wraps for the maximum plus 1, while the maximum minus 4 fits until the axis size of 8 is
  // added. A window of 0 gives n + 1 frames, which wraps when n is the maximum. A stride on H
  // after H was slid finds no such axis, since H/f and H/w have taken its place.
  const std::vector<Case> cases = {
      {"stride step 0", read_with(wh_read(), {}, {}, {{ls_tag("W"), 0}}, {}),
       "error: stride of axis W_1: step should not be 0"},
      {"window longer than its axis", read_with(wh_read(), {}, {{ls_tag("H"), 9}}, {}, {}),
       "error: slide of axis H_1: window 9 is longer than the axis (8)"},
      {"window as long as its axis", read_with(wh_read(), {}, {{ls_tag("H"), 8}}, {}, {}),
       "[W_1=10, H/f_1=1, H/w_1=8]"},
      {"padding of a missing axis",
       read_with(wh_read(), {{ls_tag("C"), 1, 1, PadValue::zero()}}, {}, {}, {}),
       "error: padding of axis C_1: no such axis in the read's shape"},
      {"slide of a missing axis", read_with(wh_read(), {}, {{ls_tag("C"), 1}}, {}, {}),
       "error: slide of axis C_1: no such axis in the read's shape"},
      {"stride of a slid input axis",
       read_with(wh_read(), {}, {{ls_tag("H"), 3}}, {{ls_tag("H"), 2}}, {}),
       "error: stride of axis H_1: no such axis in the read's shape"},
      {"padding sums past 64 bits",
       read_with(wh_read(), {{ls_tag("H"), kMaxSize, 1, PadValue::zero()}}, {}, {}, {}),
       "error: padding of axis H_1: size overflows"},
      {"padding past 64 bits with the axis",
       read_with(wh_read(), {{ls_tag("H"), kMaxSize - 4, 0, PadValue::zero()}}, {}, {}, {}),
       "error: padding of axis H_1: size overflows"},
      {"frames past 64 bits",
       read_with(bare_read(ls_shape({{"H", kMaxSize}})), {}, {{ls_tag("H"), 0}}, {}, {}),
       "error: slide of axis H_1: size overflows"},
      {"slid axis of stride 2", read_with(bare_read(ls_shape({{"H", 8, 2}})), {}, {{ls_tag("H", 2), 3}}, {}, {}),
       "error: slide axis should have stride 1 (axis: H_2)"},
      {"slid axis without a label",
       read_with(bare_read(ir_common::TaggedShape{{{AxisTag::broadcast(), 8}}}), {},
                 {{AxisTag::broadcast(), 3}}, {}, {}),
       "error: slide of axis Broadcast: an axis without a label has no frame and window axes"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_shape_text(c.read), c.expected) << c.what;
}

// Floating kinds are delivered as Float32, integer kinds and Bool as RawInt32, whatever their
// width. Float64 and RawInt64 are answered too, although verify() refuses both, so a descriptor
// with a value does not mean that the read is valid.
TEST(ReadOutputDescriptor, ElementTypes) {
  struct Case {
    ElementKind input;
    ElementKind delivered;
  };
  const std::vector<Case> cases = {
      {ElementKind::Float32, ElementKind::Float32},  {ElementKind::Bfloat16, ElementKind::Float32},
      {ElementKind::Float8e5m2, ElementKind::Float32}, {ElementKind::Float64, ElementKind::Float32},
      {ElementKind::RawInt8, ElementKind::RawInt32}, {ElementKind::Uint8, ElementKind::RawInt32},
      {ElementKind::Bool, ElementKind::RawInt32},    {ElementKind::RawInt64, ElementKind::RawInt32},
  };
  for (const Case& c : cases) {
    ElementType input = et(c.input);
    // A quantized kind, Uint8 in this table, gets a type with parameters here. The delivered type
    // is expected to be the plain RawInt32, so the parameters do not carry over to the output.
    if (ir_common::is_quantized_kind(c.input)) {
      input = ElementType::quantized(c.input, ir_common::QuantizationInfo{{{0, 1}}, {}});
    }
    Read read = bare_read(ls_shape({{"W", 3}}));
    // bare_read() builds its type from the kind alone, so the type with its parameters has to be
    // put in afterwards.
    read.input.element_type = input;
    auto delivered = read.output_descriptor();
    // This must be an ASSERT, because the next lines dereference the result. It also ends the test
    // at the first failing row, and the printed type tells which one that was.
    ASSERT_TRUE(delivered.has_value()) << input.to_string();
    EXPECT_EQ(delivered->element_type, et(c.delivered)) << input.to_string();
    EXPECT_EQ(delivered->shape, ls_shape({{"W", 3}}));
  }
}

// Several rules share one message, so a row's description tells which rule it is about. The steps
// are judged against the shape as it stands when they apply, which is why one tag can be fine for
// a stride and refused for a padding.
TEST(ReadVerify, ChecksInOrder) {
  struct Case {
    const char* what;
    Read read;
    std::string expected;
  };
  using subtraction::Double;
  using subtraction::Single;
  // Breaks two rules at once: W_1 appears twice, and Float64 cannot be lowered. The row expects
  // the message about tags, which fixes that the tags are checked before the element type.
  const Read dup_f64 = bare_read(ls_shape({{"W", 4}, {"W", 2}}), ElementKind::Float64);
  // An input axis needs a tag with both a label and a stride. Broadcast has neither, and its size
  // of 1 does not excuse it.
  const Read broadcast = bare_read(ir_common::TaggedShape{{{ls_tag("W"), 4}, {AxisTag::broadcast(), 1}}});
  const Read labelled = bare_read(ir_common::TaggedShape{{{AxisTag::labelled(AxisTagLabel("W")), 4}}});
  // H/f exists only after the slide of H, and paddings take effect before slides. The padding is
  // therefore refused even though the same read slides H, while a second slide or a stride may
  // name the new axes.
  const Padding pad_frame{ls_tag("H/f"), 1, 0, PadValue::zero()};
  // Subtraction values must fit the input's type: -8 to 7 for RawInt4 and -128 to 127 for RawInt8,
  // with rows on both sides of these limits. Both values of a Double count, so [127, -129] fails
  // on its second one. A Double rules out padding and tiles but goes with strides. A tile may not
  // reuse a tag present at that point: H/f is taken after the slide, while H itself has become
  // free again.
  const std::vector<Case> cases = {
      {"valid", wh_read(), "ok"},
      {"two axes tagged alike, before the type", dup_f64, "all axis tags should be unique"},
      {"Broadcast axis", broadcast, "axis_tag should be label_stride"},
      {"Label axis", labelled, "axis_tag should be label_stride"},
      {"padding of a missing axis",
       read_with(wh_read(), {{ls_tag("C"), 1, 1, PadValue::zero()}}, {}, {}, {}),
       "axis should be contained in the given shape"},
      {"padding of a frame axis", read_with(wh_read(), {pad_frame}, {{ls_tag("H"), 3}}, {}, {}),
       "axis should be contained in the given shape"},
      {"slide of a missing axis", read_with(wh_read(), {}, {{ls_tag("C"), 3}}, {}, {}),
       "axis(C_1) should be contained in the given shape"},
      {"slide of a frame axis", read_with(wh_read(), {}, {{ls_tag("H"), 3}, {ls_tag("H/f"), 2}}, {}, {}),
       "ok"},
      {"stride of a window axis", read_with(wh_read(), {}, {{ls_tag("H"), 3}}, {{ls_tag("H/w"), 2}}, {}),
       "ok"},
      {"stride of a slid input axis", read_with(wh_read(), {}, {{ls_tag("H"), 3}}, {{ls_tag("H"), 2}}, {}),
       "axis should be contained in the given shape"},
      {"tile of a frame tag", read_with(wh_read(), {}, {{ls_tag("H"), 3}}, {}, {{ls_tag("H/f"), 2}}),
       "all axis tags should be unique"},
      {"tile of an input tag", read_with(wh_read(), {}, {}, {}, {{ls_tag("W"), 2}}),
       "all axis tags should be unique"},
      {"tile of a slid input tag", read_with(wh_read(), {}, {{ls_tag("H"), 3}}, {}, {{ls_tag("H"), 2}}),
       "ok"},
      {"tile with a Label tag",
       read_with(wh_read(), {}, {}, {}, {{AxisTag::labelled(AxisTagLabel("C")), 2}}),
       "all axis tags should be unique"},
      {"Float64 input", wh_read(ElementKind::Float64),
       "type passed to tensor kernel should be lowerable to f32 or i32"},
      {"RawInt64 input", wh_read(ElementKind::RawInt64),
       "type passed to tensor kernel should be lowerable to f32 or i32"},
      {"Double with one tile",
       read_with(with_subtraction(wh_read(ElementKind::RawInt8), Double{{1, 2}, 0}), {}, {}, {},
                 {{ls_tag("C"), 2}}),
       "subtraction with double values is not supported with padding, sliding, and tiling"},
      {"Double with a padding",
       read_with(with_subtraction(wh_read(ElementKind::RawInt8), Double{{1, 2}, 0}),
                 {{ls_tag("H"), 1, 1, PadValue::zero()}}, {}, {}, {}),
       "subtraction with double values is not supported with padding, sliding, and tiling"},
      {"Double with strides only",
       read_with(with_subtraction(wh_read(ElementKind::RawInt8), Double{{1, 2}, 0}), {}, {},
                 {{ls_tag("W"), 2}}, {}),
       "ok"},
      {"Single(-8) on RawInt4", with_subtraction(wh_read(ElementKind::RawInt4), Single{-8}), "ok"},
      {"Single(7) on RawInt4", with_subtraction(wh_read(ElementKind::RawInt4), Single{7}), "ok"},
      {"Single(8) on RawInt4", with_subtraction(wh_read(ElementKind::RawInt4), Single{8}),
       "subtraction value should be i4"},
      {"Single(-9) on RawInt4", with_subtraction(wh_read(ElementKind::RawInt4), Single{-9}),
       "subtraction value should be i4"},
      {"Double [127, -128] on RawInt8",
       with_subtraction(wh_read(ElementKind::RawInt8), Double{{127, -128}, 1}), "ok"},
      {"Double [127, -129] on RawInt8",
       with_subtraction(wh_read(ElementKind::RawInt8), Double{{127, -129}, 1}),
       "subtraction value should be i8"},
      {"Single on Float32", with_subtraction(wh_read(), Single{0}),
       "subtraction is only supported with RawInt4 and RawInt8"},
      {"Double on RawInt16", with_subtraction(wh_read(ElementKind::RawInt16), Double{{0, 0}, 0}),
       "subtraction is only supported with RawInt4 and RawInt8"},
      {"Tensor on Float32", with_subtraction(wh_read(), subtraction::Tensor{}), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(verdict(c.read.verify()), c.expected) << c.what;
}

// Covers what verify() cannot see by looking at one read. A Tensor subtraction on Float32 passes
// verify() in the test above, and is refused here once the tensor itself is examined. The expected
// messages quote the condition that had to hold for the given argument: without a tensor, the read
// must not ask for one, and with a tensor it must.
TEST(ReadVerify, WithSubtractionTensorInOrder) {
  struct Case {
    const char* what;
    Read read;
    std::optional<Read> subtraction_tensor;
    std::string expected;
  };
  // The read and its zero points agree in shape and type and pass together. The refused rows that
  // use them change one side, so the reported cause is the change made.
  const Read zero_point_read = with_subtraction(wh_read(ElementKind::RawInt8), subtraction::Tensor{});
  const Read zero_points = wh_read(ElementKind::RawInt8);
  // [W_1=10] with a tile of H_1=8 is delivered as [W_1=10, H_1=8], the input shape of the main
  // read. The check compares the delivered shape of the zero points, so a smaller tensor may be
  // repeated to fit; tiles are the step it allows.
  const Read tiled_points = read_with(bare_read(ls_shape({{"W", 10}}), ElementKind::RawInt8), {}, {},
                                      {}, {{ls_tag("H"), 8}});
  // Works on a fresh copy of zero_points, so the rows do not affect each other.
  auto st_with = [&](auto change) {
    Read st = zero_points;
    change(st);
    return st;
  };
  // The first row breaks the read's own check and expects that message, so verify() runs before
  // the pair is compared. The stride row uses step 1, which would leave the sizes as they are, and
  // is still refused: the list has to be empty, not merely without effect. In the Float32 row both
  // types agree, so the rule about allowed kinds is what catches it. The line break inside that
  // row's message is part of the expected text.
  const std::vector<Case> cases = {
      {"read check first", with_subtraction(wh_read(ElementKind::Float64), subtraction::Tensor{}),
       zero_points, "type passed to tensor kernel should be lowerable to f32 or i32"},
      {"no tensor, none wanted", wh_read(), std::nullopt, "ok"},
      {"no tensor for a Tensor subtraction", zero_point_read, std::nullopt,
       "Condition failed: `!self.has_subtraction_tensor()`"},
      {"a tensor for a read without one", wh_read(ElementKind::RawInt8), zero_points,
       "Condition failed: `self.has_subtraction_tensor()`"},
      {"Float32 zero points",
       with_subtraction(wh_read(), subtraction::Tensor{}), wh_read(),
       "Condition failed: `matches!(subtraction_tensor.input.element_type, ElementType::RawInt4 "
       "|\nElementType::RawInt8)`"},
      {"types differ", zero_point_read, wh_read(ElementKind::RawInt4),
       "self.input().element_type (raw_i8) != subtraction_tensor.input().element_type (raw_i4)"},
      {"zero points padded", zero_point_read,
       st_with([](Read& st) { st.paddings = {{ls_tag("H"), 1, 0, PadValue::zero()}}; }),
       "Condition failed: `subtraction_tensor.paddings.is_empty()`"},
      {"zero points slid", zero_point_read, st_with([](Read& st) { st.slides = {{ls_tag("H"), 1}}; }),
       "Condition failed: `subtraction_tensor.slides.is_empty()`"},
      {"zero points strided", zero_point_read,
       st_with([](Read& st) { st.strides = {{ls_tag("H"), 1}}; }),
       "Condition failed: `subtraction_tensor.strides.is_empty()`"},
      {"zero points with their own subtraction", zero_point_read,
       st_with([](Read& st) { st.subtraction.value = subtraction::Single{1}; }),
       "Condition failed: `subtraction_tensor.subtraction == Subtraction::None`"},
      {"an axis of another size", zero_point_read,
       bare_read(ls_shape({{"W", 10}, {"H", 4}}), ElementKind::RawInt8),
       "&subtraction_tensor.output_shape() ([W_1=10, H_1=4]) != self.input_shape() ([W_1=10, "
       "H_1=8])"},
      {"equal shapes", zero_point_read, zero_points, "ok"},
      {"shape reached through tiles", zero_point_read, tiled_points, "ok"},
  };
  for (const Case& c : cases) {
    // An empty optional becomes the null pointer that stands for "no tensor". Otherwise the
    // pointer refers to the row in cases, which outlives the call.
    const Read* st = c.subtraction_tensor ? &*c.subtraction_tensor : nullptr;
    EXPECT_EQ(verdict(c.read.verify_with_subtraction_tensor(st)), c.expected) << c.what;
  }
}

// The rows run from the input through the steps to the delivered output. H grows from 8 to 1 + 8 +
// 2 = 11, which shows in the last row.
TEST(ReadRows, RowsInOrder) {
  const Read padded = read_with(wh_read(), {{ls_tag("H"), 1, 2, PadValue::custom(0x7f)}}, {}, {}, {});
  const std::vector<base::TableRow> rows = padded.to_rows("INPUT[3]");
  // The rows are indexed below, so a wrong count has to end the test here. Three rows are the
  // input, one padding and the output; a subtraction of None gets no row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].text, "INPUT[3]");
  EXPECT_EQ(rows[0][1].text, "shape: [W_1=10, H_1=8], element_type: f32");
  // Only the first row carries the name. The table test of the tensor kernel relies on these empty
  // cells to tell where an entry starts.
  EXPECT_EQ(rows[1][0].text, "");
  EXPECT_EQ(rows[1][1].text, "pad H_1, (1, 2), Custom(0x7f)");
  EXPECT_EQ(rows[2][1].text, "shape: [W_1=10, H_1=11], element_type: f32");

  // Uses one step of each kind to fix their order in the table, with the subtraction ahead of the
  // padding. The last row shows the type change as well: raw_i8 goes in and raw_i32 comes out.
  const Read everything = read_with(
      with_subtraction(wh_read(ElementKind::RawInt8), subtraction::Single{-3}),
      {{ls_tag("H"), 1, 1, PadValue::min()}}, {{ls_tag("H"), 3}}, {{ls_tag("W"), 2}},
      {{ls_tag("C"), 4}});
  std::vector<std::string> texts;
  for (const base::TableRow& row : everything.to_rows("INPUT[0]")) texts.push_back(row[1].text);
  const std::vector<std::string> expected = {
      "shape: [W_1=10, H_1=8], element_type: raw_i8",
      "sub: Single(-3)",
      "pad H_1, (1, 1), Min",
      "slide H_1, 3",
      "stride W_1, 2",
      "tile C_1, 4",
      "shape: [W_1=5, H/f_1=8, H/w_1=3, C_1=4], element_type: raw_i32"};
  EXPECT_EQ(texts, expected);
}

// The kernel check prints its table above the cause of a failure, so rows must come out for a read
// whose shape cannot be computed. The report takes the place of the shape alone: the element type
// does not depend on the steps, and Bfloat16 still shows as f32.
TEST(ReadRows, FailedOutputShowsThePlaceholder) {
  const Read bad = read_with(wh_read(ElementKind::Bfloat16), {}, {}, {{ls_tag("W"), 0}}, {});
  const std::vector<base::TableRow> rows = bad.to_rows("INPUT[0]");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][1].text,
            "shape: <error: stride of axis W_1: step should not be 0>, element_type: f32");
}

// This is the text used in the table rows. None has a printed form too, although to_rows() leaves
// its row out.
TEST(SubtractionDisplay, EveryVariant) {
  struct Case {
    Subtraction::Value value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {subtraction::None{}, "sub: None"},
      {subtraction::Single{-5}, "sub: Single(-5)"},
      {subtraction::Double{{1, 2}, 0}, "sub: Double{values=[1,2],axis=0}"},
      {subtraction::Double{{-1, 127}, 3}, "sub: Double{values=[-1,127],axis=3}"},
      {subtraction::Tensor{}, "sub: Tensor"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt::format("{}", Subtraction{c.value}), c.expected);
}

// These forms are compared character by character because error messages embed them, as in the
// kernel check's message about differing tags. The shape inside a descriptor keeps its short form,
// [W_1=3], even here.
TEST(ReadForms, DebugForms) {
  const std::string kLabelW = "LabelStride { label: AxisTagLabel { inner: \"W\" }, stride: 1 }";
  EXPECT_EQ(base::debug_string(Subtraction{subtraction::Double{{1, 2}, 0}}),
            "Double { values: [1, 2], axis: 0 }");
  EXPECT_EQ(base::debug_string(Subtraction{subtraction::Single{3}}), "Single(3)");
  EXPECT_EQ(base::debug_string(Subtraction{}), "None");
  EXPECT_EQ(base::debug_string(Stride{ls_tag("W"), 2}), "Stride { axis: " + kLabelW + ", step: 2 }");
  EXPECT_EQ(base::debug_string(Slide{ls_tag("W"), 3}), "Slide { axis: " + kLabelW + ", window: 3 }");
  EXPECT_EQ(base::debug_string(Tile{ls_tag("C"), 4}), "Tile { axis: LabelStride { label: AxisTagLabel { inner: \"C\" }, stride: 1 }, size: 4 }");
  EXPECT_EQ(base::debug_string(Padding{ls_tag("H"), 1, 2, PadValue::zero()}),
            "Padding { axis: LabelStride { label: AxisTagLabel { inner: \"H\" }, stride: 1 }, left: "
            "1, right: 2, value: Zero }");
  EXPECT_EQ(base::debug_string(bare_read(ls_shape({{"W", 3}}))),
            "Read { input: TensorDescriptor { shape: [W_1=3], element_type: Float32 }, "
            "subtraction: None, paddings: [], slides: [], strides: [], tiles: [] }");
}

// A variant without content may be given as a bare string, while Single and Double need an object
// that holds their content.
TEST(ReadJson, SubtractionReader) {
  struct Case {
    const char* text;
    std::string expected;
  };
  // Content given to None or Tensor is ignored. A Double takes the first two values of a longer
  // array but refuses a shorter one. 2147483648 is one past the largest 32-bit signed integer, so
  // it is out of bounds, whereas 1.5 is a number that cannot be converted and "1" is no number at
  // all. Faults inside a Double are reported under the field's name; a Double that is not an
  // object has no field to name.
  const std::vector<Case> cases = {
      {R"("None")", "None"},
      {R"("Tensor")", "Tensor"},
      {R"({"Single": -4})", "Single(-4)"},
      {R"({"Double": {"values": [1, 2, 3], "axis": 5}})", "Double { values: [1, 2], axis: 5 }"},
      {R"({"None": 5})", "None"},
      {R"({"Tensor": [1]})", "Tensor"},
      {R"({"Single": 3, "None": 0})", "None"},
      {R"("Single")", "MissingEnumVariantContent"},
      {R"("Double")", "MissingEnumVariantContent"},
      {R"("Triple")", "UnknownEnumVariant"},
      {R"({"Triple": 1})", "UnknownEnumVariant"},
      {R"(7)", "InvalidValue(\"enum variant\")"},
      {R"({"Single": 1.5})", "UnsupportedConversion"},
      {R"({"Single": 2147483648})", "OutOfBounds"},
      {R"({"Single": "1"})", "InvalidValue(\"integer\")"},
      {R"({"Double": {"values": [1], "axis": 0}})",
       one_field_error("values", "InvalidValue(\"an array of length 2\")")},
      {R"({"Double": {"values": [1, 2]}})", one_field_error("axis", "MissingField")},
      {R"({"Double": 3})", "InvalidValue(\"object\")"},
  };
  // The helper gives the debug form of a value that was read and the error's form otherwise, so
  // one column serves both outcomes.
  for (const Case& c : cases) EXPECT_EQ(kernel_read<Subtraction>(c.text), c.expected) << c.text;
}

// Comparing the written text as well as the value read back catches a change made to writer and
// reader alike, which a round trip alone would let through.
TEST(ReadJson, SubtractionsRoundTrip) {
  const std::vector<std::pair<Subtraction, std::string>> cases = {
      {Subtraction{}, R"("None")"},
      {Subtraction{subtraction::Single{-7}}, R"({"Single":-7})"},
      {Subtraction{subtraction::Double{{3, -4}, 2}}, R"({"Double":{"values":[3,-4],"axis":2}})"},
      {Subtraction{subtraction::Tensor{}}, R"("Tensor")"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(base::to_json_string(value), text);
    auto document = base::parse_json_text(text);
    // Both steps are dereferenced further down, so each has to succeed before the test goes on.
    ASSERT_TRUE(document.has_value());
    auto read = Subtraction::from_value(*document);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, value) << text;
  }
}

// Each text has a single fault, and the report is expected to name that field and no other. The -1
// is out of bounds because a step is unsigned. A part that is not an object at all gets a plain
// error without a field name.
TEST(ReadJson, PartsAndReadReaders) {
  EXPECT_EQ(kernel_read<Stride>(R"({"axis": "Broadcast", "step": -1})"),
            one_field_error("step", "OutOfBounds"));
  EXPECT_EQ(kernel_read<Tile>(R"({"axis": "Dummy", "size": 2.5})"),
            one_field_error("size", "UnsupportedConversion"));
  EXPECT_EQ(kernel_read<Slide>(R"({"axis": "None"})"), one_field_error("window", "MissingField"));
  EXPECT_EQ(kernel_read<Padding>(R"([1])"), "InvalidValue(\"object\")");
  EXPECT_EQ(kernel_read<Read>(R"({"input": {"shape": {"inner": []}, "element_type": "Float32"},
      "subtraction": "None", "paddings": [], "slides": [], "strides": [], "tiles": 4})"),
            one_field_error("tiles", "InvalidValue(\"array\")"));
}

TEST(ReadJson, RoundTrip) {
  // verify() would refuse this read, since a Double does not go with padding, slides and tiles. It
  // still has to survive the trip, because reading restores values and does not check the read.
  // C_4 and the custom padding cover a tag stride other than 1 and a padding value that carries
  // data.
  const Read everything = read_with(
      with_subtraction(wh_read(ElementKind::RawInt8), subtraction::Double{{-1, 2}, 1}),
      {{ls_tag("H"), 1, 1, PadValue::custom(0xff)}}, {{ls_tag("H"), 3}}, {{ls_tag("W"), 2}},
      {{ls_tag("C", 4), 4}});
  const std::string text = base::to_json_string(everything);
  auto document = base::parse_json_text(text);
  ASSERT_TRUE(document.has_value());
  auto read = Read::from_value(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, everything);
  // Equality after the trip says nothing about how the subtraction is spelled, so its key and
  // nesting are looked for in the text.
  EXPECT_NE(text.find(R"("subtraction":{"Double":{"values":[-1,2],"axis":1}})"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace npu::ir
