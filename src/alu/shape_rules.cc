/*
 * Computes window sizes and counts, and instantiates the header's broadcast template for 64-bit
 * sizes.
 */
#include "alu/shape_rules.h"

#include <fmt/format.h>

#include "base/checked.h"
#include "base/panic.h"

namespace npu::alu {

std::size_t dilated_kernel_size(std::size_t kernel, std::size_t dilation) {
  // Checked first, since kernel - 1 would wrap around for an unsigned 0.
  if (kernel == 0) base::panic(fmt::format("kernel({}) > 0", kernel));
  return dilation * (kernel - 1) + 1;
}

std::pair<std::size_t, std::size_t> sliding_window_output_size(std::size_t input, std::size_t kernel,
                                                               std::size_t stride,
                                                               std::size_t dilation) {
  const std::size_t k = dilated_kernel_size(kernel, dilation);
  if (input < k) base::panic(fmt::format("input({}) >= kernel({})", input, k));
  // The check above keeps this from wrapping. Input 10, k 3 and stride 2 give span 9: 4 positions,
  // 1 input left over.
  const std::size_t span = input - k + stride;
  return {base::div(span, stride), base::rem(span, stride)};
}

std::optional<BroadcastShape<std::uint64_t>> broadcast_all(
    std::span<const std::vector<std::uint64_t>> shapes) {
  // The unit's type also fixes T as a 64-bit size.
  return broadcast_shapes(shapes, std::uint64_t{1});
}

std::optional<BroadcastShape<std::uint64_t>> broadcast_all(
    std::span<const std::span<const std::uint64_t>> shapes) {
  return broadcast_shapes(shapes, std::uint64_t{1});
}

}  // namespace npu::alu
