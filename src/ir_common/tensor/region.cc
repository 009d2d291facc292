#include "ir_common/tensor/region.h"

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/panic.h"
#include "ir_common/shapes/strided_layout.h"
#include "ir_common/types/element_type_conversions.h"
#include "ir_common/types/tensor_value_types.h"

namespace npu::ir_common {

namespace {

template <class U>
concept RegionElement = std::same_as<U, std::uint8_t> || std::same_as<U, std::uint16_t> ||
                        std::same_as<U, std::uint32_t> || std::same_as<U, std::uint64_t>;

// The bytes in use for writing, as elements of U (bytes need no width check). Blocks are
// allocated with at least the alignment of U.
template <RegionElement U>
std::span<U> writable_elements(Buffer& buffer) {
  if constexpr (sizeof(U) == 1) {
    return std::span<U>(reinterpret_cast<U*>(buffer.make_mut().data()), buffer.size());
  } else {
    ElementSliceMut<U> slice = buffer.as_mut_slice<U>();
    return std::span<U>(reinterpret_cast<U*>(slice.data()), slice.size());
  }
}

template <RegionElement U>
std::span<const U> readable_elements(const Buffer& buffer) {
  if constexpr (sizeof(U) == 1) {
    return std::span<const U>(reinterpret_cast<const U*>(buffer.as_bytes().data()), buffer.size());
  } else {
    ElementSlice<U> slice = buffer.as_slice<U>();
    return std::span<const U>(reinterpret_cast<const U*>(slice.data()), slice.size());
  }
}

bool is_empty(const StridedShape& region) {
  for (const TagSizeStride& axis : region.axes) {
    if (axis.size == 0) return true;
  }
  return false;
}

std::uint64_t element_count(const StridedShape& region) {
  std::uint64_t n = 1;
  for (const TagSizeStride& axis : region.axes) n = base::wrapping_mul(n, axis.size);
  return n;
}

// The lowest and highest element a non-empty region reaches, computed exactly, or nothing when
// either lies outside the signed 64-bit range. The two sums only move apart, so one that
// overflows stays outside.
std::optional<std::pair<std::int64_t, std::int64_t>> reach(const StridedShape& region) {
  auto start = base::try_narrow<std::int64_t>(region.offset);
  if (!start) return std::nullopt;
  std::int64_t low = *start;
  std::int64_t high = *start;
  for (const TagSizeStride& axis : region.axes) {
    auto steps = base::try_narrow<std::int64_t>(axis.size - 1);
    auto span = steps ? base::try_mul(*steps, axis.stride) : std::nullopt;
    if (!span) return std::nullopt;
    std::int64_t& end = *span < 0 ? low : high;
    auto moved = base::try_add(end, *span);
    if (!moved) return std::nullopt;
    end = *moved;
  }
  return std::pair{low, high};
}

// Whether every element of the region lies in a slice of `len` elements.
bool fits(const StridedShape& region, std::size_t len) {
  auto range = reach(region);
  return range && range->first >= 0 && static_cast<std::uint64_t>(range->second) < len;
}

// Checked before anything is written: the walks then compute every offset exactly, and a
// region that cannot fit stops the call with the buffer untouched. Regions of different element
// counts are only walked as far as the shorter one, so beyond the addressable range the walk's
// own check of each run decides.
void check_fill_region(const StridedShape& region, std::size_t len) {
  if (!is_empty(region) && !fits(region, len)) {
    base::panic(fmt::format("strided region {} reaches outside a slice of {} elements", to_string(region), len));
  }
}

void check_copy_regions(const StridedShape& from, std::size_t from_len, const StridedShape& to, std::size_t to_len) {
  if (is_empty(from) || is_empty(to)) return;
  if (!reach(from) || !reach(to)) {
    base::panic(fmt::format("strided regions {} and {} reach beyond the addressable range", to_string(from),
                            to_string(to)));
  }
  const std::uint64_t n_from = element_count(from);
  const std::uint64_t n_to = element_count(to);
  if ((n_from <= n_to && !fits(from, from_len)) || (n_to <= n_from && !fits(to, to_len))) {
    base::panic(fmt::format("strided region copy {} -> {} reaches outside slices of {} and {} elements",
                            to_string(from), to_string(to), from_len, to_len));
  }
}

template <RegionElement U>
void fill(Buffer& buffer, const StridedShape& region, U bits) {
  std::span<U> elements = writable_elements<U>(buffer);
  check_fill_region(region, elements.size());
  fill_strided<U>(region, bits, elements);
}

template <RegionElement U>
void copy(const Buffer& from_buffer, const StridedShape& from, Buffer& to_buffer, const StridedShape& to) {
  std::span<const U> source = readable_elements<U>(from_buffer);
  std::span<U> target = writable_elements<U>(to_buffer);
  check_copy_regions(from, source.size(), to, target.size());
  copy_strided<U>(from, source, to, target);
}

// Calls f(std::type_identity<U>{}) with the unsigned type of the element width of a type that is
// not packed 4-bit data; "unknown element type: {}" for a width other than 1, 2, 4 or 8 bytes.
template <class F>
base::Status with_element_width(const ElementType& type, F&& f) {
  std::size_t bytes = 0;
  switch (type.kind()) {
    case ElementKind::RawInt5: bytes = 1; break;
    case ElementKind::RawInt9: bytes = 2; break;
    default: bytes = type.size_in_bytes();
  }
  switch (bytes) {
    case 1: f(std::type_identity<std::uint8_t>{}); return {};
    case 2: f(std::type_identity<std::uint16_t>{}); return {};
    case 4: f(std::type_identity<std::uint32_t>{}); return {};
    case 8: f(std::type_identity<std::uint64_t>{}); return {};
    default: NPU_BAIL("unknown element type: {}", type.to_string());
  }
}

template <RegionElement U>
U pad_bits(const ElementType& type, const PadValue& pad) {
  if constexpr (sizeof(U) == 1) return pad_bits_u8(type, pad);
  if constexpr (sizeof(U) == 2) return pad_bits_u16(type, pad);
  if constexpr (sizeof(U) == 4) return pad_bits_u32(type, pad);
  if constexpr (sizeof(U) == 8) return pad_bits_u64(type, pad);
}

}  // namespace

base::Status fill_region(TensorLike& tensor, StridedShape region, const PadValue& pad) {
  if (is_packed_int4(tensor.element_type.kind())) {
    const std::uint8_t bits = pad_bits_u8(tensor.element_type, pad);
    TensorLike decoded = TensorLike(tensor).into_int4_decoded();
    fill<std::uint8_t>(decoded.buffer, region, bits);
    tensor.buffer = std::move(std::move(decoded).into_int4().buffer);
    return {};
  }
  return with_element_width(tensor.element_type, [&]<class U>(std::type_identity<U>) {
    const U bits = pad_bits<U>(tensor.element_type, pad);
    fill<U>(tensor.buffer, region, bits);
  });
}

base::Status copy_region(const TensorLike& source, StridedShape source_region, TensorLike& target,
                         StridedShape target_region) {
  if (!(source.element_type == target.element_type)) {
    NPU_BAIL("element types of source and destination should be same");
  }
  if (is_packed_int4(target.element_type.kind())) {
    const TensorLike from = TensorLike(source).into_int4_decoded();
    TensorLike to = TensorLike(target).into_int4_decoded();
    copy<std::uint8_t>(from.buffer, source_region, to.buffer, target_region);
    target.buffer = std::move(std::move(to).into_int4().buffer);
    return {};
  }
  // Holding the source's handle makes a shared (or identical) target storage copy before the write.
  const Buffer from = source.buffer;
  return with_element_width(target.element_type, [&]<class U>(std::type_identity<U>) {
    copy<U>(from, source_region, target.buffer, target_region);
  });
}

}  // namespace npu::ir_common
