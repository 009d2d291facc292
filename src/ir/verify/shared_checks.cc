/*
 * Checks relations between operands and reports the first one that fails. Element types are
 * compared directly, while shapes are compared through their padded sizes, after a test that those
 * sizes can be formed at all. The convolution check works on element types alone: it first filters
 * for matching 8-bit inputs and filters, then establishes list lengths and the single input scale
 * before comparing bias scales one by one. No state is kept between calls.
 */
#include "ir/verify/shared_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/float_format.h"
#include "ir/verify/messages.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;
using ir_common::TensorShape;

template <class... Args>
base::ErrorReport shared_check_error(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

bool is_dynamic_shape(const TensorShape& shape) {
  return shape.get_if<ir_common::DynamicShape>() != nullptr ||
         shape.get_if<ir_common::DynamicStridedShape>() != nullptr;
}

// Whether padded_sizes can be formed for the shape without stopping.
bool has_padded_sizes(const TensorShape& shape) {
  // A dynamic shape has padded sizes only once it is determined; other dynamic alternatives are
  // refused here so that padded_sizes is not asked about them.
  if (const auto* d = shape.get_if<ir_common::DynamicShape>()) {
    return std::holds_alternative<ir_common::dynamic_shape::Determined>(d->value);
  }
  if (shape.get_if<ir_common::DynamicStridedShape>() != nullptr ||
      shape.get_if<ir_common::BufferStridedShape>() != nullptr ||
      shape.get_if<ir_common::SplitShape>() != nullptr) {
    return false;
  }
  if (const auto* b = shape.get_if<ir_common::BufferShape>()) {
    // The tail size is aligned up to the tail alignment, which must be non-zero and fit.
    if (b->tail_shape_alignment == 0) return false;
    // Aligning up can add at most alignment - 1, so that much headroom must remain below the
    // 64-bit maximum. With an alignment of 64 the largest accepted tail is 2^64 - 64. A shape
    // without sizes has no tail to align and passes.
    const std::vector<std::uint64_t> plain = ir_common::sizes(shape);
    return plain.empty() ||
           plain.back() <= std::numeric_limits<std::uint64_t>::max() - (b->tail_shape_alignment - 1);
  }
  return true;
}

base::Result<std::vector<std::uint64_t>> padded_sizes_of(TensorIndex index,
                                                         const TensorShape& shape) {
  if (!has_padded_sizes(shape)) {
    return shared_check_error(verify_messages::kNoPaddedSizes, index, shape.kind_name());
  }
  return ir_common::padded_sizes(shape);
}

// Mixed signedness does not count as a pair: Int8 with Uint8 gives false, and the convolution
// check then passes without looking at the bias.
bool is_i8_pair(const ElementType& input, const ElementType& filter) {
  const ElementKind a = input.kind();
  const ElementKind b = filter.kind();
  return a == b && (a == ElementKind::Int8 || a == ElementKind::Uint8);
}

// e and g agree when equal, both NaN, or within the tolerance.
bool scales_agree(double expected, double given) {
  // Must come before the subtraction: two equal infinities would give a NaN difference, which
  // fails every comparison.
  if (expected == given) return true;
  if (std::isnan(expected) && std::isnan(given)) return true;
  // The cap keeps the tolerance finite. Without it an infinite scale against a finite one would
  // give an infinite tolerance, and the infinite difference would be accepted.
  const double sum = std::min(std::fabs(expected) + std::fabs(given),
                              std::numeric_limits<double>::max());
  // The absolute floor of 0.0001 rules until the sum of magnitudes exceeds 10. For 100 against
  // 100.001 the relative part applies: the tolerance is about 0.002 and the pair agrees.
  const double tolerance = std::max(0.0001, 0.00001 * sum);
  return std::fabs(expected - given) <= tolerance;
}

}  // namespace

