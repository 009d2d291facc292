/*
 * Decides whether one tensor's buffer layout can be repartitioned into another's, by two separate
 * rule sets. Both bring the two shapes to merged buffer form, group the axes by label and compare
 * each label's extent, the product of its axis sizes. The aligned rules then require the axes of a
 * label to refine each other stride by stride. The single-dimension rules instead let one named
 * axis grow, and tie the output's tail to whole SRAM accesses.
 */
#include "ir/verify/repartition_rules.h"

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "config/global_config.h"
#include "ir/verify/messages.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/axis_split.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::BufferShape;
using ir_common::TagSize;
namespace msg = verify_messages;
using LabelAxes = std::map<std::string, std::vector<TagSize>>;

template <class... Args>
base::ErrorReport repartition_error(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

// The merged buffer form of a tensor's shape. Merging tests the tail against its alignment, so
// an alignment of 0 is refused first.
base::Result<BufferShape> repartition_merged_form(const ir_common::TensorLookup& tensors,
                                                  ir_common::TensorIndex index) {
  const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  std::optional<BufferShape> buffer = ir_common::to_buffer_shape(tensor->shape);
  if (!buffer) return base::make_error(std::string(msg::kNoBufferShape));
  if (buffer->tail_shape_alignment == 0) {
    return repartition_error(msg::kTailAlignmentZero, base::debug_string(*buffer));
  }
  return ir_common::simplified(std::move(*buffer));
}

// Multiplies the label's axis sizes, so axes of 4 and 8 give 32 and an empty list gives 1. A
// product past 64 bits is an error naming the label, so a wrapped value never reaches the extent
// comparisons.
base::Result<std::uint64_t> repartition_label_extent(const std::string& label,
                                                     const std::vector<TagSize>& axes,
                                                     const BufferShape& shape) {
  std::uint64_t extent = 1;
  for (const TagSize& axis : axes) {
    const std::optional<std::uint64_t> product = base::try_mul(extent, axis.size);
    if (!product)
      return repartition_error(msg::kRepartitionOverflow, label, base::debug_string(shape));
    extent = *product;
  }
  return extent;
}

// Walks one label's axes from the smallest tag stride up, each step consuming the smaller axis
// and leaving the larger one's remainder. False when the two do not refine each other.
base::Result<bool> repartition_factorizes(const std::string& label, std::vector<TagSize> in,
                                          std::vector<TagSize> out, const BufferShape& input,
                                          const BufferShape& output) {
  auto stride_of = [&](const TagSize& axis,
                       const BufferShape& shape) -> base::Result<std::uint64_t> {
    const std::optional<std::uint64_t> stride = axis.tag.stride_opt();
    if (!stride) {
      return repartition_error(msg::kRepartitionUnstridedAxis, base::debug_string(axis), label,
                               base::debug_string(shape));
    }
    return *stride;
  };
  // Replaces the larger axis by what remains of it once the smaller one is taken off.
  auto leave_remainder = [&](TagSize& larger, std::uint64_t stride, std::uint64_t smaller,
                             const BufferShape& shape) -> base::Status {
    // Taking 2 off an axis of size 8 at stride 1 leaves size 4 at stride 2. The caller has already
    // checked that the division is exact and the axis strictly larger, so what remains is at least
    // 2 and the walk's sizes stay above 1.
    const std::optional<std::uint64_t> next_stride = base::try_mul(stride, smaller);
    if (!next_stride)
      return repartition_error(msg::kRepartitionOverflow, label, base::debug_string(shape));
    larger.tag = *larger.tag.with_stride(*next_stride);
    larger.size /= smaller;
    return {};
  };
  // Each list is consumed from the back, so its smallest stride must come last. Input 8 at stride
  // 1 against output 4 at stride 2 and 2 at stride 1: the 2 is taken off, leaving 4 at stride 2,
  // which then matches. Input 2, 6 against output 3, 4 has the same extent but fails, as 6 is not
  // a multiple of 4.
  while (!in.empty() && !out.empty()) {
    TagSize& a = in.back();
    TagSize& b = out.back();
    const std::uint64_t a_stride = NPU_TRY(stride_of(a, input));
    const std::uint64_t b_stride = NPU_TRY(stride_of(b, output));
    // Sizes are above 1 here (unit axes are not grouped), so the divisions are defined.
    if (a_stride != b_stride) return false;
    if (a.size == b.size) {
      in.pop_back();
      out.pop_back();
    } else if (a.size > b.size) {
      if (a.size % b.size != 0) return false;
      NPU_TRY(leave_remainder(a, a_stride, b.size, input));
      out.pop_back();
    } else {
      if (b.size % a.size != 0) return false;
      NPU_TRY(leave_remainder(b, b_stride, a.size, output));
      in.pop_back();
    }
  }
  // Running out of either list ends the walk. The caller has already found the extents equal, so
  // with sizes above 1 neither list can have axes left over.
  return true;
}

std::size_t pt_label_count(const ir_common::TaggedShape& part,
                           const ir_common::AxisTagLabel& label) {
  std::size_t count = 0;
  for (const TagSize& axis : part.inner) count += axis.tag.label_equals(label.inner) ? 1 : 0;
  return count;
}

// Requires exactly one axis with the label in the partitioning and exactly one in the tail; none
// or two in either part fails.
bool holds_pt_layout(const BufferShape& shape, const ir_common::AxisTagLabel& label) {
  return pt_label_count(shape.partitioning_shape, label) == 1 &&
         pt_label_count(shape.tail_shape, label) == 1;
}

bool repartition_partitionings_compatible(const BufferShape& input, const BufferShape& output,
                                          const ir_common::AxisTagLabel& label) {
  const auto& in = input.partitioning_shape.inner;
  const auto& out = output.partitioning_shape.inner;
  if (in.size() != out.size()) return false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i].size != out[i].size) return false;
    // Sizes must agree at every position, the named axis included. Tags may differ only where both
    // sides carry that axis's label, which leaves room for a different stride there.
    const bool both_axis =
        in[i].tag.label_equals(label.inner) && out[i].tag.label_equals(label.inner);
    if (in[i].tag != out[i].tag && !both_axis) return false;
  }
  return true;
}

