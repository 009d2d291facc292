/*
 * Checks operators that join several lowered tensors, pad within one, or transpose one, by working
 * out what the output shape has to be and comparing. Concatenation and join take the first input's
 * shape as a running expectation, grow it along the axis with the further inputs, and compare its
 * padded sizes with the output's. Intra pad and transpose convert both shapes to buffer forms and
 * reason about tags and sizes instead. Access by position has preconditions, so
 * has_positional_sizes must have accepted a shape before its sizes are read, written or padded.
 */
#include "ir/verify/low_level_join_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "ir/verify/axis_walks.h"
#include "ir/verify/messages.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::AxisTag;
using ir_common::BufferShape;
using ir_common::TagSize;
using ir_common::TensorIndex;
using ir_common::TensorLike;
using ir_common::TensorShape;
namespace msg = verify_messages;

// Positions are 8-bit: a shape with more axes cannot be addressed by position.
constexpr std::size_t kMaxPositionalAxes = 256;

// The format string is resolved at run time, so placeholders and arguments have to be kept in step
// by hand.
template <class... Args>
base::ErrorReport join_rule_error(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

// Whether the shape's sizes can be read and written by position and padded without stopping.
bool has_positional_sizes(const TensorShape& shape) {
  // Positions run from 0 to 255, so exactly 256 axes still pass.
  if (ir_common::ndim(shape) > kMaxPositionalAxes) return false;
  if (const auto* b = shape.get_if<BufferShape>()) {
    // A zero alignment is turned away first, because alignment - 1 in the next test would wrap
    // around.
    if (b->tail_shape_alignment == 0) return false;
    const std::vector<std::uint64_t> plain = ir_common::sizes(shape);
    // Rounding the last size up passes through last + alignment - 1, which has to fit 64 bits.
    // With alignment 64, a last size of 2^64 - 64 just fits and one more is refused. A shape
    // without axes has nothing to round.
    return plain.empty() || base::try_add(plain.back(), b->tail_shape_alignment - 1).has_value();
  }
  // Works as an allow list: a shape of any other kind is refused, so a new kind has to be added
  // here before concatenation or join can accept it.
  return shape.get_if<ir_common::LabeledShape>() != nullptr ||
         shape.get_if<ir_common::UnlabeledShape>() != nullptr ||
         shape.get_if<ir_common::ProjectionShape>() != nullptr ||
         shape.get_if<ir_common::TaggedShape>() != nullptr ||
         shape.get_if<ir_common::StridedShape>() != nullptr || shape.is_wrapped_scalar();
}

// Turns the yes or no into a report that names the tensor and its shape kind. It has to run on a
// shape before index, index_mut or padded_sizes touches it.
base::Status require_positional(TensorIndex index, const TensorShape& shape) {
  if (has_positional_sizes(shape)) return {};
  return join_rule_error(msg::kLowLevelConcatNotPositional, index, shape.kind_name());
}

// Grows `expected` by each further input along `axis`; every other position must agree.
base::Status accumulate_inputs(const ir_common::TensorLookup& tensors,
                               const kind::IndexList& inputs, std::uint8_t axis,
                               TensorShape& expected) {
  const std::size_t d = ir_common::ndim(expected);
  // Starts at 1 because `expected` already holds the first input. With a single input the loop
  // does nothing and that input's own shape is compared with the output.
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    const TensorLike* input = NPU_TRY(tensors.try_get(inputs[i]));
    NPU_TRY(require_positional(inputs[i], input->shape));
    const std::size_t input_ndim = ir_common::ndim(input->shape);
    // Equal axis counts make each position below d valid for both shapes in the loop that follows.
    if (input_ndim != d) {
      return base::equality_failed(msg::kLowLevelConcatNdimSentence, msg::kLowLevelConcatNdimLeft,
                                   input_ndim, msg::kLowLevelConcatNdimRight, d);
    }
    // d is at most 256, so every position below it fits 8 bits.
    for (std::size_t n = 0; n < d; ++n) {
      const auto position = static_cast<std::uint8_t>(n);
      const std::uint64_t size = ir_common::index(input->shape, position);
      // A reference into `expected`, so the sum stored below carries over to the next input.
      // Inputs [2, 8], [3, 8] and [4, 8] along axis 0 take the slot from 2 to 5 to 9, while
      // position 1 must read 8 each time.
      std::uint64_t& slot = ir_common::index_mut(expected, position);
      // An axis at or beyond d matches no position, in which case all sizes have to agree.
      if (n == axis) {
        const std::optional<std::uint64_t> sum = base::try_add(slot, size);
        if (!sum) return join_rule_error(msg::kLowLevelSumOverflow, "concatenated size", slot, size);
        slot = *sum;
      } else if (slot != size) {
        return base::equality_failed(msg::kLowLevelConcatSizeSentence, msg::kLowLevelConcatSizeLeft,
                                     slot, msg::kLowLevelConcatSizeRight, size);
      }
    }
  }
  return {};
}

