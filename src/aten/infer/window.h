#pragma once
// Output sizes of sliding windows along one spatial axis: the plain and the transposed
// convolution and the pooling windows. Every intermediate is checked: a size that would wrap is
// an error report, never a small size that could match a wrong output.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace npu::aten::infer {

// The parameters of one spatial axis (j counts the spatial axes from 0).
struct WindowAxis {
  std::size_t j = 0;
  std::uint64_t input = 0;
  std::int64_t kernel = 0;
  std::int64_t stride = 0;
  std::int64_t padding = 0;
  std::int64_t dilation = 0;
};

// (input + 2 padding - dilation (kernel - 1) - 1) / stride + 1, the division truncating toward
// zero. A zero stride, an overflow or a negative size is an error.
base::Result<std::uint64_t> conv_output_size(const WindowAxis& axis);

// (input - 1) stride - 2 padding + dilation (kernel - 1) + output_padding + 1. An overflow or a
// negative size is an error.
base::Result<std::uint64_t> conv_transpose_output_size(const WindowAxis& axis,
                                                       std::int64_t output_padding);

// (input + 2 padding - dilation (kernel - 1) - 1) / stride + 1, rounded down, or in ceiling mode
// rounded up with the last window dropped when it would start inside the right padding. A size
// below 1 (a window larger than the padded input), a negative parameter and a zero stride are
// errors naming `op`.
base::Result<std::uint64_t> pool_output_size(std::string_view op, const WindowAxis& axis,
                                             bool ceil_mode);

}  // namespace npu::aten::infer