// Compares the label sets only, not the axes under them. Both maps iterate in sorted key order, so
// equal sets line up pair by pair.
bool same_repartition_labels(const LabelAxes& a, const LabelAxes& b) {
  if (a.size() != b.size()) return false;
  for (auto ai = a.begin(), bi = b.begin(); ai != a.end(); ++ai, ++bi) {
    if (ai->first != bi->first) return false;
  }
  return true;
}

// Elements of `type` in one SRAM access; types without a whole number of them are refused.
base::Result<std::uint64_t> sram_elements_per_access(const ir_common::ElementType& type) {
  const std::uint64_t width = config::global_config().sram_access_width;
  const ir_common::ElementKind kind = type.kind();
  // These two kinds count as 0 bits without asking for their size, and so fall into the refusal
  // below.
  const bool has_width =
      kind != ir_common::ElementKind::RawInt5 && kind != ir_common::ElementKind::RawInt9;
  const std::uint64_t bits = has_width ? type.size_in_bits() : 0;
  // The zero test on bits must come before the remainder. With a 32-byte access, 4-bit elements
  // fit since 256 % 4 is 0, while a 12-bit width would leave 4 bits over. A width of 0 is refused
  // as well, because the result serves as a divisor.
  if (bits == 0 || width == 0 || (width * 8) % bits != 0) {
    return repartition_error(msg::kNoWholeElements, base::debug_string(type), width);
  }
  return type.length_from_bytes(width);
}

}  // namespace

base::Status verify_aligned_repartition(const ir_common::TensorLookup& tensors,
                                        ir_common::TensorIndex input,
                                        ir_common::TensorIndex output) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const BufferShape input_form = NPU_TRY(repartition_merged_form(tensors, input));
  const BufferShape output_form = NPU_TRY(repartition_merged_form(tensors, output));
  return verify_aligned_repartition_shapes(input_form, output_form);
}