// Tests the expectation again although the first input already passed: the sizes added along the
// axis may have made the last one too large to round up to its alignment.
base::Result<std::vector<std::uint64_t>> expected_padded_sizes(const TensorShape& expected) {
  if (!has_positional_sizes(expected)) {
    return join_rule_error(msg::kLowLevelConcatPaddedOverflow, expected);
  }
  return ir_common::padded_sizes(expected);
}

// Both sides are compared in padded form, so plain sizes may differ where padding makes them
// equal. A different number of axes also fails here, since the vectors then differ in length.
base::Status compare_joined_output(TensorIndex index, const TensorLike& output,
                            const std::vector<std::uint64_t>& expected) {
  NPU_TRY(require_positional(index, output.shape));
  const std::vector<std::uint64_t> actual = ir_common::padded_sizes(output.shape);
  if (actual == expected) return {};
  return join_rule_error(msg::kLowLevelConcatOutput, base::debug_string(actual),
                         base::debug_string(expected));
}

// Compares each input with the output rather than with its neighbours. An empty list passes, so
// the callers still have to test for emptiness themselves.
base::Status check_joined_element_types(const ir_common::TensorLookup& tensors,
                                 const kind::IndexList& inputs, TensorIndex output) {
  for (const TensorIndex input : inputs) NPU_TRY(verify_same_element_type(tensors, input, output));
  return {};
}

std::optional<BufferShape> low_level_buffer_of(const TensorShape& shape) {
  return ir_common::to_buffer_shape(shape);
}

using SlicedAxes = std::set<std::pair<AxisTag, std::uint64_t>>;

// One side of a transpose after its slices: the (tag, size) set of its in-slice and tail axes,
// and how often each tag occurs among them, which the set cannot tell.
struct TransposeSide {
  SlicedAxes axes;
  AxisCounts repeated;
};

// The (tag, size) of each in-slice and tail axis, a sliced axis taking the size of its first
// slice entry; the entry must lie within the axis. Unit axes do not change a layout and are left
// out of both the set and the counts.
base::Result<TransposeSide> transpose_side(const BufferShape& shape,
                                           const kind::AxisPairList& slices,
                                           std::string_view invalid) {
  TransposeSide side;
  for (const TagSize& axis : ir_common::slice_axes(shape)) {
    // The search is by tag alone, so two axes with the same tag both take the same entry, and
    // later entries for that tag are not looked at.
    const auto entry = std::find_if(slices.begin(), slices.end(),
                                    [&](const auto& s) { return s.first == axis.tag; });
    std::uint64_t size = axis.size;
    if (entry != slices.end()) {
      const auto [offset, sliced] = entry->second;
      // Each entry is an offset and a length. On an axis of 16, (4, 8) ends at 12 and leaves size
      // 8, while (12, 8) ends at 20 and is refused with the caller's text for its side.
      const std::optional<std::uint64_t> end = base::try_add(offset, sliced);
      if (!end) return join_rule_error(msg::kLowLevelSumOverflow, "slice", offset, sliced);
      if (axis.size < *end) return base::make_error(std::string(invalid));
      size = sliced;
    }
    // Tested after slicing, so an axis of 16 cut down to 1 drops out just like one that was 1 from
    // the start.
    if (size <= 1) continue;
    // Two axes (C, 4) leave a single element in the set but raise the count for C to 2.
    side.axes.emplace(axis.tag, size);
    ++side.repeated[axis.tag];
  }
  keep_repeated_axis_counts(side.repeated);
  return side;
}

TagSet transpose_tail_tags(const BufferShape& shape) {
  TagSet tags;
  for (const TagSize& axis : shape.tail_shape.inner) tags.insert(axis.tag);
  return tags;
}

