// The checks of a kernel read: the read alone, and the read with its subtraction tensor.
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/check.h"
#include "ir/kernels/messages.h"
#include "ir/kernels/read.h"
#include "ir_common/types/element_type_conversions.h"

namespace npu::ir {

namespace {

namespace msg = kernel_message;
using ir_common::AxisTag;
using ir_common::ElementKind;

bool read_tags_contain(const std::vector<AxisTag>& tags, const AxisTag& tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

base::ErrorReport read_failure(std::string_view message) {
  return base::ErrorReport(std::string(message));
}

// Every tag distinct and label-stride, then each padding, slide, stride and tile against the
// working set of tags as the slides change it.
base::Status verify_read_axes(const Read& read) {
  const auto& entries = read.input.shape.inner;
  std::vector<AxisTag> working;
  for (const auto& entry : entries) {
    if (read_tags_contain(working, entry.tag)) return read_failure(msg::kTagsNotUnique);
    working.push_back(entry.tag);
  }
  for (const AxisTag& tag : working) {
    if (!tag.is<ir_common::axis_tag::LabelStride>()) {
      return read_failure(msg::kAxisTagNotLabelStride);
    }
  }
  for (const Padding& padding : read.paddings) {
    if (!read_tags_contain(working, padding.axis)) return read_failure(msg::kAxisNotInShape);
  }
  for (const Slide& slide : read.slides) {
    auto found = std::find(working.begin(), working.end(), slide.axis);
    if (found == working.end()) {
      return base::ErrorReport(
          fmt::format(fmt::runtime(msg::kSlideAxisNotInShape), ir_common::to_string(slide.axis)));
    }
    working.erase(found);
    // Every tag of the working set is label-stride, so both derived tags exist.
    working.push_back(*slide.axis.with_filter_suffix());
    working.push_back(*slide.axis.with_weight_suffix());
  }
  for (const Stride& stride : read.strides) {
    if (!read_tags_contain(working, stride.axis)) return read_failure(msg::kAxisNotInShape);
  }
  for (const Tile& tile : read.tiles) {
    if (!tile.axis.is<ir_common::axis_tag::LabelStride>() || read_tags_contain(working, tile.axis)) {
      return read_failure(msg::kTagsNotUnique);
    }
  }
  return {};
}

// The zero points must fit the input's raw integer width.
base::Status verify_subtraction_values(const Read& read) {
  std::vector<std::int32_t> values;
  if (const auto* single = std::get_if<subtraction::Single>(&read.subtraction.value)) {
    values.push_back(single->value);
  } else if (const auto* pair = std::get_if<subtraction::Double>(&read.subtraction.value)) {
    values.assign(pair->values.begin(), pair->values.end());
  } else {
    return {};
  }
  auto all_within = [&](std::int32_t low, std::int32_t high) {
    return std::all_of(values.begin(), values.end(),
                       [&](std::int32_t v) { return low <= v && v <= high; });
  };
  switch (read.input.element_type.kind()) {
    case ElementKind::RawInt4:
      if (!all_within(-8, 7)) return read_failure(msg::kSubtractionI4);
      return {};
    case ElementKind::RawInt8:
      if (!all_within(-128, 127)) return read_failure(msg::kSubtractionI8);
      return {};
    default:
      return read_failure(msg::kSubtractionType);
  }
}

}  // namespace

base::Status Read::verify() const {
  NPU_TRY(verify_read_axes(*this));
  if (ir_common::lower_to_f32_or_i32(input.element_type).is_error()) {
    return read_failure(msg::kNotLowerable);
  }
  if (subtraction.is<subtraction::Double>() &&
      (!paddings.empty() || !slides.empty() || !tiles.empty())) {
    return read_failure(msg::kDoubleWithLayout);
  }
  return verify_subtraction_values(*this);
}

base::Status Read::verify_with_subtraction_tensor(const Read* subtraction_tensor) const {
  NPU_TRY(verify());
  if (subtraction_tensor == nullptr) {
    if (has_subtraction_tensor()) return base::condition_failed(msg::kNoSubtractionTensor);
    return {};
  }
  const Read& st = *subtraction_tensor;
  if (!has_subtraction_tensor()) return base::condition_failed(msg::kHasSubtractionTensor);
  const ElementKind st_kind = st.input.element_type.kind();
  if (st_kind != ElementKind::RawInt4 && st_kind != ElementKind::RawInt8) {
    return base::condition_failed(msg::kSubtractionTensorType);
  }
  if (input.element_type != st.input.element_type) {
    return base::ErrorReport(fmt::format(fmt::runtime(msg::kSubtractionTensorTypes),
                                         input.element_type.to_string(),
                                         st.input.element_type.to_string()));
  }
  if (!st.paddings.empty()) return base::condition_failed(msg::kSubtractionTensorPaddings);
  if (!st.slides.empty()) return base::condition_failed(msg::kSubtractionTensorSlides);
  if (!st.strides.empty()) return base::condition_failed(msg::kSubtractionTensorStrides);
  if (!st.subtraction.is<subtraction::None>()) {
    return base::condition_failed(msg::kSubtractionTensorNone);
  }
  // Without paddings, slides and strides the output shape is the input with the tiles appended.
  const ir_common::TaggedShape st_shape = NPU_TRY(st.output_shape());
  if (st_shape != input.shape) {
    return base::equality_failed("", msg::kSubtractionTensorShapeLeft, st_shape,
                                 msg::kSubtractionTensorShapeRight, input.shape);
  }
  return {};
}

}  // namespace npu::ir
