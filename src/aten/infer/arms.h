#pragma once
// The arms of the output-shape inference, by family. Each takes the input size lists in the
// operator's input order (and the attributes it reads) and gives one size list per output, or
// an error report. The frame (infer.cc) looks the inputs up and picks the arm.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "aten/infer/rules.h"
#include "aten/ops.h"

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

}  // namespace npu::aten::infer
