// The convolution output rule that runs after the kind's branch: the expected sizes of a Conv, the
// canonical labeled shape of a Conv2d, and the attribute limits refused with a report.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ir/verify/verify_operator.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using ir_common::GeneralPadding;
using ir_common::HeightWidth;
using ir_common::Padding;

// Runs convolution operators through the verification entry and compares the text it returns with
// a table, where an empty text means the operator was accepted. The operators name tensors 1 to 4
// by id, and each row builds the map in which those ids are looked up. Rows change one thing at a
// time around a valid convolution, so the message that comes back points at one rule. The first
// test covers unlabeled shapes and numeric limits, the second covers labeled shapes and the
// folding of a group axis into the channel axis.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Conv over input 1, filter 2, bias 3, output 4 with one spatial axis: a four-axis input belongs
// to Conv2d and is refused by the kind's branch before the tail.
OperatorKind conv(std::uint64_t stride, std::uint64_t pad, std::uint64_t dilation = 1) {
  // The one `pad` goes on both ends of the axis, so a size grows by twice its value before the
  // window is applied.
  return kind::Conv{vt(1), vt(2), vt(3), vt(4), {GeneralPadding{pad, pad}}, {stride}, {dilation},
                    ir_common::Clipping{}, 1};
}

// The bias stays at 64 entries whatever the filter. The row with three spatial axes has 4 output
// channels and still expects success, so that row does not depend on the bias size.
TensorLikeMap conv_tensors(TensorLike input, TensorLike filter, TensorLike output) {
  return tensors_at({{1, std::move(input)}, {2, std::move(filter)}, {3, plain({64})}, {4, std::move(output)}});
}

TEST(VerifyConvTail, ConvOutputSizes) {
  struct Case {
    const char* what;
    TensorLikeMap tensors;
    OperatorKind op;
    std::string expected;
  };
  // With stride 2 and padding 3 the output axis is (224 + 3 + 3 - 7) / 2 + 1 = 111 + 1 = 112, the
  // division rounding down. The 64 channels come from the filter's first axis.
  const TensorLike image = plain({1, 3, 224});
  const TensorLike filter = plain({64, 3, 7});
  // Some rows rest on arithmetic. Three axes of 8 with padding 1 and a kernel of 3 stay at (8 + 2
  // - 3) / 1 + 1 = 8. A pad of kMax / 2 + 1 is 2^63, so the two ends together already reach 2^64
  // and no longer fit. A kernel of 7 with dilation 1 spans 7 elements, more than an unpadded input
  // of 4. The missing-output row builds its own map because conv_tensors always adds tensor 4.
  const std::vector<Case> cases = {
      {"the computed sizes", conv_tensors(image, filter, plain({1, 64, 112})), conv(2, 3), ""},
      {"three spatial axes",
       conv_tensors(plain({1, 3, 8, 8, 8}), plain({4, 3, 3, 3, 3}), plain({1, 4, 8, 8, 8})),
       kind::Conv{vt(1), vt(2), vt(3), vt(4),
                  {GeneralPadding{1, 1}, GeneralPadding{1, 1}, GeneralPadding{1, 1}}, {1, 1, 1},
                  {1, 1, 1}, ir_common::Clipping{}, 1},
       ""},
      {"other output sizes", conv_tensors(image, filter, plain({1, 64, 56})), conv(2, 3),
       "output shape([1, 64, 56]) should be [1, 64, 112]"},
      {"a labeled output",
       conv_tensors(image, filter, labeled({{Axis::Batch, 1}, {Axis::Channel, 64}})), conv(2, 3),
       "tensor shape([1x64] NxC) should be an unlabeled shape."},
      {"a missing output", tensors_at({{1, image}, {2, filter}, {3, plain({64})}}), conv(2, 3),
       "no tensor exists for 4"},
      {"a filter without axes", conv_tensors(image, plain({}), plain({1, 64, 112})),
       conv(2, 3), "convolution `filter` has no axes"},
      {"filter sizes shorter than the spatial axes",
       conv_tensors(image, plain({64, 3}), plain({1, 64, 112})), conv(2, 3),
       "convolution `filter` has 0 entries for 1 spatial axes"},
      {"a kernel of 0", conv_tensors(image, plain({64, 3, 0}), plain({1, 64, 112})),
       conv(2, 3), "convolution `filter` is 0 on spatial axis 0"},
      {"a stride of 0", conv_tensors(image, filter, plain({1, 64, 112})), conv(0, 3),
       "convolution `general_stride` is 0 on spatial axis 0"},
      {"a padded size past 64 bits", conv_tensors(image, filter, plain({1, 64, 112})),
       conv(2, kMax / 2 + 1), "convolution `input` padded by `general_padding` overflows 64 bits"},
      {"a window longer than the padded input",
       conv_tensors(plain({1, 3, 4}), filter, plain({1, 64, 1})), conv(1, 0),
       "convolution window of 7 elements (`filter` dilated by `general_dilation`) is longer than "
       "the padded input of 4 elements on spatial axis 0"},
  };
  for (const Case& c : cases) {
    const std::string text = verify_text(c.tensors, c.op);
    // Only the start of the text is compared, so a row may leave out how a message ends. A text
    // shorter than the expected one is returned whole by substr and fails the comparison.
    EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << c.what << ": " << text;
    // An empty string is a prefix of any text, so without this second check a row that expects
    // success would pass on any refusal.
    if (c.expected.empty()) {
      EXPECT_EQ(text, "") << c.what;
    }
  }
}

