#include "preprocess/unstride/standard_layout.h"

#include <algorithm>
#include <string>

#include "base/checked.h"
#include "base/debug.h"
#include "base/panic.h"
#include "base/trace.h"
#include "preprocess/unstride/messages.h"

namespace npu::preprocess {

namespace {

using Sizes = std::vector<std::uint64_t>;

// Aten attributes are signed; sizes and axes past the signed range are not representable.
std::vector<std::int64_t> layout_i64_list(std::span<const std::uint64_t> values) {
  std::vector<std::int64_t> out;
  out.reserve(values.size());
  for (const std::uint64_t v : values) out.push_back(base::narrow<std::int64_t>(v));
  return out;
}

// Whether the axes of more than one element, taken by ascending stride, store every element once
// and without gaps (size-1 axes hold one element whatever their stride). Only such a layout is a
// permutation of a standard tensor: overlapping strides read elements twice, gaps skip memory.
// A tensor without elements has no layout to keep.
bool permutes_a_dense_layout(std::span<const std::uint64_t> sizes,
                             std::span<const std::uint64_t> strides) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> axes;  // (stride, size)
  for (std::size_t axis = 0; axis < sizes.size(); ++axis) {
    if (sizes[axis] == 0) return true;
    if (sizes[axis] > 1) axes.emplace_back(strides[axis], sizes[axis]);
  }
  std::sort(axes.begin(), axes.end());
  std::uint64_t next_stride = 1;
  for (const auto& [stride, size] : axes) {
    if (stride != next_stride) return false;
    const std::optional<std::uint64_t> extent = base::try_mul(stride, size);
    if (!extent) return false;
    next_stride = *extent;
  }
  return true;
}

base::TraceSpan enter_layout_span(std::string_view name, auto make_fields) {
  return base::TraceSpan::enter(unstride_messages::kTraceTarget, base::TraceLevel::Debug, name,
                                make_fields);
}

}  // namespace

ReverseOperators get_expand_op_and_shape_for_standard_layout(Sizes& sizes, Sizes& strides) {
  const base::TraceSpan span = enter_layout_span("get_expand_op_and_shape_for_standard_layout", [&] {
    return base::TraceFields{{"sizes", base::debug_string(sizes)},
                             {"strides", base::debug_string(strides)}};
  });
  Sizes kept_sizes;
  Sizes kept_strides;
  std::vector<std::size_t> zero_stride_axes;
  const std::size_t ndim = std::min(sizes.size(), strides.size());
  for (std::size_t axis = 0; axis < ndim; ++axis) {
    if (strides[axis] != 0) {
      kept_sizes.push_back(sizes[axis]);
      kept_strides.push_back(strides[axis]);
    } else {
      zero_stride_axes.push_back(axis);
    }
  }
  if (zero_stride_axes.empty()) return {};

  ReverseOperators pairs;
  Sizes current = kept_sizes;
  for (const std::size_t axis : zero_stride_axes) {
    // Every axis before this one is back in `current` already.
    NPU_ASSERT(axis <= current.size());
    const auto position = current.begin() + static_cast<std::ptrdiff_t>(axis);
    pairs.emplace_back(current, aten::Aten(aten::op::UnsqueezeCopy{base::narrow<std::int64_t>(axis)}));
    Sizes unsqueezed = current;
    unsqueezed.insert(unsqueezed.begin() + static_cast<std::ptrdiff_t>(axis), 1);
    current.insert(position, sizes[axis]);
    pairs.emplace_back(std::move(unsqueezed),
                       aten::Aten(aten::op::ExpandCopy{layout_i64_list(current), false}));
  }
  std::reverse(pairs.begin(), pairs.end());
  sizes = std::move(kept_sizes);
  strides = std::move(kept_strides);
  return pairs;
}

