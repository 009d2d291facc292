#pragma once
// The arms of the output-shape inference, by family. Each takes the input size lists in the
// operator's input order (and the attributes it reads) and gives one size list per output, or
// an error report. The frame (infer.cc) looks the inputs up and picks the arm.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "aten/infer/rules.h"
#include "aten/aten.h"
#include "aten/ops.h"
#include "ir_common/tensor/map.h"

namespace npu::aten::infer {

using Inputs = std::span<const SizeList>;

// ---- Elementwise and reductions ----
// One input, its sizes unchanged.
base::Result<SizeLists> same_as_input(Inputs inputs);
// Two or three inputs broadcast against each other.
base::Result<SizeLists> broadcast_two(Inputs inputs);
base::Result<SizeLists> broadcast_three(Inputs inputs);
// self and src: src must broadcast into self, whose sizes are the output.
base::Result<SizeLists> copy_into_self(Inputs inputs);
// One input reduced over the dims (none or empty: every axis), kept as 1 or removed. `outputs`
// equal entries (VarMeanCorrection gives the variance and the mean).
base::Result<SizeLists> reduce_dims(Inputs inputs, const std::vector<std::int64_t>* dims,
                                    bool keepdim, std::size_t outputs = 1);
// Min and Max over every element: one 0-dimensional output, whatever the inputs.
base::Result<SizeLists> full_reduction();

// ---- Sliding windows ----
base::Result<SizeLists> convolution(const op::Convolution& conv, Inputs inputs);

// A pool over the last `spatial` axes of one input. No dilation list means dilation 1; an empty
// stride means the kernel size. `outputs` equal entries (max pooling gives values and indices).
struct PoolWindow {
  std::string_view op;
  std::size_t spatial = 0;
  std::span<const std::int64_t> kernel_size;
  std::span<const std::int64_t> stride;
  std::span<const std::int64_t> padding;
  const std::vector<std::int64_t>* dilation = nullptr;
  bool ceil_mode = false;
  std::size_t outputs = 1;
};
base::Result<SizeLists> windowed_pool(const PoolWindow& pool, Inputs inputs);
// The gradients of a 2-d pool over self: grad_output and self, then (with a dilation list, max
// pooling) the indices; each must have the pooled sizes of self. `outputs` is not read.
base::Result<SizeLists> windowed_pool_backward(const PoolWindow& pool,
                                               std::optional<std::int64_t> divisor_override,
                                               Inputs inputs);

// The spatial sizes from output_size alone, after the leading axes of one input of `spatial` + 1
// or `spatial` + 2 axes.
base::Result<SizeLists> adaptive_pool(std::size_t spatial, std::span<const std::int64_t> output_size,
                                      Inputs inputs);
// grad_output and self of a 2-d adaptive pool.
base::Result<SizeLists> adaptive_pool_backward(Inputs inputs);

// ---- Matrix products and padding ----
base::Result<SizeLists> matrix_product(Inputs inputs);
base::Result<SizeLists> batched_matrix_product(Inputs inputs);
base::Result<SizeLists> constant_pad(std::span<const std::int64_t> pad, Inputs inputs);

// ---- Creation ----
// The length of [start, end) in steps of `step`, PyTorch's arange: every bound an Int, the step
// not 0, the end on the step's side of the start.
base::Result<SizeLists> arange_length(const Scalar& start, const Scalar& end, const Scalar& step);
// No inputs; the sizes are `size`, each entry non-negative. `aten` names the operator in the
// message for inputs.
base::Result<SizeLists> sizes_from_attribute(const Aten& aten, std::span<const std::int64_t> size,
                                             Inputs inputs);
base::Result<SizeLists> rank_zero(Inputs inputs);

// ---- Views and layout ----
base::Result<SizeLists> expand(std::span<const std::int64_t> size, Inputs inputs);
base::Result<SizeLists> view(std::span<const std::int64_t> size, Inputs inputs);
base::Result<SizeLists> permute(std::span<const std::int64_t> dims, Inputs inputs);
base::Result<SizeLists> squeeze_dim(std::int64_t dim, Inputs inputs);
base::Result<SizeLists> unsqueeze(std::int64_t dim, Inputs inputs);
base::Result<SizeLists> matrix_transpose(Inputs inputs);
base::Result<SizeLists> swap_axes(std::int64_t dim0, std::int64_t dim1, Inputs inputs);
// `op` names the operator in the zero-step message.
base::Result<SizeLists> slice(std::string_view op, std::int64_t dim, std::optional<std::int64_t> start,
                              std::optional<std::int64_t> end, std::int64_t step, Inputs inputs);
base::Result<SizeLists> drop_axis(std::int64_t dim, Inputs inputs);

// ---- Joining, splitting and indexing ----
// The joined tensors are looked up from `tensors`; the operator has no inputs of its own.
base::Result<SizeLists> concatenate(std::span<const ir_common::TensorIndex> tensors, std::int64_t dim,
                                    Inputs inputs, const ir_common::TensorLookup& lookup);
base::Result<SizeLists> split_with_sizes(std::span<const std::int64_t> split_sizes, std::int64_t dim,
                                         Inputs inputs);
base::Result<SizeLists> split_equal(std::int64_t split_size, std::int64_t dim, Inputs inputs);
base::Result<SizeLists> advanced_index(
    const std::optional<std::vector<std::optional<ir_common::TensorIndex>>>& indices,
    Inputs inputs, const ir_common::TensorLookup& lookup);
// Two inputs; the output has the sizes of input `which`.
base::Result<SizeLists> sizes_of_input(std::size_t which, Inputs inputs);

// The sum of the listed tensors' sizes along `axis`; a missing tensor, one without that axis and
// a sum beyond 64 bits are error reports.
base::Result<std::uint64_t> sum_sizes_along_axis(const ir_common::TensorLookup& lookup,
                                                 std::span<const ir_common::TensorIndex> tensors,
                                                 std::size_t axis);

// ---- The remaining variants: same sizes, reductions and normalisation ----
// dim as an axis; a 0-dimensional input takes 0 and -1 as its one axis.
base::Result<std::size_t> normalize_dim_wrapping_scalar(std::int64_t dim, std::size_t rank);
// The sizes of a tensor an attribute names.
base::Result<SizeList> sizes_of_tensor(const ir_common::TensorLookup& lookup,
                                       ir_common::TensorIndex index);
// One input, `outputs` copies of its sizes (along `dim`, which must be an axis).
base::Result<SizeLists> same_sizes(Inputs inputs, std::size_t outputs);
base::Result<SizeLists> same_sizes_along(std::int64_t dim, Inputs inputs, std::size_t outputs);
base::Result<SizeLists> flip(std::span<const std::int64_t> dims, Inputs inputs);
base::Result<SizeLists> roll(std::span<const std::int64_t> shifts, std::span<const std::int64_t> dims,
                             Inputs inputs);
base::Result<SizeLists> scatter(std::string_view op, std::int64_t dim, bool with_src, Inputs inputs);
base::Result<SizeLists> clamp_tensor(const std::optional<ir_common::TensorIndex>& min,
                                     const std::optional<ir_common::TensorIndex>& max, Inputs inputs,
                                     const ir_common::TensorLookup& lookup);
base::Result<SizeLists> reduce_one_dim(std::int64_t dim, bool keepdim, Inputs inputs,
                                       std::size_t outputs);
base::Result<SizeLists> reduce_optional_dim(std::optional<std::int64_t> dim, bool keepdim,
                                            Inputs inputs);
base::Result<SizeLists> reduce_all(Inputs inputs);
// The optional affine weight and bias of a normalisation, held in its attributes.
struct Affine {
  const std::optional<ir_common::TensorIndex>& weight;
  const std::optional<ir_common::TensorIndex>& bias;
  const ir_common::TensorLookup& lookup;
};
base::Result<SizeLists> layer_norm(std::span<const std::int64_t> normalized_shape,
                                   const Affine& affine, Inputs inputs);
base::Result<SizeLists> group_norm(const op::NativeGroupNorm& p, const ir_common::TensorLookup& lookup,
                                   Inputs inputs);
base::Result<SizeLists> batch_norm(std::string_view op, bool training, bool running_stats,
                                   const Affine& affine, Inputs inputs);

// ---- Matrix products with self, distances, resampling and padding ----
base::Result<SizeLists> addmm(Inputs inputs);
base::Result<SizeLists> baddbmm(Inputs inputs);
base::Result<SizeLists> cdist(Inputs inputs);
base::Result<SizeLists> pixel_shuffle(std::int64_t upscale_factor, Inputs inputs);
base::Result<SizeLists> grid_sampler_2d(Inputs inputs);
base::Result<SizeLists> col2im(const op::Col2im& p, Inputs inputs);
base::Result<SizeLists> upsample_2d(std::string_view op,
                                    const std::optional<std::vector<std::int64_t>>& output_size,
                                    const std::optional<std::vector<double>>& scale_factors,
                                    Inputs inputs);
base::Result<SizeLists> reflect_replicate_pad(std::string_view op, std::size_t spatial,
                                              bool reflection, std::span<const std::int64_t> padding,
                                              Inputs inputs);

// ---- Embeddings, indexing along an axis, layout and strided sizes ----
base::Result<SizeLists> embedding(Inputs inputs);
base::Result<SizeLists> embedding_dense_backward(std::int64_t num_weights, Inputs inputs);
// `fast_sum_weight`: the weight is of half or single precision and its rows, like the per-sample
// weights, step by one element. The per-sample weights are looked up from `lookup`.
base::Result<SizeLists> embedding_bag(const op::EmbeddingBag& p, bool fast_sum_weight, Inputs inputs,
                                      const ir_common::TensorLookup& lookup);
base::Result<SizeLists> index_select(std::int64_t dim, Inputs inputs);
base::Result<SizeLists> select_int(std::int64_t dim, std::int64_t index, Inputs inputs);
base::Result<SizeLists> squeeze_dims(std::span<const std::int64_t> dims, Inputs inputs);
base::Result<SizeLists> unbind(std::int64_t dim, Inputs inputs);
base::Result<SizeLists> topk(std::int64_t k, std::int64_t dim, Inputs inputs);
base::Result<SizeLists> repeat(std::span<const std::int64_t> repeats, Inputs inputs);
base::Result<SizeLists> as_strided(std::span<const std::int64_t> size,
                                   std::span<const std::int64_t> stride, Inputs inputs);
base::Result<SizeLists> empty_strided(std::span<const std::int64_t> size,
                                      std::span<const std::int64_t> stride, Inputs inputs);
base::Result<SizeLists> randperm(std::int64_t n, Inputs inputs);

}  // namespace npu::aten::infer
