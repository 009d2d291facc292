/*
 * Puts a guard in front of the shape queries, so that a shape kind without an answer becomes an
 * error carrying the tensor index and the kind name. Sizes and volumes pass through one shared
 * test for kinds that have an element count, and sizes additionally turn away split shapes.
 * Element counts are multiplied out here for strided shapes and handed to the volume path for the
 * rest. Contiguity has its own list of accepted kinds. Nothing is cached or shared between calls.
 */
#include "ir/verify/shape_answers.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "ir/verify/messages.h"
#include "base/checked.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::TensorShape;

// A dynamic shape holding any other alternative than Undetermined passes, so it is treated like a
// static one by the size and volume questions.
bool is_undetermined_dynamic(const TensorShape& shape) {
  const auto* d = shape.get_if<ir_common::DynamicShape>();
  return d != nullptr && std::holds_alternative<ir_common::dynamic_shape::Undetermined>(d->value);
}

base::ErrorReport unanswered(std::string_view text, ir_common::TensorIndex index,
                             const TensorShape& shape) {
  return base::make_error(fmt::format(fmt::runtime(text), index, shape.kind_name()));
}

// A count the checked arithmetic refused: beyond 64 bits, or a window that spans nothing.
base::ErrorReport uncounted(ir_common::TensorIndex index, const TensorShape& shape,
                            const base::ErrorReport& reason) {
  return base::make_error(fmt::format(fmt::runtime(verify_messages::kUncountedVolume), index,
                                      shape.kind_name(), reason.message()));
}

bool has_element_count(const TensorShape& shape) {
  return shape.get_if<ir_common::DynamicStridedShape>() == nullptr && !is_undetermined_dynamic(shape);
}

}  // namespace

base::Result<std::vector<std::uint64_t>> answer_sizes(ir_common::TensorIndex index,
                                                      const TensorShape& shape) {
  if (!has_element_count(shape) || shape.get_if<ir_common::SplitShape>() != nullptr) {
    return unanswered(verify_messages::kNoSizes, index, shape);
  }
  return ir_common::sizes(shape);
}

base::Result<std::uint64_t> answer_num_elements(ir_common::TensorIndex index,
                                                const TensorShape& shape) {
  if (const auto* strided = shape.get_if<ir_common::StridedShape>()) {
    std::uint64_t n = 1;
    // Strides play no part: sizes 4 and 3 give 12 whatever the strides, and no axes give 1. The
    // product is checked after every factor, so an overflow is reported even if a later axis has
    // size 0.
    for (const ir_common::TagSizeStride& axis : strided->axes) {
      const std::optional<std::uint64_t> next = base::try_mul(n, axis.size);
      if (!next) {
        const std::string reason =
            fmt::format(fmt::runtime(verify_messages::kSizesBeyond64Bits), shape);
        return uncounted(index, shape, base::make_error(reason));
      }
      n = *next;
    }
    return n;
  }
  return answer_volume(index, shape);
}

base::Result<std::uint64_t> answer_volume(ir_common::TensorIndex index, const TensorShape& shape) {
  if (!has_element_count(shape)) return unanswered(verify_messages::kNoVolume, index, shape);
  base::Result<std::uint64_t> volume = ir_common::checked_volume(shape);
  if (!volume) return uncounted(index, shape, volume.error());
  return volume;
}

bool can_tell_contiguity(const TensorShape& shape) {
  // The strided test multiplies sizes as signed numbers.
  if (const auto* strided = shape.get_if<ir_common::StridedShape>()) {
    // A size above the signed 64-bit maximum would change value when converted, so such a shape is
    // reported as unable to tell rather than given a wrong answer.
    return std::all_of(strided->axes.begin(), strided->axes.end(), [](const auto& axis) {
      return axis.size <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    });
  }
  return shape.get_if<ir_common::LabeledShape>() != nullptr ||
         shape.get_if<ir_common::UnlabeledShape>() != nullptr ||
         shape.get_if<ir_common::BufferShape>() != nullptr ||
         shape.get_if<ir_common::TaggedShape>() != nullptr ||
         shape.get_if<ir_common::SplitShape>() != nullptr || shape.is_wrapped_scalar();
}

// Keeps "not contiguous" apart from "cannot tell": the first is a false value, the second an
// error, so callers must test the result before reading the bool.
base::Result<bool> answer_contiguous(ir_common::TensorIndex index, const TensorShape& shape) {
  if (!can_tell_contiguity(shape)) return unanswered(verify_messages::kNoLayoutAnswer, index, shape);
  return ir_common::is_contiguous(shape);
}

}  // namespace npu::ir
