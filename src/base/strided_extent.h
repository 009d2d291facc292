#pragma once
// The bytes a strided view of a storage reaches, counted from the storage's start: where a view's
// data must end for every element it addresses to lie inside the storage. The FX reader's range
// check and the import's parameter buffers both measure views with it.

#include <cstdint>
#include <optional>
#include <span>

namespace npu::base {

// (offset + 1 + sum of (size - 1) * stride) * element_size, with the offset and strides in
// elements; 0 when a size is 0 (no element is addressed). Nothing when the computation overflows
// 64 bits or the two lists differ in length.
std::optional<std::uint64_t> strided_extent_bytes(std::uint64_t offset,
                                                  std::span<const std::uint64_t> sizes,
                                                  std::span<const std::uint64_t> strides,
                                                  std::uint64_t element_size);

}  // namespace npu::base