// A sliced tail is one axis sliced from offset 0.
base::Status check_transpose_tail_slice(const BufferShape& shape, const kind::AxisPairList& slices,
                              std::string_view tails_text) {
  const auto tail_slices = values_of_tags_in_set(slices, transpose_tail_tags(shape));
  // A tail that is not sliced has nothing to meet, however many axes it has. This also makes
  // front() below valid.
  if (tail_slices.empty()) return {};
  const std::size_t tails = shape.tail_shape.inner.size();
  // Reached only when some tail axis is sliced; from here on the tail must consist of that one
  // axis.
  if (tails != 1) {
    return base::equality_failed("", tails_text, tails, msg::kLowLevelTransposeOne, std::size_t{1});
  }
  const auto [offset, size] = tail_slices.front();
  if (offset != 0) {
    return base::equality_failed("", msg::kLowLevelTransposeOffset, offset,
                                 msg::kLowLevelTransposeZero, std::uint64_t{0});
  }
  // The side's slices already kept this entry within the one tail axis, which is the whole tail
  // part: with offset 0 its size cannot exceed the part's volume, so no transpose reaches this.
  const std::optional<std::uint64_t> tail_volume = ir_common::try_part_volume(shape.tail_shape);
  if (tail_volume && size > *tail_volume) {
    return base::make_error(std::string(msg::kLowLevelTransposeTailSliceSize));
  }
  return {};
}

}  // namespace

// Works on one expected shape from start to end. Element types come first, then the axis against
// the first input's slice-major axis, then the sizes of the further inputs, and last the output.
base::Status verify_low_level_concatenation(const ir_common::TensorLookup& tensors,
                                            const kind::IndexList& inputs, TensorIndex output,
                                            ir_common::AxisIndex axis) {
  NPU_TRY(check_joined_element_types(tensors, inputs, output));
  // Must precede inputs.front(). The element type check above has nothing to visit for an empty
  // list and lets it through.
  if (inputs.empty()) return base::make_error(std::string(msg::kLowLevelConcatEmpty));
  const TensorLike* first = NPU_TRY(tensors.try_get(inputs.front()));
  // A working copy, because accumulate_inputs writes the grown sizes into it.
  TensorShape expected = first->shape;
  // Fetched before the axis rule because that rule's report prints the output's shape.
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  const std::uint64_t major = NPU_TRY(ir_common::slice_major_axis_index(expected));
  // The major index comes from the first input. An axis equal to it passes; one beyond it is
  // refused.
  if (major < axis.inner) return join_rule_error(msg::kLowLevelConcatMajor, axis.inner, out->shape);
  // The first input is tested here because accumulate_inputs tests only the inputs after it, yet
  // reads and writes this shape by position.
  NPU_TRY(require_positional(inputs.front(), expected));
  NPU_TRY(accumulate_inputs(tensors, inputs, axis.inner, expected));
  const std::vector<std::uint64_t> padded = NPU_TRY(expected_padded_sizes(expected));
  return compare_joined_output(output, *out, padded);
}

// Takes the same steps as concatenation but without the slice-major limit, so the axis may lie
// beyond the slice-major one.
base::Status verify_low_level_join(const ir_common::TensorLookup& tensors,
                                   const kind::IndexList& inputs, TensorIndex output,
                                   ir_common::AxisIndex axis) {
  NPU_TRY(check_joined_element_types(tensors, inputs, output));
  if (inputs.empty()) return base::make_error(std::string(msg::kLowLevelJoinEmpty));
  const TensorLike* first = NPU_TRY(tensors.try_get(inputs.front()));
  TensorShape expected = first->shape;
  NPU_TRY(require_positional(inputs.front(), expected));
  NPU_TRY(accumulate_inputs(tensors, inputs, axis.inner, expected));
  const std::vector<std::uint64_t> padded = NPU_TRY(expected_padded_sizes(expected));
  // The output is resolved last here, so a size mismatch among the inputs is reported before a
  // problem in comparing the output. The element type check has already been given the output's
  // index by then.
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  return compare_joined_output(output, *out, padded);
}

