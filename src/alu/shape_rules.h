#pragma once
// Output-size rules of sliding windows and the broadcast of shape lists.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/small_vector.h"

namespace npu::alu {

// dilation * (kernel - 1) + 1; stops with "kernel(0) > 0" for an empty kernel.
std::size_t dilated_kernel_size(std::size_t kernel, std::size_t dilation);

// (window positions, trailing inputs no further window reaches) of a window sliding over
// `input` elements. Callers add the pads to the input. Stops with "kernel(0) > 0",
// "input({}) >= kernel({})" (with the dilated kernel) or on a zero stride.
std::pair<std::size_t, std::size_t> sliding_window_output_size(std::size_t input, std::size_t kernel,
                                                               std::size_t stride,
                                                               std::size_t dilation);

// A broadcast shape: ranks up to four (nearly every tensor's) stay inside the value, with no heap
// allocation.
template <class T>
using BroadcastShape = base::SmallVector<T, 4>;

// Broadcast of several shapes aligned at their last dimension: size 1 repeats, equal sizes stay,
// anything else fails (nothing). No shapes: nothing. `==` decides, so the symbolic broadcast
// compares expressions structurally. The shapes (vectors or spans of T) are read in place.
template <class Shape, class T>
std::optional<BroadcastShape<T>> broadcast_shapes(std::span<const Shape> shapes, const T& one) {
  if (shapes.empty()) return std::nullopt;
  std::size_t rank = 0;
  for (const auto& shape : shapes) rank = std::max(rank, shape.size());
  BroadcastShape<T> result;
  result.reserve(rank);
  for (std::size_t i = 0; i < rank; ++i) {
    const T* current = nullptr;  // nullptr: still 1
    for (const auto& shape : shapes) {
      if (i + shape.size() < rank) continue;  // a missing leading dimension counts as 1
      const T& d = shape[i + shape.size() - rank];
      if (d == one) continue;
      if (current == nullptr) {
        current = &d;
      } else if (!(*current == d)) {
        return std::nullopt;
      }
    }
    result.push_back(current != nullptr ? *current : one);
  }
  return result;
}

std::optional<BroadcastShape<std::uint64_t>> broadcast_all(
    std::span<const std::vector<std::uint64_t>> shapes);
std::optional<BroadcastShape<std::uint64_t>> broadcast_all(
    std::span<const std::span<const std::uint64_t>> shapes);

}  // namespace npu::alu
