// Convolution output shapes, the refusal of attributes the shape rules cannot take, and the
// gathered axes of an index-driven gather.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/debug.h"
#include "ir/ops/gathered_axes.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/ir/kind_samples.h"

namespace npu::ir::testing {
namespace {

using ir_common::Axis;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::LabeledShape;
using ir_common::TensorLike;
using ir_common::TensorLikeMap;
using ir_common::TensorShape;
using ir_common::AxisTag;
using ir_common::UnlabeledShape;

// Builds small operator kinds and tensor maps by hand, asks for their output shapes or gathered
// axes, and compares the result or the exact error text. The convolution tests put an input and a
// filter into a map that the operator refers to by index, then call conv_output_shape for
// unlabeled shapes or conv2d_output_shape for labeled ones. Accepted and refused attributes sit in
// separate tables, so a new rule usually means a new row. The gather test needs no map, because
// gathered_axes takes the axis lists directly.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Tensor 0 is the input, 1 the filter.
TensorLikeMap conv_tensors(TensorShape input, TensorShape filter) {
  TensorLikeMap map;
  // The push order is what gives the tensors their indexes, so swapping these two lines would make
  // the operators below read the filter as their input.
  map.push(TensorLike::from_shape(std::move(input), ElementType(ElementKind::Float32)));
  map.push(TensorLike::from_shape(std::move(filter), ElementType(ElementKind::Float32)));
  return map;
}

// The operator names tensors 0 to 3, but conv_tensors supplies just 0 and 1. The shape query
// therefore has to work from input and filter alone; a lookup of 2 or 3 would fail the tests that
// expect a shape.
kind::Conv conv_of(std::vector<ir_common::GeneralPadding> padding, kind::U64List stride,
                   kind::U64List dilation) {
  return kind::Conv{t(0), t(1), t(2), t(3), std::move(padding), std::move(stride),
                    std::move(dilation), {}, 1};
}

TEST(ConvShapes, OnlyTheirOwnKind) {
  // The map stays empty on purpose: the expected text is the kind error, so the kind has to be
  // checked before a tensor is looked up. Otherwise the missing tensor 0 would be reported
  // instead.
  const TensorLikeMap tensors;
  const OperatorKind conv2d = kind::Conv2d{t(0), t(1), t(2), t(3), {}, {1, 1}, {1, 1}, {}, 1};
  EXPECT_EQ(conv2d.conv_output_shape(tensors).error().message(),
            "Not a convolution operator:\n" + base::debug_string(conv2d));
  const OperatorKind conv = conv_of({}, {}, {});
  EXPECT_EQ(conv.conv2d_output_shape(tensors).error().message(),
            "Not a convolution operator:\n" + base::debug_string(conv));
  EXPECT_EQ(OperatorKind(kind::Noop{}).conv_output_shape(tensors).error().message(),
            "Not a convolution operator:\nNoop { input: TensorIndex(0), output: TensorIndex(0) }");
}

TEST(ConvShapes, UnlabeledShapes) {
  const TensorLikeMap tensors =
      conv_tensors(UnlabeledShape{{1, 3, 224, 224}}, UnlabeledShape{{64, 3, 7, 7}});
  // In the first row each axis is padded to 224 + 6 = 230, and (230 - 7) / 2 + 1 = 112, rounding
  // down. In the second, dilation 2 stretches the kernel to 2 * 6 + 1 = 13, giving 224 - 13 + 1 =
  // 212, while the other axis gives (225 - 7) / 3 + 1 = 73. The third entries of its lists have no
  // spatial axis to apply to and must not affect the result.
  const struct {
    const char* what;
    kind::Conv conv;
    std::vector<std::uint64_t> sizes;
  } cases[] = {
      {"7x7 stride 2 padding 3", conv_of({{3, 3}, {3, 3}}, {2, 2}, {1, 1}), {1, 64, 112, 112}},
      {"unpadded, dilation 2, longer lists", conv_of({{0, 0}, {0, 1}, {9, 9}}, {1, 3, 5},
                                                    {2, 1, 7}),
       {1, 64, 212, 73}},
  };
  for (const auto& c : cases) {
    auto shape = OperatorKind(c.conv).conv_output_shape(tensors);
    ASSERT_TRUE(shape.has_value()) << c.what << ": " << shape.error().message();
    EXPECT_EQ(shape->sizes, c.sizes) << c.what;
  }
  // A window exactly as long as the padded input fits once.
  const TensorLikeMap exact = conv_tensors(UnlabeledShape{{1, 3, 5}}, UnlabeledShape{{8, 3, 3}});
  // The kernel of 3 with dilation 2 spans 5, the whole input, so the stride is never taken. The
  // huge stride must still be accepted: 5 + (kMax - 1) would overflow, but with the window taken
  // off first the sum is 0 + (kMax - 1), which fits.
  EXPECT_EQ(OperatorKind(conv_of({{0, 0}}, {kMax - 1}, {2})).conv_output_shape(exact)->sizes,
            (std::vector<std::uint64_t>{1, 8, 1}));
}

TEST(ConvShapes, UnlabeledRefusals) {
  const UnlabeledShape image{{1, 3, 224, 224}};
  const UnlabeledShape filter{{64, 3, 7, 7}};
  const auto pad3 = std::vector<ir_common::GeneralPadding>{{3, 3}, {3, 3}};
  // Several rows sit right at a limit. Padding of kMax - 224 and 1 brings 224 to one past kMax,
  // and a kernel of 231 is one longer than the padded 230. Dilation 39 gives a window of 39 * 6 +
  // 1 = 235. The stride kMax - 222 added to 230 - 7 = 223 is again one past kMax. The filter with
  // only output channels must count 0 kernel sizes, not wrap around below zero.
  const struct {
    const char* what;
    TensorShape input;
    TensorShape filter;
    kind::Conv conv;
    std::string message;
  } cases[] = {
      {"filter without axes", image, UnlabeledShape{}, conv_of(pad3, {1, 1}, {1, 1}),
       "convolution `filter` has no axes"},
      {"input of one size", UnlabeledShape{{3}}, filter, conv_of(pad3, {1, 1}, {1, 1}),
       "convolution `input` has 1 axes, fewer than batch and channel"},
      {"filter of one kernel size", image, UnlabeledShape{{64, 3, 7}},
       conv_of(pad3, {1, 1}, {1, 1}), "convolution `filter` has 1 entries for 2 spatial axes"},
      {"filter of output channels only", image, UnlabeledShape{{64}},
       conv_of(pad3, {1, 1}, {1, 1}), "convolution `filter` has 0 entries for 2 spatial axes"},
      {"short padding", image, filter, conv_of({{3, 3}}, {1, 1}, {1, 1}),
       "convolution `general_padding` has 1 entries for 2 spatial axes"},
      {"short stride", image, filter, conv_of(pad3, {1}, {1, 1}),
       "convolution `general_stride` has 1 entries for 2 spatial axes"},
      {"no dilation", image, filter, conv_of(pad3, {1, 1}, {}),
       "convolution `general_dilation` has 0 entries for 2 spatial axes"},
      {"kernel 0", image, UnlabeledShape{{64, 3, 7, 0}}, conv_of(pad3, {1, 1}, {1, 1}),
       "convolution `filter` is 0 on spatial axis 1"},
      {"stride 0", image, filter, conv_of(pad3, {0, 1}, {1, 1}),
       "convolution `general_stride` is 0 on spatial axis 0"},
      {"padding past 64 bits", image, filter, conv_of({{3, 3}, {kMax - 224, 1}}, {1, 1}, {1, 1}),
       "convolution `input` padded by `general_padding` overflows 64 bits on spatial axis 1"},
      {"window longer than the padded input", image, UnlabeledShape{{64, 3, 231, 7}},
       conv_of(pad3, {1, 1}, {1, 1}),
       "convolution window of 231 elements (`filter` dilated by `general_dilation`) is longer "
       "than the padded input of 230 elements on spatial axis 0"},
      {"dilated window longer", image, filter, conv_of(pad3, {1, 1}, {1, 39}),
       "convolution window of 235 elements (`filter` dilated by `general_dilation`) is longer "
       "than the padded input of 230 elements on spatial axis 1"},
      {"dilated window past 64 bits", image, filter, conv_of(pad3, {1, 1}, {kMax, 1}),
       "convolution window of more than 2^64 elements (`filter` dilated by `general_dilation`) "
       "is longer than the padded input of 230 elements on spatial axis 0"},
      {"stride past the padded input", image, filter, conv_of(pad3, {1, kMax - 222}, {1, 1}),
       "convolution `general_stride` of 18446744073709551393 overflows 64 bits past the padded "
       "input on spatial axis 1"},
      {"labeled input", LabeledShape{{{Axis::Width, 4}}, false, false}, filter,
       conv_of(pad3, {1, 1}, {1, 1}), ""},
  };
  for (const auto& c : cases) {
    const TensorLikeMap tensors = conv_tensors(c.input, c.filter);
    auto shape = OperatorKind(c.conv).conv_output_shape(tensors);
    ASSERT_FALSE(shape.has_value()) << c.what;
    // An empty message marks a row whose refusal comes from as_unlabeled itself. Its text is
    // fetched from there, so the test checks that the error is passed on unchanged without fixing
    // its wording here.
    const std::string expected =
        c.message.empty() ? ir_common::as_unlabeled(c.input).error().message() : c.message;
    EXPECT_EQ(shape.error().message(), expected) << c.what;
  }
  // The filter index 5 lies outside the two-tensor map, so the lookup failure has to come back as
  // an error of the shape query.
  EXPECT_EQ(OperatorKind(kind::Conv{t(0), t(5), t(2), t(3), pad3, {1, 1}, {1, 1}, {}, 1})
                .conv_output_shape(conv_tensors(image, filter))
                .error()
                .message(),
            "no tensor exists for 5");
}

LabeledShape nchw(std::uint64_t n, std::uint64_t c, std::uint64_t h, std::uint64_t w) {
  return LabeledShape{{{Axis::Batch, n}, {Axis::Channel, c}, {Axis::Height, h}, {Axis::Width, w}},
                      false, false};
}

kind::Conv2d conv2d_of(ir_common::Padding padding, ir_common::HeightWidth stride,
                       ir_common::HeightWidth dilation) {
  return kind::Conv2d{t(0), t(1), t(2), t(3), padding, stride, dilation, {}, 1};
}

TEST(ConvShapes, LabeledShapes) {
  const TensorLikeMap tensors = conv_tensors(nchw(1, 3, 224, 200), nchw(64, 3, 7, 5));
  // Padding alternates between height and width: entries one and three add 3 + 3 to the height,
  // entries two and four add 2 + 1 to the width. The unequal sizes, strides and dilations make a
  // mix-up of the two axes show in the result. The filter's Batch size of 64 becomes the output's
  // Channel.
  auto shape = OperatorKind(conv2d_of({3, 2, 3, 1}, {2, 1}, {1, 2})).conv2d_output_shape(tensors);
  ASSERT_TRUE(shape.has_value()) << shape.error().message();
  // H: (224 + 6 - 7) / 2 + 1; W: (200 + 3 - 9) / 1 + 1.
  EXPECT_EQ(*shape, nchw(1, 64, 112, 195));
}

TEST(ConvShapes, LabeledRefusals) {
  const LabeledShape image = nchw(1, 3, 224, 224);
  const LabeledShape filter = nchw(64, 3, 7, 7);
  const LabeledShape filter_without_height{{{Axis::Batch, 64}, {Axis::Width, 7}}, false, false};
  const LabeledShape image_without_channel{
      {{Axis::Batch, 1}, {Axis::Height, 8}, {Axis::Width, 8}}, false, false};
  // This shape lacks Batch as well as Width, yet the row using it expects the width error, so the
  // order in which axes are looked up is part of what is tested.
  const LabeledShape image_without_width{{{Axis::Channel, 1}, {Axis::Height, 8}}, false, false};
  const kind::Conv2d plain = conv2d_of({}, {1, 1}, {1, 1});
  // Expected texts for a missing height or width and for an unlabeled input are taken from the
  // helpers that produce them, while the rest are spelled out. The attribute is called `padding`,
  // `stride` or `dilation` here, without the `general_` prefix, and axes are named height and
  // width instead of numbered.
  const struct {
    const char* what;
    TensorShape input;
    TensorShape filter;
    kind::Conv2d conv;
    std::string message;
  } cases[] = {
      {"filter without H", image, filter_without_height, plain,
       ir_common::height(filter_without_height).error().message()},
      {"input without W", image_without_width, filter, plain,
       ir_common::width(image_without_width).error().message()},
      {"input without C", image_without_channel, nchw(4, 3, 3, 3), plain,
       "convolution `input` has no channel axis"},
      {"kernel width 0", image, nchw(64, 3, 7, 0), plain,
       "convolution `filter` is 0 on spatial axis width"},
      {"stride height 0", image, filter, conv2d_of({}, {0, 1}, {1, 1}),
       "convolution `stride` is 0 on spatial axis height"},
      {"padding past 64 bits", image, filter, conv2d_of({0, 1, 0, kMax}, {1, 1}, {1, 1}),
       "convolution `input` padded by `padding` overflows 64 bits on spatial axis width"},
      {"window longer", image, nchw(64, 3, 225, 7), plain,
       "convolution window of 225 elements (`filter` dilated by `dilation`) is longer than the "
       "padded input of 224 elements on spatial axis height"},
      {"unlabeled input", UnlabeledShape{{1, 3, 8, 8}}, filter, plain,
       ir_common::as_labeled(TensorShape(UnlabeledShape{{1, 3, 8, 8}})).error().message()},
  };
  for (const auto& c : cases) {
    auto shape = OperatorKind(c.conv).conv2d_output_shape(conv_tensors(c.input, c.filter));
    ASSERT_FALSE(shape.has_value()) << c.what;
    EXPECT_EQ(shape.error().message(), c.message) << c.what;
  }
}

TEST(GatheredAxes, IndexAxesTakeThePlaceOfTheGatheredOne) {
  using ir_common::TagSize;
  using ir_common::TagSizeStride;
  // Data and index axes carry a stride of 7 that the expected TagSize entries have no place for:
  // only label and size survive the gather.
  auto axis = [](const char* label, std::uint64_t size) {
    return TagSizeStride{AxisTag::labelled(label), size, 7};
  };
  auto plain = [](const char* label, std::uint64_t size) {
    return TagSize{AxisTag::labelled(label), size};
  };
  const std::vector<TagSizeStride> data = {axis("A", 2), axis("B", 3), axis("C", 4)};
  const std::vector<TagSizeStride> index = {axis("I", 5), axis("J", 6)};
  // Position 1 of A, B, C with index I, J gives A, I, J, C: the index axes go in where B stood, in
  // their own order. Positions 0 and 2 cover both ends, and an empty index simply removes the
  // gathered axis.
  const struct {
    std::uint64_t position;
    std::vector<TagSizeStride> index;
    std::vector<TagSize> expected;
  } cases[] = {
      {1, index, {plain("A", 2), plain("I", 5), plain("J", 6), plain("C", 4)}},
      {0, index, {plain("I", 5), plain("J", 6), plain("B", 3), plain("C", 4)}},
      {2, index, {plain("A", 2), plain("B", 3), plain("I", 5), plain("J", 6)}},
      {1, {}, {plain("A", 2), plain("C", 4)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gathered_axes(data, c.position, c.index).value(), c.expected) << c.position;
  }
  // The position must be strictly below the number of data axes, so 3 is the first one refused for
  // three axes. With no data axes even position 0 is refused.
  EXPECT_EQ(gathered_axes(data, 3, index).error().message(),
            "gather axis 3 is not below the 3 data axes");
  EXPECT_EQ(gathered_axes({}, 0, index).error().message(),
            "gather axis 0 is not below the 0 data axes");
}

}  // namespace
}  // namespace npu::ir::testing
