#include "ir_common/tensor/data.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <type_traits>
#include <vector>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/types/tensor_value_types.h"

namespace npu::ir_common {

namespace {

template <class T>
base::Status check_value_type(const ElementType& element_type) {
  if (!TensorValueType<T>::accepts(element_type.kind())) {
    NPU_BAIL("Invalid type reference of `{}` to tensor of type `{}`", TensorValueType<T>::name,
             base::debug_string(element_type));
  }
  return {};
}

base::Result<ShapeWithStride> layout_of(const TensorShape& shape, std::uint64_t& offset) {
  SizesStrides layout = NPU_TRY(to_sizes_strides(shape));
  offset = layout.offset;
  return ShapeWithStride{std::move(layout.sizes), std::move(layout.strides)};
}

// One sign-extended value a byte, low nibble first: 2n values for n bytes.
std::vector<std::int8_t> unpack_int4(std::span<const std::byte> bytes) {
  std::vector<std::int8_t> values;
  values.reserve(2 * bytes.size());
  auto extend = [](unsigned nibble) { return static_cast<std::int8_t>(nibble >= 8 ? int(nibble) - 16 : int(nibble)); };
  for (std::byte b : bytes) {
    auto bits = static_cast<unsigned>(b);
    values.push_back(extend(bits & 0x0F));
    values.push_back(extend(bits >> 4));
  }
  return values;
}

// The one-value-a-byte type in which packed 4-bit data is written: RawInt4 takes the one
// parameter of its value range, Int4 keeps its quantisation.
ElementType decoded_int4_type(const ElementType& packed) {
  if (packed.kind() == ElementKind::Int4) {
    return ElementType::quantized(ElementKind::Int4Decoded, *packed.quantization_info());
  }
  auto [min, max] = ElementType(ElementKind::RawInt4).value_range().value();
  return ElementType::quantized(ElementKind::Int4Decoded, QuantizationInfo{{{min, max}}, {}});
}

}  // namespace

template <class T>
base::Result<NdView<T>> view(const TensorLike& tensor) {
  NPU_TRY(check_value_type<T>(tensor.element_type));
  std::uint64_t offset = 0;
  ShapeWithStride layout = NPU_TRY(layout_of(tensor.shape, offset));
  return tensor.buffer.range_view<T>(std::move(layout), base::narrow<std::size_t>(offset));
}

template <class T>
base::Result<NdViewMut<T>> view_mut(TensorLike& tensor) {
  NPU_TRY(check_value_type<T>(tensor.element_type));
  std::uint64_t offset = 0;
  ShapeWithStride layout = NPU_TRY(layout_of(tensor.shape, offset));
  return tensor.buffer.range_view_mut<T>(std::move(layout), base::narrow<std::size_t>(offset));
}

template <class T>
base::Result<NdArray<T>> to_array(const TensorLike& tensor) {
  if (!is_packed_int4(tensor.element_type.kind())) return NdArray<T>::from_view(NPU_TRY(view<T>(tensor)));
  if constexpr (!std::is_same_v<T, alu::i4>) {
    NPU_BAIL("Invalid type reference of `{}` to tensor of type `{}`", TensorValueType<T>::name,
             base::debug_string(tensor.element_type));
  } else {
    std::uint64_t offset = 0;
    ShapeWithStride layout = NPU_TRY(layout_of(tensor.shape, offset));
    Buffer unpacked = Buffer::from_vec(unpack_int4(tensor.buffer.as_bytes()));
    NdView<T> values = NPU_TRY(unpacked.range_view<T>(std::move(layout), base::narrow<std::size_t>(offset)));
    return NdArray<T>::from_view(values);
  }
}

template <class T>
base::Status set_array(TensorLike& tensor, const NdView<T>& array) {
  TensorShape shape = tensor.shape;
  NPU_TRY(with_sizes(shape, array.shape()));

  const bool packed = is_packed_int4(tensor.element_type.kind());
  if (packed && !std::is_same_v<T, alu::i4>) {
    NPU_BAIL("TypeId::of::<A>() ({}) != TypeId::of::<i4>() ({})", TensorValueType<T>::name,
             TensorValueType<alu::i4>::name);
  }
  TensorLike written{shape, packed ? decoded_int4_type(tensor.element_type) : tensor.element_type,
                     Buffer(), tensor.name, tensor.source, tensor.buffer_type};
  NPU_TRY(check_value_type<T>(written.element_type));
  NPU_TRY(tensor.check_per_tensor_quantization());

  std::uint64_t offset = 0;
  ShapeWithStride layout = NPU_TRY(layout_of(shape, offset));
  broadcast_strides(array.shape(), array.strides(), layout.shape);  // stops before any change

  // The shape keeps a record's alignment and kind: its volume is counted with checked arithmetic.
  const std::optional<std::uint64_t> bytes =
      base::try_mul(NPU_TRY(checked_volume(shape)), std::uint64_t{sizeof(T)});
  if (!bytes) NPU_BAIL("the bytes of {} values of {} do not fit in 64 bits", shape, TensorValueType<T>::name);
  written.buffer = Buffer::allocate(base::narrow<std::size_t>(*bytes));
  NdViewMut<T> target = NPU_TRY(written.buffer.range_view_mut<T>(std::move(layout), base::narrow<std::size_t>(offset)));
  assign(target, array);
  if (packed) written = std::move(written).into_int4();

  tensor.buffer = std::move(written.buffer);
  tensor.shape = std::move(shape);
  return {};
}

base::Status repeat_along_axis(TensorLike& tensor, std::uint8_t axis, std::size_t count) {
  return with_value_type(tensor.element_type.kind(), [&]<class T>(std::type_identity<T>) -> base::Status {
    NdArray<T> array = NPU_TRY(to_array<T>(tensor));
    auto repeated = repeat(array.view(), axis, count);
    if (repeated.is_error()) return base::make_error(to_string(repeated.error()));
    return set_array<T>(tensor, repeated->view());
  });
}

#define NPU_INSTANTIATE(T)                                                 \
  template base::Result<NdView<T>> view<T>(const TensorLike&);             \
  template base::Result<NdViewMut<T>> view_mut<T>(TensorLike&);            \
  template base::Result<NdArray<T>> to_array<T>(const TensorLike&);        \
  template base::Status set_array<T>(TensorLike&, const NdView<T>&);
NPU_FOR_EACH_TENSOR_VALUE_TYPE(NPU_INSTANTIATE)
#undef NPU_INSTANTIATE

}  // namespace npu::ir_common