std::optional<ReverseOperators> get_permutation_slice_op_and_shape_for_standard_layout(
    std::span<const std::uint64_t> sizes, std::span<const std::uint64_t> strides, bool is_input) {
  const base::TraceSpan span =
      enter_layout_span("get_permutation_slice_op_and_shape_for_standard_layout", [&] {
        return base::TraceFields{{"sizes", base::debug_string(sizes)},
                                 {"strides", base::debug_string(strides)},
                                 {"is_input", base::debug_string(is_input)}};
      });
  if (std::all_of(sizes.begin(), sizes.end(), [](std::uint64_t s) { return s == 1; })) {
    ReverseOperators pairs;
    pairs.emplace_back(Sizes(sizes.begin(), sizes.end()),
                       aten::Aten(aten::op::ViewCopy{layout_i64_list(sizes)}));
    return pairs;
  }

  // (axis, stride) by ascending stride, ties by ascending axis.
  const std::size_t ndim = sizes.size();
  std::vector<std::pair<std::size_t, std::uint64_t>> order;
  for (std::size_t axis = 0; axis < strides.size(); ++axis) order.emplace_back(axis, strides[axis]);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });

  // The extent each stride allows the axis below it. A zero stride (an output's broadcast axis
  // beside another axis) allows no standard layout.
  ExpectedExtents reverse_ordered_shape(order.size());
  for (std::size_t k = 0; k + 1 < order.size(); ++k) {
    const std::uint64_t stride = order[k].second;
    const std::uint64_t next = order[k + 1].second;
    if (stride == 0) return std::nullopt;
    if (base::rem(next, stride) == 0) reverse_ordered_shape[k] = base::div(next, stride);
  }
  NPU_ASSERT(reverse_ordered_shape.size() == ndim);

  bool needs_permutation = false;
  Sizes permuted(ndim);
  for (std::size_t k = 0; k < ndim; ++k) {
    const std::size_t standard_position = ndim - 1 - k;
    if (order[k].first != standard_position) needs_permutation = true;
    permuted[standard_position] = sizes[order[k].first];
  }

  // An output is never sliced, so its strides must lay it out densely for the permutation to
  // describe its memory; otherwise it stays strided.
  if (needs_permutation && !is_input && !permutes_a_dense_layout(sizes, strides)) {
    return std::nullopt;
  }

  ReverseOperators pairs;
  if (needs_permutation) {
    std::vector<std::int64_t> dims(ndim);
    for (std::size_t k = 0; k < ndim; ++k) {
      const std::size_t standard_position = ndim - 1 - k;
      if (is_input) {
        dims[order[k].first] = base::narrow<std::int64_t>(standard_position);
      } else {
        dims[standard_position] = base::narrow<std::int64_t>(order[k].first);
      }
    }
    pairs.emplace_back(permuted, aten::Aten(aten::op::PermuteCopy{std::move(dims)}));
  }
  if (is_input) {
    const ExpectedExtents expected(reverse_ordered_shape.rbegin(), reverse_ordered_shape.rend());
    const std::uint64_t lowest_stride = order.empty() ? 1 : order.front().second;
    std::optional<ReverseOperators> slices =
        get_slice_op_and_shape_for_standard_layout(permuted, lowest_stride, expected);
    if (!slices) return std::nullopt;
    for (ReverseOperator& slice : *slices) pairs.push_back(std::move(slice));
  }
  return pairs;
}

std::optional<ReverseOperators> get_slice_op_and_shape_for_standard_layout(
    std::span<const std::uint64_t> sizes, std::uint64_t lowest_stride,
    std::span<const std::optional<std::uint64_t>> expected_shape_from_stride) {
  const base::TraceSpan span = enter_layout_span("get_slice_op_and_shape_for_standard_layout", [&] {
    return base::TraceFields{{"sizes", base::debug_string(sizes)},
                             {"lowest_stride", base::debug_string(lowest_stride)},
                             {"expected_shape_from_stride",
                              base::debug_string(expected_shape_from_stride)}};
  });
  NPU_ASSERT(sizes.size() == expected_shape_from_stride.size());
  const std::size_t ndim = sizes.size();
  const auto outermost =
      std::find_if(sizes.begin(), sizes.end(), [](std::uint64_t s) { return s > 1; });
  if (outermost == sizes.end()) return ReverseOperators{};
  const std::size_t first = static_cast<std::size_t>(outermost - sizes.begin());
  for (std::size_t j = first + 1; j < ndim; ++j) {
    if (!expected_shape_from_stride[j]) return std::nullopt;
  }

  ReverseOperators pairs;
  Sizes new_sizes(sizes.begin(), sizes.end());
  // Cuts the axis at `position` out of `extent` standard elements, every `step`-th of them.
  const auto slice = [&](std::size_t position, std::uint64_t extent, std::uint64_t step) {
    const std::optional<std::uint64_t> standard_size = base::try_mul(extent, step);
    const std::optional<std::uint64_t> end = base::try_mul(sizes[position], step);
    if (!standard_size || !end) return false;
    const std::optional<std::int64_t> signed_end = base::try_narrow<std::int64_t>(*end);
    const std::optional<std::int64_t> signed_step = base::try_narrow<std::int64_t>(step);
    if (!signed_end || !signed_step) return false;
    new_sizes[position] = *standard_size;
    pairs.emplace_back(new_sizes, aten::Aten(aten::op::SliceCopyTensor{
                                      base::narrow<std::int64_t>(position), std::nullopt,
                                      *signed_end, *signed_step}));
    return true;
  };
  for (std::size_t j = first + 1; j < ndim; ++j) {
    const std::uint64_t expected = *expected_shape_from_stride[j];
    if (sizes[j] > expected) return std::nullopt;
    const std::uint64_t step = j == ndim - 1 ? lowest_stride : 1;
    // Elements of the innermost axis spaced apart are cut out with their step even where the
    // axis fills its extent: a standard tensor of the plain sizes would hold them side by side.
    if (sizes[j] == expected && step == 1) continue;
    if (!slice(j, expected, step)) return std::nullopt;
  }
  // The outermost non-trivial axis as the innermost one: nothing bounds its extent but its step.
  if (first == ndim - 1 && lowest_stride > 1 && !slice(first, sizes[first], lowest_stride)) {
    return std::nullopt;
  }
  return pairs;
}

}  // namespace npu::preprocess