// Works on the shapes as given: the tensor-based entry above compares element types and merges the
// shapes before calling it.
base::Status verify_aligned_repartition_shapes(const BufferShape& input,
                                               const BufferShape& output) {
  if (input.cluster_shape != output.cluster_shape) {
    return repartition_error(msg::kClusterShapesDiffer, base::debug_string(input.cluster_shape),
                             base::debug_string(output.cluster_shape));
  }
  const std::string input_text = base::debug_string(input);
  const std::string output_text = base::debug_string(output);
  // Unit axes are not grouped, so a label held by one unit axis is already absent here.
  const LabelAxes input_axes = ir_common::axes_by_label(input);
  LabelAxes output_axes = ir_common::axes_by_label(output);
  // With more labels on the input side, at least one has no counterpart, so this is reported
  // before the walk starts.
  if (input_axes.size() > output_axes.size()) {
    return repartition_error(msg::kRepartitionLabelCount, input_text, output_text);
  }
  for (const auto& [label, in] : input_axes) {
    auto found = output_axes.find(label);
    if (found == output_axes.end()) {
      return repartition_error(msg::kRepartitionUnknownLabel, input_text, output_text);
    }
    // The axes are moved out before the erase, which invalidates the iterator.
    std::vector<TagSize> out = std::move(found->second);
    output_axes.erase(found);
    const std::uint64_t in_extent = NPU_TRY(repartition_label_extent(label, in, input));
    const std::uint64_t out_extent = NPU_TRY(repartition_label_extent(label, out, output));
    // Equal extents are a precondition of the factorization walk, which does not look at leftover
    // axes itself.
    if (in_extent != out_extent) {
      return repartition_error(msg::kRepartitionNotAligned, input_text, output_text);
    }
    if (!NPU_TRY(repartition_factorizes(label, in, std::move(out), input, output))) {
      return repartition_error(msg::kRepartitionNotFactorizable, input_text, output_text);
    }
  }
  return {};
}

base::Status verify_single_dim_repartition(const ir_common::TensorLookup& tensors,
                                           ir_common::TensorIndex input,
                                           ir_common::TensorIndex output,
                                           const ir_common::AxisTagLabel& axis,
                                           std::uint64_t original_axis_size) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const BufferShape in = NPU_TRY(repartition_merged_form(tensors, input));
  const BufferShape out = NPU_TRY(repartition_merged_form(tensors, output));
  if (!holds_pt_layout(in, axis))
    return repartition_error(msg::kOnlyPtInput, axis.inner, base::debug_string(in));
  if (!holds_pt_layout(out, axis)) {
    return repartition_error(msg::kOnlyPtOutput, axis.inner, base::debug_string(out));
  }
  const LabelAxes in_axes = ir_common::axes_by_label(in);
  const LabelAxes out_axes = ir_common::axes_by_label(out);
  // Matching label sets are also what allow the at() lookup in the loop below to succeed.
  if (!same_repartition_labels(in_axes, out_axes) ||
      !repartition_partitionings_compatible(in, out, axis)) {
    return repartition_error(msg::kShapesIncompatible, base::debug_string(in),
                             base::debug_string(out));
  }
  for (const auto& [label, axes] : in_axes) {
    const std::uint64_t input_size = NPU_TRY(repartition_label_extent(label, axes, in));
    const std::uint64_t output_size =
        NPU_TRY(repartition_label_extent(label, out_axes.at(label), out));
    // The named axis may grow but must cover its original size: for an original 100, input 104 and
    // output 128 pass, while input 96 or an output below 104 fails. Other labels must keep their
    // extent exactly.
    const bool holds = label == axis.inner
                           ? original_axis_size <= input_size && input_size <= output_size
                           : input_size == output_size;
    if (!holds) return base::make_error(std::string(msg::kSingleDimSizes));
  }
  const ir_common::TensorLike* source = NPU_TRY(tensors.try_get(input));
  // The input's element type serves for the output too, since the two were found equal at the
  // start.
  const std::uint64_t per_access = NPU_TRY(sram_elements_per_access(source->element_type));
  // Both PT checks passed, so the tail holds the axis.
  if (out.tail_shape.inner.front().size % per_access != 0) {
    return repartition_error(msg::kOutputInnerNotAligned, base::debug_string(out));
  }
  return {};
}

}  // namespace npu::ir
