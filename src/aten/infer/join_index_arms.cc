// The arms of the joining, splitting and advanced-indexing variants, and of the variants whose
// output has the sizes of one input.
#include <string>
#include <utility>

#include "alu/shape_rules.h"
#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/panic.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::aten::infer {

namespace {

// Pieces of one split are each a full size list: a count this large comes only from a corrupt
// graph, and is refused before it is allocated.
constexpr std::uint64_t kMaxSplitPieces = std::uint64_t{1} << 20;

SizeList with_size_at(const SizeList& sizes, std::size_t axis, std::uint64_t size) {
  SizeList out = sizes;
  out[axis] = size;
  return out;
}

}  // namespace

base::Result<std::uint64_t> sum_sizes_along_axis(const ir_common::TensorLookup& lookup,
                                                 std::span<const ir_common::TensorIndex> tensors,
                                                 std::size_t axis) {
  std::uint64_t sum = 0;
  for (ir_common::TensorIndex index : tensors) {
    const ir_common::TensorLike* tensor = NPU_TRY(lookup.try_get(index));
    const SizeList sizes = NPU_TRY(concrete_sizes(tensor->shape));
    if (axis >= sizes.size()) NPU_BAIL(messages::kAxisBeyondRank, index.value, base::dbg(sizes), axis);
    const auto next = base::try_add(sum, sizes[axis]);
    if (!next) NPU_BAIL(messages::kAxisSumOverflow, axis);
    sum = *next;
  }
  return sum;
}

// The first tensor gives the rank and the other sizes; the later tensors' other axes are not
// compared with it.
base::Result<SizeLists> concatenate(std::span<const ir_common::TensorIndex> tensors, std::int64_t dim,
                                    Inputs inputs, const ir_common::TensorLookup& lookup) {
  if (!inputs.empty()) return base::make_error(std::string(messages::kCatInputs));
  if (tensors.empty()) return base::make_error(std::string(messages::kCatNoTensors));
  const ir_common::TensorLike* first = NPU_TRY(lookup.try_get(tensors.front()));
  SizeList out = NPU_TRY(concrete_sizes(first->shape));
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size()));
  out[axis] = NPU_TRY(sum_sizes_along_axis(lookup, tensors, axis));
  return SizeLists{std::move(out)};
}

// The pieces need not add up to the input's size.
base::Result<SizeLists> split_with_sizes(std::span<const std::int64_t> split_sizes, std::int64_t dim,
                                         Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& x = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, x.size()));
  SizeLists out;
  out.reserve(split_sizes.size());
  for (std::int64_t piece : split_sizes) out.push_back(with_size_at(x, axis, NPU_TRY(to_size(piece))));
  return out;
}

// A negative split_size is read as an unsigned divisor, so it is larger than any size: one
// piece holding the whole axis.
base::Result<SizeLists> split_equal(std::int64_t split_size, std::int64_t dim, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& x = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, x.size()));
  if (split_size == 0) return base::make_error(std::string(messages::kSplitZeroSize));
  const auto piece = static_cast<std::uint64_t>(split_size);
  const std::uint64_t whole = x[axis] / piece;
  const std::uint64_t rest = x[axis] % piece;
  const std::uint64_t count = whole + (rest != 0 ? 1 : 0);
  if (count > kMaxSplitPieces) NPU_BAIL(messages::kSplitTooManyPieces, count, kMaxSplitPieces);
  SizeLists out(static_cast<std::size_t>(whole), with_size_at(x, axis, piece));
  if (rest != 0) out.push_back(with_size_at(x, axis, rest));
  return out;
}

// The index tensors broadcast together and replace the axes they index: in place when they
// stand side by side, at the front when an absent entry separates them (as numpy does).
base::Result<SizeLists> advanced_index(
    const std::optional<std::vector<std::optional<ir_common::TensorIndex>>>& indices,
    Inputs inputs, const ir_common::TensorLookup& lookup) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& x = inputs[0];
  if (!indices) return SizeLists{x};
  SizeLists index_shapes;
  SizeList kept;
  std::size_t absent_before_first = 0;
  bool separated = false;
  for (std::size_t j = 0; j < indices->size(); ++j) {
    const std::optional<ir_common::TensorIndex>& entry = (*indices)[j];
    if (entry) {
      const ir_common::TensorLike* tensor = NPU_TRY(lookup.try_get(*entry));
      // A present entry after an absent one that follows a present one breaks the run.
      if (!index_shapes.empty() && j > 0 && !(*indices)[j - 1]) separated = true;
      index_shapes.push_back(NPU_TRY(concrete_sizes(tensor->shape)));
    } else {
      if (j >= x.size()) NPU_BAIL(messages::kTooManyIndices, indices->size(), x.size());
      kept.push_back(x[j]);
      if (index_shapes.empty()) ++absent_before_first;
    }
  }
  if (indices->size() > x.size()) NPU_BAIL(messages::kTooManyIndices, indices->size(), x.size());
  kept.insert(kept.end(), x.begin() + static_cast<std::ptrdiff_t>(indices->size()), x.end());
  auto broadcast = alu::broadcast_all(index_shapes);
  if (!broadcast) NPU_BAIL(messages::kIncompatibleIndexShapes, base::dbg(index_shapes));
  const std::size_t at = separated ? 0 : absent_before_first;
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), broadcast->begin(), broadcast->end());
  return SizeLists{std::move(kept)};
}

base::Result<SizeLists> sizes_of_input(std::size_t which, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  return SizeLists{inputs[which]};
}

}  // namespace npu::aten::infer