// The padding lies inside the existing layout, so input and output must have the same buffer form
// and the single pad entry has to fit an in-slice axis of it.
base::Status verify_low_level_intra_pad(const ir_common::TensorLookup& tensors, TensorIndex input,
                                        TensorIndex output, const kind::AxisPairList& output_pad) {
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const std::optional<BufferShape> in_buffer = low_level_buffer_of(in->shape);
  if (!in_buffer) return join_rule_error(msg::kLowLevelInputToBuffer, in->shape);
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  const std::optional<BufferShape> out_buffer = low_level_buffer_of(out->shape);
  if (!out_buffer) return join_rule_error(msg::kLowLevelOutputToBuffer, out->shape);
  if (*in_buffer != *out_buffer) {
    return join_rule_error(msg::kLowLevelIntraPadSame, *in_buffer, *out_buffer);
  }
  // An empty list is refused as well as a longer one; the checks below therefore deal with exactly
  // one entry.
  if (output_pad.size() != 1) return base::make_error(std::string(msg::kLowLevelIntraPadOne));
  TagSet in_slice_tags;
  // The output's tags serve for the input too, since the two buffer forms were found equal above.
  for (const TagSize& axis : out_buffer->in_slice_shape.inner) in_slice_tags.insert(axis.tag);
  std::vector<AxisTag> pad_tags;
  for (const auto& entry : output_pad) pad_tags.push_back(entry.first);
  if (!all_tags_in_set(pad_tags, in_slice_tags)) {
    return join_rule_error(msg::kLowLevelIntraPadInSlice, base::debug_string(output_pad),
                           *out_buffer);
  }
  // Comes before ranges_fit_axes, so that function is reached only with amounts whose sum fits 64
  // bits.
  for (const auto& [tag, amounts] : output_pad) {
    if (!base::try_add(amounts.first, amounts.second)) {
      return join_rule_error(msg::kLowLevelSumOverflow, "pad amounts", amounts.first,
                             amounts.second);
    }
  }
  if (!ranges_fit_axes(output_pad, *out_buffer)) {
    return join_rule_error(msg::kLowLevelIntraPadValid, base::debug_string(output_pad), *in_buffer,
                           *out_buffer);
  }
  return {};
}

// Treats a transpose as a reordering of in-slice and tail axes: once each side's slices are
// applied, both must hold the same axes, in whatever order and on whichever side of the in-slice
// and tail boundary. For example, in-slice H 4 with tail C 8 matches in-slice C 8 with tail H 4.
base::Status verify_low_level_transpose_2(const ir_common::TensorLookup& tensors,
                                          TensorIndex input, TensorIndex output,
                                          const kind::AxisPairList& input_slice,
                                          const kind::AxisPairList& output_slice,
                                          const kind::AxisTagList& broadcast_axes) {
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const std::optional<BufferShape> in_buffer = low_level_buffer_of(in->shape);
  if (!in_buffer) return join_rule_error(msg::kLowLevelInputToBuffer, in->shape);
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  const std::optional<BufferShape> out_buffer = low_level_buffer_of(out->shape);
  if (!out_buffer) return join_rule_error(msg::kLowLevelOutputToBuffer, out->shape);
  // Partitioning has to be the same on both sides, because the comparison below covers only the
  // in-slice and tail axes and would not notice a change in it.
  if (in_buffer->partitioning_shape != out_buffer->partitioning_shape) {
    return base::equality_failed(
        msg::kLowLevelTransposePartitioning, msg::kLowLevelTransposeInputPartitioning,
        in_buffer->partitioning_shape, msg::kLowLevelTransposeOutputPartitioning,
        out_buffer->partitioning_shape);
  }
  // Applies the slices and rejects any that leave their axis, so the steps below work with sizes
  // already known to be in range.
  const TransposeSide in_side =
      NPU_TRY(transpose_side(*in_buffer, input_slice, msg::kLowLevelTransposeInputSlice));
  const TransposeSide out_side =
      NPU_TRY(transpose_side(*out_buffer, output_slice, msg::kLowLevelTransposeOutputSlice));
  // Sets ignore order, which lets a pure reordering pass, but they also fold equal (tag, size)
  // pairs into one.
  if (in_side.axes != out_side.axes) {
    return base::equality_failed(msg::kLowLevelTransposeAxes, msg::kLowLevelTransposeInputAxes,
                                 in_side.axes, msg::kLowLevelTransposeOutputAxes, out_side.axes);
  }
  // Catches what that folding hides: C 4 twice on one side and once on the other give equal sets
  // but different counts.
  if (in_side.repeated != out_side.repeated) {
    return base::equality_failed(msg::kLowLevelTransposeAxes, msg::kLowLevelTransposeInputRepeats,
                                 in_side.repeated, msg::kLowLevelTransposeOutputRepeats,
                                 out_side.repeated);
  }
  // Has to follow transpose_side, whose bounds check on the slices it relies on. Input and output
  // are tested separately, so a slice on one tail asks nothing of the other side.
  NPU_TRY(check_transpose_tail_slice(*in_buffer, input_slice, msg::kLowLevelTransposeInputTails));
  NPU_TRY(check_transpose_tail_slice(*out_buffer, output_slice, msg::kLowLevelTransposeOutputTails));
  const TagSet input_tails = transpose_tail_tags(*in_buffer);
  // A broadcast axis must not be one of the input's tail axes. Only the input is consulted; the
  // output's tail tags play no part.
  if (!no_tag_in_set(broadcast_axes, input_tails)) {
    return join_rule_error(msg::kLowLevelTransposeBroadcast, base::debug_string(broadcast_axes),
                           base::debug_string(input_tails));
  }
  return {};
}

}  // namespace npu::ir
