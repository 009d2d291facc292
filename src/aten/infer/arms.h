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
// One input reduced over the dims (none: every axis), kept as 1 or removed. `outputs` equal
// entries (VarMeanCorrection gives the variance and the mean).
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

// The spatial sizes from output_size alone, after the leading axes of one input of `spatial` + 1
// or `spatial` + 2 axes.
base::Result<SizeLists> adaptive_pool(std::size_t spatial, std::span<const std::int64_t> output_size,
                                      Inputs inputs);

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

}  // namespace npu::aten::infer
