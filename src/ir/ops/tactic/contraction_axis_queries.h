#pragma once
// Queries over the axes of a tensor-unit contraction that its check builds on: products of
// sizes over a run of axis lists, and the axes grouped by label with their (stride, size) pairs.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir/ops/tactic/tu_contraction.h"

namespace npu::ir {

// Lists walked in order, each from its first axis to its last.
using AxisLists = std::initializer_list<std::span<const TuContractionAxis>>;

// The product of every axis's size; 1 without axes. A product past 64 bits is an error report.
base::Result<std::uint64_t> axis_size_product(AxisLists lists);
// As axis_size_product, a contraction axis counting 1.
base::Result<std::uint64_t> non_contraction_size_product(AxisLists lists);

// The axes of one label, in walk order.
struct LabelAxes {
  std::string label;
  std::vector<const TuContractionAxis*> axes;
};

// The axes by label, labels in the order they first appear. Stops on an axis without a label.
std::vector<LabelAxes> group_axes_by_label(std::span<const TuContractionAxis* const> axes);
// (stride, size) of each axis, in order. Stops on an axis without a stride.
std::vector<std::pair<std::uint64_t, std::uint64_t>> stride_size_pairs(
    std::span<const TuContractionAxis* const> axes);

}  // namespace npu::ir
