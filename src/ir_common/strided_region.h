#pragma once
// Filling and copying the elements of strided regions of element slices. A region (StridedShape)
// names the elements at offset + sum(index[k] * stride[k]) for every index below the sizes, in
// row-major order (last axis fastest); strides may be negative. A region with an axis of size 0
// names nothing.
//
// Bounds: before anything is written, the lowest and highest element a region reaches are
// computed exactly (overflow-checked) and must lie in the slice; every run of elements is checked
// again as it is written (0 <= start, start + run <= length). A region that does not fit stops the
// call with nothing written.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ir_common/nd_view.h"
#include "ir_common/shape_kinds.h"

namespace npu::ir_common {

namespace strided_region_detail {
void fill(const StridedShape& region, const std::byte* value, std::size_t width, std::byte* data,
          std::size_t len);
void copy(const StridedShape& source_region, const std::byte* source, std::size_t source_len,
          const StridedShape& target_region, std::byte* target, std::size_t target_len,
          std::size_t width);
}  // namespace strided_region_detail

template <class T>
concept RegionElement = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
                        std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>;

// Writes `value` into every element of the region. Along an innermost axis of stride 1 whole
// runs are written at once.
template <RegionElement T>
void fill_strided_region(StridedShape region, T value, const ElementSliceMut<T>& elements) {
  std::byte bytes[sizeof(T)];
  ElementCodec<T>::store(bytes, value);
  strided_region_detail::fill(region, bytes, sizeof(T), elements.data(), elements.size());
}

// Copies the k-th element of the source region into the k-th element of the target region, both
// in row-major order, until either region is exhausted; the regions need not have the same axes.
// When both innermost axes have stride 1, runs of the greatest common divisor of their sizes move
// at once (the pairing is the same).
template <RegionElement T>
void copy_strided_region(StridedShape source_region, const ElementSlice<T>& source,
                         StridedShape target_region, const ElementSliceMut<T>& target) {
  strided_region_detail::copy(source_region, source.data(), source.size(), target_region,
                              target.data(), target.size(), sizeof(T));
}

}  // namespace npu::ir_common
