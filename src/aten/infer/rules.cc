/*
 * Checks and converts the arguments of output-shape inference and works out the sizes left by
 * broadcasts and reductions. The functions keep no state between calls: results are new values,
 * and the lists passed in are not changed. Signed dims become unsigned axes in normalize_dims, and
 * apply_keepdim takes axes in that unsigned form, so normalisation has to come before the
 * reduction.
 */
#include "aten/infer/rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "alu/shape_rules.h"
#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/panic.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"
#include "utils/index_in_range.h"

namespace npu::aten::infer {

base::Status require_inputs(std::span<const SizeList> inputs, std::size_t count) {
  if (inputs.size() != count) return base::make_error(std::string(messages::kInputCount));
  return {};
}

base::Result<SizeList> concrete_sizes(const ir_common::TensorShape& shape) {
  if (const auto* dynamic = shape.get_if<ir_common::DynamicShape>()) {
    // A dynamic shape passes only in its Determined state, and it then falls through to the common
    // size query at the end. The refusals have to precede that query because they cover the kinds
    // without a number for every axis.
    if (!std::holds_alternative<ir_common::dynamic_shape::Determined>(dynamic->value)) {
      return base::make_error(std::string(messages::kUndeterminedSizes));
    }
  }
  if (shape.get_if<ir_common::DynamicStridedShape>() != nullptr) {
    return base::make_error(std::string(messages::kSymbolicSizes));
  }
  if (shape.get_if<ir_common::SplitShape>() != nullptr) {
    NPU_BAIL(messages::kNoConcreteSizes, shape.kind_name());
  }
  return ir_common::sizes(shape);
}

base::Result<SizeList> broadcast_pair(const SizeList& a, const SizeList& b) {
  // The spans only view a and b, so neither list is copied, and both must outlive the broadcast
  // call.
  const std::array<std::span<const std::uint64_t>, 2> lists = {a, b};
  auto out = alu::broadcast_all(lists);
  if (!out) NPU_BAIL(messages::kIncompatibleShapes2, base::dbg(a), base::dbg(b));
  return std::move(*out).to_vector();
}

base::Result<SizeList> broadcast_triple(const SizeList& a, const SizeList& b, const SizeList& c) {
  const std::array<std::span<const std::uint64_t>, 3> lists = {a, b, c};
  auto out = alu::broadcast_all(lists);
  if (!out) NPU_BAIL(messages::kIncompatibleShapes3, base::dbg(a), base::dbg(b), base::dbg(c));
  return std::move(*out).to_vector();
}

base::Result<std::vector<std::size_t>> normalize_dims(const std::vector<std::int64_t>* dims,
                                                      std::size_t rank) {
  std::vector<std::size_t> axes;
  // A null pointer and an empty list take the same path: for rank 3 both give axes 0, 1, 2.
  if (dims == nullptr || dims->empty()) {
    for (std::size_t axis = 0; axis < rank; ++axis) axes.push_back(axis);
    return axes;
  }
  const auto len = base::narrow<std::int64_t>(rank);
  axes.reserve(dims->size());
  // With rank 4, the dims -1, 1 become the axes 3, 1. The order is kept and nothing is
  // deduplicated, so a caller that can't accept repeats has to look for them itself.
  for (std::int64_t dim : *dims) axes.push_back(NPU_TRY(utils::align::index_in_range(dim, len)));
  return axes;
}

std::optional<SizeList> collect_tensor_indices(std::span<const std::int64_t> values) {
  SizeList out;
  out.reserve(values.size());
  for (std::int64_t value : values) {
    // An empty input gives an empty list, which is a different answer from nullopt.
    if (value < 0) return std::nullopt;
    out.push_back(static_cast<std::uint64_t>(value));
  }
  return out;
}

base::Result<std::uint64_t> to_size(std::int64_t value) {
  // The test has to come before the cast, which would turn -1 into the largest 64-bit value
  // instead of failing.
  if (value < 0) return base::make_error(std::string(base::panic_text::kNarrowing));
  return static_cast<std::uint64_t>(value);
}

base::Result<std::size_t> normalize_dim(std::int64_t dim, std::size_t rank) {
  const std::size_t axis =
      NPU_TRY(utils::align::index_in_range(dim, base::narrow<std::int64_t>(rank)));
  return axis;
}

base::Result<SizeList> apply_keepdim(const SizeList& sizes, std::span<const std::size_t> axes,
                                     bool keepdim) {
  SizeList out = sizes;
  if (keepdim) {
    // A repeated axis does no harm here, since it writes 1 to the same place twice.
    for (std::size_t axis : axes) base::at(out, axis) = 1;
    return out;
  }
  std::vector<std::size_t> sorted(axes.begin(), axes.end());
  // Both adjacent_find and binary_search below need sorted axes. Sizes 2, 3, 4 with axes 2, 0 sort
  // to 0, 2 and leave the single size 3.
  std::sort(sorted.begin(), sorted.end());
  if (auto repeat = std::adjacent_find(sorted.begin(), sorted.end()); repeat != sorted.end()) {
    NPU_BAIL(messages::kRepeatedDim, *repeat);
  }
  out.clear();
  for (std::size_t axis = 0; axis < sizes.size(); ++axis) {
    if (!std::binary_search(sorted.begin(), sorted.end(), axis)) out.push_back(sizes[axis]);
  }
  return out;
}

base::Result<std::int64_t> per_axis_entry(std::string_view op, std::string_view attribute,
                                          std::span<const std::int64_t> list, std::size_t j) {
  if (list.empty()) NPU_BAIL(messages::kEmptyWindowList, op, attribute, j);
  // With the list 2, 5, axis 1 reads 5, while axis 2 lies past the end and falls back to 2.
  return j < list.size() ? list[j] : list.front();
}

}  // namespace npu::aten::infer
