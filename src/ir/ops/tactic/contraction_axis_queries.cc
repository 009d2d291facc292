/*
 * Walks contraction axes to give overflow-checked size products, label groups and stride-size
 * pairs. Both public products run one shared loop and differ only in the factor an axis
 * contributes. An overflow comes back as an error report, while an axis lacking the label or
 * stride a query needs panics. The groups point at the caller's axes, so these must outlive the
 * result.
 */
#include "ir/ops/tactic/contraction_axis_queries.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/checked.h"
#include "base/panic.h"
#include "ir/ops/tactic/tu_contraction_messages.h"

namespace npu::ir {

namespace contraction_queries {

template <class Factor>
base::Result<std::uint64_t> contraction_size_product(AxisLists lists, Factor factor) {
  std::uint64_t product = 1;
  for (std::span<const TuContractionAxis> list : lists) {
    for (const TuContractionAxis& axis : list) {
      std::optional<std::uint64_t> next = base::try_mul(product, factor(axis));
      // The walk stops at the first overflow, so order matters with a zero size: 0 met first keeps
      // the product at 0, but sizes 2^40, 2^40, 0 fail before the 0 is reached.
      if (!next) return base::ErrorReport(std::string(base::panic_text::kMulOverflow));
      product = *next;
    }
  }
  return product;
}

}  // namespace contraction_queries

base::Result<std::uint64_t> axis_size_product(AxisLists lists) {
  return contraction_queries::contraction_size_product(
      lists, [](const TuContractionAxis& axis) { return axis.size; });
}

base::Result<std::uint64_t> non_contraction_size_product(AxisLists lists) {
  return contraction_queries::contraction_size_product(lists, [](const TuContractionAxis& axis) {
    // Sizes 4, 8 (contraction) and 2 give 4 * 1 * 2 = 8 here, against 64 from `axis_size_product`.
    return axis.is_contraction ? std::uint64_t{1} : axis.size;
  });
}

std::vector<LabelAxes> group_axes_by_label(std::span<const TuContractionAxis* const> axes) {
  std::vector<LabelAxes> groups;
  std::unordered_map<std::string_view, std::size_t> position_of_label;
  for (const TuContractionAxis* axis : axes) {
    const ir_common::AxisTagLabel* label = axis->tag.label_ptr();
    if (label == nullptr) base::panic(std::string(contraction_message::kAxisWithoutLabel));
    // The map stores an index, since `groups` may reallocate as it grows. `groups.size()` is read
    // before the push, so it is the new group's position: labels A, B, A give group 0 two axes and
    // group 1 one.
    auto [entry, added] = position_of_label.try_emplace(label->inner, groups.size());
    if (added) groups.push_back(LabelAxes{label->inner, {}});
    groups[entry->second].axes.push_back(axis);
  }
  return groups;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> stride_size_pairs(
    std::span<const TuContractionAxis* const> axes) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  pairs.reserve(axes.size());
  for (const TuContractionAxis* axis : axes) {
    std::optional<std::uint64_t> stride = axis->tag.stride_opt();
    if (!stride) base::panic(std::string(contraction_message::kAxisWithoutStride));
    pairs.emplace_back(*stride, axis->size);
  }
  return pairs;
}

}  // namespace npu::ir
