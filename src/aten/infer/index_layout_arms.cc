// The arms of the embeddings, of selecting, squeezing, unbinding and top-k along an axis, of
// repeats and of the sizes given as attributes (strided views, strided and permutation creation).
#include <algorithm>
#include <optional>
#include <utility>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"

namespace npu::aten::infer {

namespace {

// Bounds the outputs of one unbind, as for the equal splits.
constexpr std::uint64_t kMaxUnbindOutputs = std::uint64_t{1} << 20;

base::Status require_rank(std::string_view op, std::string_view operand, const SizeList& sizes,
                          std::size_t rank) {
  if (sizes.size() != rank) NPU_BAIL(messages::kOperandRank, op, operand, base::dbg(sizes), rank);
  return {};
}

base::Result<SizeList> sizes_from_list(std::string_view op, std::span<const std::int64_t> size,
                                       std::span<const std::int64_t> stride) {
  if (size.size() != stride.size()) {
    NPU_BAIL(messages::kStrideLength, op, base::dbg(size), base::dbg(stride));
  }
  SizeList out;
  for (std::int64_t s : size) {
    if (s < 0) NPU_BAIL(messages::kNegativeAttribute, op, "size", base::dbg(size));
    out.push_back(static_cast<std::uint64_t>(s));
  }
  return out;
}

}  // namespace

// weight [num_embeddings, embedding_dim] and indices of any sizes: one row per index.
base::Result<SizeLists> embedding(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  NPU_TRY(require_rank("Embedding", "weight", inputs[0], 2));
  SizeList out = inputs[1];
  out.push_back(inputs[0][1]);
  return SizeLists{std::move(out)};
}

// grad_output [..., embedding_dim] and indices: the gradient of a [num_weights, embedding_dim]
// weight.
base::Result<SizeLists> embedding_dense_backward(std::int64_t num_weights, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  if (inputs[0].empty()) {
    NPU_BAIL(messages::kOperandRank, "EmbeddingDenseBackward", "grad_output", "[]", "at least 1");
  }
  const std::uint64_t rows = NPU_TRY(to_size(num_weights));
  return SizeLists{{rows, inputs[0].back()}};
}

// weight [N, D], indices [I] and offsets [B]; with include_last_offset the last offset closes the
// last bag. Outputs: the bags, offset2bag, bag_size and max_indices. The CPU kernel sums half and
// single-precision weights of unit inner strides without a padding index on a fast path that
// fills no offset2bag.
base::Result<SizeLists> embedding_bag(const op::EmbeddingBag& p, bool fast_sum_weight, Inputs inputs,
                                      const ir_common::TensorLookup& lookup) {
  NPU_TRY(require_inputs(inputs, 3));
  NPU_TRY(require_rank("EmbeddingBag", "weight", inputs[0], 2));
  NPU_TRY(require_rank("EmbeddingBag", "indices", inputs[1], 1));
  NPU_TRY(require_rank("EmbeddingBag", "offsets", inputs[2], 1));
  if (p.mode < 0 || p.mode > 2) NPU_BAIL(messages::kEmbeddingBagMode, p.mode);
  // One weight per index, scaling the rows a bag sums.
  if (p.per_sample_weights) {
    if (p.mode != 0) NPU_BAIL(messages::kEmbeddingBagWeightsMode, p.mode);
    const SizeList weights = NPU_TRY(sizes_of_tensor(lookup, *p.per_sample_weights));
    if (weights != inputs[1]) {
      NPU_BAIL(messages::kEmbeddingBagWeights, base::dbg(weights), base::dbg(inputs[1]));
    }
  }
  std::uint64_t bags = inputs[2][0];
  if (p.include_last_offset) {
    if (bags == 0) NPU_BAIL(messages::kEmbeddingBagOffsets, base::dbg(inputs[2]));
    --bags;
  }
  const std::uint64_t width = inputs[0][1];
  const bool fast_path = p.mode == 0 && p.padding_idx < 0 && fast_sum_weight;
  const SizeList offset2bag = {fast_path ? 0 : inputs[1][0]};
  const SizeList max_indices = p.mode == 2 ? SizeList{bags, width} : SizeList{bags};
  return SizeLists{{bags, width}, offset2bag, {bags}, max_indices};
}

// self and a 0- or 1-dimensional index: the axis takes the index's length.
base::Result<SizeLists> index_select(std::int64_t dim, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  const SizeList& index = inputs[1];
  if (index.size() > 1) {
    NPU_BAIL(messages::kOperandRank, "IndexSelect", "index", base::dbg(index), "0 or 1");
  }
  SizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim_wrapping_scalar(dim, out.size()));
  if (!out.empty()) out[axis] = index.empty() ? 1 : index[0];
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> select_int(std::int64_t dim, std::int64_t index, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size()));
  const std::uint64_t size = out[axis];
  // The magnitude in unsigned arithmetic, the smallest signed value included.
  const auto as_unsigned = static_cast<std::uint64_t>(index);
  const std::uint64_t magnitude = index < 0 ? 0 - as_unsigned : as_unsigned;
  if (index < 0 ? magnitude > size : magnitude >= size) {
    NPU_BAIL(messages::kSelectIndex, index, dim, size);
  }
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(axis));
  return SizeLists{std::move(out)};
}

