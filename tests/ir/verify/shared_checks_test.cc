// Equal element types, equal padded sizes and the convolution bias quantisation, as tables over
// small tensor maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ir/verify/shared_checks.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

// NaN compares unequal to itself, so two types built from this same constant differ even though
// they are written alike.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One range and no axes make a per-tensor type. The scale is the range over the 255 steps of eight
// bits, so int8_of(-63.75, 63.75) has scale 127.5 / 255 = 0.5.
ElementType int8_of(double min, double max) { return quantized(ElementKind::Int8, {{min, max}}); }

// An Int32 bias of zero point 0 whose single scale is `scale`.
ElementType i32_bias(double scale) {
  // The range spans 4294967295 steps of `scale`, so dividing it by the step count gives `scale`
  // back. The lower end sits at exactly -2^31 steps, which keeps the zero point at 0; a range such
  // as {0, 1} does not.
  return quantized(ElementKind::Int32, {{-2147483648.0 * scale, 2147483647.0 * scale}});
}

// Each pair runs through the reporting check and the yes/no check, and the one expected text
// drives both. The ids 3 and 5 appear in the messages, so a swap of the two operands would show.
TEST(SharedChecks, SameElementType) {
  struct Case {
    const char* what;
    ElementType a;
    ElementType b;
    std::string expected;
  };
  // Types match when kind, ranges and axes all agree. The last row has equal kinds and ranges and
  // differs in axes alone, which is still a mismatch.
  const std::vector<Case> cases = {
      {"equal plain types", ElementType(ElementKind::Float16), ElementType(ElementKind::Float16), ""},
      {"a plain and a quantised type", ElementType(ElementKind::Float32), int8_of(-1, 1),
       "tensor3(Float32) should have the same type with that of tensor5(Int8 { quantization_info: "
       "QuantizationInfo { quantization_parameters: [QuantizationParameter { min: -1.0, max: 1.0 "
       "}], axes: [] } })"},
      {"equal quantisation", int8_of(-1, 1), int8_of(-1, 1), ""},
      {"quantisation ranges differ", int8_of(-1, 1), int8_of(-1, 2),
       "tensor3(Int8 { quantization_info: QuantizationInfo { quantization_parameters: "
       "[QuantizationParameter { min: -1.0, max: 1.0 }], axes: [] } }) should have the same type "
       "with that of tensor5(Int8 { quantization_info: QuantizationInfo { quantization_parameters: "
       "[QuantizationParameter { min: -1.0, max: 2.0 }], axes: [] } })"},
      {"axes differ", quantized(ElementKind::Uint8, {{0, 1}}, {0}),
       quantized(ElementKind::Uint8, {{0, 1}}, {1}),
       "tensor3(Uint8 { quantization_info: QuantizationInfo { quantization_parameters: "
       "[QuantizationParameter { min: 0.0, max: 1.0 }], axes: [0] } }) should have the same type "
       "with that of tensor5(Uint8 { quantization_info: QuantizationInfo { quantization_parameters: "
       "[QuantizationParameter { min: 0.0, max: 1.0 }], axes: [1] } })"},
  };
  for (const Case& c : cases) {
    // Both tensors get the same shape, so the element type is the one thing that can tell them
    // apart.
    const TensorLikeMap tensors = tensors_at({{3, typed(plain({2}), c.a)}, {5, typed(plain({2}), c.b)}});
    EXPECT_EQ(outcome(verify_same_element_type(tensors, vt(3), vt(5))), c.expected) << c.what;
    // The boolean form has to answer yes exactly where the reporting form has nothing to report.
    EXPECT_EQ(same_element_type(tensors, vt(3), vt(5)), c.expected.empty()) << c.what;
  }
}

