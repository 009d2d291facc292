// The output-shape inference: each family's rule on the cases that tell a right rule from a
// near miss, and every refused input as an error report.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/map.h"
#include "tests/aten/infer/infer_fixtures.h"

namespace npu::aten {
namespace {

using testing::infer_from_sizes;
using testing::Sizes;
using testing::SizesList;
using InferCase = testing::InferCase;
using testing::check_infer_cases;

// Fills the scalar attribute of AddTensor; the expected sizes below come from the operands alone.
const Scalar kOne = Scalar::of_int(1);
// The two ends of the signed 64-bit range, used to push size arithmetic past its limits.
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();

// Sizes align at the last axis, so {2, 1} with {3} gives {2, 3}. The copies are one-sided: the
// first input is the destination and its sizes are the result, while the second must broadcast to
// them. A size of 0 pairs with 0 or 1 only.
TEST(AtenInfer, ElementwiseBroadcastAndCopy) {
  // In these rows {} as the output list means no tensors and {{}} means one rank-0 tensor. Min and
  // Max give that single rank-0 output with no input and with two inputs alike, so they do not
  // check the input count. The double space in the "incompatible shapes" texts is part of the
  // message, because messages are compared in full.
  check_infer_cases({
      {op::Relu{}, {{2, 3}}, {{2, 3}}, ""},
      {op::Relu{}, {{2, 3}, {2, 3}}, {}, "could not convert slice to array"},
      // Softmax neither checks nor uses its dim.
      {op::Softmax{7, false}, {{2, 3}}, {{2, 3}}, ""},
      {op::AddTensor{kOne}, {{2, 1}, {3}}, {{2, 3}}, ""},
      {op::AddTensor{kOne}, {{}, {4, 5}}, {{4, 5}}, ""},
      {op::AddTensor{kOne}, {{0}, {1}}, {{0}}, ""},
      {op::AddTensor{kOne}, {{2, 3}, {3, 2}}, {}, "incompatible shapes: [2, 3],  [3, 2]"},
      {op::AddTensor{kOne}, {{0}, {3}}, {}, "incompatible shapes: [0],  [3]"},
      {op::MulTensor{}, {{3}}, {}, "could not convert slice to array"},
      {op::WhereSelf{}, {{1, 3}, {2, 1}, {3}}, {{2, 3}}, ""},
      {op::WhereSelf{}, {{2}, {3}, {2}}, {}, "incompatible shapes: [2],  [3], [2]"},
      {op::Copy{false}, {{2, 3}, {3}}, {{2, 3}}, ""},
      {op::Copy_{false}, {{2, 3}, {1, 3}}, {{2, 3}}, ""},
      {op::Copy{false}, {{3}, {2, 3}}, {}, "incompatible shape: [3], [2, 3]"},
      // Only src stretches.
      {op::Copy{false}, {{1}, {5}}, {}, "incompatible shape: [1], [5]"},
      {op::Min{}, {}, {{}}, ""},
      {op::Max{}, {{2, 3}, {4}}, {{}}, ""},
  });
}

// Negative dims count from the end, so -4 is already outside rank 3. In {1, -2} both entries mean
// axis 1: Amin refuses the repeat when it removes axes but accepts it when it keeps them, since
// setting a size to 1 twice changes nothing. For a rank-0 input an empty or absent dim list works,
// while an explicit dim 0 is out of range. VarMeanCorrection returns two outputs of equal sizes.
TEST(AtenInfer, Reductions) {
  check_infer_cases({
      {op::Amax{{-1}, false}, {{2, 3, 4}}, {{2, 3}}, ""},
      {op::Amax{{-1}, true}, {{2, 3, 4}}, {{2, 3, 1}}, ""},
      // An empty dim list reduces every axis, as PyTorch reads it.
      {op::Amax{{}, false}, {{2, 3, 4}}, {{}}, ""},
      {op::Amin{{}, true}, {{2, 3, 4}}, {{1, 1, 1}}, ""},
      {op::Amax{{}, false}, {{}}, {{}}, ""},
      {op::Amax{{3}, false}, {{2, 3, 4}}, {}, "index 3 is out of range 3"},
      {op::Amax{{-4}, false}, {{2, 3, 4}}, {}, "index -4 is out of range 3"},
      // Removal keeps the remaining sizes in order whatever the dim order.
      {op::Amin{{2, 0}, false}, {{2, 3, 4}}, {{3}}, ""},
      {op::Amin{{1, -2}, false}, {{2, 3, 4}}, {}, "dim 1 appears multiple times in the list of dims"},
      {op::Amin{{1, -2}, true}, {{2, 3, 4}}, {{2, 1, 4}}, ""},
      {op::MeanDim{std::nullopt, false, std::nullopt}, {{2, 3, 4}}, {{}}, ""},
      {op::MeanDim{std::nullopt, true, std::nullopt}, {{2, 3, 4}}, {{1, 1, 1}}, ""},
      {op::MeanDim{std::vector<std::int64_t>{}, false, std::nullopt}, {{2, 3, 4}}, {{}}, ""},
      {op::SumDimIntList{std::vector<std::int64_t>{}, true, std::nullopt}, {{2, 3}}, {{1, 1}}, ""},
      {op::VarMeanCorrection{std::vector<std::int64_t>{}, std::nullopt, false}, {{4, 5}}, {{}, {}}, ""},
      {op::SumDimIntList{std::nullopt, false, std::nullopt}, {{}}, {{}}, ""},
      {op::SumDimIntList{std::vector<std::int64_t>{0}, false, std::nullopt}, {{}}, {}, "index 0 is out of range 0"},
      {op::VarMeanCorrection{std::vector<std::int64_t>{1}, std::nullopt, false}, {{4, 5}}, {{4}, {4}}, ""},
      {op::Amax{{0}, false}, {{2}, {2}}, {}, "could not convert slice to array"},
  });
}

// Builds a convolution whose first attribute is absent in each row. The arguments after it follow
// the field order, so conv({2}, {3}, {1}, false, {}, 1) reads as stride 2, padding 3, dilation 1,
// not transposed, no output padding, one group.
op::Convolution conv(std::vector<std::int64_t> stride, std::vector<std::int64_t> padding,
                     std::vector<std::int64_t> dilation, bool transposed,
                     std::vector<std::int64_t> output_padding, std::int64_t groups) {
  // The braces fill the fields by position; a change in the order of op::Convolution's fields has
  // to be repeated here.
  return {std::nullopt, std::move(stride), std::move(padding), std::move(dilation), transposed,
          std::move(output_padding), groups};
}

// Forward, the size per axis is (input + 2 * padding - dilation * (kernel - 1) - 1) / stride + 1:
// (224 + 6 - 6 - 1) / 2 + 1 = 112. Transposed, it is (input - 1) * stride - 2 * padding + dilation
// * (kernel - 1) + output_padding + 1: 6 - 2 + 2 + 1 + 1 = 8, or 7 when the output_padding list is
// empty. The transposed channel count is the weight's second size times groups, so 4 * 2 = 8.
TEST(AtenInfer, Convolution) {
  // Four groups times 2^62 is 2^64, which wraps to 0 in 64 bits and would then equal the input's
  // channel size of 0. The row using it therefore fails only if the product itself is checked for
  // overflow.
  constexpr std::uint64_t k2Pow62 = std::uint64_t{1} << 62;
  // The stride -1 row overflows in the division: 1 + 2 * (-2^62) - 1 is -2^63, and dividing that
  // by -1 gives 2^63, which a signed 64-bit integer cannot hold. In the next row doubling a
  // padding of 2^62 already overflows. The negative results are ordinary arithmetic: (2 - 5) / 1 +
  // 1 = -2 forward, and 1 - 6 + 1 + 1 = -3 transposed.
  check_infer_cases({
      {conv({2}, {3}, {1}, false, {}, 1), {{1, 3, 224, 224}, {64, 3, 7, 7}}, {{1, 64, 112, 112}}, ""},
      {conv({1}, {0}, {1}, false, {}, 1), {{8, 4}, {5, 4}}, {{8, 5}}, ""},
      {conv({1}, {0}, {1}, false, {}, 32), {{1, 32, 10, 10}, {32, 1, 3, 3}}, {{1, 32, 8, 8}}, ""},
      {conv({1}, {0}, {1}, false, {}, 1), {{1, 32, 10, 10}, {32, 1, 3, 3}}, {},
       "input_shape[1] (32) != filter_shape[1] * *groups as usize (1)"},
      // A short list repeats its first entry: strides 2, 1, 2.
      {conv({2, 1}, {0}, {1}, false, {}, 1), {{1, 1, 9, 9, 9}, {1, 1, 1, 1, 1}}, {{1, 1, 5, 9, 5}}, ""},
      // Transposed: the weight is [input channels, output channels per group, kernel...].
      {conv({2}, {1}, {1}, true, {1}, 1), {{1, 16, 4, 4}, {16, 8, 3, 3}}, {{1, 8, 8, 8}}, ""},
      {conv({2}, {1}, {1}, true, {}, 1), {{1, 16, 4, 4}, {16, 8, 3, 3}}, {{1, 8, 7, 7}}, ""},
      {conv({2}, {1}, {1}, true, {1}, 2), {{1, 16, 4, 4}, {16, 4, 3, 3}}, {{1, 8, 8, 8}}, ""},
      {conv({2}, {1}, {1}, true, {1}, 1), {{1, 16, 4, 4}, {8, 16, 3, 3}}, {},
       "input_shape[1] (16) != filter_shape[0] (8)"},
      {conv({1}, {0}, {1}, false, {}, 1), {{1, 3, 5, 5}}, {}, "could not convert slice to array"},
      // Inputs the rule cannot read.
      {conv({1}, {0}, {1}, false, {}, 1), {{3}, {4, 3}}, {},
       "Convolution input ([3]) and weight ([4, 3]) should have at least 2 dimensions"},
      {conv({1}, {0}, {1}, false, {}, 1), {{1, 3, 5, 5}, {2, 3, 3}}, {},
       "Convolution weight ([2, 3, 3]) has fewer dimensions than input ([1, 3, 5, 5])"},
      {conv({}, {0}, {1}, false, {}, 1), {{1, 3, 5}, {2, 3, 3}}, {},
       "Convolution stride is empty (spatial axis 0)"},
      {conv({1}, {}, {1}, false, {}, 1), {{1, 3, 5}, {2, 3, 3}}, {},
       "Convolution padding is empty (spatial axis 0)"},
      {conv({1}, {0}, {}, true, {}, 1), {{1, 3, 5}, {3, 2, 3}}, {},
       "Convolution dilation is empty (spatial axis 0)"},
      {conv({1, 0}, {0}, {1}, false, {}, 1), {{1, 3, 5, 5}, {2, 3, 3, 3}}, {},
       "Convolution stride (0) is 0 on spatial axis 1"},
      // Arithmetic that would wrap, and a kernel larger than the padded input.
      {conv({-1}, {kI64Min / 2}, {1}, false, {}, 1), {{1, 1, 1}, {1, 1, 1}}, {},
       "Convolution output size does not fit 64 bits on spatial axis 0: input 1, kernel 1, "
       "stride -1, padding -4611686018427387904, dilation 1, output_padding 0"},
      {conv({1}, {std::int64_t{1} << 62}, {1}, false, {}, 1), {{1, 1, 4}, {1, 1, 1}}, {},
       "Convolution output size does not fit 64 bits on spatial axis 0: input 4, kernel 1, "
       "stride 1, padding 4611686018427387904, dilation 1, output_padding 0"},
      {conv({1}, {0}, {1}, false, {}, 4), {{1, 0, 4}, {1, k2Pow62, 1}}, {},
       "Convolution groups (4) times filter_shape[1] (4611686018427387904) does not fit 64 bits"},
      {conv({1}, {0}, {1}, false, {}, 1), {{1, 1, 2}, {1, 1, 5}}, {},
       "Convolution output size (-2) is negative on spatial axis 0"},
      {conv({1}, {3}, {1}, true, {}, 1), {{1, 1, 2}, {1, 1, 2}}, {},
       "Convolution output size (-3) is negative on spatial axis 0"},
  });
}

// Shortens the two-dimensional average-pooling rows; the last two attributes stay at true and
// absent.
op::AvgPool2d avg2d(std::vector<std::int64_t> kernel, std::vector<std::int64_t> stride,
                    std::vector<std::int64_t> padding, bool ceil_mode) {
  return {std::move(kernel), std::move(stride), std::move(padding), ceil_mode, true, std::nullopt};
}

// Without ceiling mode the size is (input + 2 * padding - dilation * (kernel - 1) - 1) / stride +
// 1, so 6 with kernel 3 and stride 2 gives 3 / 2 + 1 = 2; rounding up gives 3. With input 5,
// kernel 2, stride 2 and padding 1, rounding up would give 4 windows, but the fourth starts at 6 =
// 5 + 1, beyond the input and its left padding, so 3 remain. With input 3, kernel 4 and stride 3,
// -1 / 3 rounds up to 0, which leaves one window.
TEST(AtenInfer, WindowedPooling) {
  // A short list repeats its first entry here too: stride {1, 2} over three axes means 1, 2, 1 and
  // gives {3, 2, 3}. Only the stride may be empty; an empty kernel, padding or dilation is
  // refused. The max pools return two outputs of the same sizes. A padding of 2^63 - 1 cannot be
  // doubled in 64 bits, and that overflow is reported with the same "does not fit" text as a
  // window larger than its input.
  check_infer_cases({
      {avg2d({3}, {2}, {0}, false), {{1, 3, 6, 6}}, {{1, 3, 2, 2}}, ""},
      {avg2d({3}, {2}, {0}, true), {{1, 3, 6, 6}}, {{1, 3, 3, 3}}, ""},
      // Ceiling mode drops a last window that would start inside the right padding.
      {op::AvgPool1d{{2}, {2}, {1}, true, true}, {{5}}, {{3}}, ""},
      {op::AvgPool1d{{2}, {2}, {1}, false, true}, {{5}}, {{3}}, ""},
      {op::AvgPool1d{{2}, {2}, {0}, true, true}, {{5}}, {{3}}, ""},
      {op::AvgPool1d{{2}, {2}, {0}, false, true}, {{10}}, {{5}}, ""},
      // In ceiling mode one window may overhang a shorter input, as PyTorch allows.
      {op::AvgPool1d{{4}, {3}, {0}, true, true}, {{3}}, {{1}}, ""},
      // An empty stride pools by the kernel.
      {avg2d({3, 2}, {}, {0}, false), {{1, 6, 6}}, {{1, 2, 3}}, ""},
      {op::AvgPool3d{{2}, {1, 2}, {0}, false, true, std::nullopt}, {{4, 4, 4}}, {{3, 2, 3}}, ""},
      {op::MaxPool2dWithIndices{{3}, {1}, {0}, {2}, false}, {{2, 7, 7}}, {{2, 3, 3}, {2, 3, 3}}, ""},
      {op::MaxPool3dWithIndices{{2}, {2}, {1}, {1}, false}, {{1, 1, 4, 4, 4}},
       {{1, 1, 3, 3, 3}, {1, 1, 3, 3, 3}}, ""},
      {avg2d({3}, {2}, {0}, false), {}, {}, "could not convert slice to array"},
      // Inputs the rule cannot read.
      {op::AvgPool1d{{2}, {2}, {0}, false, true}, {{}}, {},
       "AvgPool1d input ([]) should have at least 1 dimensions"},
      {avg2d({}, {2}, {0}, false), {{1, 6, 6}}, {}, "AvgPool2d kernel_size is empty (spatial axis 0)"},
      {avg2d({3}, {2}, {}, false), {{1, 6, 6}}, {}, "AvgPool2d padding is empty (spatial axis 0)"},
      {op::MaxPool2dWithIndices{{3}, {1}, {0}, {}, false}, {{2, 7, 7}}, {},
       "MaxPool2dWithIndices dilation is empty (spatial axis 0)"},
      {avg2d({3}, {1, 0}, {0}, false), {{1, 6, 6}}, {}, "AvgPool2d stride (0) is 0 on spatial axis 1"},
      {avg2d({3}, {1}, {-1}, false), {{1, 6, 6}}, {}, "AvgPool2d padding (-1) should not be negative"},
      {avg2d({5}, {1}, {0}, false), {{1, 2, 2}}, {},
       "AvgPool2d window does not fit spatial axis 0: input 2, kernel_size 5, stride 1, "
       "padding 0, dilation 1"},
      {avg2d({1}, {1}, {kI64Max}, false), {{1, 2, 2}}, {},
       "AvgPool2d window does not fit spatial axis 0: input 2, kernel_size 1, stride 1, "
       "padding 9223372036854775807, dilation 1"},
  });
}

// The requested sizes replace the trailing spatial sizes and the leading ones pass through. A
// single entry serves each spatial axis, so {7} gives 7 x 7. In two and three dimensions the list
// has either one entry or one per axis.
TEST(AtenInfer, AdaptivePooling) {
  const std::string k2dInput = "AdaptiveAvgPool2d input should have 3 or 4 dimensions";
  // The {-1, 3} row has a rank-0 input that would also be refused, so its message shows that the
  // sizes are converted to unsigned before the input's rank is looked at.
  check_infer_cases({
      {op::AdaptiveAvgPool2d{{7}}, {{1, 64, 32, 32}}, {{1, 64, 7, 7}}, ""},
      {op::AdaptiveAvgPool2d{{7}}, {{64, 32, 32}}, {{64, 7, 7}}, ""},
      {op::AdaptiveAvgPool2d{{2, 3}}, {{64, 32, 32}}, {{64, 2, 3}}, ""},
      {op::AdaptiveAvgPool2d{{7}}, {{32, 32}}, {}, k2dInput},
      {op::AdaptiveAvgPool2d{{1, 2, 3}}, {{1, 64, 32, 32}}, {},
       "AdaptiveAvgPool2d output_size should have 1 or 2 elements"},
      // The output_size checks come before the input count.
      {op::AdaptiveAvgPool2d{{}}, {}, {}, "AdaptiveAvgPool2d output_size should have 1 or 2 elements"},
      {op::AdaptiveAvgPool2d{{-1, 3}}, {{}}, {}, "out of range integral type conversion attempted"},
      {op::AdaptiveAvgPool2d{{7}}, {}, {}, "could not convert slice to array"},
      {op::AdaptiveAvgPool1d{{4}}, {{2, 9}}, {{2, 4}}, ""},
      {op::AdaptiveAvgPool1d{{4, 4}}, {{2, 9}}, {}, "AdaptiveAvgPool1d output_size should have 1 element"},
      {op::AdaptiveAvgPool1d{{4}}, {{9}}, {}, "AdaptiveAvgPool1d input should have 2 or 3 dimensions"},
      {op::AdaptiveAvgPool3d{{2}}, {{1, 2, 3, 4}}, {{1, 2, 2, 2}}, ""},
      {op::AdaptiveAvgPool3d{{1, 2}}, {{1, 2, 3, 4}}, {},
       "AdaptiveAvgPool3d output_size should have 1 or 3 elements"},
      {op::AdaptiveAvgPool3d{{2}}, {{1, 2, 3, 4, 5, 6}}, {},
       "AdaptiveAvgPool3d input should have 4 or 5 dimensions"},
  });
}

// A product row with several faults pins which check runs first: ranks come before inner sizes,
// and inner sizes before batch sizes. The texts print both compared expressions with their values,
// so they depend on the names used in the rule.
TEST(AtenInfer, MatrixProductsAndPadding) {
  // The amounts come in (before, after) pairs starting from the last axis. For {3, 4}, {1, 1, 2,
  // 2} gives 4 + 1 + 1 = 6 on the last axis and 3 + 2 + 2 = 7 on the first.
  const auto pad = [](std::vector<std::int64_t> amounts) {
    return op::ConstantPadNd{std::move(amounts), Scalar::of_int(0)};
  };
  // An unpaired last amount is ignored, so {1, 2, 5} leaves the first axis at 3, but it still
  // counts towards the length limit: five amounts exceed twice the rank of 2. Negative amounts
  // crop, and 4 - 3 - 2 = -1 is refused. The two minimum values add up to -2^64, which wraps to 0
  // and would pass for an unpadded size of 4, so the sum has to be checked for overflow.
  check_infer_cases({
      {op::Mm{}, {{2, 3}, {3, 4}}, {{2, 4}}, ""},
      {op::Mm{}, {{2, 3}, {4, 5}}, {}, "lhs_shape[1] (3) != rhs_shape[0] (4)"},
      {op::Mm{}, {{1, 2, 3}, {3, 4}}, {}, "lhs_shape.len() (3) != 2 (2)"},
      {op::Mm{}, {{2, 3}, {3}}, {}, "rhs_shape.len() (1) != 2 (2)"},
      {op::Bmm{}, {{2, 3, 4}, {2, 4, 5}}, {{2, 3, 5}}, ""},
      // The inner sizes are compared before the batch sizes, which do not broadcast.
      {op::Bmm{}, {{2, 3, 4}, {3, 5, 6}}, {}, "lhs_shape[2] (4) != rhs_shape[1] (5)"},
      {op::Bmm{}, {{1, 3, 4}, {2, 4, 5}}, {}, "lhs_shape[0] (1) != rhs_shape[0] (2)"},
      {op::Bmm{}, {{3, 4}, {2, 4, 5}}, {}, "lhs_shape.len() (2) != 3 (3)"},
      {op::Bmm{}, {{2, 3, 4}, {4, 5}}, {}, "rhs_shape.len() (2) != 3 (3)"},
      {pad({1, 2}), {{3, 4}}, {{3, 7}}, ""},
      {pad({1, 1, 2, 2}), {{3, 4}}, {{7, 6}}, ""},
      {pad({1, 2, 5}), {{3, 4}}, {{3, 7}}, ""},
      {pad({-1, -1}), {{3, 4}}, {{3, 2}}, ""},
      {pad({}), {{3, 4}}, {{3, 4}}, ""},
      {pad({1, 1, 1, 1, 1}), {{3, 4}}, {},
       "Length of pad should be no more than twice the number of dimensions of the input"},
      {pad({-3, -2}), {{3, 4}}, {}, "ConstantPadNd pad (-3, -2) on dimension 1 of size 4 gives no valid size"},
      {pad({kI64Max, 1}), {{3, 4}}, {},
       "ConstantPadNd pad (9223372036854775807, 1) on dimension 1 of size 4 gives no valid size"},
      {pad({kI64Min, kI64Min}), {{3, 4}}, {},
       "ConstantPadNd pad (-9223372036854775808, -9223372036854775808) on dimension 1 of size 4 "
       "gives no valid size"},
  });
}

// Builds the map by hand because infer_from_sizes can only create tensors that have sizes.
TEST(AtenInfer, InputsWithoutSizesAreReported) {
  ir_common::TensorLikeMap map;
  const ir_common::ElementType f32(ir_common::ElementKind::Float32);
  const auto undetermined = map.push(ir_common::TensorLike::from_shape(
      ir_common::DynamicShape{ir_common::dynamic_shape::Undetermined{2}}, f32));
  // The map holds a single tensor, so index 7 names none and the lookup itself fails.
  const std::vector<ir_common::TensorIndex> missing = {ir_common::TensorIndex{7}};
  const std::vector<ir_common::TensorIndex> dynamic = {undetermined};

  auto lookup_failed = Aten(op::Relu{}).infer_output_shapes(missing, map);
  ASSERT_FALSE(lookup_failed.has_value());
  EXPECT_EQ(lookup_failed.error().message(), "no tensor exists for 7");
  // Here the lookup succeeds and the failure comes from asking the tensor for sizes it does not
  // have. It must arrive as an error result with the shape's own message.
  auto no_sizes = Aten(op::Relu{}).infer_output_shapes(dynamic, map);
  ASSERT_FALSE(no_sizes.has_value());
  EXPECT_EQ(no_sizes.error().message(), "Undetermined DynamicShape does not have sizes.");
}

}  // namespace
}  // namespace npu::aten
