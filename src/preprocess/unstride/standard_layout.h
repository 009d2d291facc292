#pragma once
// The three steps that find a densely stored standard layout for a strided view and the aten
// copy operators that lead from it to the view, on plain lists of sizes and strides:
//   expand       zero-stride axes (inputs only) are recreated by unsqueezing and expanding;
//   permutation  a stride order other than row-major is undone by one PermuteCopy (for an
//                output only when its strides lay it out densely: it is never sliced);
//   slice        gaps between rows, or elements of the innermost axis spaced apart, are cut
//                out of a larger standard tensor (inputs only).
// A reverse operator is the shape of the tensor on the standard side of its copy operator (what
// it reads for an input, what it writes for an output) with the operator. Lists run from the
// view towards the standard tensor: the last pair's shape is the standard shape.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "aten/aten.h"

namespace npu::preprocess {

using ReverseOperator = std::pair<std::vector<std::uint64_t>, aten::Aten>;
using ReverseOperators = std::vector<ReverseOperator>;
// One extent per axis of the standard order; none where the strides fix none.
using ExpectedExtents = std::vector<std::optional<std::uint64_t>>;

// The pairs that recreate the zero-stride axes (none when there are none); `sizes` and
// `strides` become those of the other axes.
ReverseOperators get_expand_op_and_shape_for_standard_layout(std::vector<std::uint64_t>& sizes,
                                                             std::vector<std::uint64_t>& strides);

// The permutation pair, when the strides are not in row-major order, and for an input the slice
// pairs after it; nothing when the view cannot be expressed so (an output whose strides overlap
// or leave gaps out of row-major order included). Sizes all 1 give one ViewCopy.
std::optional<ReverseOperators> get_permutation_slice_op_and_shape_for_standard_layout(
    std::span<const std::uint64_t> sizes, std::span<const std::uint64_t> strides, bool is_input);

// The slices that cut the view (sizes in standard order) out of the standard tensor the
// expected extents describe, in ascending axis order; nothing when an extent is exceeded or
// unknown.
std::optional<ReverseOperators> get_slice_op_and_shape_for_standard_layout(
    std::span<const std::uint64_t> sizes, std::uint64_t lowest_stride,
    std::span<const std::optional<std::uint64_t>> expected_shape_from_stride);

}  // namespace npu::preprocess