TEST(SharedChecks, NaNParametersNeverMatchAndMissingTensorsAnswerNo) {
  // The two tensors are typed identically; the NaN lower bound is what keeps them from being
  // equal.
  const TensorLikeMap tensors = tensors_at(
      {{1, typed(plain({2}), int8_of(kNaN, 1))}, {2, typed(plain({2}), int8_of(kNaN, 1))}});
  EXPECT_FALSE(same_element_type(tensors, vt(1), vt(2)));
  // The first 28 characters show that the mismatch report was produced and names tensor1 first,
  // while the test stays independent of how a NaN is printed.
  EXPECT_EQ(outcome(verify_same_element_type(tensors, vt(1), vt(2))).substr(0, 28),
            "tensor1(Int8 { quantization_");
  // An absent tensor makes the boolean form answer no, while the reporting form below names the id
  // it could not find, on whichever side it stands.
  EXPECT_FALSE(same_element_type(tensors, vt(1), vt(9)));
  EXPECT_EQ(outcome(verify_same_element_type(tensors, vt(9), vt(1))), "no tensor exists for 9");
  EXPECT_EQ(outcome(verify_same_element_type(tensors, vt(1), vt(8))), "no tensor exists for 8");
}

// What is compared is the padded sizes, not the rank: [1, 64, 56, 56] against [1, 64, 28, 28] has
// equal rank and fails.
TEST(SharedChecks, SameNdim) {
  ir_common::BufferShape unaligned;
  unaligned.tail_shape.inner = {{AxisTag::labelled("W"), 16}};
  // Copied before the alignment is set, so `unaligned` keeps having none and still serves the case
  // that must be refused.
  ir_common::BufferShape aligned = unaligned;
  // With alignment 32 the tail of 16 is padded up to 32, which is why this shape equals
  // plain({32}) in the last case.
  aligned.tail_shape_alignment = 32;
  struct Case {
    const char* what;
    TensorLike a;
    TensorLike b;
    std::string expected;
  };
  // A pair of dynamic shapes passes without a size comparison, even with ranks 2 and 3. Once one
  // side is static, the other must yield sizes: a determined dynamic shape does, an undetermined
  // one is reported by its tensor id. Labeled sizes are read in axis order, so Batch 1 and Channel
  // 3 equal [1, 3].
  const std::vector<Case> cases = {
      {"equal sizes", plain({1, 64, 56, 56}), plain({1, 64, 56, 56}), ""},
      {"same rank, other sizes", plain({1, 64, 56, 56}), plain({1, 64, 28, 28}),
       "tensor1([1, 64, 56, 56]) should have a same dimension with that of tensor2([1, 64, 28, 28])"},
      {"other rank", plain({2, 3}), plain({6}),
       "tensor1([2, 3]) should have a same dimension with that of tensor2([6])"},
      {"labeled sizes in axis order", labeled({{Axis::Batch, 1}, {Axis::Channel, 3}}), plain({1, 3}), ""},
      {"two dynamic shapes of any sizes", undetermined(2), determined({7, 7, 7}), ""},
      {"a determined dynamic shape against its sizes", determined({4, 5}), plain({4, 5}), ""},
      {"a static shape against a determined dynamic one", plain({4, 5}), determined({4, 6}),
       "tensor1([4, 5]) should have a same dimension with that of tensor2([4, 6])"},
      {"an undetermined shape against a static one", undetermined(2), plain({4, 5}),
       "tensor1 has a DynamicShape shape, whose padded sizes cannot be compared"},
      {"a static shape against an undetermined one", plain({4, 5}), undetermined(2),
       "tensor2 has a DynamicShape shape, whose padded sizes cannot be compared"},
      {"a buffer-strided shape", shaped(ir_common::BufferStridedShape{}), plain({1}),
       "tensor1 has a BufferStridedShape shape, whose padded sizes cannot be compared"},
      {"a buffer shape without tail alignment", plain({16}), shaped(unaligned),
       "tensor2 has a BufferShape shape, whose padded sizes cannot be compared"},
      {"a buffer shape's tail is aligned up", plain({32}), shaped(aligned), ""},
  };
  for (const Case& c : cases) {
    const TensorLikeMap tensors = tensors_at({{1, c.a}, {2, c.b}});
    EXPECT_EQ(outcome(verify_same_ndim(tensors, vt(1), vt(2))), c.expected) << c.what;
  }
  // The first tensor exists here, so the error has to come from the lookup of the second.
  const TensorLikeMap one = tensors_at({{1, plain({2})}});
  EXPECT_EQ(outcome(verify_same_ndim(one, vt(1), vt(2))), "no tensor exists for 2");
}

