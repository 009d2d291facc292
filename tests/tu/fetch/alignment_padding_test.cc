// Padding tensor axes in place: the grown data, the refusals and what a
// refusal leaves untouched.
#include "tu/fetch/alignment_padding.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::tu {
namespace {

using ir_common::Buffer;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::PadValue;
using ir_common::TensorLike;
using ir_common::TensorShape;

// Shared by three cases below: the two strided forms, and the unlabeled shape that gets a stride
// of 0 from an inner size of 0.
constexpr const char *kRefusal =
    "Padding to (Buffer)StridedShape may occur invalid buffer manipulation.";

// Copies the bytes out as integers, so the result compares directly with integer lists and does
// not depend on the buffer afterwards.
std::vector<std::uint8_t> pad_bytes(const Buffer &buffer) {
  std::vector<std::uint8_t> out;
  for (std::byte b : buffer.as_bytes()) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// A tensor of one-byte elements numbered 1, 2, ... in row-major order.
TensorLike numbered_tensor(TensorShape shape, ElementType type) {
  // One byte is set aside per element, so the type has to be one byte wide. The volume is taken
  // here because the shape is moved away below. Counting from 1 keeps the data apart from zero
  // fill; the cast wraps after 255.
  std::vector<std::uint8_t> bytes(ir_common::volume(shape));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  TensorLike tensor = TensorLike::from_shape(std::move(shape), std::move(type));
  tensor.buffer = Buffer::from_vec(std::move(bytes));
  // The name, source and buffer type are set so that a test can see them survive the padding,
  // which changes the shape and the buffer.
  tensor.name = "indices";
  tensor.source = ir_common::TensorSource{ir_common::tensor_source::None{}};
  tensor.buffer_type = ir_common::MemoryKind::Dram;
  return tensor;
}

TensorShape unlabeled(std::vector<std::uint64_t> sizes) {
  return TensorShape(ir_common::UnlabeledShape{std::move(sizes)});
}

TEST(AlignmentPadding, PadsUpToTheNextMultiple) {
  struct Case {
    std::vector<std::uint64_t> sizes;
    std::uint8_t axis;
    std::uint64_t alignment;
    // An AxisPadding lists the leading count, the axis and the trailing count, in that order.
    std::vector<AxisPadding> expected;
  };
  // Size 10 at alignment 8 goes up to 16, hence 6 trailing elements on axis 1. A size that is
  // already a multiple gives no entry at all, rather than one with zero counts; that covers 16, 0,
  // and any size at alignment 1.
  const Case cases[] = {
      {{2, 10}, 1, 8, {{0, 1, 6}}}, {{2, 10}, 0, 8, {{0, 0, 6}}}, {{2, 16}, 1, 8, {}},
      {{0}, 0, 8, {}},              {{7}, 0, 1, {}},              {{9}, 0, 8, {{0, 0, 7}}},
  };
  for (const Case &c : cases) {
    auto padding = alignment_padding(unlabeled(c.sizes), c.axis, c.alignment);
    ASSERT_TRUE(padding.has_value()) << padding.error().message();
    EXPECT_EQ(*padding, c.expected) << base::debug_string(c.sizes);
  }
}

TEST(PadToAlignment, GrowsTheLastAxisAndKeepsTheRest) {
  TensorLike tensor = numbered_tensor(unlabeled({2, 10}), ElementType(ElementKind::RawUint8));
  ASSERT_TRUE(pad_to_alignment(tensor, 1, 8, PadValue::zero()).has_value());
  EXPECT_EQ(ir_common::sizes(tensor.shape), (std::vector<std::uint64_t>{2, 16}));
  std::vector<std::uint8_t> expected;
  for (std::uint8_t row = 0; row < 2; ++row) {
    // The fill goes at the end of each row, not at the end of the data, so the second row, which
    // starts with the value 11, moves from byte 10 to byte 16.
    for (std::uint8_t i = 0; i < 16; ++i) expected.push_back(i < 10 ? row * 10 + i + 1 : 0);
  }
  EXPECT_EQ(pad_bytes(tensor.buffer), expected);
  EXPECT_EQ(tensor.name, "indices");
  EXPECT_EQ(tensor.source, (ir_common::TensorSource{ir_common::tensor_source::None{}}));
  EXPECT_EQ(tensor.element_type, ElementType(ElementKind::RawUint8));
  EXPECT_EQ(tensor.buffer_type, ir_common::MemoryKind::Dram);
}

TEST(Pad, LeadingAndTrailingPadsOnTwoAxes) {
  TensorLike tensor = numbered_tensor(unlabeled({2, 2}), ElementType(ElementKind::RawUint8));
  // Axis 0 grows by one leading row to 3, and axis 1 by two leading and one trailing column to 2 +
  // 2 + 1 = 5. The middle entry also names axis 1, but with zero counts, so it is not taken as
  // naming the axis twice.
  ASSERT_TRUE(pad(tensor, {{1, 0, 0}, {0, 1, 0}, {2, 1, 1}}, PadValue::custom(0x77)).has_value());
  EXPECT_EQ(ir_common::sizes(tensor.shape), (std::vector<std::uint64_t>{3, 5}));
  EXPECT_EQ(pad_bytes(tensor.buffer),
            (std::vector<std::uint8_t>{0x77, 0x77, 0x77, 0x77, 0x77,  //
                                       0x77, 0x77, 1, 2, 0x77,        //
                                       0x77, 0x77, 3, 4, 0x77}));
}

TEST(PadToAlignment, QuantisedZeroPadsWithTheZeroPoint) {
  const ElementType type = ElementType::quantized(
      ElementKind::Uint8, ir_common::QuantizationInfo{{{-1.0, 3.0}}, {}});
  const std::int32_t zero_point = type.zero_points().value().at(0);
  // Zero here means the real value 0, which a quantised type stores as its zero point. With a zero
  // point of 0 the test could not tell that apart from filling with zero bytes, so it stops here
  // in that case.
  ASSERT_NE(zero_point, 0);
  TensorLike tensor = numbered_tensor(unlabeled({3}), type);
  ASSERT_TRUE(pad_to_alignment(tensor, 0, 4, PadValue::zero()).has_value());
  EXPECT_EQ(pad_bytes(tensor.buffer),
            (std::vector<std::uint8_t>{1, 2, 3, static_cast<std::uint8_t>(zero_point)}));
  EXPECT_EQ(tensor.element_type, type);
}

TEST(PadToAlignment, RefusalsLeaveTheTensorUnchanged) {
  // Size 10 is no multiple of 8, so there is something to pad and the strided form gets refused.
  // An aligned size would pass.
  ir_common::StridedShape strided{{{ir_common::AxisTag::none(), 10, 1}}, 0};
  ir_common::BufferStridedShape buffer_strided;
  buffer_strided.tail_shape.axes = {{ir_common::AxisTag::none(), 10, 1}};
  ir_common::BufferShape huge_alignment;
  huge_alignment.tail_shape.inner = {{ir_common::AxisTag::none(), 3}};
  // The largest 64-bit value as alignment, so that the layout of the shape itself goes beyond 64
  // bits.
  huge_alignment.tail_shape_alignment = ~std::uint64_t{0};
  struct Case {
    TensorShape shape;
    std::uint8_t axis;
    std::uint64_t alignment;
    std::string expected;
  };
  // The last case starts within range, as 2^32 * (2^32 - 3) fits in 64 bits. Padding axis 1 by 3
  // to the next multiple of 8 makes it 2^32, and the volume becomes 2^64, one more than fits.
  const Case cases[] = {
      {TensorShape(strided), 0, 8, kRefusal},
      {TensorShape(buffer_strided), 0, 8, kRefusal},
      // Size 0 after the first axis gives it stride 0.
      {unlabeled({3, 0, 5}), 2, 8, kRefusal},
      {unlabeled({5}), 0, 0, "padding alignment must be at least 1"},
      {unlabeled({5}), 1, 8, "padding names axis 1 of a shape of 1 axes"},
      {TensorShape(), 0, 8, "cannot pad a shape without a strided form: WrappedScalarShape"},
      // A record's shapes whose layout or grown volume leaves 64 bits: reported, never stopped
      // on or allocated with a wrapped size.
      {TensorShape(huge_alignment), 0, 8,
       "the layout of " + ir_common::to_string(TensorShape(huge_alignment)) +
           " has a stride or size beyond 64 bits"},
      {unlabeled({std::uint64_t{1} << 32, (std::uint64_t{1} << 32) - 3}), 1, 8,
       "the volume of " +
           ir_common::to_string(unlabeled({std::uint64_t{1} << 32, std::uint64_t{1} << 32})) +
           " does not fit in 64 bits"},
  };
  for (const Case &c : cases) {
    TensorLike tensor = TensorLike::from_shape(c.shape, ElementType(ElementKind::RawUint8));
    // Sixteen nines whatever the shape: the cases are refused before the data is used, and a 9
    // cannot be mistaken for zero fill.
    tensor.buffer = Buffer::from_vec(std::vector<std::uint8_t>(16, 9));
    // A copy, since pad_to_alignment works on the tensor in place.
    const TensorShape before = tensor.shape;
    auto status = pad_to_alignment(tensor, c.axis, c.alignment, PadValue::zero());
    ASSERT_FALSE(status.has_value()) << c.expected;
    EXPECT_EQ(status.error().message(), c.expected);
    EXPECT_EQ(tensor.shape, before);
    EXPECT_EQ(pad_bytes(tensor.buffer), std::vector<std::uint8_t>(16, 9));
  }
}

TEST(Pad, AlignedOrZeroPadsNeverLookAtTheShape) {
  // Size 8 at alignment 8 needs no padding, so the call succeeds on a kind of shape that a real
  // pad refuses. An empty list and an entry with zero counts are also accepted without any change
  // to the data.
  ir_common::StridedShape strided{{{ir_common::AxisTag::none(), 8, 0}}, 0};
  TensorLike tensor = TensorLike::from_shape(TensorShape(strided), ElementType(ElementKind::RawUint8));
  EXPECT_TRUE(pad_to_alignment(tensor, 0, 8, PadValue::zero()).has_value());
  EXPECT_TRUE(pad(tensor, {}, PadValue::zero()).has_value());
  TensorLike plain = numbered_tensor(unlabeled({2}), ElementType(ElementKind::RawUint8));
  EXPECT_TRUE(pad(plain, {{0, 0, 0}}, PadValue::zero()).has_value());
  EXPECT_EQ(pad_bytes(plain.buffer), (std::vector<std::uint8_t>{1, 2}));
}

TEST(Pad, RefusesAnAxisNamedTwiceAndShapesWithoutAStridedForm) {
  TensorLike tensor = numbered_tensor(unlabeled({2}), ElementType(ElementKind::RawUint8));
  // Both entries add to axis 0, one a trailing and one a leading element, and that makes it a
  // repeat. Pads on both ends of an axis belong in one entry, here {1, 0, 1}.
  auto twice = pad(tensor, {{0, 0, 1}, {1, 0, 0}}, PadValue::zero());
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().message(), "padding names axis 0 twice");
  EXPECT_EQ(pad_bytes(tensor.buffer), (std::vector<std::uint8_t>{1, 2}));

  TensorLike multi = TensorLike::from_multi_shape(ir_common::MultiShape{}, ElementType(ElementKind::RawUint8));
  // The count of 1 matters: with nothing to add, the form of the shape would not be examined.
  auto refused = pad(multi, {{0, 0, 1}}, PadValue::zero());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "cannot pad a shape without a strided form: MultiShape");
}

}  // namespace
}  // namespace npu::tu