// The listed axes of size 1 are removed; listed axes of another size stay.
base::Result<SizeLists> squeeze_dims(std::span<const std::int64_t> dims, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& in = inputs[0];
  std::vector<bool> drop(in.size(), false);
  for (std::int64_t dim : dims) {
    const std::size_t axis = NPU_TRY(normalize_dim_wrapping_scalar(dim, in.size()));
    if (!in.empty() && in[axis] == 1) drop[axis] = true;
  }
  SizeList out;
  for (std::size_t axis = 0; axis < in.size(); ++axis) {
    if (!drop[axis]) out.push_back(in[axis]);
  }
  return SizeLists{std::move(out)};
}

// One output per slice along `dim`, each without that axis.
base::Result<SizeLists> unbind(std::int64_t dim, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList slice = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, slice.size()));
  const std::uint64_t count = slice[axis];
  if (count > kMaxUnbindOutputs) NPU_BAIL(messages::kUnbindTooMany, dim, count, kMaxUnbindOutputs);
  slice.erase(slice.begin() + static_cast<std::ptrdiff_t>(axis));
  return SizeLists(static_cast<std::size_t>(count), slice);
}

// Values and indices, the axis cut to k entries.
base::Result<SizeLists> topk(std::int64_t k, std::int64_t dim, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim_wrapping_scalar(dim, out.size()));
  const std::uint64_t size = out.empty() ? 1 : out[axis];
  if (k < 0 || static_cast<std::uint64_t>(k) > size) NPU_BAIL(messages::kTopkK, k, dim, size);
  if (!out.empty()) out[axis] = static_cast<std::uint64_t>(k);
  return SizeLists{out, out};
}

// The input's sizes, padded with leading 1s to the length of `repeats`, times the repeats.
base::Result<SizeLists> repeat(std::span<const std::int64_t> repeats, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& in = inputs[0];
  if (repeats.size() < in.size()) NPU_BAIL(messages::kRepeatTooShort, base::dbg(repeats), base::dbg(in));
  const std::size_t lead = repeats.size() - in.size();
  SizeList out;
  for (std::size_t i = 0; i < repeats.size(); ++i) {
    if (repeats[i] < 0) NPU_BAIL(messages::kNegativeAttribute, "Repeat", "repeats", base::dbg(repeats));
    const std::uint64_t base_size = i < lead ? 1 : in[i - lead];
    const auto size = base::try_mul(base_size, static_cast<std::uint64_t>(repeats[i]));
    if (!size) NPU_BAIL(messages::kSizeOverflow, "Repeat", base::dbg(in), base::dbg(repeats));
    out.push_back(*size);
  }
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> as_strided(std::span<const std::int64_t> size,
                                   std::span<const std::int64_t> stride, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  return SizeLists{NPU_TRY(sizes_from_list("AsStrided", size, stride))};
}

base::Result<SizeLists> empty_strided(std::span<const std::int64_t> size,
                                      std::span<const std::int64_t> stride, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 0));
  return SizeLists{NPU_TRY(sizes_from_list("EmptyStrided", size, stride))};
}

base::Result<SizeLists> randperm(std::int64_t n, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 0));
  if (n < 0) NPU_BAIL(messages::kNegativeAttribute, "Randperm", "n", n);
  return SizeLists{{static_cast<std::uint64_t>(n)}};
}

}  // namespace npu::aten::infer
