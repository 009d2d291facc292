/*
 * Builds the element types, tensors, regions and byte buffers that tests use as input, and turns
 * buffers back into plain vectors for comparison. buffer_of and values_of are inverses for a given
 * T, and both copy raw memory, so T has to be trivially copyable.
 */
#pragma once
// Small builders shared by the tensor data tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "ir_common/tensor/tensor.h"

namespace npu::ir_common::testing {

// The name "t" and the None source are fixed, and the memory kind keeps its default.
inline TensorLike make_tensor(ElementType element_type, TensorShape shape, Buffer buffer = Buffer()) {
  TensorLike t;
  t.element_type = std::move(element_type);
  t.shape = std::move(shape);
  t.buffer = std::move(buffer);
  t.name = "t";
  t.source = TensorSource{tensor_source::None{}};
  return t;
}

// A quantised type with `parameters` copies of (min, max) and the given axes.
inline ElementType quantized(ElementKind kind, std::size_t parameters = 1, std::vector<std::uint8_t> axes = {},
                             QuantizationParameter parameter = {-1.0, 1.0}) {
  return ElementType::quantized(kind, QuantizationInfo{std::vector<QuantizationParameter>(parameters, parameter),
                                                       std::move(axes)});
}

// A quantised type with the given parameters and axes.
inline ElementType quantized(ElementKind kind, std::vector<QuantizationParameter> parameters,
                             std::vector<std::uint8_t> axes) {
  return ElementType::quantized(kind, QuantizationInfo{std::move(parameters), std::move(axes)});
}
inline ElementType quantized(ElementKind kind, std::vector<QuantizationParameter> parameters) {
  // Passing the empty axes explicitly selects the three-argument overload; without them this would
  // call itself.
  return quantized(kind, std::move(parameters), {});
}

inline std::vector<std::uint8_t> bytes_of(const Buffer& buffer) {
  std::vector<std::uint8_t> out;
  for (std::byte b : buffer.as_bytes()) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// A buffer holding the values in host (little-endian) order.
template <class T>
Buffer buffer_of(const std::vector<T>& values) {
  std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return Buffer::from_vec(std::move(bytes));
}

template <class T>
std::vector<T> values_of(const Buffer& buffer) {
  // Division drops an incomplete last value: 7 bytes read as 16-bit values give 3.
  std::vector<T> out(buffer.size() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), buffer.as_bytes().data(), out.size() * sizeof(T));
  return out;
}

// Axes are (size, stride) pairs without a tag. Strides are signed, so an axis may run backwards
// from the offset.
inline StridedShape region(std::vector<std::pair<std::uint64_t, std::int64_t>> axes, std::uint64_t offset) {
  StridedShape shape;
  for (auto [size, stride] : axes) shape.axes.push_back(TagSizeStride{AxisTag::none(), size, stride});
  shape.offset = offset;
  return shape;
}

}  // namespace npu::ir_common::testing