base::Status verify_same_element_type(const ir_common::TensorLookup& tensors, TensorIndex a,
                                      TensorIndex b) {
  const ir_common::TensorLike* ta = NPU_TRY(tensors.try_get(a));
  const ir_common::TensorLike* tb = NPU_TRY(tensors.try_get(b));
  if (ta->element_type == tb->element_type) return {};
  return shared_check_error(verify_messages::kSameElementType, a, base::dbg(ta->element_type), b,
                            base::dbg(tb->element_type));
}

bool same_element_type(const ir_common::TensorLookup& tensors, TensorIndex a, TensorIndex b) {
  return verify_same_element_type(tensors, a, b).has_value();
}

base::Status verify_same_ndim(const ir_common::TensorLookup& tensors, TensorIndex a,
                              TensorIndex b) {
  const ir_common::TensorLike* ta = NPU_TRY(tensors.try_get(a));
  // Two dynamic shapes pass without any size comparison. A dynamic shape against a static one goes
  // on to the comparison, where it is refused unless determined.
  if (is_dynamic_shape(ta->shape)) {
    const ir_common::TensorLike* tb = NPU_TRY(tensors.try_get(b));
    if (is_dynamic_shape(tb->shape)) return {};
  }
  const std::vector<std::uint64_t> sizes_a = NPU_TRY(padded_sizes_of(a, ta->shape));
  const ir_common::TensorLike* tb = NPU_TRY(tensors.try_get(b));
  const std::vector<std::uint64_t> sizes_b = NPU_TRY(padded_sizes_of(b, tb->shape));
  // Order and values count, not only the number of axes: [2, 3] against [3, 2] is a failure.
  if (sizes_a == sizes_b) return {};
  return shared_check_error(verify_messages::kSameDimension, a, base::dbg(sizes_a), b,
                            base::dbg(sizes_b));
}

base::Status verify_conv_quantization(const ElementType& input, const ElementType& filter,
                                      const ElementType& bias) {
  if (!is_i8_pair(input, filter)) return {};
  if (bias.kind() != ElementKind::RawInt32 && bias.kind() != ElementKind::Int32) {
    return base::make_error(std::string(verify_messages::kBiasNotI32));
  }
  const std::vector<double> filter_scales = filter.scales();
  const std::vector<double> bias_scales = bias.scales();
  // Equal counts are what allow the loop below to index both lists with the same i.
  if (filter_scales.size() != bias_scales.size()) {
    return shared_check_error(verify_messages::kScaleCounts, filter_scales.size(),
                              bias_scales.size());
  }
  const std::vector<std::int32_t> zero_points = NPU_TRY(bias.zero_points());
  if (std::any_of(zero_points.begin(), zero_points.end(), [](std::int32_t z) { return z != 0; })) {
    return base::make_error(std::string(verify_messages::kBiasZeroPoint));
  }
  const ir_common::QuantizationInfo* info = input.quantization_info();
  // A single input scale is multiplied into every filter scale below, so an input quantised along
  // an axis has no usable value here.
  if (!info->axes.empty()) return base::make_error(std::string(verify_messages::kPerChannelInput));
  // A per-tensor type holds exactly one parameter; a stored one may not, and scale() stops then.
  if (info->quantization_parameters.size() != 1) {
    return shared_check_error(verify_messages::kPerTensorInputParameters, base::dbg(input));
  }
  const double input_scale = input.scale();
  for (std::size_t i = 0; i < filter_scales.size(); ++i) {
    // With an input scale of 0.5 and a filter scale of 0.02 the bias scale should be 0.01; 0.01005
    // still passes, being 0.00005 away.
    const double expected = input_scale * filter_scales[i];
    if (!scales_agree(expected, bias_scales[i])) {
      return shared_check_error(verify_messages::kBiasScale, base::debug_f64(bias_scales[i]),
                                base::display_f64(input_scale),
                                base::display_f64(filter_scales[i]));
    }
  }
  return {};
}

}  // namespace npu::ir
