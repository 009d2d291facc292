#include "ir_common/tensor_region.h"

#include <cstdint>
#include <span>

#include "base/check.h"
#include "ir_common/element_type_conversions.h"
#include "ir_common/strided_region.h"
#include "ir_common/tensor_value_types.h"

namespace npu::ir_common {

namespace {

// The bytes in use for writing, as elements of U (bytes need no width check).
template <RegionElement U>
ElementSliceMut<U> writable_elements(Buffer& buffer) {
  if constexpr (sizeof(U) == 1) {
    std::byte* block = buffer.make_mut().data();
    return ElementSliceMut<U>(block, buffer.size());
  } else {
    return buffer.as_mut_slice<U>();
  }
}

template <RegionElement U>
ElementSlice<U> readable_elements(const Buffer& buffer) {
  if constexpr (sizeof(U) == 1) {
    return ElementSlice<U>(buffer.as_bytes().data(), buffer.size());
  } else {
    return buffer.as_slice<U>();
  }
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
    fill_strided_region(std::move(region), bits, writable_elements<std::uint8_t>(decoded.buffer));
    tensor.buffer = std::move(std::move(decoded).into_int4().buffer);
    return {};
  }
  return with_element_width(tensor.element_type, [&]<class U>(std::type_identity<U>) {
    const U bits = pad_bits<U>(tensor.element_type, pad);
    fill_strided_region(std::move(region), bits, writable_elements<U>(tensor.buffer));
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
    copy_strided_region(std::move(source_region), readable_elements<std::uint8_t>(from.buffer),
                        std::move(target_region), writable_elements<std::uint8_t>(to.buffer));
    target.buffer = std::move(std::move(to).into_int4().buffer);
    return {};
  }
  // Holding the source's handle makes a shared (or identical) target storage copy before the write.
  const Buffer from = source.buffer;
  return with_element_width(target.element_type, [&]<class U>(std::type_identity<U>) {
    copy_strided_region(std::move(source_region), readable_elements<U>(from), std::move(target_region),
                        writable_elements<U>(target.buffer));
  });
}

}  // namespace npu::ir_common