TEST(VerifyConvTail, Conv2dOutputInCanonicalForm) {
  // 8 input channels of 16x16, a 3x3 filter of 8 outputs, padding 1: an output of 8 channels.
  const TensorLike input = labeled({{Axis::Batch, 1}, {Axis::Channel, 8}, {Axis::Height, 16}, {Axis::Width, 16}});
  // The filter's Batch axis holds the output channel count, 8 here, which is what the output's
  // channels are checked against.
  const TensorLike filter = labeled({{Axis::Batch, 8}, {Axis::Channel, 8}, {Axis::Height, 3}, {Axis::Width, 3}});
  // Padding 1 with stride and dilation 1 keeps both spatial axes at (16 + 1 + 1 - 3) / 1 + 1 = 16.
  const OperatorKind op = kind::Conv2d{vt(1), vt(2), vt(3), vt(4), Padding{1, 1, 1, 1},
                                       HeightWidth{1, 1}, HeightWidth{1, 1}, ir_common::Clipping{}, 2};
  struct Case {
    const char* what;
    TensorLike output;
    std::string expected;
  };
  // An output with Group right before Channel is folded first and compared afterwards: 2 x 4 gives
  // the expected 8, while 2 x 3 is reported as 6, already in folded form. In the last row the
  // product is also 8, but Group stands before Batch, so the fold itself refuses the shape and the
  // sizes are not what is reported.
  const std::vector<Case> cases = {
      {"N C H W", labeled({{Axis::Batch, 1}, {Axis::Channel, 8}, {Axis::Height, 16}, {Axis::Width, 16}}), ""},
      {"N G C H W with G x C the filter's N",
       labeled({{Axis::Batch, 1}, {Axis::Group, 2}, {Axis::Channel, 4}, {Axis::Height, 16}, {Axis::Width, 16}}), ""},
      {"N G C H W with another product",
       labeled({{Axis::Batch, 1}, {Axis::Group, 2}, {Axis::Channel, 3}, {Axis::Height, 16}, {Axis::Width, 16}}),
       "output shape([1x6x16x16] NxCxHxW) should be [1x8x16x16] NxCxHxW"},
      {"an unlabeled output", plain({1, 8, 16, 16}),
       "tensor shape([1, 8, 16, 16]) should be a labeled shape."},
      {"a group axis that cannot fold",
       labeled({{Axis::Group, 2}, {Axis::Batch, 1}, {Axis::Channel, 4}, {Axis::Height, 16}, {Axis::Width, 16}}),
       "LabeledShape { axis_size_map: AxisSizeMap { inner: {Group: 2, Batch: 1, Channel: 4, Height: "
       "16, Width: 16} }, filter_hw_broadcasted: false, filter_diag_broadcasted: false } is not "
       "supported into_implicit_groups_shape"},
  };
  for (const Case& c : cases) {
    // The bias is unlabeled although the other tensors are labeled, and the accepted rows show
    // that this mix is allowed.
    const TensorLikeMap tensors = tensors_at({{1, input}, {2, filter}, {3, plain({8})}, {4, c.output}});
    const std::string text = verify_text(tensors, op);
    EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << c.what << ": " << text;
    if (c.expected.empty()) {
      EXPECT_EQ(text, "") << c.what;
    }
  }
}

}  // namespace
}  // namespace npu::ir::verify_testing
