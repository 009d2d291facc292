#pragma once
// Cutting one axis of a strided walk, named by a selector: slicing a range out of it, unfolding
// it into window positions and window elements, and splitting it into an outer and an inner
// axis, and inserting a new axis before a named one. The feed buffer and the vector register-file
// indexer of the tensor unit build their walks with them.
//
// Refusals are error reports and leave the walk unchanged.

#include <cstdint>
#include <optional>
#include <utility>

#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/shapes/strided_axes.h"

namespace npu::ir_common {

// Keeps positions start..end of the selected axis: its size becomes end - start and the base
// moves by start x its stride. Fails with "cannot slice <axis> by <start>..<end>" unless
// start < size and 1 <= end <= size, and when the selector names no axis.
base::Status slice_axis(AxesBase& walk, const AxisSelector& selector, std::uint64_t start,
                        std::uint64_t end);

// The selected axis (size n, stride s) becomes the window positions (n - window + 1, stride s,
// label + "/f") followed by the window elements (window, stride s, label + "/w"); an unlabelled
// tag stays on both. Fails when the selector names no axis or the window exceeds n + 1.
base::Status unfold_window(AxesBase& walk, const AxisSelector& selector, std::uint64_t window);

// Splits the selected axis of size n into an outer axis of n / factor positions (stride x
// factor), inserted before it, and the axis itself keeping `factor` positions; tags from
// AxisTag::split_outer_inner. Gives the (outer, inner) pair, or nothing with the walk unchanged
// when the selector names no axis or `factor` does not divide n. Fails for the selector End, an
// axis of size 0 and a factor of 0.
base::Result<std::optional<std::pair<TagSizeStride, TagSizeStride>>> split_axis(
    AxesBase& walk, const AxisSelector& selector, std::uint64_t factor);

// Inserts the axis {Label `label`, size, stride 0} before the axis the selector names, or appends
// it when the selector names none (End, or an index past the axes). Never fails.
void insert_axis(AxesBase& walk, const AxisSelector& selector, std::uint64_t size,
                 AxisTagLabel label);

}  // namespace npu::ir_common