// This rule takes the three element types directly, so no tensor map is built. Its scale
// comparison applies to an Int8 input with an Int8 filter; the first two cases pass a Float32 bias
// because other combinations leave the bias unread.
TEST(SharedChecks, ConvQuantization) {
  const ElementType f32(ElementKind::Float32);
  // Used as both input and filter, this asks for a bias scale of 0.5 * 0.5 = 0.25.
  const ElementType half = int8_of(-63.75, 63.75);  // scale 0.5
  struct Case {
    const char* what;
    ElementType input;
    ElementType filter;
    ElementType bias;
    std::string expected;  // a prefix; "" for success
  };
  // Against the product 0.25, a bias of 0.25005 is 0.00005 away and passes, while 0.2502 is 0.0002
  // away and fails. In the last case the filter scales are 0.5 and 1.0, so the products are 0.25
  // and 0.5; both bias scales are 0.25, so the first channel passes and the second is reported.
  const std::vector<Case> cases = {
      {"float input and filter ignore the bias", f32, f32, f32, ""},
      {"Int8 input with a Uint8 filter ignores the bias", half,
       quantized(ElementKind::Uint8, {{0, 1}}), f32, ""},
      {"a float bias", half, half, f32, "bias should be a type of i32"},
      {"two filter scales, one bias scale", half,
       quantized(ElementKind::Int8, {{-1, 1}, {-2, 2}}, {0}), i32_bias(0.25),
       "filter_scales.len() (2) != bias_scales.len() (1)"},
      {"a bias with a non-zero zero point", half, half,
       quantized(ElementKind::Int32, {{0, 1}}), "bias zero point should be a zero"},
      {"a per-channel input", quantized(ElementKind::Int8, {{-1, 1}}, {1}), half, i32_bias(0.25),
       "implementation for verifying between per_channel input and bias"},
      {"a per-tensor input of two parameters",
       quantized(ElementKind::Int8, {{-1, 1}, {-1, 1}}), half, i32_bias(0.25),
       "per-tensor convolution input Int8 { quantization_info: "},
      {"a raw i32 bias has scale 1", half, half, ElementType(ElementKind::RawInt32),
       "bias scale(1.0) should be input scale(0.5) * filter scale(0.5)"},
      {"the exact product", half, half, i32_bias(0.25), ""},
      {"0.00005 off passes through the absolute floor", half, half, i32_bias(0.25005), ""},
      {"0.0002 off fails", half, half, i32_bias(0.2502), "bias scale(0.2502"},
      {"per-channel filter and bias, the second channel off", half,
       quantized(ElementKind::Int8, {{-63.75, 63.75}, {-127.5, 127.5}}, {0}),
       quantized(ElementKind::Int32, {{-2147483648.0 * 0.25, 2147483647.0 * 0.25},
                                      {-2147483648.0 * 0.25, 2147483647.0 * 0.25}}, {0}),
       "bias scale(0.25"},
  };
  for (const Case& c : cases) {
    const std::string text = outcome(verify_conv_quantization(c.input, c.filter, c.bias));
    // Success needs a full comparison: every text begins with the empty prefix, so the branch
    // below would accept an error where none is expected.
    if (c.expected.empty()) {
      EXPECT_EQ(text, "") << c.what;
    } else {
      // A text shorter than the prefix is returned whole by substr and then compares unequal, so a
      // truncated or empty outcome fails the case instead of throwing.
      EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << c.what << ": " << text;
    }
  }
}

}  // namespace
}  // namespace npu::ir::verify_testing
